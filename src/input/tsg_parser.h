// TsgParser: temperature, salinity and (when asked for) conductivity out of the lines a
// thermosalinograph or a CTD prints, one sample a line.
//
// Such instruments print their values as delimited text, for example "  23.4520,  4.12345,  35.1234"
// or "t1= 23.4520, c1= 4.12345, s= 35.1234"; which field holds what is the user's to say (TsgFormat).
// A line is cut at the delimiter (a character, or runs of blanks and tabs for kBlanks); fields are
// numbered from 1; each field's text is taken without the blanks around it and without what comes up
// to an "=" ("t1= 23.4520" reads 23.4520). A value is a decimal number ("-1.5", "35.1", "3.5e1"),
// read the same whatever the computer's locale.
//
// A line whose fields cannot all be read (too few fields, a field that is not a number, a value outside
// what water can have: temperature -5 to 60 degrees Celsius, salinity 0 to 70, conductivity 0 to 100 in
// whatever unit the instrument prints, S/m or mS/cm) is counted as malformed; so is a line longer than
// kMaxLength. Blank lines are passed over without a count.
#pragma once

#include <string>
#include <string_view>

struct TsgFormat {
  static constexpr char kBlanks = '\0';
  char delimiter = ',';
  int temperatureField = 1;  // from 1
  int salinityField = 2;
  int conductivityField = 0;  // 0: not read

  // "T,S" or "T,S,C" (field numbers from 1, all different) into the three fields; false for anything else.
  bool SetFields(std::string_view text);
  std::string FieldsText() const;
  // "," ";" "|" or any single character, "tab", "blank" (runs of blanks and tabs); false for anything
  // else (letters, digits, "." "-" "+" "=", which numbers and labels use).
  bool SetDelimiter(std::string_view text);
  std::string DelimiterText() const;
};

struct TsgSample {
  double temperature = 0.0;   // degrees Celsius
  double salinity = 0.0;      // as the instrument gives it (PSS-78)
  double conductivity = 0.0;  // NaN when the format reads none
};

enum class TsgOutcome { kSample, kMalformed, kBlank };

class TsgParser {
 public:
  static constexpr std::size_t kMaxLength = 512;

  struct Counts {
    long samples = 0;
    long malformed = 0;
  };

  explicit TsgParser(const TsgFormat& format) : format_(format) {}

  // Reads one line; on kSample, *sample holds the values (it is left alone otherwise).
  TsgOutcome Parse(std::string_view line, TsgSample* sample);
  const Counts& Tally() const { return counts_; }
  const TsgFormat& Format() const { return format_; }

  // The same, without counting.
  static TsgOutcome ParseLine(const TsgFormat& format, std::string_view line, TsgSample* sample);

 private:
  TsgFormat format_;
  Counts counts_;
};
