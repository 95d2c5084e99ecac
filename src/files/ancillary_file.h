// The ancillary file of a recording: the ship's position and the water's temperature and salinity
// beside every bin, from a GPS and a thermosalinograph read while the meter was logged. It sits beside
// the data file, named like it with the extension "anc" ("cruise.dat" -> "cruise.anc", the scratch
// recording "Marsolt.tmp" -> "Marsolt.anc"); the data file itself is not changed by it.
//
// Text, every line ending in a line feed:
//   "# Marsolt ancillary data 1"   the first line: the format and its version
//   "# KEY = VALUE"                what the recording was made with, one a line (unknown keys are
//                                  passed over, so later versions may add some):
//       recording          the data file's title-line date and time, "MM-DD-YYYY HH:MM:SS": which
//                          recording this file belongs to
//       gps, tsg           the inputs' ports, empty for none
//       tsg_fields         field numbers of temperature, salinity[, conductivity] ("2,3")
//       tsg_delimiter      "," ";" "tab" "blank" ...
//       lag_seconds        the water's lag from the thermosalinograph to the meter
//       tolerance_seconds  the oldest a sample may be and still be given to a bin
//   the names of the columns, tab-separated (kColumns)
//   one row per record line of the data file, in the same order, columns tab-separated:
//       bin_time       the record's time as its line in the data file has it ("%ld")
//       clock_utc      the computer's clock when the bin arrived, as UTC "YYYY-MM-DDTHH:MM:SS.sssZ"
//       utc            the same moment by GPS time: clock_utc corrected by the offset of the computer's
//                      clock from GPS time; clock_utc itself until a fix has been seen (flag 4)
//       latitude       decimal degrees north, "%.7f"
//       longitude      decimal degrees east, "%.7f"
//       position_age   seconds between the fix's arrival and the bin's, "%.3f"
//       temperature    degrees Celsius, "%.5f"
//       salinity       as the thermosalinograph gives it (PSS-78), "%.5f"
//       conductivity   as the thermosalinograph gives it, "%.5f"; empty when it is not read
//       water_age      seconds between the sample's arrival and the moment the bin's water passed the
//                      thermosalinograph (the bin's arrival minus the lag), "%.3f"
//       missing        the sum of: 1 no position (no GPS, or no fix within the tolerance), 2 no water
//                      sample (no thermosalinograph, or none within the tolerance), 4 utc is the
//                      computer's clock alone
//   A value that is missing is an empty field.
// The rows follow the data file's record lines one for one: the n-th row belongs to the n-th record
// line, and its bin_time repeats that line's time as a check. A last line without its line feed (cut
// by a crash or a full disk) is not a row.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ancillary_file {

constexpr const char* kExtension = "anc";
constexpr const char* kFirstLine = "# Marsolt ancillary data 1";
constexpr const char* kColumns =
    "bin_time\tclock_utc\tutc\tlatitude\tlongitude\tposition_age\ttemperature\tsalinity\tconductivity\twater_age\t"
    "missing";

constexpr int kNoPosition = 1;
constexpr int kNoWater = 2;
constexpr int kClockOnly = 4;

// The ancillary file beside the data file at `dataPath`. A data file that has the extension itself gets
// it added ("x.anc" -> "x.anc.anc"), so that the two are never one file.
std::string PathFor(const std::string& dataPath);

}  // namespace ancillary_file

struct AncillaryRow {
  int64_t binTime = 0;
  double clockUtc = NAN;  // seconds since 1970-01-01T00:00:00Z
  double utc = NAN;
  double latitude = NAN, longitude = NAN, positionAge = NAN;
  double temperature = NAN, salinity = NAN, conductivity = NAN, waterAge = NAN;
  int missing = ancillary_file::kNoPosition | ancillary_file::kNoWater | ancillary_file::kClockOnly;

  bool HasPosition() const { return (missing & ancillary_file::kNoPosition) == 0; }
  bool HasWater() const { return (missing & ancillary_file::kNoWater) == 0; }

  // The row's line without its line feed, and the reverse (false for a line that is not a row; *row is
  // then left as it was).
  std::string Text() const;
  bool Parse(const std::string& line);
};

// What the header lines say.
struct AncillaryHeader {
  std::vector<std::pair<std::string, std::string>> values;  // in the order written

  // A key's value; empty when absent.
  std::string Get(const std::string& key) const;
  // Sets a key's value (a control character in it becomes "?", so that it stays on its line).
  void Set(const std::string& key, const std::string& value);
  // Every header line, from the first line to the column names.
  std::string Text() const;
};

// "YYYY-MM-DDTHH:MM:SS.sssZ" of seconds since 1970-01-01T00:00:00Z, and the reverse (NaN for anything
// else).
std::string UtcText(double seconds);
double ParseUtcText(const std::string& text);
