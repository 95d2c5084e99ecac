/*
 * Turns a period word into a setting, a start time into a stamped file name, and an arrival time
 * into the start of its period.
 */
#include "files/file_rotation.h"

#include <cmath>
#include <filesystem>

bool FileRotation::Parse(const std::string& text, Period* period) {
  if (text == "hourly") {
    *period = Period::Hourly;
  } else if (text == "daily") {
    *period = Period::Daily;
  } else {
    return false;
  }
  return true;
}

std::string FileRotation::NameFor(const std::string& path, std::time_t start) {
  struct tm utc {};
  gmtime_r(&start, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "-%Y%m%dT%H%MZ", &utc);
  const std::filesystem::path given(path);
  const std::filesystem::path name = given.filename();
  std::filesystem::path renamed = name.stem();
  renamed += stamp;
  renamed += name.extension();
  return (given.parent_path() / renamed).string();
}

std::time_t FileRotation::PeriodStart(double utc) const {
  if (!On()) return 0;
  const auto length = static_cast<double>(Length());
  // The floor picks the whole period: hourly, 7300.5 / 3600 is about 2.03, so 2 * 3600 gives 7200.
  return static_cast<std::time_t>(std::floor(utc / length) * length);
}
