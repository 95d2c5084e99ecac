/*
 * Runs NMEA 0183 lines through the parser and checks both the verdict and the values read. A table
 * drives the static ParseSentence one line at a time, comparing time, position and date when a fix
 * is expected and checking that the caller's fix is untouched otherwise. A second test feeds one
 * parser object several lines and reads its tally, the state kept between calls. Where the fault
 * under test lies in the body, Sentence supplies a matching checksum, so the line cannot be turned
 * down for its checksum instead.
 */
#include "input/nmea_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// "$" body "*hh" with the checksum the body needs.
std::string Sentence(const std::string& body) {
  // The checksum is the XOR of the bytes between "$" and "*", neither of them included, written as
  // two uppercase hexadecimal digits.
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail;
}

// One row of the table. The numbers after the outcome default to zero, so rows without a fix stop
// at the outcome. GGA rows leave the date at zero because that sentence carries none. Seconds
// count from midnight, and degrees are signed, with south and west negative.
struct NmeaCase {
  const char* name;
  std::string line;
  NmeaOutcome outcome;
  double seconds = 0.0, latitude = 0.0, longitude = 0.0;
  int year = 0, month = 0, day = 0;
};

TEST(NmeaParser, ReadsEachKindOfLine) {
  // Positions pack degrees and minutes together: 4807.038 is 48 degrees and 7.038 minutes, so 48 +
  // 7.038 / 60 = 48.1173. The time 123519 is 12 * 3600 + 35 * 60 + 19 = 45319 seconds. Two-digit
  // years fall in either century: 94 reads as 1994 and 25 as 2025. Field counts leave out the
  // address: GGA needs exactly 14, while RMC passes here with 11 or 12 and fails with 10 or 14. A
  // sentence that declares no fix may leave its position empty and is still kNoFix, not
  // kMalformed. The zeros in the very long sentence only extend the latitude's decimals, so its
  // length is what rejects it.
  const NmeaCase cases[] = {
      // Sentences as receivers print them, with their own checksums.
      {"GGA", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", NmeaOutcome::kFix,
       12 * 3600 + 35 * 60 + 19, 48 + 7.038 / 60, 11 + 31.0 / 60},
      {"RMC", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", NmeaOutcome::kFix,
       12 * 3600 + 35 * 60 + 19, 48 + 7.038 / 60, 11 + 31.0 / 60, 1994, 3, 23},
      {"GGA south west, fraction of second, CR at the end",
       Sentence("GNGGA,235959.50,3345.5000,S,07030.2500,W,2,10,0.8,5.0,M,20.1,M,,") + "\r", NmeaOutcome::kFix, 86399.5,
       -(33 + 45.5 / 60), -(70 + 30.25 / 60)},
      {"RMC with mode D", Sentence("GPRMC,000001,A,0100.000,N,00100.000,E,0.0,0.0,010125,,,D"), NmeaOutcome::kFix, 1,
       1 + 0.0 / 60, 1, 2025, 1, 1},
      {"lowercase checksum digits", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a",
       NmeaOutcome::kFix, 12 * 3600 + 35 * 60 + 19, 48 + 7.038 / 60, 11 + 31.0 / 60, 1994, 3, 23},
      // Bad checksums.
      {"wrong checksum", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48",
       NmeaOutcome::kBadChecksum},
      {"no checksum", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", NmeaOutcome::kBadChecksum},
      {"one checksum digit", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4",
       NmeaOutcome::kBadChecksum},
      {"checksum not hexadecimal", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4G",
       NmeaOutcome::kBadChecksum},
      {"a changed digit", "$GPGGA,123519,4807.039,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
       NmeaOutcome::kBadChecksum},
      // No fix.
      {"GGA quality 0", Sentence("GPGGA,123519,4807.038,N,01131.000,E,0,00,,,M,,M,,"), NmeaOutcome::kNoFix},
      {"GGA quality 0 and no position", Sentence("GPGGA,123519,,,,,0,00,99.99,,,,,,"), NmeaOutcome::kNoFix},
      {"GGA estimated", Sentence("GPGGA,123519,4807.038,N,01131.000,E,6,08,0.9,545.4,M,46.9,M,,"), NmeaOutcome::kNoFix},
      {"RMC void", Sentence("GPRMC,123519,V,,,,,,,230394,,,N"), NmeaOutcome::kNoFix},
      {"RMC simulated", Sentence("GPRMC,123519,A,4807.038,N,01131.000,E,0.0,0.0,230394,,,S"), NmeaOutcome::kNoFix},
      // Empty fields where a fix needs them.
      {"GGA fix without latitude", Sentence("GPGGA,123519,,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
       NmeaOutcome::kMalformed},
      {"GGA fix without time", Sentence("GPGGA,,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
       NmeaOutcome::kMalformed},
      {"RMC fix without date", Sentence("GPRMC,123519,A,4807.038,N,01131.000,E,0.0,0.0,,,"), NmeaOutcome::kMalformed},
      {"GGA without quality", Sentence("GPGGA,123519,4807.038,N,01131.000,E,,08,0.9,545.4,M,46.9,M,,"),
       NmeaOutcome::kMalformed},
      // Wrong field counts.
      {"GGA one field short", Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,"),
       NmeaOutcome::kMalformed},
      {"GGA one field over", Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,,"),
       NmeaOutcome::kMalformed},
      {"RMC ten fields", Sentence("GPRMC,123519,A,4807.038,N,01131.000,E,0.0,0.0,230394,"), NmeaOutcome::kMalformed},
      {"RMC fourteen fields", Sentence("GPRMC,123519,A,4807.038,N,01131.000,E,0.0,0.0,230394,,,A,V,X"),
       NmeaOutcome::kMalformed},
      // Values that do not read.
      {"latitude past 90", Sentence("GPGGA,123519,9100.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
       NmeaOutcome::kMalformed},
      {"sixty minutes", Sentence("GPGGA,123519,4860.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
       NmeaOutcome::kMalformed},
      {"hemisphere X", Sentence("GPGGA,123519,4807.038,X,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
       NmeaOutcome::kMalformed},
      {"signed latitude", Sentence("GPGGA,123519,-4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
       NmeaOutcome::kMalformed},
      {"hour 24", Sentence("GPGGA,243519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), NmeaOutcome::kMalformed},
      {"30 February", Sentence("GPRMC,123519,A,4807.038,N,01131.000,E,0.0,0.0,300224,,"), NmeaOutcome::kMalformed},
      {"short address", Sentence("GGA,123519"), NmeaOutcome::kMalformed},
      // Other lines.
      {"other sentence", Sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"), NmeaOutcome::kIgnored},
      {"proprietary", Sentence("PGRME,15.0,M,45.0,M,25.0,M"), NmeaOutcome::kIgnored},
      {"AIS", "!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26", NmeaOutcome::kIgnored},
      {"empty line", "", NmeaOutcome::kMalformed},
      {"not a sentence", "23.4520, 4.12345, 35.1234", NmeaOutcome::kMalformed},
      {"control character",
       Sentence(std::string("GPGGA,1235\x01") + "19,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
       NmeaOutcome::kMalformed},
      {"very long line",
       Sentence("GPGGA,123519,4807.038" + std::string(NmeaParser::kMaxLength, '0') +
                ",N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
       NmeaOutcome::kMalformed},
      {"very long line of other text", std::string(100000, 'x'), NmeaOutcome::kMalformed},
  };
  // The trace adds the row's name to a failure, since every row fails at the same source lines.
  for (const NmeaCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fix for each row keeps values of an earlier sentence from satisfying a later one.
    NmeaFix fix;
    // No latitude can be -999, so any write to the field shows, even a write of zero.
    fix.latitude = -999.0;
    EXPECT_EQ(NmeaParser::ParseSentence(c.line, &fix), c.outcome);
    if (c.outcome == NmeaOutcome::kFix) {
      // The tolerance allows for rounding in the fractional seconds and in the division of minutes
      // by 60.
      EXPECT_NEAR(fix.secondsOfDay, c.seconds, 1e-9);
      EXPECT_NEAR(fix.latitude, c.latitude, 1e-9);
      EXPECT_NEAR(fix.longitude, c.longitude, 1e-9);
      // For GGA rows this expects zeros: the parser must not invent a date the sentence lacks.
      EXPECT_EQ(fix.year, c.year);
      EXPECT_EQ(fix.month, c.month);
      EXPECT_EQ(fix.day, c.day);
    } else {
      // A line that gives no fix leaves the last one alone.
      EXPECT_EQ(fix.latitude, -999.0);
    }
  }
}

// Six lines go through one parser, and the five counters add up to six: each line lands in exactly
// one of them. The first two lines are identical, which shows that a repeated sentence counts
// again.
TEST(NmeaParser, CountsEachOutcome) {
  NmeaParser parser;
  NmeaFix fix;
  parser.Parse("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", &fix);
  parser.Parse("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", &fix);
  // The body is that of the lines above, which need 47, so only the checksum differs.
  parser.Parse("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00", &fix);
  parser.Parse(Sentence("GPGGA,123519,,,,,0,00,99.99,,,,,,"), &fix);
  parser.Parse("garbage", &fix);
  // A well-formed sentence of a kind the parser does not read counts as ignored, not as malformed.
  parser.Parse(Sentence("GPGSV,1,1,00"), &fix);
  EXPECT_EQ(parser.Tally().fixes, 2);
  EXPECT_EQ(parser.Tally().badChecksum, 1);
  EXPECT_EQ(parser.Tally().noFix, 1);
  EXPECT_EQ(parser.Tally().malformed, 1);
  EXPECT_EQ(parser.Tally().ignored, 1);
}

}  // namespace
