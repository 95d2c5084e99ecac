// marsolt-cli diagnose end to end: simulated captures of a meter in clean water, noisy, drifted or
// saturated, checked against the report fixtures; meters without an enabled self-check refused; a
// capture without a frame failing the reset.
#include <filesystem>

#include "cli/cli_test.h"

namespace cli_test {
namespace {

const std::string kBench = MARSOLT_TEST_DATA "/quorl_bench.dev";

// The report without its second line, the time and date of the run.
std::string Timeless(const std::string& report) {
  const auto first = report.find('\n');
  const auto second = report.find('\n', first + 1);
  EXPECT_NE(second, std::string::npos);
  EXPECT_EQ(report.compare(first + 1, 19, "Diagnostics run at "), 0);
  return report.substr(0, first + 1) + report.substr(second + 1);
}

class CliDiagnose : public CliTest {
 protected:
  void Simulate(const std::string& device, std::vector<std::string> water, int frames = 6) {
    std::vector<std::string> args = {
        "simulate", "--device", device, "--output", Path("bench.raw"), "--frames", std::to_string(frames)};
    args.insert(args.end(), water.begin(), water.end());
    ProcessResult sim = Cli(args);
    ASSERT_EQ(sim.exitCode, 0) << sim.err;
  }
};

TEST_F(CliDiagnose, ReportsOfSimulatedMetersMatchTheFixtures) {
  struct Case {
    std::vector<std::string> water;
    const char* fixture;
  };
  const Case cases[] = {
      {{"--clean"}, "diag_clean.rpt"},
      {{"--noise", "0.02"}, "diag_noisy.rpt"},
      {{"--drift", "0.1"}, "diag_drifted.rpt"},
      {{"--saturate"}, "diag_saturated.rpt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    // The reset takes the first frame; the three that follow hold 30 samples.
    Simulate(kBench, c.water, 4);
    // An existing report is replaced.
    WriteText(Path("bench.rpt"), "old report\n");
    ProcessResult run =
        Cli({"diagnose", "--device", kBench, "--raw", Path("bench.raw"), "--report", Path("bench.rpt")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "30 samples taken\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Timeless(ReadText(Path("bench.rpt"))), ReadText(MARSOLT_TEST_DATA "/" + std::string(c.fixture)));
  }
}

TEST_F(CliDiagnose, ReportsOfSimulatedHyperspectralMetersMatchTheFixtures) {
  const std::string bench = MARSOLT_TEST_DATA "/zephyl_bench.dev";
  struct Case {
    std::vector<std::string> water;
    const char* fixture;
  };
  const Case cases[] = {
      {{"--clean"}, "zdiag_clean.rpt"},
      {{"--noise", "0.02"}, "zdiag_noisy.rpt"},
      {{"--drift", "0.1"}, "zdiag_drifted.rpt"},
      {{"--saturate"}, "zdiag_saturated.rpt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    // One record per frame: the reset takes the first, 30 samples follow.
    Simulate(bench, c.water, 31);
    ProcessResult run = Cli({"diagnose", "--device", bench, "--raw", Path("bench.raw"), "--report", Path("z.rpt")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "30 samples taken\n");
    EXPECT_EQ(Timeless(ReadText(Path("z.rpt"))), ReadText(MARSOLT_TEST_DATA "/" + std::string(c.fixture)));
  }
  // Without limits in its configuration the hyperspectral meter is refused too.
  std::string old = ReadText(bench);
  old.replace(old.find("2\t; structure version"), 1, "1");
  WriteText(Path("old.dev"), old);
  ProcessResult refused =
      Cli({"diagnose", "--device", Path("old.dev"), "--raw", Path("bench.raw"), "--report", Path("no.rpt")});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "marsolt-cli: " + Path("old.dev") +
                             ": the configuration does not enable the self-check (structure version below 2 or "
                             "minRCounts 0)\n" +
                             FailureLine("Bad format for configuration file.", -1004));
  EXPECT_FALSE(std::filesystem::exists(Path("no.rpt")));
}

TEST_F(CliDiagnose, ACaptureThatEndsFirstStillGivesTheReport) {
  Simulate(kBench, {"--clean"}, 3);
  ProcessResult run = Cli(
      {"diagnose", "--device", kBench, "--raw", Path("bench.raw"), "--report", Path("short.rpt"), "--samples", "100"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The reset takes the first frame; two frames of ten records follow.
  EXPECT_EQ(run.err, "20 samples taken\n");
  EXPECT_NE(ReadText(Path("short.rpt")).find("\nNoise - A: Passed.\n"), std::string::npos);
}

// As the live check runs until the user is done, diagnose without --samples runs until the capture
// ends; the report holds the newest 30 samples, as the live check's does.
TEST_F(CliDiagnose, WithoutSamplesTheWholeCaptureIsTakenAndTheNewestThirtyReported) {
  Simulate(kBench, {"--noise", "0.02"}, 6);
  ProcessResult whole = Cli({"diagnose", "--device", kBench, "--raw", Path("bench.raw"), "--report", Path("all.rpt")});
  EXPECT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_EQ(whole.err, "50 samples taken\n");
  ProcessResult counted = Cli(
      {"diagnose", "--device", kBench, "--raw", Path("bench.raw"), "--report", Path("counted.rpt"), "--samples", "50"});
  EXPECT_EQ(counted.err, "50 samples taken\n");
  EXPECT_EQ(Timeless(ReadText(Path("all.rpt"))), Timeless(ReadText(Path("counted.rpt"))));

  // The newest 30 are the records of the last three frames: the same report as a capture that starts
  // two frames later (its first frame again taken by the reset).
  const std::string capture = ReadText(Path("bench.raw"));
  ASSERT_EQ(capture.size() % 6, 0u);
  WriteText(Path("late.raw"), capture.substr(2 * capture.size() / 6));
  ProcessResult late = Cli({"diagnose", "--device", kBench, "--raw", Path("late.raw"), "--report", Path("late.rpt")});
  EXPECT_EQ(late.err, "30 samples taken\n");
  EXPECT_EQ(Timeless(ReadText(Path("all.rpt"))), Timeless(ReadText(Path("late.rpt"))));
}

TEST_F(CliDiagnose, MetersWithoutAnEnabledSelfCheckAreRefused) {
  struct Case {
    std::string device;
    std::string line;
  };
  const Case cases[] = {
      {Sample("quorl_v1.dev"),
       "marsolt-cli: " + Sample("quorl_v1.dev") +
           ": the configuration does not enable the self-check (structure version below 2 or minRCounts 0)\n" +
           FailureLine("Bad format for configuration file.", -1004)},
      {Sample("tavik_v2.dev"), "marsolt-cli: " + Sample("tavik_v2.dev") +
                                   ": the meter it describes has no self-check\n" +
                                   FailureLine("Bad device type", -1011)},
  };
  for (const Case& c : cases) {
    Simulate(c.device, {}, 3);
    ProcessResult run = Cli({"diagnose", "--device", c.device, "--raw", Path("bench.raw"), "--report", Path("no.rpt")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, c.line);
    EXPECT_FALSE(std::filesystem::exists(Path("no.rpt")));
  }
}

TEST_F(CliDiagnose, ACaptureWithoutAFrameFailsTheReset) {
  WriteText(Path("empty.raw"), "");
  ProcessResult run = Cli({"diagnose", "--device", kBench, "--raw", Path("empty.raw"), "--report", Path("no.rpt")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, FailureLine("Unexpected end of file", -1017));
  EXPECT_FALSE(std::filesystem::exists(Path("no.rpt")));
}

}  // namespace
}  // namespace cli_test
