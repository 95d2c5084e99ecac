/*
 * Turns delimited text lines into temperature, salinity and optional conductivity, and checks the
 * result against tables of cases. Each test builds a TsgFormat from two settings strings, the
 * field numbers and the delimiter. It then reads lines with the static ParseLine, reads the
 * settings back as text, or feeds a parser object that also keeps a tally.
 */
#include "input/tsg_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// EXPECT and not ASSERT, since a fatal assertion needs a function that returns void. A refused
// setting is reported and the case still runs.
TsgFormat Format(const char* fields, const char* delimiter) {
  TsgFormat format;
  EXPECT_TRUE(format.SetFields(fields));
  EXPECT_TRUE(format.SetDelimiter(delimiter));
  return format;
}

struct TsgCase {
  const char* name;
  TsgFormat format;
  std::string line;
  TsgOutcome outcome;
  // NAN means that the format names no conductivity field; the sample must then hold NaN too.
  double temperature = 0.0, salinity = 0.0, conductivity = NAN;
};

TEST(TsgParser, ReadsEachKindOfLine) {
  // Field numbers count from 1, in the order temperature, salinity, conductivity: "2,1" on
  // "3.5e1;-1.5" gives temperature -1.5 and salinity 35. The very long line starts with two good
  // fields but runs ten characters past kMaxLength.
  const TsgCase cases[] = {
      {"comma", Format("1,3", ","), "  23.4520,  4.12345,  35.1234", TsgOutcome::kSample, 23.452, 35.1234},
      {"with conductivity", Format("1,3,2", ","), "23.4520,4.12345,35.1234", TsgOutcome::kSample, 23.452, 35.1234,
       4.12345},
      {"labels before =", Format("1,3", ","), "t1= 23.4520, c1= 4.12345, s= 35.1234", TsgOutcome::kSample, 23.452,
       35.1234},
      {"blanks", Format("2,4", "blank"), "0001 \t 10.5   x  34.9 \r", TsgOutcome::kSample, 10.5, 34.9},
      {"semicolon, negative, exponent", Format("2,1", ";"), "3.5e1;-1.5", TsgOutcome::kSample, -1.5, 35.0},
      {"tab", Format("1,2", "tab"), "12.0\t33.0", TsgOutcome::kSample, 12.0, 33.0},
      {"blank line", Format("1,2", ","), "  \r", TsgOutcome::kBlank},
      {"too few fields", Format("1,3", ","), "23.4520, 4.12345", TsgOutcome::kMalformed},
      {"empty field", Format("1,3", ","), "23.4520,4.1,", TsgOutcome::kMalformed},
      {"not a number", Format("1,2", ","), "23.45x,35.1", TsgOutcome::kMalformed},
      {"nan", Format("1,2", ","), "nan,35.1", TsgOutcome::kMalformed},
      {"inf", Format("1,2", ","), "20,inf", TsgOutcome::kMalformed},
      {"temperature out of water's range", Format("1,2", ","), "99.0,35.1", TsgOutcome::kMalformed},
      {"salinity out of range", Format("1,2", ","), "20.0,-1", TsgOutcome::kMalformed},
      {"conductivity out of range", Format("1,2,3", ","), "20.0,35,1000", TsgOutcome::kMalformed},
      {"very long line", Format("1,2", ","), "20.0,35.0," + std::string(TsgParser::kMaxLength, '1'),
       TsgOutcome::kMalformed},
  };
  for (const TsgCase& c : cases) {
    SCOPED_TRACE(c.name);
    TsgSample sample;
    // A marker that must survive blank and malformed lines.
    sample.temperature = -999.0;
    EXPECT_EQ(TsgParser::ParseLine(c.format, c.line, &sample), c.outcome);
    if (c.outcome == TsgOutcome::kSample) {
      EXPECT_NEAR(sample.temperature, c.temperature, 1e-9);
      EXPECT_NEAR(sample.salinity, c.salinity, 1e-9);
      if (std::isnan(c.conductivity)) {
        EXPECT_TRUE(std::isnan(sample.conductivity));
      } else {
        EXPECT_NEAR(sample.conductivity, c.conductivity, 1e-9);
      }
    } else {
      EXPECT_EQ(sample.temperature, -999.0);
    }
  }
}

TEST(TsgParser, FieldsAndDelimiterSettings) {
  struct Case {
    const char* text;
    bool ok;
    const char* back;
  };
  // Two or three different numbers from 1 up are accepted; blanks around them are dropped in the
  // text read back.
  const Case fields[] = {{"2,3", true, "2,3"}, {" 1 , 2 , 5 ", true, "1,2,5"}, {"1", false, ""},   {"1,1", false, ""},
                         {"0,2", false, ""},   {"1,2,3,4", false, ""},         {"a,b", false, ""}, {"1,", false, ""},
                         {"", false, ""}};
  for (const Case& c : fields) {
    SCOPED_TRACE(c.text);
    TsgFormat format;
    EXPECT_EQ(format.SetFields(c.text), c.ok);
    if (c.ok) {
      EXPECT_EQ(format.FieldsText(), c.back);
    }
  }
  // Characters that can occur in a number or a label, such as digits, the point, the minus and =,
  // are refused as delimiters.
  const Case delimiters[] = {{",", true, ","}, {";", true, ";"}, {"tab", true, "tab"}, {"blank", true, "blank"},
                             {"|", true, "|"}, {"1", false, ""}, {".", false, ""},     {"-", false, ""},
                             {"=", false, ""}, {"a", false, ""}, {",,", false, ""},    {"", false, ""}};
  for (const Case& c : delimiters) {
    SCOPED_TRACE(c.text);
    TsgFormat format;
    EXPECT_EQ(format.SetDelimiter(c.text), c.ok);
    if (c.ok) {
      EXPECT_EQ(format.DelimiterText(), c.back);
    }
  }
}

// The empty line counts as neither kind, and "20" lacks its second field: two samples, one
// malformed.
TEST(TsgParser, CountsSamplesAndMalformedLines) {
  TsgParser parser(Format("1,2", ","));
  TsgSample sample;
  parser.Parse("20,35", &sample);
  parser.Parse("", &sample);
  parser.Parse("20", &sample);
  parser.Parse("21,35", &sample);
  EXPECT_EQ(parser.Tally().samples, 2);
  EXPECT_EQ(parser.Tally().malformed, 1);
  EXPECT_EQ(sample.temperature, 21.0);
}

}  // namespace
