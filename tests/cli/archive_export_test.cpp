// marsolt-cli export into the archive formats, read back with the tools a user would take: the NetCDF
// file with Debian's python3-netcdf4 (times through its num2date), every unit string with udunits2,
// the NCCSV file against the NetCDF file value for value, the SeaBASS file against the archive's rules
// and against dump.
#include <ctime>
#include <map>
#include <set>

#include "cli/export_fixture.h"
#include "cli/netcdf_read.h"

namespace cli_test {
namespace {

// Seconds since the epoch of "YYYY-MM-DDTHH:MM:SS" read as UTC.
std::time_t Seconds(const std::string& iso) {
  // The braces zero the fields sscanf doesn't fill. Reading stops after the seconds, so a fraction
  // or a "Z" behind them is ignored.
  struct tm parts {};
  std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday, &parts.tm_hour,
              &parts.tm_min, &parts.tm_sec);
  // struct tm counts years from 1900 and months from 0, so the year 2001 becomes 101 and December
  // 11.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  // timegm takes the fields as UTC whatever the machine's time zone, where mktime would apply the
  // local one. The recording's local start is read this way too, so its offset has to be
  // subtracted by hand.
  return timegm(&parts);
}

// ISO 8601 of seconds since the epoch and milliseconds after them.
std::string Iso(std::time_t seconds, long milliseconds) {
  // Whole seconds within the milliseconds are carried over first: 1500 ms adds 1 s here and leaves
  // .500 for the text. The milliseconds must not be negative, or the remainder would print with a
  // minus sign.
  const std::time_t whole = seconds + milliseconds / 1000;
  struct tm parts {};
  gmtime_r(&whole, &parts);
  char text[48];
  // The result has fixed positions that the tests cut by index: the date in characters 0 to 9, the
  // time from 11 to 18, the milliseconds from 20. No zone is written, so callers append "Z" where
  // a format wants it.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ld", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, milliseconds % 1000);
  return text;
}

// Puts beside data.dat the two files the archive formats draw on: data.meta, which says how the
// recording's clock stood to UTC, and about.txt, the user's own description. Tests compare exports
// with dumped_ and expected_, whose column 0 is a record's milliseconds since the start; UtcOf
// turns that into the expected time text.
class ArchiveExport : public ExportFixture {
 protected:
  void SetUp() override {
    // The base runs first because start_ is read below.
    ExportFixture::SetUp();
    // A failed ASSERT in the base's SetUp only leaves that function, so without this check the
    // files below would be written from an incomplete fixture.
    if (HasFatalFailure()) return;
    // The recording computer ran two hours ahead of UTC.
    startUtc_ = Seconds(start_) - 2 * 3600;
    // The three time lines agree with each other: start_local less utc_offset is start_utc.
    // TimesAreUtcWhenTheRecordingOrTheUserSaysHow finds "start_utc = " and "start_local = " in
    // this text and edits the year right behind them, so keep that spelling. The cut to 19
    // characters drops ".000" before the "Z".
    WriteText(Path("data.meta"), "marsolt_recording_metadata = 1\nstart_utc = " + Iso(startUtc_, 0).substr(0, 19) +
                                     "Z\nstart_local = " + start_ +
                                     "\nutc_offset = +02:00\ntime_zone = CEST\nprogram = Marsolt\nversion = 0.1\n"
                                     "computer = shipbox\nport = COM1\nconfiguration = quorl_v2.dev\n");
    // The leading "#" line makes each export that uses this file also show that comments are
    // accepted.
    WriteText(Path("about.txt"), std::string("# what the recording cannot know\n") + kAbout);
  }

  // The UTC time of record r.
  std::string UtcOf(std::size_t r) const { return Iso(startUtc_, static_cast<long>(expected_[r][0])); }

  NetCdfContent ReadNetCdf(const std::string& path) { return ReadNetCdfFile(path, Path("read_netcdf.py")); }

  // Complete for SeaBASS as well as NetCDF and NCCSV: water_depth = NA counts as given, and the
  // single latitude and longitude supply all four bounds. The refusal test removes lines by their
  // "key " beginning, so each line must keep the "key = value" form.
  static constexpr const char* kAbout =
      "title = Underway absorption and attenuation, test cruise\n"
      "summary = A recording of the bench meter\n"
      "institution = Marine Optics Lab\n"
      "creator_name = Ann Smith\n"
      "project = Bench tests\n"
      "investigators = Ann Smith,Bob Jones\n"
      "affiliations = Marine Optics Lab\n"
      "contact = ann@example.org\n"
      "experiment = BENCH\n"
      "cruise = bench01\n"
      "documents = bench01_report.txt\n"
      "calibration_files = quorl_v2.dev\n"
      "data_type = flow_thru\n"
      "water_depth = NA\n"
      "latitude = 43.25\n"
      "longitude = -7.5\n";

