/*
 * Dates GPS fixes and estimates the computer clock's error from them. Add dates a fix through
 * FixUtc and stores its difference from the computer's clock. Offset then picks the largest stored
 * difference, which Utc applies to other moments.
 */
#include "input/gps_clock.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSecondsPerDay = 86400.0;

}  // namespace

double UtcMidnight(int year, int month, int day) {
  // Days since 1970-01-01 of a date of the proleptic Gregorian calendar, counted in 400-year eras
  // that start on 1 March (H. Hinnant, "chrono-Compatible Low-Level Date Algorithms").
  const long y = year - (month <= 2 ? 1 : 0);
  // Division truncates toward zero, so the 399 makes negative years round down.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yearOfEra = y - era * 400;
  // Years start in March, which puts the leap day last. For 1970-01-01 this gives 306, and the
  // final day number is 0.
  const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<double>(era * 146097 + dayOfEra - 719468) * kSecondsPerDay;
}

double GpsClock::FixUtc(const NmeaFix& fix, double computerUtc) const {
  if (fix.year > 0) return UtcMidnight(fix.year, fix.month, fix.day) + fix.secondsOfDay;
  const double reference = dated_ ? datedUtc_ + (computerUtc - datedComputer_) : computerUtc;
  const double today = std::floor(reference / kSecondsPerDay) * kSecondsPerDay;
  double best = today + fix.secondsOfDay;
  // A fix of 23:59:59 arriving at 00:00:01 belongs to yesterday: 2 seconds away instead of 86398.
  for (double day : {today - kSecondsPerDay, today + kSecondsPerDay}) {
    const double candidate = day + fix.secondsOfDay;
    if (std::fabs(candidate - reference) < std::fabs(best - reference)) best = candidate;
  }
  return best;
}

double GpsClock::Add(const NmeaFix& fix, double computerUtc) {
  const double utc = FixUtc(fix, computerUtc);
  if (fix.year > 0) {
    dated_ = true;
    datedUtc_ = utc;
    datedComputer_ = computerUtc;
  }
  readings_.push_back(utc - computerUtc);
  if (readings_.size() > kReadings) readings_.pop_front();
  return utc;
}

double GpsClock::Offset() const {
  return readings_.empty() ? 0.0 : *std::max_element(readings_.begin(), readings_.end());
}
