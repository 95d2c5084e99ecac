// marsolt-cli process end to end: data files made here whose values are a known particulate spectrum
// plus the water's temperature-salinity effect come back as that spectrum; the scattering methods on
// whole files; the flags; the command line's contract (usage errors, refusals, existing and partial
// outputs); NetCDF read back with ncdump.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>

#include "cli/cli_test.h"
#include "cli/netcdf_read.h"
#include "ts_effect_util.h"

namespace cli_test {
namespace {

using namespace ts_effect;

// The rows of a CSV file without its comment lines, split at commas (the files here quote nothing).
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : Lines(text)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    rows.push_back(fields);
  }
  return rows;
}

std::size_t Column(const std::vector<std::string>& header, const std::string& name) {
  const auto at = std::find(header.begin(), header.end(), name);
  EXPECT_NE(at, header.end()) << name;
  return static_cast<std::size_t>(at - header.begin());
}

// Files left in the scratch directory besides the ones named.
std::vector<std::string> OtherFiles(const std::filesystem::path& dir, const std::vector<std::string>& known) {
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

class Process : public CliTest {
 protected:
  // Runs process on `data` into out.csv with the T-S step at 25, 20, 35 and `more` arguments.
  ProcessResult ProcessTs(const std::string& data, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"process", Path(data), "--output", Path("out.csv"), "--temperature",
                                     "25",      "--tref",   "20",       "--salinity",    "35"};
    args.insert(args.end(), more.begin(), more.end());
    return Cli(args);
  }

  // Every measured trace of every record equals `expected` within 1e-5; unmeasured ones are empty and
  // flagged 9.
  void ExpectValues(const std::vector<Trace>& traces, int records,
                    const std::function<double(const Trace&, int)>& expected) {
    const auto rows = CsvRows(ReadText(Path("out.csv")));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(records) + 1);
    const auto& header = rows[0];
    for (int r = 0; r < records; ++r) {
      const auto& row = rows[static_cast<std::size_t>(r) + 1];
      ASSERT_EQ(row.size(), header.size());
      for (const Trace& trace : traces) {
        const std::string& field = row[Column(header, trace.name + " (1/m)")];
        const std::string& flag = row[Column(header, trace.name + "_qc")];
        if (!trace.measured) {
          EXPECT_EQ(field, "") << trace.name;
          EXPECT_EQ(flag, "9") << trace.name;
          continue;
        }
        // At least five decimals.
        ASSERT_NE(field.find('.'), std::string::npos) << field;
        EXPECT_GE(field.size() - field.find('.') - 1, 5u) << field;
        EXPECT_NEAR(std::stod(field), expected(trace, r), 1e-5) << trace.name << " record " << r;
        EXPECT_EQ(flag, "1") << trace.name << " record " << r;
      }
      EXPECT_EQ(row.back(), "1") << "record " << r;
    }
  }
};

TEST_F(Process, NineWavelengthFileComesBackAsTheParticulateSpectrum) {
  const auto traces = QuorlTraces();
  WriteDataFile(Path("q.dat"), "quorl_v2.dev", traces, 12, false);
  ProcessResult run = ProcessTs("q.dat");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "12 records: 12 pass, 0 suspect, 0 fail, 0 not evaluated, 0 missing\n");
  ExpectValues(traces, 12, [](const Trace& t, int r) { return Particulate(t.wavelength, t.absorption, r); });

  // The columns of export, in its order, then the flags.
  ProcessResult exported = Cli({"export", Path("q.dat"), "--format", "csv", "--output", Path("export.csv")});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  std::vector<std::string> header = CsvRows(ReadText(Path("out.csv")))[0];
  const std::vector<std::string> exportHeader = CsvRows(ReadText(Path("export.csv")))[0];
  ASSERT_EQ(header.size(), exportHeader.size() + traces.size() + 1);
  EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + static_cast<long>(exportHeader.size())),
            exportHeader);
  for (std::size_t i = 0; i < traces.size(); ++i) EXPECT_EQ(header[exportHeader.size() + i], traces[i].name + "_qc");
  EXPECT_EQ(header.back(), "qc");
  // The times, temperatures and depth as export writes them.
  const auto rows = CsvRows(ReadText(Path("out.csv")));
  const auto exportRows = CsvRows(ReadText(Path("export.csv")));
  EXPECT_EQ(rows[2][0], "2024-05-01T12:00:00.250");
  for (std::size_t r = 1; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r][0], exportRows[r][0]);
    for (std::size_t k = exportHeader.size() - 3; k < exportHeader.size(); ++k) EXPECT_EQ(rows[r][k], exportRows[r][k]);
  }
  // The metadata says what was done.
  const std::string text = ReadText(Path("out.csv"));
  EXPECT_NE(text.find("# processing_temperature_source: fixed: 25 degC\n"), std::string::npos) << text;
  EXPECT_NE(text.find("# processing_reference_temperature: 20 degC"), std::string::npos);
  EXPECT_NE(text.find("# processing_salinity_source: fixed: 35 PSU\n"), std::string::npos);
  EXPECT_NE(text.find("Sullivan"), std::string::npos);
  EXPECT_NE(text.find("# processing_scattering_method: none\n"), std::string::npos);
}

