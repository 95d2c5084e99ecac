/*
 * Checks one NMEA 0183 sentence at a time and extracts a position fix from the GGA and RMC kinds.
 * Parse hands the line to ParseSentence, which tests framing, characters and checksum before it
 * splits the body at the commas and passes the fields to Gga or Rmc by sentence kind. These
 * convert the fields through the small helpers at the top, which return false on bad text. The
 * caller's fix is written only when the outcome is kFix, and Parse adds each outcome to the
 * running counts.
 */
#include "input/nmea_parser.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

constexpr std::size_t kAddressLength = 5;
// Field counts here leave out the address, which sits at index 0 of the split list, so the checks
// compare against the count plus one.
constexpr std::size_t kGgaFields = 14;
constexpr std::size_t kRmcFewestFields = 11;
constexpr std::size_t kRmcMostFields = 13;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Digits with at most one decimal point and at least one digit: no sign, no exponent, nothing else.
bool UnsignedDecimal(std::string_view text, double* value) {
  // The scan comes first because from_chars alone would also take a minus sign, an exponent, "inf"
  // or "nan". "12.5", ".5" and "5." pass; "1e5", "-3", "." and an empty field fail.
  int digits = 0;
  int points = 0;
  for (char c : text) {
    if (IsDigit(c)) {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return false;
    }
  }
  if (digits == 0 || points > 1) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// "hhmmss" with an optional fraction of the second.
bool TimeOfDay(std::string_view text, double* seconds) {
  if (text.size() < 6) return false;
  // The first six characters must be digits, since the arithmetic below subtracts '0' from them
  // unchecked.
  for (std::size_t i = 0; i < 6; ++i) {
    if (!IsDigit(text[i])) return false;
  }
  const int hours = (text[0] - '0') * 10 + (text[1] - '0');
  const int minutes = (text[2] - '0') * 10 + (text[3] - '0');
  double second = 0.0;
  // Seconds and their fraction are read together from the fifth character on: "123519.25" gives 12
  // h, 35 min and 19.25 s, so 45319.25.
  if (!UnsignedDecimal(text.substr(4), &second)) return false;
  // A leap second reads 60.
  if (hours > 23 || minutes > 59 || second >= 61.0) return false;
  *seconds = hours * 3600.0 + minutes * 60.0 + second;
  return true;
}

// "ddmm.mm" (latitude, most 90) or "dddmm.mm" (longitude, most 180) with its hemisphere letter.
bool Angle(std::string_view number, std::string_view hemisphere, char positive, char negative, double most,
           double* degrees) {
  double value = 0.0;
  if (!UnsignedDecimal(number, &value) || hemisphere.size() != 1) return false;
  if (hemisphere[0] != positive && hemisphere[0] != negative) return false;
  // Dividing by 100 separates degrees from minutes: 4807.038 gives 48 whole degrees and 7.038
  // minutes, hence 48.1173 degrees.
  const double whole = std::floor(value / 100.0);
  const double minutes = value - 100.0 * whole;
  if (minutes >= 60.0) return false;
  const double angle = whole + minutes / 60.0;
  // Compared after the minutes are added, so 9000.00 N is accepted and 9000.01 N is not.
  if (angle > most) return false;
  *degrees = hemisphere[0] == negative ? -angle : angle;
  return true;
}

// The latitude is stored before the longitude is checked, so a failure can leave fix half filled.
// Both callers therefore pass a local NmeaFix and copy it out only on success.
bool Position(std::string_view latitude, std::string_view north, std::string_view longitude, std::string_view east,
              NmeaFix* fix) {
  return Angle(latitude, north, 'N', 'S', 90.0, &fix->latitude) &&
         Angle(longitude, east, 'E', 'W', 180.0, &fix->longitude);
}

// "ddmmyy"; two-digit years 80 to 99 are 1980 to 1999, the rest 2000 to 2079.
bool Date(std::string_view text, NmeaFix* fix) {
  if (text.size() != 6) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  const int day = (text[0] - '0') * 10 + (text[1] - '0');
  const int month = (text[2] - '0') * 10 + (text[3] - '0');
  const int yy = (text[4] - '0') * 10 + (text[5] - '0');
  const int year = yy >= 80 ? 1900 + yy : 2000 + yy;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // "290224" passes because 2024 is a leap year; "290223" fails.
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  fix->year = year;
  fix->month = month;
  fix->day = day;
  return true;
}

// GGA carries no date, so the date members of the resulting fix keep the values of a fresh
// NmeaFix.
NmeaOutcome Gga(const std::vector<std::string_view>& f, NmeaFix* fix) {
  if (f.size() != kGgaFields + 1) return NmeaOutcome::kMalformed;
  const std::string_view quality = f[6];
  if (quality.size() != 1 || quality[0] < '0' || quality[0] > '8') return NmeaOutcome::kMalformed;
  // Decided before time and position are parsed, so a receiver without a fix may leave those
  // fields empty and still count as kNoFix. Qualities 6 to 8 (estimated, manual, simulated) are
  // turned down as well.
  if (quality[0] == '0' || quality[0] > '5') return NmeaOutcome::kNoFix;
  NmeaFix read;
  if (!TimeOfDay(f[1], &read.secondsOfDay) || !Position(f[2], f[3], f[4], f[5], &read)) return NmeaOutcome::kMalformed;
  *fix = read;
  return NmeaOutcome::kFix;
}

NmeaOutcome Rmc(const std::vector<std::string_view>& f, NmeaFix* fix) {
  if (f.size() < kRmcFewestFields + 1 || f.size() > kRmcMostFields + 1) return NmeaOutcome::kMalformed;
  const std::string_view status = f[2];
  if (status != "A" && status != "V") return NmeaOutcome::kMalformed;
  char mode = 'A';
  // The mode field exists only in the longer forms; when it is absent or empty the mode stays 'A'
  // and the status letter alone decides.
  if (f.size() > 12 && !f[12].empty()) {
    if (f[12].size() != 1 || std::string_view("ADEFMNPRS").find(f[12][0]) == std::string_view::npos) {
      return NmeaOutcome::kMalformed;
    }
    mode = f[12][0];
  }
  // As in Gga, this precedes the parsing so that empty position fields are not reported as
  // malformed.
  if (status == "V" || mode == 'E' || mode == 'M' || mode == 'S' || mode == 'N') return NmeaOutcome::kNoFix;
  NmeaFix read;
  if (!TimeOfDay(f[1], &read.secondsOfDay) || !Position(f[3], f[4], f[5], f[6], &read) || !Date(f[9], &read)) {
    return NmeaOutcome::kMalformed;
  }
  *fix = read;
  return NmeaOutcome::kFix;
}

}  // namespace

