// marsolt-cli export: a data file as CSV, read back with a CSV reader, and as NetCDF, read back with
// ncdump; both against what dump reads from the same file.
#include <cmath>
#include <regex>

#include "cli/export_fixture.h"

namespace cli_test {
namespace {

// A CSV reader (RFC 4180): fields separated by commas, quoted fields may hold commas, quotes
// (doubled) and line breaks; records end with a line feed.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
    } else if (c != '\r') {
      field += c;
    }
  }
  EXPECT_FALSE(quoted) << "a quoted field is not closed";
  EXPECT_TRUE(row.empty() && field.empty()) << "the last record has no line feed";
  return rows;
}

class Export : public ExportFixture {};

TEST_F(Export, CsvHasANamedColumnPerTraceAndIsoTimes) {
  ProcessResult run = Cli({"export", Path("data.dat"), "--format", "csv", "--output", Path("data.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  std::vector<std::vector<std::string>> rows = ReadCsv(ReadText(Path("data.csv")));
  ASSERT_EQ(rows.size(), dumped_.size() + 1);
  const std::vector<std::string> header = {"time",
                                           "a412 (1/m)",
                                           "a440 (1/m)",
                                           "a488 (1/m)",
                                           "c412 (1/m)",
                                           "c440 (1/m)",
                                           "c488 (1/m)",
                                           "a510 (1/m)",
                                           "a532 (1/m)",
                                           "a555 (1/m)",
                                           "c510 (1/m)",
                                           "c532 (1/m)",
                                           "c555 (1/m)",
                                           "a650 (1/m)",
                                           "a676 (1/m)",
                                           "a715 (1/m)",
                                           "c650 (1/m)",
                                           "c676 (1/m)",
                                           "c715 (1/m)",
                                           "internal temperature (degC)",
                                           "external temperature (degC)",
                                           "depth (m)"};
  EXPECT_EQ(rows[0], header);
  // The first record is at the recording's start; the next follows at the meter's pace, six samples
  // a second on its 10 ms clock.
  EXPECT_EQ(rows[1][0], start_ + ".000");
  ASSERT_NEAR(expected_[1][0], 1000.0 / kSampleRate, 10.0);
  EXPECT_EQ(rows[2][0], StartPlus(static_cast<long>(expected_[1][0])));
  for (std::size_t r = 0; r < dumped_.size(); ++r) {
    SCOPED_TRACE(dumped_[r]);
    ASSERT_EQ(rows[r + 1].size(), header.size());
    // Values, then both temperatures and the depth, as the data file holds them.
    for (std::size_t i = 1; i < header.size(); ++i) {
      EXPECT_DOUBLE_EQ(std::strtod(rows[r + 1][i].c_str(), nullptr), expected_[r][i]) << header[i];
    }
  }
}

TEST_F(Export, NetCdfFollowsTheCfConventions) {
  ProcessResult run = Cli({"export", Path("data.dat"), "--format", "netcdf", "--output", Path("data.nc")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // No metadata file and no --utc-offset: the times stay local, and the export says so.
  EXPECT_EQ(run.err, "marsolt-cli: warning: " + Path("data.dat") + " has no recording metadata (" + Path("data.meta") +
                         ") and no --utc-offset was given: its times are the recording computer's local time\n");
  const std::string ncdump = OnPath("ncdump");
  ASSERT_FALSE(ncdump.empty()) << "ncdump (Debian's netcdf-bin) is not installed";
  ProcessResult header = RunProcess({ncdump, "-h", Path("data.nc")});
  ASSERT_EQ(header.exitCode, 0) << header.err;
  for (const std::string& line : {
           std::string("time = UNLIMITED ; // (50 currently)"),
           std::string("wavelength_a = 9 ;"),
           std::string("wavelength_c = 9 ;"),
           std::string("time:units = \"seconds since ") + start_ + "\" ;",
           std::string("time:standard_name = \"time\" ;"),
           std::string("time:comment = \"local time of the recording computer; its offset from UTC is unknown"),
           std::string("double wavelength_a(wavelength_a) ;"),
           std::string("wavelength_a:standard_name = \"radiation_wavelength\" ;"),
           std::string("wavelength_a:units = \"nm\" ;"),
           std::string("double a(time, wavelength_a) ;"),
           std::string("a:standard_name = \"volume_absorption_coefficient_of_radiative_flux_in_sea_water\" ;"),
           std::string("a:units = \"m-1\" ;"),
           std::string("double c(time, wavelength_c) ;"),
           std::string("c:standard_name = \"volume_beam_attenuation_coefficient_of_radiative_flux_in_sea_water\" ;"),
           std::string("c:trace_names = \"c412 c440 c488 c510 c532 c555 c650 c676 c715\" ;"),
           std::string("external_temperature:standard_name = \"sea_water_temperature\" ;"),
           std::string("external_temperature:units = \"degree_Celsius\" ;"),
           std::string("depth:standard_name = \"depth\" ;"),
           std::string("depth:positive = \"down\" ;"),
           std::string("string station ;"),
           std::string("station:cf_role = \"timeseries_id\" ;"),
           std::string(":Conventions = \"CF-1.8, ACDD-1.3\" ;"),
           std::string(":featureType = \"timeSeries\" ;"),
           std::string(":instrument_serial_number = \"0C0004D2\" ;"),
           std::string(":acquisition_binsize = 1 ;"),
           std::string(":time_coverage_start = \"") + start_ + ".000\" ;",
           std::string(":time_coverage_end = \"") + StartPlus(static_cast<long>(expected_.back()[0])) + "\" ;",
       }) {
    EXPECT_NE(header.out.find(line), std::string::npos) << line << "\n" << header.out;
  }
  // The configuration block rides along as a global attribute.
  EXPECT_NE(header.out.find(":marsolt_configuration = \"Quorl nine-wavelength a/c meter, unit 1234\\n"),
            std::string::npos);

  // The data: time, the wavelengths and both channels against dump.
  ProcessResult data = RunProcess(
      {ncdump, "-p", "9,17", "-v", "time,wavelength_a,wavelength_c,a,c,external_temperature", Path("data.nc")});
  ASSERT_EQ(data.exitCode, 0) << data.err;
  auto column = [&](const std::string& name) {
    std::vector<double> values;
    // "name = 1, 2, 3 ;", the values of a two-dimensional variable on lines of their own after "name =".
    const std::size_t at = data.out.find("\n " + name + " =");
    if (at == std::string::npos) return values;
    const std::size_t from = at + name.size() + 4;
    std::istringstream in(data.out.substr(from, data.out.find(';', at) - from));
    std::string item;
    while (std::getline(in, item, ',')) values.push_back(std::strtod(item.c_str(), nullptr));
    return values;
  };
  const std::vector<double> time = column("time"), a = column("a"), c = column("c"),
                            ext = column("external_temperature");
  EXPECT_EQ(column("wavelength_a"), (std::vector<double>{412, 440, 488, 510, 532, 555, 650, 676, 715}));
  EXPECT_EQ(column("wavelength_c"), (std::vector<double>{412, 440, 488, 510, 532, 555, 650, 676, 715}));
  ASSERT_EQ(time.size(), dumped_.size());
  ASSERT_EQ(a.size(), dumped_.size() * 9);
  ASSERT_EQ(c.size(), dumped_.size() * 9);
  ASSERT_EQ(ext.size(), dumped_.size());
  // The nine-wavelength meter's traces run a, a, a, c, c, c for each group of three wavelengths.
  const int aTrace[9] = {0, 1, 2, 6, 7, 8, 12, 13, 14};
  for (std::size_t r = 0; r < dumped_.size(); ++r) {
    EXPECT_DOUBLE_EQ(time[r], expected_[r][0] / 1000.0);
    for (std::size_t w = 0; w < 9; ++w) {
      EXPECT_DOUBLE_EQ(a[r * 9 + w], expected_[r][1 + aTrace[w]]) << r << " " << w;
      EXPECT_DOUBLE_EQ(c[r * 9 + w], expected_[r][1 + aTrace[w] + 3]) << r << " " << w;
    }
    EXPECT_DOUBLE_EQ(ext[r], expected_[r][20]);
  }
}

// Without a known recording date, times are seconds since the first record.
TEST_F(Export, AnUnknownDateGivesSecondsSinceTheFirstRecord) {
  std::string text = ReadText(Path("data.dat"));
  const std::size_t tab = text.find('\t');
  text.replace(tab, text.find('\n') - tab, "\tno date\tno time");
  WriteText(Path("undated.dat"), text);
  ProcessResult run = Cli({"export", Path("undated.dat"), "--format", "csv", "--output", Path("undated.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::vector<std::string>> rows = ReadCsv(ReadText(Path("undated.csv")));
  ASSERT_EQ(rows.size(), dumped_.size() + 1);
  EXPECT_EQ(rows[0][0], "time (s)");
  EXPECT_EQ(rows[1][0], "0.000");
  ASSERT_NEAR(expected_[1][0], 1000.0 / kSampleRate, 10.0);
  EXPECT_EQ(rows[2][0], "0." + std::to_string(static_cast<int>(expected_[1][0])));
}

}  // namespace
}  // namespace cli_test
