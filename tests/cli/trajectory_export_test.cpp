// marsolt-cli export of a recording with its ancillary file: the ship's positions and the water become
// a trajectory in NetCDF (read back with python3-netcdf4) and NCCSV, the bounding box of SeaBASS, and
// columns of CSV; each record gets its own row, matched by time, with missing values where the file
// has none (a row it lacks, a file cut short by a crash) and never a neighbour's.
#include <set>

#include "cli/export_fixture.h"
#include "cli/netcdf_read.h"
#include "core/status.h"
#include "files/ancillary_file.h"
#include "files/ancillary_file_writer.h"

namespace cli_test {
namespace {

// Records without a row: one the file lacks, and the last five, after the crash that cut the file.
constexpr std::size_t kLackedRow = 20;
constexpr std::size_t kCutAt = 45;

bool NoFix(std::size_t r) { return r >= 5 && r <= 7; }
bool NoWater(std::size_t r) { return r == 30; }

class TrajectoryExport : public ExportFixture {
 protected:
  void SetUp() override {
    ExportFixture::SetUp();
    if (HasFatalFailure()) return;
    // "Marsolt ver 5.0a\tMM-DD-YYYY\tHH:MM:SS": the stamp that ties the file to the recording.
    const std::vector<std::string> title = Split(Lines(ReadText(Path("data.dat"))).at(0), '\t');
    ASSERT_EQ(title.size(), 3u);
    stamp_ = title[1] + " " + title[2];
    WriteAncillary(Path("data.anc"), stamp_);
  }

  // The row of record r as the file holds it (after its text has been read back), or a row with
  // nothing known when there is none.
  AncillaryRow RowOf(std::size_t r) const {
    AncillaryRow row;
    if (r == kLackedRow || r >= kCutAt) return row;
    row.binTime = static_cast<int64_t>(expected_[r][0]);
    row.clockUtc = row.utc = 1.8e9 + static_cast<double>(r);
    row.missing = 0;
    if (NoFix(r)) {
      row.missing |= ancillary_file::kNoPosition;
    } else {
      row.latitude = 43.0 + 0.0013 * static_cast<double>(r);
      // The track runs west, then back east: the extremes are not the ends.
      row.longitude = -7.0 - 0.002 * static_cast<double>(r < 30 ? r : 60 - r);
      row.positionAge = 0.2;
    }
    if (NoWater(r)) {
      row.missing |= ancillary_file::kNoWater;
    } else {
      row.temperature = 15.0 + 0.01 * static_cast<double>(r);
      row.salinity = 35.0 + 0.001 * static_cast<double>(r);
      row.waterAge = 0.4;
    }
    AncillaryRow read;
    EXPECT_TRUE(read.Parse(row.Text()));
    return read;
  }

  // The ancillary file with the project's own writer, then the half line a crash leaves.
  void WriteAncillary(const std::string& path, const std::string& stamp) {
    AncillaryHeader header;
    header.Set("recording", stamp);
    header.Set("gps", "/dev/ttyGPS");
    header.Set("tsg", "/dev/ttyTSG");
    AncillaryFileWriter writer;
    ASSERT_EQ(writer.Open(path, OutputMode::Replace, header), SUCCESS);
    for (std::size_t r = 0; r < kCutAt; ++r) {
      if (r == kLackedRow) continue;
      ASSERT_EQ(writer.Write(RowOf(r)), SUCCESS);
    }
    ASSERT_EQ(writer.Close(), SUCCESS);
    std::string text = ReadText(path);
    text += std::to_string(static_cast<long>(expected_[kCutAt][0])) + "\t2027-01-15T08:00:0";
    WriteText(path, text);
  }

  ProcessResult Export(const std::string& format, const std::string& output, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"export",       Path("data.dat"), "--format", format,
                                     "--utc-offset", "+00:00",         "--output", Path(output)};
    args.insert(args.end(), more.begin(), more.end());
    return Cli(args);
  }

  // What export says of the records without a row.
  std::string Unmatched() const {
    return "marsolt-cli: warning: " + Path("data.anc") +
           " has no row for 6 of 50 records (it ends early or lacks "
           "them): their position and water are left empty\n";
  }

  std::string stamp_;
};

TEST_F(TrajectoryExport, NetCdfIsATrajectoryWithEachRecordsOwnPosition) {
  ProcessResult run = Export("netcdf", "data.nc");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, Unmatched());
  const NetCdfContent nc = ReadNetCdfFile(Path("data.nc"), Path("read.py"));

