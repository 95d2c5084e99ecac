// marsolt-cli when things go wrong: captures that are not meter data or end early, damaged data files,
// a capture of another meter, long capture paths and wrong command lines.
#include <stdlib.h>

#include <algorithm>

#include "cli/cli_test.h"

namespace cli_test {
namespace {

class CliFailures : public CliTest {
 protected:
  // A capture of `frames` undamaged frames of `device`; returns its size in bytes.
  std::size_t Simulate(const std::string& device, int frames, const std::string& raw = "capture.raw") {
    ProcessResult sim =
        Cli({"simulate", "--device", Sample(device), "--output", Path(raw), "--frames", std::to_string(frames)});
    EXPECT_EQ(sim.exitCode, 0) << sim.err;
    return ReadText(Path(raw)).size();
  }
};

TEST_F(CliFailures, ForeignBytesAreNotMeterData) {
  // Line noise without a zero byte can never hold the sync pattern.
  std::string noise;
  for (int i = 0; i < 3000; ++i) noise += static_cast<char>(1 + (i * 37) % 255);
  WriteText(Path("noise.raw"), noise);
  ProcessResult run =
      Cli({"convert", "--device", Sample("quorl_v2.dev"), "--raw", Path("noise.raw"), "--output", Path("data.dat")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            FailureLine("Can't recognize data format coming from source. Is the baud rate set correctly?", -1000));
}

TEST_F(CliFailures, ACaptureEndingInsideAFrameKeepsTheWholeFramesBeforeIt) {
  const int frames = 9;
  const std::size_t size = Simulate("tavik_v1.dev", frames);
  ASSERT_EQ(size % frames, 0u);
  const std::size_t frameBytes = size / frames;
  const std::string whole = ReadText(Path("capture.raw"));
  // The last frame cut inside its sync pattern, inside its header, and one byte short of its end.
  for (std::size_t kept : {std::size_t{3}, std::size_t{10}, frameBytes - 1}) {
    SCOPED_TRACE("last frame cut after " + std::to_string(kept) + " bytes");
    WriteText(Path("cut.raw"), whole.substr(0, size - frameBytes + kept));
    ProcessResult run = Cli({"convert", "--device", Sample("tavik_v1.dev"), "--raw", Path("cut.raw"), "--output",
                             Path("data.dat"), "--force"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The reset takes the first frame; seven whole frames follow it.
    EXPECT_EQ(run.err, "70 bins written, 0 records lost\n");
    EXPECT_EQ(RecordLines(ReadText(Path("data.dat"))).size(), 70u);
  }
}

TEST_F(CliFailures, DumpStopsAtADamagedRecordLine) {
  Simulate("ameter_v2.dev", 3);
  ProcessResult convert =
      Cli({"convert", "--device", Sample("ameter_v2.dev"), "--raw", Path("capture.raw"), "--output", Path("good.dat")});
  ASSERT_EQ(convert.exitCode, 0) << convert.err;
  const std::string good = ReadText(Path("good.dat"));
  const std::vector<std::string> records = RecordLines(good);
  ASSERT_EQ(records.size(), 20u);
  const std::string before = Joined(records, 0, 3);
  const std::size_t at = good.find(records[3] + "\n");
  ASSERT_NE(at, std::string::npos);
  // The file's line number of the fourth record line, counted from 1.
  const long number = static_cast<long>(std::count(good.begin(), good.begin() + static_cast<long>(at), '\n')) + 1;

  // The fourth record line replaced by: a time with letters in it, no number at all, a letter among
  // the values.
  for (std::string damaged : {"12x0\t0.1\t0.2\t0.3", "abc", "30\t0.10000\tzz\t0.3"}) {
    SCOPED_TRACE(damaged);
    std::string text = good;
    text.replace(at, records[3].size(), damaged);
    WriteText(Path("bad.dat"), text);
    ProcessResult run = Cli({"dump", Path("bad.dat")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, before);
    EXPECT_EQ(run.err, "marsolt-cli: " + Path("bad.dat") + ": line " + std::to_string(number) +
                           " is not a record line\n" + FailureLine("Read failed", -1014));
  }
}

TEST_F(CliFailures, AnotherMetersCaptureIsAWarningOnly) {
  Simulate("cmeter_v1.dev", 5);
  // The same model with another unit's serial number.
  std::string config = ReadText(Sample("cmeter_v1.dev"));
  const std::size_t serial = config.find("0700004D");
  ASSERT_NE(serial, std::string::npos);
  config.replace(serial, 8, "07000099");
  WriteText(Path("other.dev"), config);

  ProcessResult run =
      Cli({"convert", "--device", Path("other.dev"), "--raw", Path("capture.raw"), "--output", Path("data.dat")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err,
            "marsolt-cli: warning: the meter's serial number 0700004D differs from the configuration file's 07000099\n"
            "40 bins written, 0 records lost\n");
  // The recording carries the configuration it was converted with.
  std::vector<std::string> lines = Lines(ReadText(Path("data.dat")));
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[2], "07000099\t\t; Serial number");
  EXPECT_EQ(RecordLines(ReadText(Path("data.dat"))).size(), 40u);
}

// The capture's path becomes the meter's port name: a long one must not be cut.
TEST_F(CliFailures, ACaptureWithALongPathIsFound) {
  std::string deep;
  for (int i = 0; i < 8; ++i) deep += "a-folder-whose-name-is-long-enough-to-matter/";
  std::filesystem::create_directories(dir_ / deep);
  Simulate("quorl_v1.dev", 4, deep + "capture.raw");
  const std::string raw = Path(deep + "capture.raw");
  ASSERT_GT(raw.size(), 300u);
  ProcessResult run =
      Cli({"convert", "--device", Sample("quorl_v1.dev"), "--raw", raw, "--output", Path("data.dat")}, 60.0, "/");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "30 bins written, 0 records lost\n");
}

// A file that is not there is reported as such, not as a file of a bad format.
TEST_F(CliFailures, MissingInputFilesCannotBeOpened) {
  Simulate("cmeter_v0.dev", 2);
  const std::string dev = Sample("cmeter_v0.dev");
  const std::string missing = Path("missing");
  const std::vector<std::vector<std::string>> cases = {
      {"convert", "--device", missing, "--raw", Path("capture.raw"), "--output", Path("data.dat")},
      {"convert", "--device", dev, "--raw", missing, "--output", Path("data.dat")},
      {"dump", missing},
      {"simulate", "--device", missing, "--output", Path("x.raw"), "--frames", "2"},
      {"acquire", "--device", missing, "--port", Path("tty"), "--output", Path("data.dat"), "--seconds", "1"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    ProcessResult run = Cli(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // The file and the system's reason first, then the failure line.
    EXPECT_EQ(run.err,
              "marsolt-cli: " + missing + ": No such file or directory\n" + FailureLine("Can't open file", -1002));
  }
  EXPECT_FALSE(std::filesystem::exists(Path("data.dat")));
  EXPECT_FALSE(std::filesystem::exists(Path("x.raw")));
}

// A recording already on disk is never replaced unless the user says so with --force.
TEST_F(CliFailures, AnExistingOutputIsRefusedUnlessForced) {
  Simulate("cmeter_v0.dev", 2);
  const std::string dev = Sample("cmeter_v0.dev");
  const std::string kept = "an earlier recording\n";
  const std::vector<std::vector<std::string>> cases = {
      {"convert", "--device", dev, "--raw", Path("capture.raw"), "--output", Path("data.dat")},
      {"acquire", "--device", dev, "--port", Path("capture.raw"), "--output", Path("data.dat"), "--seconds", "1"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    WriteText(Path("data.dat"), kept);
    ProcessResult run = Cli(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "marsolt-cli: " + Path("data.dat") + ": the file exists (--force replaces it)\n" +
                           FailureLine("Can't open file", -1002));
    EXPECT_EQ(ReadText(Path("data.dat")), kept);
  }
  std::vector<std::string> forced = cases[0];
  forced.push_back("--force");
  ProcessResult run = Cli(forced);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(ReadText(Path("data.dat")), kept);
}

TEST_F(CliFailures, WrongCommandLinesExitWithTwo) {
  Simulate("tavik_v0.dev", 2);
  const std::string dev = Sample("tavik_v0.dev");
  const std::string raw = Path("capture.raw");
  const std::string dat = Path("data.dat");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"--home"},
      {"convert", "--device", dev, "--raw", raw},
      {"convert", "--device", dev, "--raw", raw, "--output", dat, "--binsize", "0"},
      {"convert", "--device", dev, "--raw", raw, "--output", dat, "--binsize", "two"},
      {"convert", "--device", dev, "--raw", raw, "--output", dat, "--speed", "3"},
      {"convert", "--device", dev, "--raw", raw, "--output", dat, "extra"},
      {"dump", raw, "--binsize", "0"},
      {"dump", raw, "--binsize"},
      {"dump"},
      {"config"},
      {"config", dev, "--verbose"},
      {"simulate", "--device", dev, "--output", Path("x.raw")},
      {"simulate", "--device", dev, "--output", Path("x.raw"), "--frames", "3", "--pty", Path("tty")},
      {"acquire", "--device", dev, "--output", dat},
      {"acquire", "--device", dev, "--port", "COM1", "--output", dat, "--binsize", "0"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& arg : args) shown += arg + " ";
    SCOPED_TRACE(shown);
    ProcessResult run = Cli(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.compare(0, 13, "marsolt-cli: "), 0) << run.err;
    EXPECT_NE(run.err.find("\nusage: marsolt-cli"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dat));
  EXPECT_FALSE(std::filesystem::exists(Path("x.raw")));
}

// A path length that is no length spoils every value: the run goes on, with a warning that says what
// the values become, and the values are what it says.
TEST_F(CliFailures, APathLengthThatIsNoLengthIsWarnedAbout) {
  Simulate("tavik_v1.dev", 3);
  const std::string sample = ReadText(Sample("tavik_v1.dev"));
  const std::size_t at = sample.find("\t\t\t; Path length (meters)");
  ASSERT_NE(at, std::string::npos);
  const std::size_t start = sample.rfind('\n', at) + 1;
  struct Case {
    const char* length;
    const char* warning;
    const char* firstValue;  // of the first record line, as the data file holds it
  };
  const Case cases[] = {
      {"0.000000", "the path length is 0, so every value is logged as 0", "0.00000"},
      {"-0.250000",
       "the path length is below 0 (-0.25 m), so every value is logged wrong (its measured part turned round)",
       nullptr},
      {"nan", "the path length is not a number, so every value is logged as nan", "nan"},
      {"inf", "the path length is infinite, so every value is logged as its pure-water offset alone", nullptr},
      {"-inf", "the path length is infinite, so every value is logged as its pure-water offset alone", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string config = sample;
    config.replace(start, at - start, c.length);
    WriteText(Path("flat.dev"), config);
    ProcessResult run = Cli({"convert", "--device", Path("flat.dev"), "--raw", Path("capture.raw"), "--output",
                             Path("data.dat"), "--force"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err,
              "marsolt-cli: warning: " + Path("flat.dev") + ": " + c.warning + "\n20 bins written, 0 records lost\n");
    const std::vector<std::string> records = RecordLines(ReadText(Path("data.dat")));
    ASSERT_EQ(records.size(), 20u);
    const std::string first = records[0].substr(records[0].find('\t') + 1);
    if (c.firstValue) {
      EXPECT_EQ(first.substr(0, first.find('\t')), c.firstValue);
    }
  }
  // A good path length gives no warning.
  ProcessResult good = Cli({"convert", "--device", Sample("tavik_v1.dev"), "--raw", Path("capture.raw"), "--output",
                            Path("data.dat"), "--force"});
  EXPECT_EQ(good.err, "20 bins written, 0 records lost\n");
}

TEST_F(CliFailures, HelpAnywhereOnTheLinePrintsTheUsageAndSucceeds) {
  const std::vector<std::vector<std::string>> cases = {
      {"--help"}, {"help"}, {"convert", "--help"}, {"dump", "-h"}, {"acquire", "--device", "x.dev", "--help"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    ProcessResult run = Cli(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.compare(0, 19, "usage: marsolt-cli "), 0) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
}  // namespace cli_test