// Trailing carriage returns and blanks are trimmed before the length check, but a line feed is
// not, so the caller must have removed it.
NmeaOutcome NmeaParser::ParseSentence(std::string_view line, NmeaFix* fix) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  if (line.size() > kMaxLength || line.empty()) return NmeaOutcome::kMalformed;
  const char start = line[0];
  if (start != '$' && start != '!') return NmeaOutcome::kMalformed;
  const std::size_t star = line.find('*');
  const std::string_view body = line.substr(1, star == std::string_view::npos ? std::string_view::npos : star - 1);
  for (char c : body) {
    // Printable ASCII without the characters that delimit sentences.
    if (c < 0x20 || c > 0x7e || c == '$' || c == '!' || c == '*') return NmeaOutcome::kMalformed;
  }
  // Exactly two characters must follow the star; a sentence without a checksum also ends here.
  if (star == std::string_view::npos || line.size() != star + 3) return NmeaOutcome::kBadChecksum;
  const int high = HexValue(line[star + 1]);
  const int low = HexValue(line[star + 2]);
  if (high < 0 || low < 0) return NmeaOutcome::kBadChecksum;
  // The checksum is the XOR of the characters between the start character and the star: a body
  // "AB" gives 0x41 ^ 0x42 = 0x03, sent as "*03".
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  if (sum != high * 16 + low) return NmeaOutcome::kBadChecksum;

  // Empty fields are kept, so indices stay fixed: "A,,B" gives three fields. At least one is
  // pushed even for an empty body, which makes fields[0] valid. The views point into line and copy
  // nothing.
  std::vector<std::string_view> fields;
  for (std::size_t from = 0;;) {
    const std::size_t comma = body.find(',', from);
    fields.push_back(body.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  const std::string_view address = fields[0];
  if (address.size() != kAddressLength) return start == '$' ? NmeaOutcome::kMalformed : NmeaOutcome::kIgnored;
  // Encapsulated sentences (AIS) and proprietary ones carry no fix of ours.
  if (start == '!' || address[0] == 'P') return NmeaOutcome::kIgnored;
  // Skipping the two talker letters makes GPGGA and GNGGA take the same path.
  const std::string_view formatter = address.substr(2);
  if (formatter == "GGA") return Gga(fields, fix);
  if (formatter == "RMC") return Rmc(fields, fix);
  return NmeaOutcome::kIgnored;
}

NmeaOutcome NmeaParser::Parse(std::string_view line, NmeaFix* fix) {
  const NmeaOutcome outcome = ParseSentence(line, fix);
  switch (outcome) {
    case NmeaOutcome::kFix:
      ++counts_.fixes;
      break;
    case NmeaOutcome::kNoFix:
      ++counts_.noFix;
      break;
    case NmeaOutcome::kBadChecksum:
      ++counts_.badChecksum;
      break;
    case NmeaOutcome::kMalformed:
      ++counts_.malformed;
      break;
    case NmeaOutcome::kIgnored:
      ++counts_.ignored;
      break;
  }
  return outcome;
}
