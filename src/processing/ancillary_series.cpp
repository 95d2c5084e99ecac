/*
 * Turns CSV text from another instrument into points sorted by time and finds the point closest to
 * a given moment. Parse cuts each line into trimmed fields, reads the time through ParseIsoTime
 * and the numbers through ReadValue, and gathers the points in a local series that replaces the
 * caller's only once the whole text has been accepted. The sort that ends Parse is what allows
 * Nearest to search by halving.
 */
#include "processing/ancillary_series.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

namespace {

// Quotes go together with the blanks at both ends, so a header field written "time" with quotes
// still compares equal to the bare word.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\"");
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t\r\"");
  return text.substr(first, last - first + 1);
}

// The result has at least one field even for an empty line, so fields[0] can be read without a
// check. A trailing comma gives an empty last field: "a,b," makes three.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(Trimmed(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// A number, or NaN for an empty field; false when the field holds something else.
bool ReadValue(const std::string& field, double* value) {
  if (field.empty()) {
    *value = NAN;
    return true;
  }
  char* end = nullptr;
  errno = 0;
  *value = std::strtod(field.c_str(), &end);
  // The whole field must be used up, so "12x" is refused; ERANGE catches numbers too large for a
  // double, and isfinite the words "nan" and "inf" that strtod accepts.
  return *end == '\0' && errno != ERANGE && std::isfinite(*value);
}

// Moves p past exactly `count` digits. The terminating zero is not a digit, so a text that is too
// short stops here instead of being read beyond its end.
bool Digits(const char*& p, int count, int* value) {
  *value = 0;
  for (int i = 0; i < count; ++i, ++p) {
    if (*p < '0' || *p > '9') return false;
    *value = *value * 10 + (*p - '0');
  }
  return true;
}

}  // namespace

bool ParseIsoTime(const std::string& text, double* seconds) {
  const char* p = text.c_str();
  struct tm when {};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!Digits(p, 4, &year) || *p++ != '-' || !Digits(p, 2, &month) || *p++ != '-' || !Digits(p, 2, &day)) return false;
  if (*p != 'T' && *p != ' ') return false;
  ++p;
  if (!Digits(p, 2, &hour) || *p++ != ':' || !Digits(p, 2, &minute)) return false;
  if (*p == ':') {
    ++p;
    if (!Digits(p, 2, &second)) return false;
  }
  double fraction = 0.0;
  if (*p == '.' || *p == ',') {
    ++p;
    double scale = 0.1;
    if (*p < '0' || *p > '9') return false;
    // Each digit weighs a tenth of the one before: ".25" gives 2 x 0.1 + 5 x 0.01 = 0.25.
    for (; *p >= '0' && *p <= '9'; ++p, scale /= 10.0) fraction += (*p - '0') * scale;
  }
  bool zoned = false;
  int offset = 0;  // seconds east of UTC
  if (*p == 'Z') {
    zoned = true;
    ++p;
  } else if (*p == '+' || *p == '-') {
    const int sign = *p++ == '-' ? -1 : 1;
    int hours = 0, minutes = 0;
    if (!Digits(p, 2, &hours)) return false;
    if (*p == ':') ++p;
    // The minutes of a zone may be left out: "+02", "+0200" and "+02:00" all give 7200 seconds.
    if (*p != '\0' && !Digits(p, 2, &minutes)) return false;
    zoned = true;
    offset = sign * (hours * 3600 + minutes * 60);
  }
  if (*p != '\0') return false;
  // Second 60 is let through for leap seconds; the conversion below carries it into the next
  // minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  std::time_t epoch;
  if (zoned) {
    // A zone east of UTC is ahead of it, so its offset is taken away: 12:00+02:00 becomes 10:00
    // UTC.
    epoch = timegm(&when) - offset;
  } else {
    // -1 makes mktime work out for itself whether daylight saving time applied at that date.
    when.tm_isdst = -1;
    epoch = std::mktime(&when);
    if (epoch == static_cast<std::time_t>(-1)) return false;
  }
  *seconds = static_cast<double>(epoch) + fraction;
  return true;
}

bool AncillarySeries::Parse(const std::string& text, const std::string& name, AncillarySeries* series,
                            std::string* error) {
  AncillarySeries made;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool first = true;
  std::size_t temperatureColumn = 1, salinityColumn = 2;  // time is always the first column
  bool haveSalinity = true;
  const auto fail = [&](const std::string& why) {
    *error = name + ": line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trimmed(line).empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = Fields(line);
    // Only the first line that is neither blank nor a comment can be a header. When it is not one,
    // it falls through and is read as data with the default columns.
    if (first) {
      first = false;
      if (fields[0] == "time") {
        const auto column = [&](const char* wanted, std::size_t* at) {
          const auto found = std::find(fields.begin(), fields.end(), wanted);
          if (found == fields.end()) return false;
          *at = static_cast<std::size_t>(found - fields.begin());
          return true;
        };
        if (!column("temperature", &temperatureColumn)) return fail("no column \"temperature\" in the header");
        haveSalinity = column("salinity", &salinityColumn);
        continue;
      }
    }
    AncillaryPoint point;
    if (!ParseIsoTime(fields[0], &point.time)) return fail("\"" + fields[0] + "\" is not an ISO 8601 time");
    if (temperatureColumn >= fields.size() || !ReadValue(fields[temperatureColumn], &point.temperature)) {
      return fail("no temperature (a number or an empty field)");
    }
    point.salinity = NAN;
    // A line too short to reach the salinity column keeps NaN; a field that is there but is not a
    // number refuses the whole text.
    if (haveSalinity && salinityColumn < fields.size() && !ReadValue(fields[salinityColumn], &point.salinity)) {
      return fail("\"" + fields[salinityColumn] + "\" is not a salinity");
    }
    made.points_.push_back(point);
  }
  if (made.points_.empty()) {
    *error = name + ": no line with a time and a temperature";
    return false;
  }
  // Being stable, the sort leaves points of equal time in the order of their lines.
  std::stable_sort(made.points_.begin(), made.points_.end(),
                   [](const AncillaryPoint& a, const AncillaryPoint& b) { return a.time < b.time; });
  *series = std::move(made);
  return true;
}

// The nearest point is either the first one at or after `time` or the one just before it. A tie
// goes to the earlier: with points at 10 and 20, time 15 gives the one at 10 if the tolerance is
// at least 5, otherwise null. The pointer leads into points_, so it must not be used after the
// series is replaced or destroyed.
const AncillaryPoint* AncillarySeries::Nearest(double time, double tolerance) const {
  if (points_.empty() || !std::isfinite(time)) return nullptr;
  const auto after = std::lower_bound(points_.begin(), points_.end(), time,
                                      [](const AncillaryPoint& point, double t) { return point.time < t; });
  const AncillaryPoint* best = nullptr;
  if (after != points_.end()) best = &*after;
  if (after != points_.begin()) {
    const AncillaryPoint* before = &*std::prev(after);
    if (!best || time - before->time <= best->time - time) best = before;
  }
  return best && std::fabs(best->time - time) <= tolerance ? best : nullptr;
}