TEST_F(Process, HyperspectralFileComesBackAndItsEmptyPlacesAreMissing) {
  const auto traces = ZephylTraces("zephyl_skip2.dev");
  WriteDataFile(Path("z.dat"), "zephyl_skip2.dev", traces, 8, true);
  ProcessResult run = ProcessTs("z.dat");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectValues(traces, 8, [](const Trace& t, int r) { return Particulate(t.wavelength, t.absorption, r); });
}

TEST_F(Process, ScatteringMethodsOnAWholeFile) {
  const auto traces = QuorlTraces();
  // A scattering error the same at every wavelength, 0.02 1/m, on a spectrum that is 0 at 715 nm.
  WriteDataFile(Path("q.dat"), "quorl_v2.dev", traces, 6, false,
                [](const Trace& t, int r) { return t.absorption ? 0.02 - Particulate(715.0, true, r) : 0.0; });
  const auto ts = [](const Trace& t, int r) {
    return Particulate(t.wavelength, t.absorption, r) + (t.absorption ? 0.02 - Particulate(715.0, true, r) : 0.0);
  };
  // Baseline takes the error off: what is left is the spectrum less its value at 715 nm.
  ASSERT_EQ(ProcessTs("q.dat", {"--scattering", "baseline"}).exitCode, 0);
  ExpectValues(traces, 6, [](const Trace& t, int r) {
    return Particulate(t.wavelength, t.absorption, r) - (t.absorption ? Particulate(715.0, true, r) : 0.0);
  });
  // Fixed with epsilon 0 changes nothing after the T-S step; with 0.1 it takes a tenth of c - a.
  ASSERT_EQ(ProcessTs("q.dat", {"--scattering", "fixed", "--fixed-fraction", "0", "--force"}).exitCode, 0);
  ExpectValues(traces, 6, ts);
  ASSERT_EQ(ProcessTs("q.dat", {"--scattering", "fixed", "--fixed-fraction", "0.1", "--force"}).exitCode, 0);
  const auto rows = CsvRows(ReadText(Path("out.csv")));
  const Trace a412{"a412", 412.0, true, true}, c412{"c412", 412.0, false, true};
  const double a = ts(a412, 3), c = ts(c412, 3);
  EXPECT_NEAR(std::stod(rows[4][Column(rows[0], "a412 (1/m)")]), a - 0.1 * (c - a), 1e-5);
  // Proportional gives 0 at the reference trace, and at another reference wavelength there instead.
  ASSERT_EQ(ProcessTs("q.dat", {"--scattering", "proportional", "--force"}).exitCode, 0);
  const auto atReference = CsvRows(ReadText(Path("out.csv")));
  for (std::size_t r = 1; r < atReference.size(); ++r) {
    EXPECT_NEAR(std::stod(atReference[r][Column(atReference[0], "a715 (1/m)")]), 0.0, 1e-9) << r;
  }
  ProcessResult other = ProcessTs("q.dat", {"--scattering", "proportional", "--reference", "680", "--force"});
  ASSERT_EQ(other.exitCode, 0) << other.err;
  const std::string text = ReadText(Path("out.csv"));
  EXPECT_NE(text.find("# processing_reference_wavelength: 676 nm (trace a676, the a trace nearest to 680 nm)"),
            std::string::npos)
      << text;
  const auto proportional = CsvRows(text);
  EXPECT_NEAR(std::stod(proportional[2][Column(proportional[0], "a676 (1/m)")]), 0.0, 1e-9);
}