  EXPECT_EQ(nc.globals.at("featureType"), "trajectory");
  EXPECT_EQ(nc.globals.at("cdm_data_type"), "Trajectory");
  EXPECT_EQ(nc.globals.at("cdm_trajectory_variables"), "trajectory");
  EXPECT_EQ(nc.globals.count("cdm_timeseries_variables"), 0u);
  EXPECT_EQ(nc.scalars.count("station"), 0u);
  EXPECT_EQ(nc.scalars.at("trajectory"), "data");
  EXPECT_EQ(nc.attributes.at("trajectory").at("cf_role"), "trajectory_id");
  const std::map<std::string, std::vector<std::string>> expectedAttributes = {
      {"lat", {"latitude", "degrees_north"}},
      {"lon", {"longitude", "degrees_east"}},
      {"tsg_temperature", {"sea_water_temperature", "degree_Celsius"}},
      {"tsg_salinity", {"sea_water_practical_salinity", "1"}}};
  for (const auto& [name, attributes] : expectedAttributes) {
    SCOPED_TRACE(name);
    EXPECT_EQ(nc.dims.at(name), "time");
    EXPECT_EQ(nc.attributes.at(name).at("standard_name"), attributes[0]);
    EXPECT_EQ(nc.attributes.at(name).at("units"), attributes[1]);
    EXPECT_EQ(nc.attributes.at(name).at("_FillValue"), "nan");
  }
  for (const char* name : {"a", "c", "internal_temperature", "external_temperature", "tsg_salinity"}) {
    EXPECT_EQ(nc.attributes.at(name).at("coordinates"), "time depth lat lon") << name;
  }

  // Each record's position and water are its own row's; none where it has no row, no fix, no sample.
  ASSERT_EQ(nc.values.at("lat").size(), dumped_.size());
  double south = 90, north = -90, west = 180, east = -180;
  for (std::size_t r = 0; r < dumped_.size(); ++r) {
    SCOPED_TRACE(r);
    const AncillaryRow row = RowOf(r);
    EXPECT_TRUE(Same(nc.values.at("lat")[r][0], row.latitude));
    EXPECT_TRUE(Same(nc.values.at("lon")[r][0], row.longitude));
    EXPECT_TRUE(Same(nc.values.at("tsg_temperature")[r][0], row.temperature));
    EXPECT_TRUE(Same(nc.values.at("tsg_salinity")[r][0], row.salinity));
    EXPECT_EQ(std::isnan(row.latitude), r == kLackedRow || r >= kCutAt || NoFix(r));
    if (row.HasPosition()) {
      south = std::min(south, row.latitude);
      north = std::max(north, row.latitude);
      west = std::min(west, row.longitude);
      east = std::max(east, row.longitude);
    }
    // The meter's own values stay as they were.
    EXPECT_EQ(nc.values.at("a")[r][0], expected_[r][1]);
  }
  EXPECT_LT(west, std::min(RowOf(0).longitude, RowOf(kCutAt - 1).longitude));
  EXPECT_EQ(Exact(nc.globals.at("geospatial_lat_min")), south);
  EXPECT_EQ(Exact(nc.globals.at("geospatial_lat_max")), north);
  EXPECT_EQ(Exact(nc.globals.at("geospatial_lon_min")), west);
  EXPECT_EQ(Exact(nc.globals.at("geospatial_lon_max")), east);

  // Every unit string is one udunits2 accepts.
  const std::string udunits = OnPath("udunits2");
  ASSERT_FALSE(udunits.empty()) << "udunits2 (Debian's udunits-bin) is not installed";
  std::set<std::string> units;
  for (const auto& [variable, attributes] : nc.attributes) {
    if (attributes.count("units")) units.insert(attributes.at("units"));
  }
  EXPECT_EQ(units.count("1"), 1u);
  for (const std::string& unit : units) {
    ProcessResult check = RunProcess({udunits, "-H", unit, "-W", ""});
    EXPECT_EQ(check.exitCode, 0) << unit << ": " << check.out << check.err;
  }
}

