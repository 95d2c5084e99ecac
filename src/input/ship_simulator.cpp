/*
 * Computes position and water temperature directly from the elapsed seconds, with no state carried
 * from call to call, so moments can be asked for in any order. NmeaLines and TsgLine format these
 * values as text. The caller supplies both the clock time and the elapsed time and has to keep
 * them in step.
 */
#include "input/ship_simulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr double kMetresPerNauticalMile = 1852.0;
constexpr double kMetresPerDegree = 60.0 * kMetresPerNauticalMile;
constexpr double kPi = 3.14159265358979323846;

// "ddmm.mmmmm" / "dddmm.mmmmm" and the hemisphere letter.
std::string Angle(double degrees, int wholeDigits, char positive, char negative) {
  // The sign goes into the letter alone: -9.25 with three whole digits gives 9 degrees and 15
  // minutes, printed as "00915.00000,W".
  const double size = std::fabs(degrees);
  double whole = std::floor(size);
  double minutes = (size - whole) * 60.0;
  // Rounding to five decimals must not print 60 minutes.
  if (std::round(minutes * 1e5) >= 60.0 * 1e5) {
    whole += 1.0;
    minutes = 0.0;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%0*d%08.5f,%c", wholeDigits, static_cast<int>(whole), minutes,
                degrees < 0.0 ? negative : positive);
  return text;
}

}  // namespace

double ShipSimulator::Latitude(double) const { return startLatitude; }

double ShipSimulator::Longitude(double elapsed) const {
  const double metres = knots * kMetresPerNauticalMile / 3600.0 * elapsed;
  // A degree of longitude shrinks with the cosine of the latitude: 10 knots for an hour is 18520
  // m, at 43.5 degrees north about 0.23 degrees.
  double longitude = startLongitude + metres / (kMetresPerDegree * std::cos(startLatitude * kPi / 180.0));
  // Wraps into -180 up to but not including 180: 180.5 becomes 360.5, then 0.5, then -179.5. fmod
  // keeps the sign of its argument, so a negative remainder needs another turn added.
  longitude = std::fmod(longitude + 180.0, 360.0);
  if (longitude < 0.0) longitude += 360.0;
  return longitude - 180.0;
}

double ShipSimulator::Temperature(double elapsed) const {
  // The step applies from stepAt itself onwards: with the defaults, but stepAt 300 and step 2, 600
  // seconds give 15 + 0.6 + 2 = 17.6.
  return temperature + warming * elapsed + (stepAt >= 0.0 && elapsed >= stepAt ? step : 0.0);
}

std::string ShipSimulator::Sentence(const std::string& body) {
  unsigned char sum = 0;
  // For the body "AB" this is 0x41 ^ 0x42 = 0x03, giving "$AB*03".
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail;
}

std::vector<std::string> ShipSimulator::NmeaLines(double utc, double elapsed) const {
  const double whole = std::floor(utc);
  const std::time_t seconds = static_cast<std::time_t>(whole);
  struct tm day {};
  gmtime_r(&seconds, &day);
  char time[48];
  // Hundredths are cut off, not rounded, and capped at 99, so that they never need a third digit
  // or a carry into the seconds.
  std::snprintf(time, sizeof time, "%02d%02d%02d.%02d", day.tm_hour, day.tm_min, day.tm_sec,
                std::min(99, static_cast<int>((utc - whole) * 100.0)));
  char date[40];
  std::snprintf(date, sizeof date, "%02d%02d%02d", day.tm_mday, day.tm_mon + 1, day.tm_year % 100);
  const std::string latitude = Angle(Latitude(elapsed), 2, 'N', 'S');
  const std::string longitude = Angle(Longitude(elapsed), 3, 'E', 'W');
  char speed[16];
  std::snprintf(speed, sizeof speed, "%.1f", knots);
  // Quality 1 in GGA, and status A with mode A in RMC, mark the position as measured. The course
  // of 90.0 agrees with the eastward track.
  return {Sentence(std::string("GPGGA,") + time + "," + latitude + "," + longitude + ",1,09,0.9,12.0,M,50.1,M,,"),
          Sentence(std::string("GPRMC,") + time + ",A," + latitude + "," + longitude + "," + speed + ",90.0," + date +
                   ",,,A")};
}

std::string ShipSimulator::TsgLine(double utc, double elapsed) const {
  const double t = Temperature(elapsed);
  // A rough conductivity (S/m) for the look of the line; the parser takes what field it is told.
  const double conductivity = 2.9 + 0.09 * (t - 10.0);
  char line[96];
  std::snprintf(line, sizeof line, "%.4f,%.5f,%.4f,%.3f", t, salinity, conductivity, utc);
  return line;
}