TEST_F(Process, FlagsMarkWhatTheQualityTestsFind) {
  const auto traces = QuorlTraces();
  // Record 8: a412 jumps by 0.6 (a spike that fails). From record 5 on, a555 lies 0.42 higher, above
  // c555 (the c tube holds a bubble): a spike while the median of five has not followed (suspect), and a
  // above c, suspect and failing from its fifth bin in a row.
  WriteDataFile(Path("q.dat"), "quorl_v2.dev", traces, 12, false, [](const Trace& t, int r) {
    if (t.name == "a412" && r == 8) return 0.6;
    if (t.name == "a555" && r >= 5) return 0.42;
    return 0.0;
  });
  ProcessResult run = ProcessTs("q.dat");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto rows = CsvRows(ReadText(Path("out.csv")));
  const std::size_t a412 = Column(rows[0], "a412_qc"), a555 = Column(rows[0], "a555_qc"),
                    c555 = Column(rows[0], "c555_qc");
  std::string a412Flags, a555Flags, c555Flags, summary;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    a412Flags += rows[r][a412];
    a555Flags += rows[r][a555];
    c555Flags += rows[r][c555];
    summary += rows[r].back();
  }
  EXPECT_EQ(a412Flags, "111111114111");
  EXPECT_EQ(a555Flags, "111113333444");
  EXPECT_EQ(c555Flags, "111111111111");
  EXPECT_EQ(summary, "111113334444");
  EXPECT_NE(run.err.find("12 records: 5 pass, 3 suspect, 4 fail, 0 not evaluated, 0 missing"), std::string::npos)
      << run.err;
}

TEST_F(Process, TemperatureFromTheMeterOrFromAnAncillaryFile) {
  const auto traces = QuorlTraces();
  WriteDataFile(Path("q.dat"), "quorl_v2.dev", traces, 6, false);
  // The meter's external reading is 12 degrees: the file's values were made for 25.
  ProcessResult meter = Cli({"process", Path("q.dat"), "--output", Path("out.csv"), "--temperature", "meter", "--tref",
                             "20", "--salinity", "35"});
  ASSERT_EQ(meter.exitCode, 0) << meter.err;
  const std::string text = ReadText(Path("out.csv"));
  EXPECT_NE(text.find("# processing_temperature_source: the meter's own external temperature reading"),
            std::string::npos)
      << text;
  ExpectValues(traces, 6, [](const Trace& t, int r) {
    return Particulate(t.wavelength, t.absorption, r) + PublishedAt(t.wavelength).psiT * (kT - 12.0);
  });
  // An ancillary file that knows the first half second of the recording (local times, as the file's
  // are): records 0 to 3 (250 ms apart) find a line within 0.3 s, at 25 degrees and 35 PSU (the second
  // line leaves the salinity to --salinity); records 4 and 5 find none.
  WriteText(Path("ctd.csv"), "time,temperature,salinity\n2024-05-01T12:00:00,25,35\n2024-05-01T12:00:00.5,25,\n");
  ProcessResult ancillary = Cli({"process", Path("q.dat"), "--output", Path("out.csv"), "--ancillary", Path("ctd.csv"),
                                 "--ancillary-tolerance", "0.3", "--tref", "20", "--salinity", "35", "--force"});
  ASSERT_EQ(ancillary.exitCode, 0) << ancillary.err;
  EXPECT_NE(ancillary.err.find("warning: 2 records had no water temperature"), std::string::npos) << ancillary.err;
  const auto rows = CsvRows(ReadText(Path("out.csv")));
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::string& field = rows[r][Column(rows[0], "c440 (1/m)")];
    if (r <= 4) {
      EXPECT_NEAR(std::stod(field), Particulate(440.0, false, static_cast<int>(r) - 1), 1e-5) << r;
    } else {
      EXPECT_EQ(field, "") << r;
      EXPECT_EQ(rows[r].back(), "9") << r;
    }
  }
}