TEST_F(TrajectoryExport, NccsvSeabassAndCsvCarryThePositions) {
  ASSERT_EQ(Export("netcdf", "data.nc").exitCode, 0);
  const NetCdfContent nc = ReadNetCdfFile(Path("data.nc"), Path("read.py"));

  // NCCSV: the lat and lon columns hold the NetCDF file's values to the bit.
  ProcessResult nccsv = Export("nccsv", "data.nccsv");
  ASSERT_EQ(nccsv.exitCode, 0) << nccsv.err;
  const std::vector<std::string> lines = Lines(ReadText(Path("data.nccsv")));
  std::size_t end = 0;
  while (end < lines.size() && lines[end] != "*END_METADATA*") ++end;
  ASSERT_LT(end + 1, lines.size());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "*GLOBAL*,featureType,\"trajectory\""), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "lat,_FillValue,NaNd"), lines.end());
  const std::vector<std::string> header = Split(lines[end + 1], ',');
  const std::size_t lat = std::find(header.begin(), header.end(), "lat") - header.begin();
  const std::size_t lon = std::find(header.begin(), header.end(), "lon") - header.begin();
  ASSERT_LT(lon, header.size());
  ASSERT_EQ(lines.size() - end - 3, dumped_.size());
  for (std::size_t r = 0; r < dumped_.size(); ++r) {
    const std::vector<std::string> row = Split(lines[end + 2 + r], ',');
    ASSERT_EQ(row.size(), header.size());
    EXPECT_TRUE(Same(Exact(row[lat]), nc.values.at("lat")[r][0])) << r << ": " << row[lat];
    EXPECT_TRUE(Same(Exact(row[lon]), nc.values.at("lon")[r][0])) << r << ": " << row[lon];
  }

  // SeaBASS: the bounding box from the track (the metadata's station position is not used), lat and
  // lon columns with the /missing value where there is no fix.
  std::string about;
  for (const char* line :
       {"investigators = Ann Smith", "affiliations = Lab", "contact = ann@example.org", "experiment = BENCH",
        "cruise = bench01", "documents = r.txt", "calibration_files = quorl_v2.dev", "data_type = flow_thru",
        "water_depth = NA", "measurement_depth = 5", "latitude = 10", "longitude = 10"}) {
    about += std::string(line) + "\n";
  }
  WriteText(Path("about.txt"), about);
  ProcessResult seabass = Export("seabass", "data.sb", {"--metadata", Path("about.txt")});
  ASSERT_EQ(seabass.exitCode, 0) << seabass.err;
  EXPECT_EQ(seabass.err,
            "marsolt-cli: warning: latitude and longitude of the metadata file are not used: the recording's "
            "ancillary file gives its positions\n" +
                Unmatched());
  const std::vector<std::string> sb = Lines(ReadText(Path("data.sb")));
  std::map<std::string, std::string> keys;
  std::size_t headerEnd = 0;
  for (; headerEnd < sb.size() && sb[headerEnd] != "/end_header"; ++headerEnd) {
    const std::size_t equals = sb[headerEnd].find('=');
    if (sb[headerEnd][0] == '/' && equals != std::string::npos) {
      keys[sb[headerEnd].substr(1, equals - 1)] = sb[headerEnd].substr(equals + 1);
    }
  }
  const auto degrees = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5f[DEG]", value);
    return std::string(text);
  };
  EXPECT_EQ(keys["north_latitude"], degrees(Exact(nc.globals.at("geospatial_lat_max"))));
  EXPECT_EQ(keys["south_latitude"], degrees(Exact(nc.globals.at("geospatial_lat_min"))));
  EXPECT_EQ(keys["east_longitude"], degrees(Exact(nc.globals.at("geospatial_lon_max"))));
  EXPECT_EQ(keys["west_longitude"], degrees(Exact(nc.globals.at("geospatial_lon_min"))));
  const std::vector<std::string> fields = Split(keys["fields"], ','), units = Split(keys["units"], ',');
  ASSERT_EQ(fields.size(), units.size());
  ASSERT_GE(fields.size(), 4u);
  EXPECT_EQ(fields[2], "lat");
  EXPECT_EQ(fields[3], "lon");
  EXPECT_EQ(units[2], "degrees");
  EXPECT_EQ(fields.back(), "sal");
  ASSERT_EQ(sb.size() - headerEnd - 1, dumped_.size());
  for (std::size_t r = 0; r < dumped_.size(); ++r) {
    const std::vector<std::string> row = Split(sb[headerEnd + 1 + r], ',');
    ASSERT_EQ(row.size(), fields.size()) << sb[headerEnd + 1 + r];
    const AncillaryRow expected = RowOf(r);
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", expected.latitude);
    EXPECT_EQ(row[2], expected.HasPosition() ? text : "-9999") << r;
  }

  // CSV: lat, lon and the water after the meter's columns, empty where not known.
  ProcessResult csv = Export("csv", "data.csv");
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  const std::vector<std::string> rows = Lines(ReadText(Path("data.csv")));
  ASSERT_EQ(rows.size(), dumped_.size() + 1);
  const std::string tail = "depth (m),lat (degrees_north),lon (degrees_east),tsg temperature (degC),tsg salinity (PSU)";
  ASSERT_GE(rows[0].size(), tail.size());
  EXPECT_EQ(rows[0].substr(rows[0].size() - tail.size()), tail);
  for (std::size_t r = 0; r < dumped_.size(); ++r) {
    const std::vector<std::string> row = Split(rows[r + 1], ',');
    ASSERT_GE(row.size(), 4u);
    const AncillaryRow expected = RowOf(r);
    const std::vector<double> wanted = {expected.latitude, expected.longitude, expected.temperature, expected.salinity};
    for (std::size_t k = 0; k < 4; ++k) {
      const std::string& field = row[row.size() - 4 + k];
      EXPECT_TRUE(std::isnan(wanted[k]) ? field.empty() : std::strtod(field.c_str(), nullptr) == wanted[k])
          << r << " column " << k << ": " << field;
    }
  }
}

