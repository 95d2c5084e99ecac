// marsolt-cli config: what a configuration file describes, writing it again, and refusals.
#include "cli/cli_test.h"

namespace cli_test {
namespace {

// A sample file and the values config has to print for it.
struct SampleCase {
  const char* file;
  const char* id;
  const char* serial;
  const char* model;
  int traces;
};

// The files of one meter share their expected values, so the output must not depend on which of
// them is read. The serial is hexadecimal: after its first two digits comes the unit number, as in
// 0C0004D2, where 04D2 is 1234. The a/c meters have two traces per wavelength, so nine give 18 and
// three give 6.
const SampleCase kSamples[] = {
    {"quorl_v0.dev", "Quorl nine-wavelength a/c meter, unit 1234", "0C0004D2", "QuorlMeter", 18},
    {"quorl_v1.dev", "Quorl nine-wavelength a/c meter, unit 1234", "0C0004D2", "QuorlMeter", 18},
    {"quorl_v2.dev", "Quorl nine-wavelength a/c meter, unit 1234", "0C0004D2", "QuorlMeter", 18},
    {"tavik_v0.dev", "Tavik three-wavelength a/c meter, unit 217", "030000D9", "TavikMeter", 6},
    {"tavik_v1.dev", "Tavik three-wavelength a/c meter, unit 217", "030000D9", "TavikMeter", 6},
    {"tavik_v2.dev", "Tavik three-wavelength a/c meter, unit 217", "030000D9", "TavikMeter", 6},
    {"ameter_v0.dev", "AMeter absorption meter, unit 58", "0600003A", "AMeter", 3},
    {"ameter_v1.dev", "AMeter absorption meter, unit 58", "0600003A", "AMeter", 3},
    {"ameter_v2.dev", "AMeter absorption meter, unit 58", "0600003A", "AMeter", 3},
    {"cmeter_v0.dev", "CMeter attenuation meter, unit 77", "0700004D", "CMeter", 3},
    {"cmeter_v1.dev", "CMeter attenuation meter, unit 77", "0700004D", "CMeter", 3},
    {"cmeter_v2.dev", "CMeter attenuation meter, unit 77", "0700004D", "CMeter", 3},
};

// Adds the parameter to the scratch directory of CliTest; each test runs once per sample, with a
// fixture of its own.
class ConfigCommand : public CliTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(ConfigCommand, PrintsWhatTheFileDescribes) {
  const SampleCase& sample = GetParam();
  ProcessResult run = Cli({"config", Sample(sample.file)});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Compares the whole output, so an extra line or another order fails too.
  EXPECT_EQ(run.out, std::string("id: ") + sample.id + "\nserial: " + sample.serial + "\nmodel: " + sample.model +
                         "\ntraces: " + std::to_string(sample.traces) + "\n");
}

TEST_P(ConfigCommand, WritesTheFileAgainByteForByte) {
  const SampleCase& sample = GetParam();
  ProcessResult run = Cli({"config", Sample(sample.file), "--write", Path("out.dev")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string original = ReadText(Sample(sample.file));
  // Guards the comparison below: two empty texts would be equal and prove nothing.
  ASSERT_FALSE(original.empty());
  EXPECT_EQ(ReadText(Path("out.dev")), original);
}

INSTANTIATE_TEST_SUITE_P(Samples, ConfigCommand, ::testing::ValuesIn(kSamples),
                         [](const auto& info) {
                           // Test names may not contain a dot, so the extension is cut off:
                           // quorl_v0.dev becomes quorl_v0.
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

// A suite of its own, since googletest does not let TEST_F and TEST_P share one fixture name.
class ConfigRefusal : public CliTest {};

TEST_F(ConfigRefusal, MissingOrUnknownFilesGiveTheFailureLine) {
  // Type code 5 names no meter; a text without a serial number has no readable header at all.
  WriteText(Path("type5.dev"), "A meter of another kind\n05000001\t\t; Serial number\n2\t; structure version number\n");
  WriteText(Path("prose.dev"), "just a note\nwith no serial number\n");
  // A file that cannot be opened gives two lines, the system's reason with the path and then the
  // failure line; one that opens but cannot be understood gives the failure line alone.
  struct Case {
    std::string file;
    std::string line;
  } cases[] = {
      {Path("missing.dev"),
       "marsolt-cli: " + Path("missing.dev") + ": No such file or directory\n" + FailureLine("Can't open file", -1002)},
      {Path("type5.dev"), FailureLine("Bad format for configuration file.", -1004)},
      {Path("prose.dev"), FailureLine("Bad format for configuration file.", -1004)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // --write is given so that the last check can show that a refused input leaves no output file
    // behind.
    ProcessResult run = Cli({"config", c.file, "--write", Path("never.dev")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, c.line);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(Path("never.dev")));
  }
}

TEST_F(ConfigRefusal, UnwritableOutputFails) {
  // The input is a good sample, so only the missing directory can cause the failure. The status is
  // the same -1002 as for a missing input; the path in the first line tells the two apart.
  ProcessResult run = Cli({"config", Sample("tavik_v2.dev"), "--write", Path("no-such-dir/out.dev")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "marsolt-cli: " + Path("no-such-dir/out.dev") + ": No such file or directory\n" +
                         FailureLine("Can't open file", -1002));
}

}  // namespace
}  // namespace cli_test
