/*
 * Turns one line of a thermosalinograph into a sample, using a format that tells which fields to
 * read and what separates them. The format's setters accept a text completely or leave the format
 * as it was. ParseLine checks the line's length and characters, splits it, reads the chosen fields
 * and checks their ranges; only a line passing all of this reaches the caller's sample. Parse does
 * the same with the parser's own format and counts the outcome.
 */
#include "input/tsg_parser.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

// What water can read; anything beyond is an instrument's fault mark (-99, 9999) or a garbled line.
constexpr double kLowestTemperature = -5.0, kHighestTemperature = 60.0;
constexpr double kHighestSalinity = 70.0;
constexpr double kHighestConductivity = 100.0;
// Field numbers beyond this are surely a mistake (no instrument prints that many).
constexpr int kMostFields = 99;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Carriage returns go too, so a line that ended in CR LF still has a readable last field.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Reads a field that may carry a label: "t1= +15.2" is cut after its last equals sign, trimmed and
// freed of the plus, leaving "15.2". *value is meaningful only when this returns true.
bool Number(std::string_view text, double* value) {
  const std::size_t equals = text.rfind('=');
  if (equals != std::string_view::npos) text = text.substr(equals + 1);
  text = Trimmed(text);
  // from_chars does not accept a leading plus.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  // from_chars would take "inf" and "nan": only digits, a sign, a point and an exponent are numbers here.
  if (text.find_first_not_of("0123456789.-eE+") != std::string_view::npos) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  // The whole text must be used up: "12.3.4" stops after "12.3" and is refused.
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(*value);
}

// The fields are views into the line and are valid only as long as its characters are.
std::vector<std::string_view> Fields(std::string_view line, char delimiter) {
  std::vector<std::string_view> fields;
  // A run of blanks separates only once and leading blanks make no field, so columns padded for
  // alignment keep their numbers.
  if (delimiter == TsgFormat::kBlanks) {
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && IsBlank(line[i])) ++i;
      if (i == line.size()) break;
      const std::size_t start = i;
      while (i < line.size() && !IsBlank(line[i])) ++i;
      fields.push_back(line.substr(start, i - start));
    }
    return fields;
  }
  // With any other delimiter empty fields count: "15.2,,35.1" has three, and the salinity stays
  // number 3.
  for (std::size_t from = 0;;) {
    const std::size_t at = line.find(delimiter, from);
    fields.push_back(line.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  return fields;
}

// Field numbers start at 1. Number 0 and a number past the end of a short line fail like an
// unreadable field.
bool Field(const std::vector<std::string_view>& fields, int number, double* value) {
  return number >= 1 && static_cast<std::size_t>(number) <= fields.size() &&
         Number(fields[static_cast<std::size_t>(number) - 1], value);
}

bool WholeNumber(std::string_view text, int* value) {
  text = Trimmed(text);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  // Trailing characters and values too large for an int are refused, as is an empty text.
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

bool TsgFormat::SetFields(std::string_view text) {
  // Collected here first, so that a text refused halfway leaves the present fields in force.
  int numbers[3] = {0, 0, 0};
  int count = 0;
  for (std::size_t from = 0;;) {
    const std::size_t comma = text.find(',', from);
    // Tested before the next number is stored, since a fourth would fall outside the array.
    if (count == 3) return false;
    const std::string_view part =
        text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
    if (!WholeNumber(part, &numbers[count]) || numbers[count] < 1 || numbers[count] > kMostFields) return false;
    ++count;
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  if (count < 2) return false;
  // No field may serve two quantities: "1,2,1" is refused.
  if (numbers[0] == numbers[1] || (count == 3 && (numbers[2] == numbers[0] || numbers[2] == numbers[1]))) return false;
  temperatureField = numbers[0];
  salinityField = numbers[1];
  // 0 stands for no conductivity; ParseLine then does not look for one.
  conductivityField = count == 3 ? numbers[2] : 0;
  return true;
}

// Gives the form SetFields reads, with the conductivity left out when there is none.
std::string TsgFormat::FieldsText() const {
  std::string text = std::to_string(temperatureField) + "," + std::to_string(salinityField);
  if (conductivityField > 0) text += "," + std::to_string(conductivityField);
  return text;
}

bool TsgFormat::SetDelimiter(std::string_view text) {
  if (text == "tab") {
    delimiter = '\t';
    return true;
  }
  if (text == "blank" || text == "blanks" || text == "space") {
    delimiter = kBlanks;
    return true;
  }
  if (text.size() != 1) return false;
  const char c = text[0];
  // Characters that can belong to a number or its label cannot separate fields. A single space is
  // refused as well; it has to be given by name.
  if (c <= ' ' || c > '~' || std::isalnum(static_cast<unsigned char>(c)) ||
      std::string_view(".-+=").find(c) != std::string_view::npos) {
    return false;
  }
  delimiter = c;
  return true;
}

// Returns the names SetDelimiter accepts, so the text can be read back.
std::string TsgFormat::DelimiterText() const {
  if (delimiter == kBlanks) return "blank";
  if (delimiter == '\t') return "tab";
  return std::string(1, delimiter);
}

TsgOutcome TsgParser::ParseLine(const TsgFormat& format, std::string_view line, TsgSample* sample) {
  if (line.size() > kMaxLength) return TsgOutcome::kMalformed;
  if (Trimmed(line).empty()) return TsgOutcome::kBlank;
  for (char c : line) {
    // The cast catches bytes above 0x7f whether or not char is signed.
    if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7f || static_cast<unsigned char>(c) > 0x7f) {
      return TsgOutcome::kMalformed;
    }
  }
  const std::vector<std::string_view> fields = Fields(line, format.delimiter);
  TsgSample read;
  // Stays NAN when the format names no conductivity field, so a missing reading cannot be taken
  // for 0.
  read.conductivity = NAN;
  if (!Field(fields, format.temperatureField, &read.temperature) ||
      !Field(fields, format.salinityField, &read.salinity)) {
    return TsgOutcome::kMalformed;
  }
  // A conductivity that was asked for but cannot be read fails the whole line, even with
  // temperature and salinity in order.
  if (format.conductivityField > 0 && !Field(fields, format.conductivityField, &read.conductivity)) {
    return TsgOutcome::kMalformed;
  }
  // Number lets only finite values through, so these comparisons cannot be passed by a NAN.
  if (read.temperature < kLowestTemperature || read.temperature > kHighestTemperature || read.salinity < 0.0 ||
      read.salinity > kHighestSalinity) {
    return TsgOutcome::kMalformed;
  }
  if (format.conductivityField > 0 && (read.conductivity < 0.0 || read.conductivity > kHighestConductivity)) {
    return TsgOutcome::kMalformed;
  }
  *sample = read;
  return TsgOutcome::kSample;
}

TsgOutcome TsgParser::Parse(std::string_view line, TsgSample* sample) {
  const TsgOutcome outcome = ParseLine(format_, line, sample);
  // Blank lines are in neither count.
  if (outcome == TsgOutcome::kSample) ++counts_.samples;
  if (outcome == TsgOutcome::kMalformed) ++counts_.malformed;
  return outcome;
}
