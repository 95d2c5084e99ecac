// Files by the hour or by the day: a long recording cut at each UTC hour or day into data files that
// each stand alone, named with the UTC time they start: "live.dat" gives "live-20261218T0652Z.dat"
// for a recording started at 06:52:13 UTC, then "live-20261218T0700Z.dat" from 07:00:00 on.
//
// A bin belongs to the file whose period holds the UTC time it arrived at; the first file starts
// with the recording, each next one at the boundary that opened it. Periods are whole hours or days
// of UTC (POSIX time has no leap seconds: an hour is 3,600 of its seconds, a day 86,400), so that
// the computer's own zone and its daylight saving never move a boundary.
#pragma once

#include <ctime>
#include <string>

class FileRotation {
 public:
  enum class Period { None, Hourly, Daily };

  // "hourly" or "daily" in *period; false for anything else.
  static bool Parse(const std::string& text, Period* period);
  // `path` with the UTC time `start` (to the minute) between its stem and its extension, in the same
  // folder: "logs/live.dat" gives "logs/live-20261218T0700Z.dat"; a name without an extension gets
  // the time at its end.
  static std::string NameFor(const std::string& path, std::time_t start);

  explicit FileRotation(Period period = Period::None) : period_(period) {}
  bool On() const { return period_ != Period::None; }
  // The recording starts at UTC second `utc`: its first file runs to the end of that period.
  void Begin(double utc) { end_ = PeriodEnd(utc); }
  // Whether a bin that arrived at UTC second `utc` opens the next file (never without a period; a
  // clock set back keeps the bin in the file being written).
  bool Due(double utc) const { return On() && utc >= static_cast<double>(end_); }
  // The next file is started for the bin at `utc`: the UTC second it starts at (the start of the period
  // that holds `utc`, which may lie beyond the next one when the clock jumped).
  std::time_t Advance(double utc) {
    end_ = PeriodEnd(utc);
    return PeriodStart(utc);
  }
  // The UTC second that the period holding UTC second `utc` starts at, and the one it ends at (the
  // next period's start).
  std::time_t PeriodStart(double utc) const;
  std::time_t PeriodEnd(double utc) const { return PeriodStart(utc) + Length(); }

 private:
  std::time_t Length() const { return period_ == Period::Daily ? 86400 : 3600; }

  Period period_;
  std::time_t end_ = 0;
};
