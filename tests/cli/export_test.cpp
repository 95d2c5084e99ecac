// marsolt-cli export: a data file as CSV, read back with a CSV reader, and as NetCDF, read back with
// ncdump; both against what dump reads from the same file.
#include <unistd.h>

#include <cmath>
#include <regex>

#include "cli/cli_test.h"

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

// The numbers of a dump line: time, the 18 values, then, on a frame's first record only, its text:
// internal temperature, sample rate, depth, external temperature and more.
std::vector<double> Numbers(const std::string& line) {
  std::vector<double> numbers;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) {
    if (field.empty()) continue;
    char* end = nullptr;
    double value = std::strtod(field.c_str(), &end);
    if (*end != '\0') break;
    numbers.push_back(value);
  }
  return numbers;
}

// A program found on the PATH, as a shell would find it; empty when there is none.
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

class Export : public CliTest {
 protected:
  void SetUp() override {
    ProcessResult sim =
        Cli({"simulate", "--device", Sample("quorl_v2.dev"), "--output", Path("capture.raw"), "--frames", "6"});
    ASSERT_EQ(sim.exitCode, 0) << sim.err;
    ProcessResult convert = Cli(
        {"convert", "--device", Sample("quorl_v2.dev"), "--raw", Path("capture.raw"), "--output", Path("data.dat")});
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    ProcessResult dump = Cli({"dump", Path("data.dat")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    dumped_ = Lines(dump.out);
    ASSERT_EQ(dumped_.size(), 50u);
    double intTemp = NAN, extTemp = NAN, depth = NAN;
    for (const std::string& line : dumped_) {
      std::vector<double> numbers = Numbers(line);
      ASSERT_GE(numbers.size(), 19u) << line;
      if (numbers.size() >= 23) {
        intTemp = numbers[19];
        depth = numbers[21];
        extTemp = numbers[22];
      }
      numbers.resize(19);
      numbers.insert(numbers.end(), {intTemp, extTemp, depth});
      expected_.push_back(numbers);
    }
    // The title line: "Marsolt ver 5.0a\tMM-DD-YYYY\tHH:MM:SS".
    std::smatch match;
    const std::string title = Lines(ReadText(Path("data.dat"))).at(0);
    ASSERT_TRUE(
        std::regex_match(title, match, std::regex(R"(Marsolt ver 5\.0a\t(\d\d)-(\d\d)-(\d{4})\t(\d\d:\d\d:\d\d))")))
        << title;
    start_ = match[3].str() + "-" + match[1].str() + "-" + match[2].str() + "T" + match[4].str();
  }

  std::vector<std::string> dumped_;
  std::vector<std::vector<double>> expected_;  // per record: time, 18 values, temperatures, depth
  std::string start_;                          // the recording's start, ISO 8601
};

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
  EXPECT_EQ(rows[2][0], start_ + "." + std::to_string(static_cast<int>(expected_[1][0])));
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
  const std::string ncdump = OnPath("ncdump");
  ASSERT_FALSE(ncdump.empty()) << "ncdump (Debian's netcdf-bin) is not installed";
  ProcessResult header = RunProcess({ncdump, "-h", Path("data.nc")});
  ASSERT_EQ(header.exitCode, 0) << header.err;
  for (const std::string& line : {
           std::string("time = UNLIMITED ; // (50 currently)"),
           std::string("time:units = \"seconds since ") + start_ + "\" ;",
           std::string("time:standard_name = \"time\" ;"),
           std::string("double a412(time) ;"),
           std::string("a412:units = \"m-1\" ;"),
           std::string("a412:wavelength = 412. ;"),
           std::string("a412:channel = \"a\" ;"),
           std::string("c715:wavelength = 715. ;"),
           std::string("c715:channel = \"c\" ;"),
           std::string("c715:long_name = \"beam attenuation coefficient at 715 nm\" ;"),
           std::string("external_temperature:units = \"degree_Celsius\" ;"),
           std::string("depth:positive = \"down\" ;"),
           std::string(":Conventions = \"CF-1.8\" ;"),
           std::string(":instrument_serial_number = \"0C0004D2\" ;"),
           std::string(":acquisition_binsize = 1 ;"),
       }) {
    EXPECT_NE(header.out.find(line), std::string::npos) << line << "\n" << header.out;
  }
  // The configuration block rides along as a global attribute.
  EXPECT_NE(header.out.find(":marsolt_configuration = \"Quorl nine-wavelength a/c meter, unit 1234\\n"),
            std::string::npos);

  // The data: time and two traces against dump.
  ProcessResult data = RunProcess({ncdump, "-p", "9,17", "-v", "time,a412,c715,external_temperature", Path("data.nc")});
  ASSERT_EQ(data.exitCode, 0) << data.err;
  auto column = [&](const std::string& name) {
    std::vector<double> values;
    const std::size_t at = data.out.find("\n " + name + " = ");
    if (at == std::string::npos) return values;
    std::istringstream in(data.out.substr(at + name.size() + 5, data.out.find(';', at) - at - name.size() - 5));
    std::string item;
    while (std::getline(in, item, ',')) values.push_back(std::strtod(item.c_str(), nullptr));
    return values;
  };
  const std::vector<double> time = column("time"), a412 = column("a412"), c715 = column("c715"),
                            ext = column("external_temperature");
  ASSERT_EQ(time.size(), dumped_.size());
  ASSERT_EQ(a412.size(), dumped_.size());
  ASSERT_EQ(c715.size(), dumped_.size());
  ASSERT_EQ(ext.size(), dumped_.size());
  for (std::size_t r = 0; r < dumped_.size(); ++r) {
    EXPECT_DOUBLE_EQ(time[r], expected_[r][0] / 1000.0);
    EXPECT_DOUBLE_EQ(a412[r], expected_[r][1]);
    EXPECT_DOUBLE_EQ(c715[r], expected_[r][18]);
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