// The NetCDF file in export's CF layout, read back with ncdump and python3-netcdf4: a and c over their
// wavelengths holding the CSV file's corrected values, the flags as the ancillary variables they name,
// the parameters as global attributes; NCCSV with the same values.
TEST_F(Process, NetCdfCarriesTheFlagsAsAncillaryVariablesAndTheParameters) {
  const std::string ncdump = "/usr/bin/ncdump";
  ASSERT_EQ(access(ncdump.c_str(), X_OK), 0) << "ncdump (Debian's netcdf-bin) is not installed";
  const auto traces = QuorlTraces();
  // Flags of every kind but missing: a412 spikes at record 8, a555 lies above c555 from record 5.
  WriteDataFile(Path("q.dat"), "quorl_v2.dev", traces, 12, false, [](const Trace& t, int r) {
    if (t.name == "a412" && r == 8) return 0.6;
    if (t.name == "a555" && r >= 5) return 0.42;
    return 0.0;
  });
  for (const char* format : {"csv", "netcdf", "nccsv"}) {
    ProcessResult run =
        Cli({"process", Path("q.dat"), "--output", Path(std::string("out.") + format), "--format", format,
             "--temperature", "25", "--tref", "20", "--salinity", "35", "--scattering", "proportional"});
    ASSERT_EQ(run.exitCode, 0) << format << ": " << run.err;
  }
  ProcessResult header = RunProcess({ncdump, "-h", Path("out.netcdf")});
  ASSERT_EQ(header.exitCode, 0) << header.err;
  for (const std::string& line : {
           std::string("time = UNLIMITED ; // (12 currently)"),
           std::string("double a(time, wavelength_a) ;"),
           std::string("a:ancillary_variables = \"a_qc\" ;"),
           std::string("c:ancillary_variables = \"c_qc\" ;"),
           std::string("byte a_qc(time, wavelength_a) ;"),
           std::string("byte c_qc(time, wavelength_c) ;"),
           std::string("a_qc:standard_name = \"volume_absorption_coefficient_of_radiative_flux_in_sea_water "
                       "status_flag\" ;"),
           std::string("a_qc:flag_values = 1b, 2b, 3b, 4b, 9b ;"),
           std::string("a_qc:flag_meanings = \"PASS NOT_EVALUATED SUSPECT FAIL MISSING\" ;"),
           std::string("byte qc(time) ;"),
           std::string("qc:standard_name = \"aggregate_quality_flag\" ;"),
           std::string(":processing_reference_temperature = 20. ;"),
           std::string(":processing_salinity = 35. ;"),
           std::string(":processing_temperature = 25. ;"),
           std::string(":processing_reference_wavelength = 715. ;"),
           std::string(":processing_temperature_source = \"fixed: 25 degC\" ;"),
           std::string(":processing_scattering_method = \"proportional: "),
           std::string(":processing_coefficient_table = \"water_ts_coefficients.tsv: "),
           std::string(":Conventions = \"CF-1.8, ACDD-1.3\" ;"),
           std::string(":instrument_serial_number = \"0C0004D2\" ;"),
       }) {
    EXPECT_NE(header.out.find(line), std::string::npos) << line << "\n" << header.out;
  }

  const NetCdfContent nc = ReadNetCdfFile(Path("out.netcdf"), Path("read.py"));
  const auto rows = CsvRows(ReadText(Path("out.csv")));
  ASSERT_EQ(rows.size(), 13u);
  ASSERT_EQ(nc.values.at("a").size(), 12u);
  ASSERT_EQ(nc.values.at("qc").size(), 12u);
  std::string a412Flags;
  for (const char* name : {"a", "c"}) {
    SCOPED_TRACE(name);
    const std::string flags = std::string(name) + "_qc";
    EXPECT_EQ(nc.attributes.at(name).at("ancillary_variables"), flags);
    EXPECT_EQ(nc.dims.at(flags), nc.dims.at(name));
    EXPECT_EQ(nc.attributes.at(flags).at("flag_values"), "1.0,2.0,3.0,4.0,9.0");
    EXPECT_EQ(nc.attributes.at(flags).at("flag_meanings"), "PASS NOT_EVALUATED SUSPECT FAIL MISSING");
    const auto& wavelengths = nc.values.at(std::string("wavelength_") + name);
    ASSERT_EQ(wavelengths.size(), 9u);
    for (std::size_t w = 0; w < wavelengths.size(); ++w) {
      const std::string trace = name + std::to_string(std::lround(wavelengths[w][0]));
      const std::size_t value = Column(rows[0], trace + " (1/m)"), flag = Column(rows[0], trace + "_qc");
      for (std::size_t r = 0; r < 12; ++r) {
        const double corrected = nc.values.at(name)[r].at(w);
        // The CSV file rounds to six decimals.
        EXPECT_NEAR(corrected, std::stod(rows[r + 1][value]), 5.1e-7) << trace << " record " << r;
        EXPECT_EQ(nc.values.at(flags)[r].at(w), std::stod(rows[r + 1][flag])) << trace << " record " << r;
        if (trace == "a412") a412Flags += std::to_string(std::lround(nc.values.at(flags)[r][w]));
        if (trace == "a715") {
          EXPECT_NEAR(corrected, 0.0, 1e-9) << r;
        }
      }
    }
  }
  EXPECT_EQ(a412Flags, "111111114111");
  for (std::size_t r = 0; r < 12; ++r) EXPECT_EQ(nc.values.at("qc")[r][0], std::stod(rows[r + 1].back())) << r;

  // NCCSV: the flags are byte columns beside the values, each value the NetCDF file's to the bit.
  const std::vector<std::string> lines = Lines(ReadText(Path("out.nccsv")));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "a_412_qc,*DATA_TYPE*,byte"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "a_412_qc,flag_values,1b,2b,3b,4b,9b"), lines.end());
  const auto end = std::find(lines.begin(), lines.end(), "*END_METADATA*");
  ASSERT_NE(end, lines.end());
  const std::vector<std::string> columns = Split(*(end + 1), ',');
  const std::size_t a412 = Column(columns, "a_412"), a412qc = Column(columns, "a_412_qc");
  for (std::size_t r = 0; r < 12; ++r) {
    const std::vector<std::string> row = Split(*(end + 2 + static_cast<long>(r)), ',');
    ASSERT_EQ(row.size(), columns.size());
    EXPECT_EQ(Exact(row[a412]), nc.values.at("a")[r][0]) << r;
    EXPECT_EQ(Exact(row[a412qc]), nc.values.at("a_qc")[r][0]) << r;
  }
}