  // Seconds since the epoch at which the recording started, in UTC; valid once SetUp has run.
  std::time_t startUtc_ = 0;
};

// The nine-wavelength meter's traces run a, a, a, c, c, c for each group of three wavelengths: the
// traces of wavelength_a's nine entries, in order (those of wavelength_c follow each by three).
const int kATrace[9] = {0, 1, 2, 6, 7, 8, 12, 13, 14};

// Exports once, then checks the file from several sides: times, layout, values against expected_,
// units, coverage and discovery attributes. The NCCSV test takes this format as its reference, so
// a wrong value in both would show only here.
TEST_F(ArchiveExport, NetCdfReadBackHasUtcTimesStandardNamesUnitsAndCoverage) {
  ProcessResult run = Cli(
      {"export", Path("data.dat"), "--format", "netcdf", "--metadata", Path("about.txt"), "--output", Path("data.nc")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Silence is part of the check: a data.meta that did not fit the recording would bring a
  // warning.
  EXPECT_EQ(run.out + run.err, "");
  const NetCdfContent nc = ReadNetCdf(Path("data.nc"));

  // UTC times equal to the recording's: its UTC start plus each record's milliseconds.
  ASSERT_EQ(nc.times.size(), dumped_.size());
  // Comparing the date text, not the raw number, tests the stored values and their units attribute
  // together; either one being wrong shifts the text.
  for (std::size_t r = 0; r < dumped_.size(); ++r) EXPECT_EQ(nc.times[r], UtcOf(r)) << r;
  EXPECT_EQ(nc.attributes.at("time").at("units"), "seconds since 1970-01-01T00:00:00Z");

  // Dimensions, standard names, and every value against dump.
  EXPECT_EQ(nc.dims.at("a"), "time,wavelength_a");
  EXPECT_EQ(nc.dims.at("c"), "time,wavelength_c");
  const std::map<std::string, std::string> standardNames = {
      {"time", "time"},
      {"wavelength_a", "radiation_wavelength"},
      {"wavelength_c", "radiation_wavelength"},
      {"a", "volume_absorption_coefficient_of_radiative_flux_in_sea_water"},
      {"c", "volume_beam_attenuation_coefficient_of_radiative_flux_in_sea_water"},
      {"external_temperature", "sea_water_temperature"},
      {"depth", "depth"},
      {"latitude", "latitude"},
      {"longitude", "longitude"}};
  // The at() calls throw on a missing name, which fails the test, where operator[] would quietly
  // add an empty entry.
  for (const auto& [variable, name] : standardNames) EXPECT_EQ(nc.attributes.at(variable).at("standard_name"), name);
  // Sizes are asserted, not just expected, because the loops below index by them and would run
  // past the end of a shorter variable.
  ASSERT_EQ(nc.values.at("wavelength_a").size(), 9u);
  ASSERT_EQ(nc.values.at("a").size(), dumped_.size());
  ASSERT_EQ(nc.values.at("c").size(), dumped_.size());
  for (std::size_t w = 0; w < 9; ++w) {
    EXPECT_EQ(nc.values.at("wavelength_a")[w][0],
              (std::vector<double>{412, 440, 488, 510, 532, 555, 650, 676, 715})[w]);
  }
  for (std::size_t r = 0; r < dumped_.size(); ++r) {
    SCOPED_TRACE(dumped_[r]);
    for (std::size_t w = 0; w < 9; ++w) {
      // Column 0 of expected_ is the time, so trace t stands in column t + 1. For w = 3 (510 nm)
      // the trace is 6: absorption is column 7 and attenuation, three further, column 10. The
      // comparison is exact, with no tolerance for a loss of precision.
      EXPECT_EQ(nc.values.at("a")[r].at(w), expected_[r][1 + kATrace[w]]);
      EXPECT_EQ(nc.values.at("c")[r].at(w), expected_[r][1 + kATrace[w] + 3]);
    }
    // The 18 traces end at column 18; internal temperature, external temperature and depth follow
    // in 19, 20 and 21.
    EXPECT_EQ(nc.values.at("internal_temperature")[r][0], expected_[r][19]);
    EXPECT_EQ(nc.values.at("external_temperature")[r][0], expected_[r][20]);
    EXPECT_EQ(nc.values.at("depth")[r][0], expected_[r][21]);
  }

  // Every unit string is one udunits2 accepts.
  const std::string udunits = OnPath("udunits2");
  // A missing tool fails the test instead of skipping it, so the unit check can't drop out
  // unnoticed.
  ASSERT_FALSE(udunits.empty()) << "udunits2 (Debian's udunits-bin) is not installed";
  std::set<std::string> units;
  for (const auto& [variable, attributes] : nc.attributes) {
    // Variables without units are passed over, and the set keeps a unit shared by several
    // variables once.
    if (attributes.count("units")) units.insert(attributes.at("units"));
  }
  // The whole set is compared, so a unit newly written by the export fails here until it is added
  // to the list.
  EXPECT_EQ(units, (std::set<std::string>{"seconds since 1970-01-01T00:00:00Z", "nm", "m-1", "degree_Celsius", "m",
                                          "degrees_north", "degrees_east"}));
  for (const std::string& unit : units) {
    ProcessResult check = RunProcess({udunits, "-H", unit, "-W", ""});
    EXPECT_EQ(check.exitCode, 0) << unit << ": " << check.out << check.err;
  }

  // The coverage attributes are the data's extremes.
  std::string first = nc.times.front(), last = nc.times.front();
  double shallowest = expected_[0][21], deepest = expected_[0][21];
  for (std::size_t r = 0; r < dumped_.size(); ++r) {
    // Comparing times as text gives their order in time, because the fields have fixed widths and
    // run from year down to millisecond.
    first = std::min(first, nc.times[r]);
    last = std::max(last, nc.times[r]);
    shallowest = std::min(shallowest, expected_[r][21]);
    deepest = std::max(deepest, expected_[r][21]);
  }
  EXPECT_LT(shallowest, deepest);  // the simulated meter moves, so the extremes are two
  EXPECT_EQ(nc.globals.at("time_coverage_start"), first + "Z");
  EXPECT_EQ(nc.globals.at("time_coverage_end"), last + "Z");
  // The records span a few seconds at the meter's pace of six a second.
  const auto span = static_cast<long>(expected_.back()[0] - expected_.front()[0]);
  // The duration expected below has its hours and minutes fixed at 0, which holds only for a
  // recording shorter than a minute.
  ASSERT_LT(span, 60000);
  // Adding 1000 and cutting the first digit keeps the leading zeros of the milliseconds: a span of
  // 2005 ms gives 1005, then "005", and so "PT0H0M2.005S".
  EXPECT_EQ(nc.globals.at("time_coverage_duration"),
            "PT0H0M" + std::to_string(span / 1000) + "." + std::to_string(1000 + span % 1000).substr(1) + "S");
  EXPECT_EQ(Exact(nc.globals.at("geospatial_vertical_min")), shallowest);
  EXPECT_EQ(Exact(nc.globals.at("geospatial_vertical_max")), deepest);
  EXPECT_EQ(nc.globals.at("geospatial_vertical_positive"), "down");
  // The metadata gives one position, so the smallest and largest latitude are the same, and
  // likewise the longitude.
  for (const char* key : {"geospatial_lat_min", "geospatial_lat_max"}) EXPECT_EQ(nc.globals.at(key), "43.25");
  for (const char* key : {"geospatial_lon_min", "geospatial_lon_max"}) EXPECT_EQ(nc.globals.at(key), "-7.5");
  EXPECT_EQ(nc.scalars.at("latitude"), "43.25");
  EXPECT_EQ(nc.scalars.at("station"), "0C0004D2");

  // CF and ACDD: the conventions, the feature type, the user's discovery attributes and the computed ones.
  EXPECT_EQ(nc.globals.at("Conventions"), "CF-1.8, ACDD-1.3");
  // CF ties a timeSeries file to a variable with cf_role timeseries_id that identifies the series;
  // here that is station, checked two lines below.
  EXPECT_EQ(nc.globals.at("featureType"), "timeSeries");
  EXPECT_EQ(nc.globals.at("cdm_timeseries_variables"), "station,latitude,longitude");
  EXPECT_EQ(nc.attributes.at("station").at("cf_role"), "timeseries_id");
  EXPECT_EQ(nc.globals.at("title"), "Underway absorption and attenuation, test cruise");
  EXPECT_EQ(nc.globals.at("institution"), "Marine Optics Lab");
  EXPECT_EQ(nc.globals.at("creator_name"), "Ann Smith");
  EXPECT_EQ(nc.globals.at("project"), "Bench tests");
  // These two come from the recording's data.meta, not from the user's about.txt, so both sources
  // must have reached the file.
  EXPECT_EQ(nc.globals.at("recording_computer"), "shipbox");
  EXPECT_EQ(nc.globals.at("recording_utc_offset"), "+02:00");
  EXPECT_EQ(nc.globals.count("latitude"), 0u);  // a variable, not an attribute
}

// Exports the same recording in both formats and compares the text file with the NetCDF one: first
// the attributes of the metadata section, then each data row rebuilt from the NetCDF variables in
// column order.
TEST_F(ArchiveExport, NccsvValuesAreTheNetCdfValues) {
  for (const char* format : {"netcdf", "nccsv"}) {
    // The format's name doubles as the extension, giving data.netcdf and data.nccsv.
    ProcessResult run = Cli({"export", Path("data.dat"), "--format", format, "--metadata", Path("about.txt"),
                             "--output", Path(std::string("data.") + format)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  const NetCdfContent nc = ReadNetCdf(Path("data.netcdf"));
  const std::vector<std::string> lines = Lines(ReadText(Path("data.nccsv")));

  // The metadata section: the conventions first, then "variable,attribute,value" lines up to
  // *END_METADATA*; the data section ends with *END_DATA*.
  ASSERT_GT(lines.size(), dumped_.size() + 2);
  // The value stands in quotes because it holds commas itself.
  EXPECT_EQ(lines.front(), "*GLOBAL*,Conventions,\"CF-1.8, ACDD-1.3, NCCSV-1.2\"");
  EXPECT_EQ(lines.back(), "*END_DATA*");
  std::size_t end = 0;
  while (end < lines.size() && lines[end] != "*END_METADATA*") ++end;
  ASSERT_LT(end + 1, lines.size());
  std::map<std::string, std::map<std::string, std::string>> attributes;
  for (std::size_t i = 0; i < end; ++i) {
    // Only the first two commas separate; later ones belong to the value, as in the Conventions
    // line. Quotes are kept in the stored value, which is why the text expected below carries them
    // too.
    const std::size_t comma1 = lines[i].find(','), comma2 = lines[i].find(',', comma1 + 1);
    ASSERT_NE(comma2, std::string::npos) << lines[i];
    attributes[lines[i].substr(0, comma1)][lines[i].substr(comma1 + 1, comma2 - comma1 - 1)] =
        lines[i].substr(comma2 + 1);
  }
  // The column names are on the line right after *END_METADATA*.
  const std::vector<std::string> header = Split(lines[end + 1], ',');
  // Each column declares its type; a and c become one column per wavelength.
  for (const std::string& column : header) EXPECT_EQ(attributes[column]["*DATA_TYPE*"], "double") << column;
  // Time, nine absorption and nine attenuation columns, then the two temperatures and depth: 22 in
  // all.
  EXPECT_EQ(header.size(), 1u + 9 + 9 + 3);
  EXPECT_EQ(header[1], "a_412");
  EXPECT_EQ(attributes["a_412"]["standard_name"], "\"" + nc.attributes.at("a").at("standard_name") + "\"");
  // With one column per wavelength there is no wavelength dimension left, so the column carries
  // its wavelength as an attribute. The "d" marks the number as a double in NCCSV.
  EXPECT_EQ(attributes["a_412"]["radiation_wavelength"], "412d");
  EXPECT_EQ(attributes["c_715"]["units"], "\"m-1\"");
  // A *SCALAR* value is given once in the metadata section and has no column among the data.
  EXPECT_EQ(attributes["station"]["*SCALAR*"], "\"0C0004D2\"");
  EXPECT_EQ(attributes["latitude"]["*SCALAR*"], "43.25d");
  EXPECT_EQ(attributes["*GLOBAL*"]["time_coverage_start"], "\"" + nc.globals.at("time_coverage_start") + "\"");
  EXPECT_EQ(attributes["*GLOBAL*"]["title"], "\"" + nc.globals.at("title") + "\"");

  // Every value identical to the NetCDF file's, to the bit, time included.
  const std::size_t rows = lines.size() - end - 3;
  ASSERT_EQ(rows, dumped_.size());
  for (std::size_t r = 0; r < rows; ++r) {
    const std::vector<std::string> row = Split(lines[end + 2 + r], ',');
    ASSERT_EQ(row.size(), header.size()) << lines[end + 2 + r];
    // Builds the row in the order of the NCCSV columns; the order of the two name lists below must
    // follow the header.
    std::vector<double> netcdf = {nc.values.at("time")[r][0]};
    for (const char* name : {"a", "c"}) {
      netcdf.insert(netcdf.end(), nc.values.at(name)[r].begin(), nc.values.at(name)[r].end());
    }
    for (const char* name : {"internal_temperature", "external_temperature", "depth"}) {
      netcdf.push_back(nc.values.at(name)[r][0]);
    }
    for (std::size_t c = 0; c < row.size(); ++c) {
      EXPECT_TRUE(Same(Exact(row[c]), netcdf[c])) << header[c] << " row " << r << ": " << row[c];
    }
  }
}

// Changes the recording before exporting it, so the fixture's dumped_ no longer matches and a
// fresh dump serves as the reference. The header is then parsed into keys, and the rows are
// compared with that dump.
TEST_F(ArchiveExport, SeabassFollowsTheArchiveRulesAndHoldsDumpsValues) {
  // A stretch where the water temperature was not measured: the frame's first line says -100.
  std::string text = ReadText(Path("data.dat"));
  const std::vector<std::string> records = RecordLines(text);
  const std::vector<std::string> fields = Split(records[10], '\t');
  // Only a frame's first line is this long, so the check also confirms that record 10 begins a
  // frame. Numbering here is the data file's: field 21 is depth and 22 the water temperature,
  // unlike the columns of expected_.
  ASSERT_GE(fields.size(), 23u) << records[10];
  std::string unmeasured;
  for (std::size_t i = 0; i < fields.size(); ++i) unmeasured += (i ? "\t" : "") + (i == 22 ? "-100.00" : fields[i]);
  text.replace(text.find(records[10]), records[10].size(), unmeasured);
  WriteText(Path("data.dat"), text);
  ProcessResult dump = Cli({"dump", Path("data.dat")});
  ASSERT_EQ(dump.exitCode, 0);
  const std::vector<std::string> dumped = Lines(dump.out);

  ProcessResult run = Cli({"export", Path("data.dat"), "--format", "seabass", "--metadata", Path("about.txt"),
                           "--output", Path("data.sb")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  const std::vector<std::string> lines = Lines(ReadText(Path("data.sb")));

  // The header: /begin_header to /end_header, "/key=value" lines without blanks, "!" comments.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "/begin_header");
  std::size_t end = 0;
  while (end < lines.size() && lines[end] != "/end_header") ++end;
  ASSERT_LT(end, lines.size());
  std::map<std::string, std::string> keys;
  for (std::size_t i = 1; i < end; ++i) {
    if (lines[i][0] == '!') continue;
    ASSERT_EQ(lines[i][0], '/') << lines[i];
    // SeaBASS header entries can't hold blanks, so "Ann Smith" has to come out as "Ann_Smith".
    EXPECT_EQ(lines[i].find_first_of(" \t"), std::string::npos) << "a blank in " << lines[i];
    const std::size_t equals = lines[i].find('=');
    ASSERT_NE(equals, std::string::npos) << lines[i];
    // The slash is left out of the key: "/delimiter=comma" has its equals sign at 10, and the nine
    // characters from 1 are "delimiter".
    keys[lines[i].substr(1, equals - 1)] = lines[i].substr(equals + 1);
  }
  for (const char* key :
       {"investigators", "affiliations",      "contact",        "experiment",     "cruise",         "data_file_name",
        "documents",     "calibration_files", "data_type",      "start_date",     "end_date",       "start_time",
        "end_time",      "north_latitude",    "south_latitude", "east_longitude", "west_longitude", "water_depth",
        "missing",       "delimiter",         "fields",         "units"}) {
    // Looking up an absent key yields an empty string, so a missing key and one without a value
    // both fail here.
    EXPECT_FALSE(keys[key].empty()) << key;
  }
  EXPECT_EQ(keys["investigators"], "Ann_Smith,Bob_Jones");
  EXPECT_EQ(keys["affiliations"], "Marine_Optics_Lab");
  EXPECT_EQ(keys["data_file_name"], "data.sb");
  // The user gave only latitude and longitude; the export derives the bounds from them and writes
  // five decimals with the unit.
  EXPECT_EQ(keys["north_latitude"], "43.25000[DEG]");
  EXPECT_EQ(keys["west_longitude"], "-7.50000[DEG]");
  EXPECT_EQ(keys["delimiter"], "comma");
  const std::string first = UtcOf(0), last = UtcOf(dumped.size() - 1);
  // Leaves out the hyphens, turning YYYY-MM-DD into YYYYMMDD.
  EXPECT_EQ(keys["start_date"], first.substr(0, 4) + first.substr(5, 2) + first.substr(8, 2));
  // Cutting the milliseconds rounds the start down, so the first record lies inside the range. The
  // end goes the other way: a last record at 4833 ms gives 4833 / 1000 * 1000 + 1000 = 5000 ms.
  EXPECT_EQ(keys["start_time"], first.substr(11, 8) + "[GMT]");
  EXPECT_EQ(keys["end_date"], last.substr(0, 4) + last.substr(5, 2) + last.substr(8, 2));
  // The end is the last record's second, rounded up so that the range holds it.
  EXPECT_EQ(keys["end_time"],
            Iso(startUtc_, static_cast<long>(expected_.back()[0]) / 1000 * 1000 + 1000).substr(11, 8) + "[GMT]");
  const std::vector<std::string> names = Split(keys["fields"], ','), units = Split(keys["units"], ',');
  ASSERT_EQ(names.size(), units.size());
  EXPECT_EQ(names[0], "date");
  EXPECT_EQ(names[1], "time");
  // Columns 2 to 10 are absorption and 11 to 19 attenuation, by wavelength; the row checks below
  // use these positions.
  EXPECT_EQ(names[2], "apg412");
  EXPECT_EQ(names[11], "cpg412");
  EXPECT_EQ(names[20], "Wt");
  EXPECT_EQ(names[21], "depth");
  EXPECT_EQ(units[2], "1/m");
  EXPECT_EQ(units[20], "degreesC");

  // The rows: as many as dump's bins, each with one value per field; values as dump prints them.
  ASSERT_EQ(lines.size() - end - 1, dumped.size());
  int missing = 0;
  // Both live outside the loop because only some lines carry them: a shorter line takes the values
  // of the last long one. Starting from NAN, a first line without them would fail the comparison,
  // since NAN equals nothing.
  double extTemp = NAN, depth = NAN;
  for (std::size_t r = 0; r < dumped.size(); ++r) {
    SCOPED_TRACE(dumped[r]);
    const std::vector<std::string> row = Split(lines[end + 1 + r], ',');
    ASSERT_EQ(row.size(), names.size());
    const std::vector<std::string> bin = Split(dumped[r], '\t');
    if (bin.size() >= 23) {
      extTemp = std::strtod(bin[22].c_str(), nullptr);
      depth = std::strtod(bin[21].c_str(), nullptr);
    }
    const std::string utc = UtcOf(r);
    EXPECT_EQ(row[0], utc.substr(0, 4) + utc.substr(5, 2) + utc.substr(8, 2));
    EXPECT_EQ(row[1], utc.substr(11));
    for (std::size_t w = 0; w < 9; ++w) {
      // Compared as text, so the export must print the same digits as dump. For w = 3 this is
      // field 7 of the dump line and column 5 of the row.
      EXPECT_EQ(row[2 + w], bin[1 + kATrace[w]]);
      EXPECT_EQ(row[11 + w], bin[1 + kATrace[w] + 3]);
    }
    // The -100 put into record 10 carries over to the short lines after it, until the next frame's
    // first line brings a measured temperature.
    if (extTemp == -100.0) {
      // The placeholder is looked up in the header, so the rows must use the very value the file
      // declares as missing.
      EXPECT_EQ(row[20], keys["missing"]);
      ++missing;
    } else {
      EXPECT_EQ(std::strtod(row[20].c_str(), nullptr), extTemp);
    }
    EXPECT_EQ(std::strtod(row[21].c_str(), nullptr), depth);
  }
  EXPECT_EQ(missing, 10);  // the rest of that frame's records
}

// Each case exports with something left out and compares the whole error text, so the names and
// their order in the message are fixed too.
TEST_F(ArchiveExport, SeabassIsRefusedNamingEachMissingKey) {
  struct Case {
    std::string about;  // the metadata file; empty: none given
    bool metadata;      // the recording's metadata file is there
    std::string message;
  };
  const std::string all = kAbout;
  // Returns the full metadata without the lines of the given keys. The blank after the key is
  // compared as well, so a key that only begins with the same letters stays.
  auto without = [&](const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& line : Lines(all)) {
      bool drop = false;
      for (const std::string& key : keys) drop = drop || line.compare(0, key.size() + 1, key + " ") == 0;
      if (!drop) text += line + "\n";
    }
    return text;
  };
  const std::string advice = " (give them as key = value lines in --metadata FILE; NA where a value is not known)";
  // Without a position all four bounds are named; with three of them given directly, only the
  // fourth. The last case has every key but no data.meta, so its message is empty and the error
  // about GMT times is expected instead.
  const std::vector<Case> cases = {
      {"", true,
       "investigators, affiliations, contact, experiment, cruise, documents, calibration_files, data_type, "
       "water_depth, north_latitude, south_latitude, east_longitude, west_longitude"},
      {without({"contact", "water_depth"}), true, "contact, water_depth"},
      {without({"latitude", "longitude"}), true, "north_latitude, south_latitude, east_longitude, west_longitude"},
      {without({"latitude", "longitude"}) + "north_latitude = 43.3\nsouth_latitude = 43.2\neast_longitude = -7.4\n",
       true, "west_longitude"},
      {all, false, ""},
  };
  // Read before the loop, since each round deletes data.meta and writes it back only if the case
  // wants it.
  const std::string recordingMetadata = ReadText(Path("data.meta"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.about);
    std::filesystem::remove(Path("data.meta"));
    if (c.metadata) WriteText(Path("data.meta"), recordingMetadata);
    std::vector<std::string> args = {"export", Path("data.dat"), "--format", "seabass", "--output", Path("data.sb")};
    if (!c.about.empty()) {
      WriteText(Path("about2.txt"), c.about);
      args.insert(args.end(), {"--metadata", Path("about2.txt")});
    }
    ProcessResult run = Cli(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    if (c.metadata) {
      EXPECT_EQ(run.err, "marsolt-cli: a SeaBASS file needs these header keys, missing from the metadata file: " +
                             c.message + advice + "\n");
    } else {
      EXPECT_EQ(run.err, "marsolt-cli: a SeaBASS file needs GMT times: " + Path("data.dat") +
                             " has no recording metadata (" + Path("data.meta") +
                             "); give its offset from UTC with --utc-offset +HH:MM or -HH:MM\n");
    }
    // No case succeeds, so data.sb can exist only if a refused export left it behind.
    EXPECT_FALSE(std::filesystem::exists(Path("data.sb")));
  }
}

// A metadata file that cannot be read as key = value lines is refused naming the file and the line.
TEST_F(ArchiveExport, AMetadataFileIsReadOrRefusedNamingItsLine) {
  const std::string file = Path("about2.txt");
  const struct {
    std::string text;  // empty: no such file
    std::string reason;
  } cases[] = {
      {"", file + ": No such file or directory"},
      {"title = fine\nno equals sign here\n",
       file + ":2: not a \"key = value\" line (a key is letters, digits and underscores)"},
      {"title = one\n\n# comment\ntitle = two\n", file + ":4: title is given twice (first on line 1)"},
      {"latitude = 91\n", file + ":1: latitude must be decimal degrees from -90 to 90"},
      {"longitude = east\n", file + ":1: longitude must be decimal degrees from -180 to 180"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Removes the previous case's file; the case with empty text depends on none being there.
    std::filesystem::remove(file);
    if (!c.text.empty()) WriteText(file, c.text);
    ProcessResult run =
        Cli({"export", Path("data.dat"), "--format", "nccsv", "--metadata", file, "--output", Path("x.nccsv")});
    EXPECT_EQ(run.exitCode, 1);
    // Two lines are expected: the reason with its file and line, then the general failure, which
    // differs between a file that can't be opened and one that can't be understood.
    EXPECT_EQ(run.err,
              "marsolt-cli: " + c.reason + "\n" +
                  (c.text.empty() ? FailureLine("Can't open file", -1002) : FailureLine("Read failed", -1014)));
    EXPECT_FALSE(std::filesystem::exists(Path("x.nccsv")));
  }
}

// Where UTC comes from: the metadata file, --utc-offset for recordings without one, neither.
TEST_F(ArchiveExport, TimesAreUtcWhenTheRecordingOrTheUserSaysHow) {
  // Without a known offset the times stay in local time and carry no "Z", so a reader can tell
  // them from UTC.
  const std::string local = start_ + ".000";
  const std::string meta = Path("data.meta");
  const std::string other = ReadText(meta);
  // Moves both starts back one year, so the file is still consistent in itself but no longer fits
  // the data file. The 12 and 14 skip "start_utc = " and "start_local = " to reach the four digits
  // of the year.
  std::string stale = other;
  stale.replace(stale.find("start_utc = ") + 12, 4,
                std::to_string(std::stoi(stale.substr(stale.find("start_utc = ") + 12, 4)) - 1));
  stale.replace(stale.find("start_local = ") + 14, 4,
                std::to_string(std::stoi(stale.substr(stale.find("start_local = ") + 14, 4)) - 1));
  struct Case {
    std::string metadata;  // the text of data.meta; empty: none
    std::vector<std::string> options;
    std::string firstTime;
    std::string err;
  };
  // UTC is local time less the offset: -03:30 adds 3 * 3600 + 1800 = 12600 s and +01:00 takes away
  // 3600 s. An offset from the user wins over data.meta, with a warning. Metadata that doesn't fit
  // or can't be read is set aside with a warning, and the export still succeeds in local time.
  const std::vector<Case> cases = {
      {other, {}, UtcOf(0) + "Z", ""},
      {"", {"--utc-offset", "-03:30"}, Iso(Seconds(start_) + 3 * 3600 + 1800, 0) + "Z", ""},
      {"", {}, local, ""},
      {other,
       {"--utc-offset", "+01:00"},
       Iso(Seconds(start_) - 3600, 0) + "Z",
       "marsolt-cli: warning: --utc-offset +01:00 replaces the offset +02:00 of " + meta + "\n"},
      {stale,
       {},
       local,
       "marsolt-cli: warning: " + meta + " belongs to another recording (it starts at " +
           std::to_string(std::stoi(start_.substr(0, 4)) - 1) + start_.substr(4) + " local time, the data file at " +
           start_ + "): not used\n"},
      {"start_utc = yesterday\n",
       {},
       local,
       "marsolt-cli: warning: " + meta + " is not a recording metadata file: not used\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metadata + " " + (c.options.empty() ? "" : c.options[1]));
    std::filesystem::remove(meta);
    if (!c.metadata.empty()) WriteText(meta, c.metadata);
    // All cases write the same d.csv, so from the second one on the output already exists; hence
    // --force.
    std::vector<std::string> args = {"export",  Path("data.dat"), "--format",   "csv",
                                     "--force", "--output",       Path("d.csv")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProcessResult run = Cli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, c.err);
    const std::vector<std::string> rows = Lines(ReadText(Path("d.csv")));
    ASSERT_GT(rows.size(), 1u);
    // Row 0 holds the column names; the time is what stands before the first comma of row 1. The
    // expected times without an added record time rest on the first record being at 0 ms.
    EXPECT_EQ(rows[1].substr(0, rows[1].find(',')), c.firstTime);
  }
}

// A disk that fills up (a file size limit of 8 kB): the export fails naming the file, and no half file
// is left behind.
TEST_F(ArchiveExport, AFullDiskLeavesNoHalfFile) {
  // ulimit -f counts blocks of 512 bytes, so 16 is 8 kB. Going over the limit would normally kill
  // the process with SIGXFSZ; ignoring the signal, which lasts through exec, makes the write fail
  // with an error the program can report. The shell takes the first argument after the script as
  // $0, here the program itself.
  const std::string limit = "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\"";
  for (const char* format : {"netcdf", "nccsv", "seabass"}) {
    SCOPED_TRACE(format);
    const std::string output = Path(std::string("full.") + format);
    ProcessResult run = RunProcess({"/bin/sh", "-c", limit, kCli, "export", Path("data.dat"), "--format", format,
                                    "--metadata", Path("about.txt"), "--output", output});
    EXPECT_EQ(run.exitCode, 1);
    // rfind from position 0 matches only at the start, so the message must begin with the program
    // and the output file.
    EXPECT_EQ(run.err.rfind("marsolt-cli: " + output + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("[status -1015]\n"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

// A hyperspectral recording that keeps every second wavelength: a and c hold the recorded ones only.
TEST_F(ArchiveExport, HyperspectralChannelsHoldTheRecordedWavelengths) {
  // Builds its own recording instead of using data.dat: simulated raw frames are converted to a
  // data file, whose dump is the reference for the NetCDF values.
  ASSERT_EQ(
      Cli({"simulate", "--device", Sample("zephyl_skip2.dev"), "--output", Path("z.raw"), "--frames", "4"}).exitCode,
      0);
  ASSERT_EQ(Cli({"convert", "--device", Sample("zephyl_skip2.dev"), "--raw", Path("z.raw"), "--output", Path("z.dat")})
                .exitCode,
            0);
  ProcessResult dump = Cli({"dump", Path("z.dat")});
  ASSERT_EQ(dump.exitCode, 0);
  const std::vector<std::string> dumped = Lines(dump.out);
  ASSERT_FALSE(dumped.empty());
  // This test writes no metadata file for z.dat, so the offset is given on the command line.
  ProcessResult run =
      Cli({"export", Path("z.dat"), "--format", "netcdf", "--utc-offset", "+00:00", "--output", Path("z.nc")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const NetCdfContent nc = ReadNetCdf(Path("z.nc"));
  ASSERT_EQ(nc.values.at("wavelength_a").size(), 50u);
  ASSERT_EQ(nc.values.at("wavelength_c").size(), 50u);
  ASSERT_EQ(nc.values.at("a").size(), dumped.size());
  for (std::size_t r = 0; r < dumped.size(); ++r) {
    const std::vector<std::string> bin = Split(dumped[r], '\t');
    // A time and 200 traces: the dump still has a field for each trace, including those not
    // recorded.
    ASSERT_GE(bin.size(), 201u);
    for (std::size_t k = 0; k < 50; ++k) {
      // Attenuation is traces 0 to 99, absorption 100 to 199; every second one is recorded.
      EXPECT_EQ(nc.values.at("c")[r][k], std::strtod(bin[1 + 2 * k].c_str(), nullptr));
      // The k-th recorded wavelength is trace 2k of its half. For k = 49 attenuation is field 99
      // and absorption field 199; the fields between the recorded ones must not turn up in the
      // export.
      EXPECT_EQ(nc.values.at("a")[r][k], std::strtod(bin[1 + 100 + 2 * k].c_str(), nullptr));
    }
  }
  // Checks that the wavelengths run upwards from the first to the last.
  EXPECT_LT(nc.values.at("wavelength_a")[0][0], nc.values.at("wavelength_a")[49][0]);
}

}  // namespace
}  // namespace cli_test