// process with the recording's ancillary file: each record's water is its own row's (a record without
// one is missing, never given a neighbour's), and the processed NetCDF file is a trajectory too.
TEST_F(TrajectoryExport, ProcessTakesEachRecordsOwnRow) {
  ProcessResult run = Cli({"process", Path("data.dat"), "--ancillary", Path("data.anc"), "--tref", "20", "--format",
                           "netcdf", "--output", Path("p.nc")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("warning: 7 records had no water temperature"), std::string::npos) << run.err;
  const NetCdfContent nc = ReadNetCdfFile(Path("p.nc"), Path("read.py"));
  EXPECT_EQ(nc.globals.at("featureType"), "trajectory");
  EXPECT_EQ(nc.attributes.at("a").at("ancillary_variables"), "a_qc");
  ASSERT_EQ(nc.values.at("qc").size(), dumped_.size());
  for (std::size_t r = 0; r < dumped_.size(); ++r) {
    SCOPED_TRACE(r);
    const AncillaryRow row = RowOf(r);
    EXPECT_TRUE(Same(nc.values.at("lat")[r][0], row.latitude));
    EXPECT_TRUE(Same(nc.values.at("tsg_temperature")[r][0], row.temperature));
    EXPECT_EQ(nc.values.at("qc")[r][0] == 9, !row.HasWater());
    EXPECT_EQ(std::isnan(nc.values.at("a")[r][0]), !row.HasWater());
  }
}

// Which file is used: the one beside the data file unless it belongs to another recording, or the one
// --ancillary names, which must be there and be the recording's.
TEST_F(TrajectoryExport, TheAncillaryFileIsTheRecordingsOrNotUsed) {
  std::filesystem::rename(Path("data.anc"), Path("track.anc"));
  WriteAncillary(Path("other.anc"), "01-02-2020 03:04:05");
  struct Case {
    std::string beside;  // the file to put beside the data file, empty: none
    std::vector<std::string> options;
    int exitCode;
    std::string featureType;  // empty: no output
    std::string err;
  };
  const std::string another =
      " belongs to another recording (started 01-02-2020 03:04:05, the data file " + stamp_ + ")";
  const std::vector<Case> cases = {
      {"", {}, 0, "timeSeries", ""},
      {"other.anc", {}, 0, "timeSeries", "marsolt-cli: warning: " + Path("data.anc") + another + ": not used\n"},
      {"other.anc", {"--ancillary", Path("track.anc")}, 0, "trajectory", ""},
      {"",
       {"--ancillary", Path("other.anc")},
       1,
       "",
       "marsolt-cli: " + Path("other.anc") + ":" + another + "\n" + FailureLine("Read failed", -1014)},
      {"",
       {"--ancillary", Path("none.anc")},
       1,
       "",
       "marsolt-cli: " + Path("none.anc") + ": No such file or directory\n" + FailureLine("Can't open file", -1002)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beside + " " + (c.options.empty() ? "" : c.options[1]));
    std::filesystem::remove(Path("data.anc"));
    std::filesystem::remove(Path("out.nccsv"));
    if (!c.beside.empty()) std::filesystem::copy_file(Path(c.beside), Path("data.anc"));
    ProcessResult run = Export("nccsv", "out.nccsv", c.options);
    EXPECT_EQ(run.exitCode, c.exitCode);
    if (c.featureType == "trajectory") {
      EXPECT_EQ(run.err.rfind("marsolt-cli: warning: " + Path("track.anc") + " has no row for 6 of 50", 0), 0u)
          << run.err;
    } else {
      EXPECT_EQ(run.err, c.err);
    }
    if (c.featureType.empty()) {
      EXPECT_FALSE(std::filesystem::exists(Path("out.nccsv")));
    } else {
      EXPECT_NE(ReadText(Path("out.nccsv")).find("*GLOBAL*,featureType,\"" + c.featureType + "\"\n"),
                std::string::npos);
    }
  }
}

// The ancillary file is an input: no output replaces it, --force or not.
TEST_F(TrajectoryExport, NoOutputReplacesTheAncillaryFile) {
  const std::string anc = Path("data.anc");
  const std::string before = ReadText(anc);
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"export", Path("data.dat"), "--format", "csv", "--output", anc, "--force"},
       "is the same file as the input " + anc + " (an output never replaces an input)"},
      {{"process", Path("data.dat"), "--ancillary", anc, "--tref", "20", "--output", anc, "--force"},
       "is " + anc + ", an input of the correction"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ProcessResult run = Cli(c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "marsolt-cli: " + anc + ": " + c.reason + "\n" + FailureLine("Can't open file", -1002));
    EXPECT_EQ(ReadText(anc), before);
  }
}

}  // namespace
}  // namespace cli_test
