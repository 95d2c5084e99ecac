// GpsClock: how the computer's clock stands against GPS time, so that every bin has a UTC time even
// when the computer's clock is wrong.
//
// Each fix gives one reading: its UTC time minus the computer's clock (as UTC) when the sentence
// arrived. A sentence arrives after the moment it describes (the receiver's computing, the line's
// bytes), never before, so the reading with the smallest delay is the largest one: the offset is the
// largest of the last kReadings readings. A computer clock that is set meanwhile is followed within
// kReadings fixes.
//
// A GGA sentence gives the time of day only. Its date is taken from the last RMC sentence's date and
// time carried forward, or, before any, from the computer's clock: the day that puts the fix nearest
// to it.
#pragma once

#include <cstddef>
#include <deque>

#include "input/nmea_parser.h"

class GpsClock {
 public:
  static constexpr std::size_t kReadings = 16;

  // Seconds since 1970-01-01T00:00:00Z of a fix that arrived when the computer's clock read
  // `computerUtc` (same units); the date of a GGA fix as said above.
  double FixUtc(const NmeaFix& fix, double computerUtc) const;
  // Takes the reading of a fix that arrived at `computerUtc`; its UTC (FixUtc).
  double Add(const NmeaFix& fix, double computerUtc);

  bool Known() const { return !readings_.empty(); }
  // GPS time minus the computer's clock, seconds; 0 while unknown.
  double Offset() const;
  // UTC of a moment the computer's clock read as `computerUtc`: corrected when the offset is known.
  double Utc(double computerUtc) const { return computerUtc + Offset(); }

 private:
  std::deque<double> readings_;
  // The last RMC fix: its UTC and the computer's clock then.
  bool dated_ = false;
  double datedUtc_ = 0.0;
  double datedComputer_ = 0.0;
};

// Seconds since 1970-01-01T00:00:00Z of midnight UTC that starts a calendar date (proleptic Gregorian).
double UtcMidnight(int year, int month, int day);