TEST_F(Process, AWrongCommandLineIsAUsageError) {
  WriteDataFile(Path("q.dat"), "quorl_v2.dev", QuorlTraces(), 2, false);
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--temperature", "25"}, "--temperature needs --tref T"},
      {{"--ancillary", "x.csv"}, "--ancillary needs --tref T"},
      {{"--temperature", "warm", "--tref", "20"}, "--temperature needs a number from -5 to 60"},
      {{"--temperature", "25", "--ancillary", "x.csv", "--tref", "20"}, "not both"},
      {{"--salinity", "35"}, "--salinity belongs to the temperature-salinity correction"},
      {{"--scattering", "fixed"}, "--scattering fixed needs --fixed-fraction E"},
      {{"--fixed-fraction", "0.1"}, "--fixed-fraction belongs to --scattering fixed"},
      {{"--reference", "700"}, "--reference belongs to --scattering baseline or proportional"},
      {{"--scattering", "flat"}, "--scattering needs one of none, baseline, fixed, proportional"},
      {{"--qc", "spike_fail=-1"}, "--qc: spike_fail needs a number from 0 to 1000"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"process", Path("q.dat"), "--output", Path("out.csv")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult run = Cli(args);
    EXPECT_EQ(run.exitCode, 2) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.csv"))) << c.says;
  }
}

