// NmeaParser: position fixes out of the NMEA 0183 sentences a GPS receiver sends, one sentence a line.
//
// A sentence is printable ASCII:
//   "$"            start
//   address        five characters: the talker (two: "GP" GPS, "GN" several systems, "GL", "GA", "GB",
//                  "BD", "GQ", "IN" integrated navigation ...) and the sentence formatter ("GGA", "RMC")
//   ",field"       each field after a comma; a field may be empty (a value not known)
//   "*hh"          the checksum: two hexadecimal digits of the exclusive or of every character between
//                  "$" and "*", both left out
//   CR LF          end (the line reader has taken them off; blanks and CR at the end are allowed here)
// Two sentences give a position:
//   GGA  1 UTC time hhmmss[.ss]  2 latitude ddmm.mm[...]  3 N/S  4 longitude dddmm.mm[...]  5 E/W
//        6 fix quality (0 none, 1 GPS, 2 differential, 3 PPS, 4 RTK fixed, 5 RTK float, 6 estimated,
//        7 manual input, 8 simulator)  7 satellites  8 HDOP  9 altitude  10 "M"  11 geoid separation
//        12 "M"  13 age of differential data  14 reference station: 14 fields
//   RMC  1 UTC time  2 status (A valid, V warning)  3 latitude  4 N/S  5 longitude  6 E/W  7 speed over
//        ground (knots)  8 course  9 date ddmmyy  10 magnetic variation  11 E/W  [12 mode indicator (A
//        autonomous, D differential, F/R RTK, E estimated, M manual, S simulator, N not valid)  [13
//        navigational status]]: 11, 12 or 13 fields, as the versions of the standard add them
// A fix counts only when it was measured: GGA quality 1 to 5, RMC status A with a mode other than E, M,
// S, N. Estimated, manual and simulated positions are "no fix", as is a sentence without a position.
//
// Every other sentence (GSA, GSV, VTG, proprietary "$P...", "!AIVDM" ...) is passed over and counted
// as ignored. A sentence with a missing or wrong checksum is counted as such; one whose fields do not
// read (a wrong field count, a latitude of 91 degrees, letters in a number, a line longer than
// kMaxLength) as malformed. Nothing in a line can make the parser fail otherwise.
#pragma once

#include <string_view>

struct NmeaFix {
  double secondsOfDay = 0.0;  // UTC time of the fix, 0 to 86401 (a leap second reads 60)
  // The UTC date: RMC sentences only; 0 when the sentence holds none (GGA).
  int year = 0, month = 0, day = 0;
  double latitude = 0.0;   // decimal degrees, north positive
  double longitude = 0.0;  // decimal degrees, east positive
};

enum class NmeaOutcome { kFix, kNoFix, kBadChecksum, kMalformed, kIgnored };

class NmeaParser {
 public:
  // The longest line read as a sentence: 82 characters is the standard's limit, which receivers
  // giving more decimals exceed.
  static constexpr std::size_t kMaxLength = 200;

  struct Counts {
    long fixes = 0;
    long noFix = 0;
    long badChecksum = 0;
    long malformed = 0;
    long ignored = 0;
  };

  // Reads one line; on kFix, *fix holds the position (it is left alone otherwise).
  NmeaOutcome Parse(std::string_view line, NmeaFix* fix);
  const Counts& Tally() const { return counts_; }

  // The same, without counting.
  static NmeaOutcome ParseSentence(std::string_view line, NmeaFix* fix);

 private:
  Counts counts_;
};
