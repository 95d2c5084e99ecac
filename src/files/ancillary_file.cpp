/*
 * Turns ancillary rows and header lines into text and back. AncillaryRow's Text and Parse mirror
 * each other through the same tab-separated columns, with NaN in memory standing for an empty
 * field in the text. Times pass through UtcText and ParseUtcText, which carry them to the
 * millisecond. Nothing here opens a file: callers hand over and receive strings.
 */
#include "files/ancillary_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Must agree with kColumns and with what Text writes, since Parse refuses any other count.
constexpr std::size_t kColumnCount = 11;

void AppendFixed(std::string* text, double value, int decimals) {
  *text += '\t';
  // The tab is already written, so NaN leaves an empty field and later columns keep their places.
  if (std::isnan(value)) return;
  char number[64];
  std::snprintf(number, sizeof number, "%.*f", decimals, value);
  *text += number;
}

// An empty field reads NaN; anything else must be a finite number.
bool Field(const std::string& text, double* value) {
  if (text.empty()) {
    *value = NAN;
    return true;
  }
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  // The whole field must be consumed, so "1.5x" fails; isfinite refuses "inf" and "nan", which
  // from_chars accepts.
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(*value);
}

// Keeps empty fields, since columns are found by position: two tabs in a row give an empty field
// between them, and an empty line gives one field.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) return fields;
    from = tab + 1;
  }
}

}  // namespace

namespace ancillary_file {

std::string PathFor(const std::string& dataPath) {
  const std::size_t slash = dataPath.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = dataPath.rfind('.');
  // Only a dot past the name's first character starts an extension: "dir.d/run" becomes
  // "dir.d/run.anc" and ".dat" becomes ".dat.anc".
  std::string path = dot != std::string::npos && dot > nameStart ? dataPath.substr(0, dot + 1) + kExtension
                                                                 : dataPath + "." + kExtension;
  if (path == dataPath) path += std::string(".") + kExtension;
  return path;
}

}  // namespace ancillary_file

std::string UtcText(double seconds) {
  if (!std::isfinite(seconds)) return "";
  // Rounding before the split lets 1.9996 s carry to 2.000 instead of leaving a fraction of 1000.
  const long long milliseconds = std::llround(seconds * 1000.0);
  long long whole = milliseconds / 1000;
  long long rest = milliseconds % 1000;
  // Division truncates toward zero, so times before 1970 borrow a second: -0.25 s gives whole 0
  // and rest -250, which become -1 and 750.
  if (rest < 0) {
    rest += 1000;
    --whole;
  }
  const std::time_t time = static_cast<std::time_t>(whole);
  struct tm parts {};
  if (!gmtime_r(&time, &parts)) return "";
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, rest);
  return text;
}

double ParseUtcText(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
  // The %n count must be 19, the full width of "YYYY-MM-DDTHH:MM:SS", so a shortened field such as
  // a one-digit month is refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) !=
          6 ||
      used != 19) {
    return NAN;
  }
  double fraction = 0.0;
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    std::size_t end = at + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == at + 1) return NAN;
    // Parsing starts at the point itself, so ".250" reads directly as 0.25.
    std::from_chars(text.data() + at, text.data() + end, fraction);
    at = end;
  }
  if (at + 1 != text.size() || text[at] != 'Z') return NAN;
  // Second 60 is let through for a leap second; timegm carries it into the next minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return NAN;
  struct tm parts {};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // timegm takes the parts as UTC, where mktime would apply the local time zone.
  return static_cast<double>(timegm(&parts)) + fraction;
}

std::string AncillaryRow::Text() const {
  std::string text = std::to_string(binTime);
  // Both times must be finite for the row to read back: UtcText gives an empty field otherwise,
  // which Parse refuses.
  text += '\t' + UtcText(clockUtc);
  text += '\t' + UtcText(utc);
  AppendFixed(&text, latitude, 7);
  AppendFixed(&text, longitude, 7);
  AppendFixed(&text, positionAge, 3);
  AppendFixed(&text, temperature, 5);
  AppendFixed(&text, salinity, 5);
  AppendFixed(&text, conductivity, 5);
  AppendFixed(&text, waterAge, 3);
  text += '\t' + std::to_string(missing);
  return text;
}

bool AncillaryRow::Parse(const std::string& line) {
  const std::vector<std::string> fields = Split(line);
  if (fields.size() != kColumnCount) return false;
  // Filled apart from *this, so a refusal at any check below changes nothing.
  AncillaryRow read;
  const std::string& time = fields[0];
  const auto parsed = std::from_chars(time.data(), time.data() + time.size(), read.binTime);
  if (time.empty() || parsed.ec != std::errc() || parsed.ptr != time.data() + time.size()) return false;
  read.clockUtc = ParseUtcText(fields[1]);
  read.utc = ParseUtcText(fields[2]);
  if (std::isnan(read.clockUtc) || std::isnan(read.utc)) return false;
  double* numbers[] = {&read.latitude, &read.longitude,    &read.positionAge, &read.temperature,
                       &read.salinity, &read.conductivity, &read.waterAge};
  for (std::size_t i = 0; i < 7; ++i) {
    if (!Field(fields[3 + i], numbers[i])) return false;
  }
  const std::string& flags = fields[10];
  const auto flagged = std::from_chars(flags.data(), flags.data() + flags.size(), read.missing);
  // The flags 1, 2 and 4 add up to at most 7.
  if (flags.empty() || flagged.ec != std::errc() || flagged.ptr != flags.data() + flags.size() || read.missing < 0 ||
      read.missing > 7) {
    return false;
  }
  // A row that claims a value it does not hold is not one this program wrote.
  if (read.HasPosition() && (std::isnan(read.latitude) || std::isnan(read.longitude) ||
                             std::fabs(read.latitude) > 90.0 || std::fabs(read.longitude) > 180.0)) {
    return false;
  }
  if (read.HasWater() && (std::isnan(read.temperature) || std::isnan(read.salinity))) return false;
  // The flags decide over the numbers: with missing = 1, position fields that are present are
  // dropped, so a flag and its NaNs agree.
  if (!read.HasPosition()) read.latitude = read.longitude = read.positionAge = NAN;
  if (!read.HasWater()) read.temperature = read.salinity = read.conductivity = read.waterAge = NAN;
  *this = read;
  return true;
}

// A key stored with an empty value reads the same as an absent one.
std::string AncillaryHeader::Get(const std::string& key) const {
  for (const auto& [name, value] : values) {
    if (name == key) return value;
  }
  return "";
}

void AncillaryHeader::Set(const std::string& key, const std::string& value) {
  std::string clean = value;
  for (char& c : clean) {
    // Where char is signed, UTF-8 bytes are negative; without the cast they would compare below
    // 0x20 and become "?".
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  // A known key is overwritten in place, so it keeps its position, and of repeated header lines
  // the last wins.
  for (auto& [name, existing] : values) {
    if (name == key) {
      existing = clean;
      return;
    }
  }
  values.emplace_back(key, clean);
}

// AncillaryFileReader::Open relies on this order: the column names end the header.
std::string AncillaryHeader::Text() const {
  std::string text = std::string(ancillary_file::kFirstLine) + "\n";
  for (const auto& [name, value] : values) text += "# " + name + " = " + value + "\n";
  return text + ancillary_file::kColumns + "\n";
}