TEST_F(Process, ACorrectionTheMeterCannotServeIsRefusedWithoutOutput) {
  const std::vector<Trace> aTraces = {
      {"a440", 440.0, true, true}, {"a555", 555.0, true, true}, {"a676", 676.0, true, true}};
  WriteDataFile(Path("a.dat"), "ameter_v1.dev", aTraces, 3, false);
  const std::vector<Trace> cTraces = {
      {"c440", 440.0, false, true}, {"c555", 555.0, false, true}, {"c676", 676.0, false, true}};
  WriteDataFile(Path("c.dat"), "cmeter_v1.dev", cTraces, 3, false);
  const struct {
    const char* data;
    const char* method;
    const char* says;
  } refused[] = {
      {"a.dat", "proportional", "no attenuation (no c traces): the proportional scattering correction needs c"},
      {"a.dat", "fixed", "only the baseline correction can be made"},
      {"c.dat", "baseline", "measures no absorption (no a traces): no scattering correction can be made"},
  };
  for (const auto& r : refused) {
    std::vector<std::string> args = {"process", Path(r.data), "--output", Path("out.csv"), "--scattering", r.method};
    if (std::string(r.method) == "fixed") args.insert(args.end(), {"--fixed-fraction", "0.2"});
    ProcessResult run = Cli(args);
    EXPECT_EQ(run.exitCode, 1) << r.says;
    EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("marsolt-cli: " + Path(r.data) + " cannot be corrected so: "), 0u) << run.err;
    EXPECT_EQ(OtherFiles(dir_, {"a.dat", "c.dat"}), std::vector<std::string>{});
  }
  // What each can serve.
  ProcessResult baseline = Cli({"process", Path("a.dat"), "--output", Path("a.csv"), "--scattering", "baseline"});
  EXPECT_EQ(baseline.exitCode, 0) << baseline.err;
  ProcessResult ts = ProcessTs("c.dat");
  EXPECT_EQ(ts.exitCode, 0) << ts.err;
  // A coefficient table that does not reach a trace's wavelength is refused, naming it.
  WriteText(Path("short.tsv"), "wavelength_nm psi_T psi_S_c psi_S_a\n400 0 0 0\n600 0 0 0\n");
  ProcessResult shortTable = ProcessTs("c.dat", {"--coefficients", Path("short.tsv"), "--force"});
  EXPECT_EQ(shortTable.exitCode, 1);
  EXPECT_NE(shortTable.err.find("trace c676: the wavelength 676.0 nm lies outside the coefficient table"),
            std::string::npos)
      << shortTable.err;
}

TEST_F(Process, OutputsAppearWholeOrNotAtAll) {
  const auto traces = QuorlTraces();
  WriteDataFile(Path("q.dat"), "quorl_v2.dev", traces, 4, false);
  WriteText(Path("out.csv"), "keep me\n");
  // An existing output is kept unless --force.
  ProcessResult refused = ProcessTs("q.dat");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("the file exists (--force replaces it)"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadText(Path("out.csv")), "keep me\n");
  // The data file being read is never the output, --force or not.
  const std::string before = ReadText(Path("q.dat"));
  ProcessResult self = Cli({"process", Path("q.dat"), "--output", Path("q.dat"), "--force"});
  EXPECT_EQ(self.exitCode, 1);
  EXPECT_NE(self.err.find("is the data file being read"), std::string::npos) << self.err;
  EXPECT_EQ(ReadText(Path("q.dat")), before);
  // A file damaged half-way fails the run: the old output stays as it was, and nothing else is left.
  std::string damaged = before;
  damaged.insert(damaged.rfind("\n2"), "\n500\t0.1\tgarbage");
  WriteText(Path("bad.dat"), damaged);
  ProcessResult failed = ProcessTs("bad.dat", {"--force"});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find("[status -1014]"), std::string::npos) << failed.err;
  EXPECT_EQ(ReadText(Path("out.csv")), "keep me\n");
  EXPECT_EQ(OtherFiles(dir_, {"q.dat", "bad.dat", "out.csv"}), std::vector<std::string>{});
  // A full disk: the device is written directly and the failure is told.
  ProcessResult full = ProcessTs("q.dat", {"--output", "/dev/full", "--force"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_NE(full.err.find("/dev/full: No space left on device"), std::string::npos) << full.err;
  // With --force a good run replaces the old output.
  ProcessResult replaced = ProcessTs("q.dat", {"--force"});
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_EQ(CsvRows(ReadText(Path("out.csv"))).size(), 5u);
  EXPECT_EQ(OtherFiles(dir_, {"q.dat", "bad.dat", "out.csv"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace cli_test
