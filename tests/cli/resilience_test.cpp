// marsolt-cli acquire left alone on a ship: line noise, silence, a meter unplugged and plugged in
// again, a stop while nothing has come yet, a full disk; and the lines that name what went wrong.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "cli/cli_test.h"
#include "pty_pair.h"

namespace cli_test {
namespace {

using Clock = std::chrono::steady_clock;

// Record lines a data file being written holds so far (0 before its bin-size line).
std::size_t RecordsSoFar(const std::string& path) {
  const std::string text = ReadText(path);
  const std::size_t header = text.find("\t\t\t; acquisition binsize\n");
  if (header == std::string::npos) return 0;
  return static_cast<std::size_t>(
      std::count(text.begin() + static_cast<long>(text.find('\n', header) + 1), text.end(), '\n'));
}

// "B bins written, L records lost, R resynchronisations" as the last line but the failure line; after a
// gap the meter's counter cannot measure, "B bins written, unknown records lost (at least L), R ...".
struct Summary {
  long bins = -1;
  long lost = -1;
  long resyncs = -1;
  bool unknown = false;
};

Summary ParseSummary(const std::string& err) {
  Summary summary;
  for (const std::string& line : Lines(err)) {
    Summary got;
    if (std::sscanf(line.c_str(), "%ld bins written, %ld records lost, %ld resynchronisations", &got.bins, &got.lost,
                    &got.resyncs) == 3) {
      summary = got;
    } else if (std::sscanf(line.c_str(),
                           "%ld bins written, unknown records lost (at least %ld), %ld resynchronisations", &got.bins,
                           &got.lost, &got.resyncs) == 3) {
      got.unknown = true;
      summary = got;
    }
  }
  return summary;
}

// Line noise without a zero byte: it can never hold the sync pattern.
std::string Noise(std::size_t size) {
  std::string noise;
  for (std::size_t i = 0; i < size; ++i) noise += static_cast<char>(1 + (i * 37) % 255);
  return noise;
}

class Resilience : public CliTest {
 protected:
  void TearDown() override {
    for (ChildProcess* child : {&acquire_, &meter_}) {
      if (child->Running()) {
        child->Signal(SIGINT);
        child->Wait(10.0);
      }
    }
    CliTest::TearDown();
  }

  // acquire on COM1, which Marsolt.ini in the scratch directory maps to `device`.
  void StartAcquire(const std::string& device, std::vector<std::string> extra = {}) {
    WriteText(Path("Marsolt.ini"), "[Ports]\nCOM1=" + device + "\n");
    std::vector<std::string> args = {kCli,       "acquire",        "--device", Sample("quorl_v2.dev"), "--port", "COM1",
                                     "--output", Path("live.dat"), "--home",   dir_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(acquire_.Start(args));
  }

  // Plays the meter on `line`, a frame every 150 ms with samples that go on from the last one, until
  // the data file holds `records` record lines (at most 30 s).
  void SendFramesUntil(PtyPair& line, std::size_t records) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (RecordsSoFar(Path("live.dat")) < records && Clock::now() < deadline && acquire_.Running()) {
      line.Send(QuorlFrame(sample_, 12.0));
      sample_ += 10;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    ASSERT_GE(RecordsSoFar(Path("live.dat")), records) << "the records did not arrive";
  }

  ProcessResult StopAcquire() {
    EXPECT_TRUE(acquire_.Signal(SIGINT));
    return acquire_.Wait(20.0);
  }

  // The data file holds exactly the bins counted, and dump reads every one of them.
  void ExpectWholeFile(long bins) {
    const std::string data = ReadText(Path("live.dat"));
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.back(), '\n');
    EXPECT_EQ(static_cast<long>(RecordLines(data).size()), bins);
    ProcessResult dump = Cli({"dump", Path("live.dat")});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(static_cast<long>(Lines(dump.out).size()), bins);
  }

  // Records missing from the time column (the meter's clock at six samples a second) between the
  // first and last lines.
  long MissingRecords() {
    std::vector<std::string> records = RecordLines(ReadText(Path("live.dat")));
    if (records.empty()) return 0;
    const long first = ParseRecord(records.front(), 18).time;
    const long last = ParseRecord(records.back(), 18).time;
    return SamplesIn(last - first) + 1 - static_cast<long>(records.size());
  }

  ChildProcess acquire_;
  ChildProcess meter_;
  long sample_ = 0;
};

// A burst of noise and three seconds of silence each cost one resynchronisation; the log goes on in
// the same file, and the records lost in the gap are counted from the meter's record counter.
TEST_F(Resilience, NoiseAndSilenceAreResynchronised) {
  struct Case {
    const char* name;
    bool noise;
    const char* told;
  };
  const Case cases[] = {
      {"noise burst", true,
       "Can't recognize data format coming from source. Is the baud rate set correctly? [status -1000]; finding "
       "the frames again"},
      {"silence", false, "Connection timed out [status -1003]; finding the frames again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path("live.dat"));
    PtyPair line;
    StartAcquire(line.SlavePath());
    SendFramesUntil(line, 20);
    const std::size_t before = RecordsSoFar(Path("live.dat"));
    if (c.noise) {
      line.Send(Noise(5000));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(3600));
    }
    SendFramesUntil(line, before + 30);
    ProcessResult run = StopAcquire();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
    const Summary summary = ParseSummary(run.err);
    EXPECT_NE(run.err.find(": logging again; " + std::to_string(summary.lost) + " records lost in the gap\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(summary.resyncs, 1) << run.err;
    EXPECT_FALSE(summary.unknown);
    ExpectWholeFile(summary.bins);
    EXPECT_EQ(summary.lost, MissingRecords()) << run.err;
    if (!c.noise) {
      EXPECT_EQ(summary.lost, 0);
    }
  }
}

// With --once the first failure ends the run, as before: the failure line is the last line.
TEST_F(Resilience, OnceEndsAtTheFirstFailure) {
  PtyPair line;
  StartAcquire(line.SlavePath(), {"--once"});
  SendFramesUntil(line, 10);
  line.Send(Noise(5000));
  ProcessResult run = acquire_.Wait(20.0);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::string last =
      FailureLine("Can't recognize data format coming from source. Is the baud rate set correctly?", -1000);
  ASSERT_GE(run.err.size(), last.size());
  EXPECT_EQ(run.err.substr(run.err.size() - last.size()), last);
  ExpectWholeFile(ParseSummary(run.err).bins);
}

// The simulated meter goes away (its pseudo-terminal hangs up and vanishes) and comes back on the
// same link: acquire reopens the port and appends to the same file.
TEST_F(Resilience, AMeterUnpluggedAndPluggedInAgainIsLoggedOn) {
  // The meter plugged in again is another unit (seed): its clock starts far from where the first one's
  // stood. (The same unit again starts its clock where the first one started, close to the wrap; after a
  // slow reopen that can land just after where the first one stopped, which no logger can tell from a
  // clock that went on.)
  auto startMeter = [&](const char* seed) {
    ASSERT_TRUE(meter_.Start(
        {kCli, "simulate", "--device", Sample("quorl_v2.dev"), "--pty", Path("meter-tty"), "--seed", seed}));
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(Path("meter-tty")) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(std::filesystem::exists(Path("meter-tty")));
  };
  auto waitForRecords = [&](std::size_t count) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (RecordsSoFar(Path("live.dat")) < count && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(RecordsSoFar(Path("live.dat")), count);
  };
  startMeter("1");
  StartAcquire(Path("meter-tty"));
  waitForRecords(10);
  ASSERT_TRUE(meter_.Signal(SIGINT));
  ASSERT_EQ(meter_.Wait(10.0).exitCode, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const std::size_t before = RecordsSoFar(Path("live.dat"));
  startMeter("150");
  waitForRecords(before + 20);

  ProcessResult run = StopAcquire();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("[status -151]; reopening the port\n"), std::string::npos) << run.err;
  // The simulator started again counts from its first record again: what the gap took is not known.
  EXPECT_NE(run.err.find(": logging again; the records lost in the gap are unknown (the meter's record counter "
                         "started again)\n"),
            std::string::npos)
      << run.err;
  const Summary summary = ParseSummary(run.err);
  EXPECT_EQ(summary.resyncs, 1) << run.err;
  EXPECT_TRUE(summary.unknown) << run.err;
  ExpectWholeFile(summary.bins);
  // The time column goes on increasing across the reopen.
  const std::vector<std::string> records = RecordLines(ReadText(Path("live.dat")));
  for (std::size_t i = 1; i < records.size(); ++i) {
    EXPECT_GT(ParseRecord(records[i], 18).time, ParseRecord(records[i - 1], 18).time) << "record line " << i;
  }
}

// A stop while acquire waits for the meter's first frame ends the run at once; the data file's
// header is already on disk. --seconds 0 means no time limit, like no --seconds at all.
TEST_F(Resilience, AStopEndsTheWaitForTheFirstFrame) {
  struct Case {
    int signal;
    std::vector<std::string> extra;
  };
  const std::vector<Case> cases = {{SIGINT, {}}, {SIGTERM, {"--seconds", "0"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal == SIGINT ? "SIGINT" : "SIGTERM");
    std::filesystem::remove(Path("live.dat"));
    PtyPair line;
    StartAcquire(line.SlavePath(), c.extra);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (ReadText(Path("live.dat")).find("; acquisition binsize\n") == std::string::npos && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(ReadText(Path("live.dat")).find("; acquisition binsize\n"), std::string::npos)
        << "the header was not on disk before the first frame";
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(acquire_.Running()) << "acquire ended on its own";
    ASSERT_TRUE(acquire_.Signal(c.signal));
    // Well before the meter's time-out of 3 s would end the wait.
    ProcessResult run = acquire_.Wait(2.0);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "0 bins written, 0 records lost, 0 resynchronisations\n");
    ExpectWholeFile(0);
  }
}

// A file-size limit (a full disk) in the middle of a record line: the file keeps its whole lines
// only, dump reads it to its end, and the bins counted are the lines in it.
TEST_F(Resilience, AFullDiskLeavesWholeRecordLines) {
  ProcessResult sim =
      Cli({"simulate", "--device", Sample("quorl_v2.dev"), "--output", Path("capture.raw"), "--frames", "40"});
  ASSERT_EQ(sim.exitCode, 0) << sim.err;
  PtyPair line;
  WriteText(Path("Marsolt.ini"), "[Ports]\nCOM1=" + line.SlavePath() + "\n");
  // The shell's ulimit counts blocks of 512 bytes (dash) or 1024 (bash): 16 blocks is less than the
  // data file either way, and more than its header.
  const std::string limit = "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\"";
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"convert",
       {"convert", "--device", Sample("quorl_v2.dev"), "--raw", Path("capture.raw"), "--output", Path("live.dat")}},
      {"acquire",
       {"--home", dir_.string(), "acquire", "--device", Sample("quorl_v2.dev"), "--port", "COM1", "--output",
        Path("live.dat"), "--sync", "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path("live.dat"));
    std::vector<std::string> args = {"/bin/sh", "-c", limit, kCli};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(acquire_.Start(args));
    if (std::string(c.name) == "acquire") {
      // More frames than the limit lets through; acquire ends at the first line that does not fit.
      for (int frame = 0; frame < 25; ++frame) {
        const std::string bytes = QuorlFrame(sample_, 12.0);
        line.SendSome(bytes.data(), bytes.size());
        sample_ += 10;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    ProcessResult run = acquire_.Wait(30.0);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("marsolt-cli: " + Path("live.dat") + ": File too large\n"), std::string::npos) << run.err;
    const std::string last = FailureLine("Write failed", -1015);
    ASSERT_GE(run.err.size(), last.size());
    EXPECT_EQ(run.err.substr(run.err.size() - last.size()), last) << run.err;
    long bins = -1;
    for (const std::string& text : Lines(run.err)) std::sscanf(text.c_str(), "%ld bins written", &bins);
    EXPECT_GT(bins, 0) << run.err;
    ExpectWholeFile(bins);
  }
}

// Lines that name the port or the file and the reason before the failure line.
TEST_F(Resilience, FailuresNameTheFileOrPortAndTheReason) {
  Cli({"simulate", "--device", Sample("tavik_v1.dev"), "--output", Path("capture.raw"), "--frames", "3"});
  ASSERT_EQ(
      Cli({"convert", "--device", Sample("tavik_v1.dev"), "--raw", Path("capture.raw"), "--output", Path("data.dat")})
          .exitCode,
      0);
  const std::string dev = Sample("tavik_v1.dev");
  const std::string notData = "marsolt-cli: " + dev +
                              ": not a Marsolt data file (its first line does not start with \"Marsolt\")\n" +
                              FailureLine("Read failed", -1014);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // A port name that maps to no device says so and what to do; a device mapped in [Ports] but not there
  // is named with the reason, as a path is.
  WriteText(Path("Marsolt.ini"), "[Ports]\nCOM2=" + Path("unplugged-tty") + "\n");
  const std::string home = dir_.string();
  const std::string settings = Path("Marsolt.ini");
  const std::string beyond = ": only COM1 to COM4 are mapped to devices, in [Ports] of " + settings +
                             "; use one of them or give a device path\n" + FailureLine("No serial port found.", -6);
  std::vector<Case> cases = {
      {{"acquire", "--device", dev, "--port", Path("no-such-tty"), "--output", Path("live.dat")},
       "marsolt-cli: " + Path("no-such-tty") + ": No such file or directory\n" +
           FailureLine("No serial port found.", -6)},
      {{"acquire", "--device", dev, "--port", "COM7", "--output", Path("live.dat"), "--home", home},
       "marsolt-cli: meter port COM7 has no device" + beyond},
      {{"acquire", "--device", dev, "--port", "COM2", "--output", Path("live.dat"), "--home", home},
       "marsolt-cli: " + Path("unplugged-tty") + ": No such file or directory\n" +
           FailureLine("No serial port found.", -6)},
      {{"acquire", "--device", dev, "--port", Path("no-such-tty"), "--output", Path("live.dat"), "--home", home,
        "--gps", "com12"},
       "marsolt-cli: GPS port com12 has no device" + beyond},
      {{"acquire", "--device", dev, "--port", Path("no-such-tty"), "--output", Path("live.dat"), "--home", home,
        "--tsg", "COM9"},
       "marsolt-cli: thermosalinograph port COM9 has no device" + beyond},
      {{"dump", dev}, notData},
      {{"export", dev, "--format", "csv", "--output", Path("x.csv")}, notData},
      {{"convert", "--device", dev, "--raw", Path("capture.raw"), "--output", Path("no-folder/data.dat")},
       "marsolt-cli: " + Path("no-folder/data.dat") + ": No such file or directory\n" +
           FailureLine("Can't open file", -1002)},
      {{"export", Path("data.dat"), "--format", "netcdf", "--output", Path("data.dat")},
       "marsolt-cli: " + Path("data.dat") + ": is the same file as the input " + Path("data.dat") +
           " (an output never replaces an input)\n" + FailureLine("Can't open file", -1002)},
  };
  // A port name without its entry in [Ports] stands for its default device, when that is there.
  if (!std::filesystem::exists("/dev/ttyS3")) {
    cases.push_back(
        {{"acquire", "--device", dev, "--port", "COM4", "--output", Path("live.dat"), "--home", home},
         "marsolt-cli: meter port COM4 has no device: it has no entry in [Ports] and its default /dev/ttyS3 "
         "is not there; add it to [Ports] in " +
             settings + " (COM4=/dev/ttyUSB0) or give a device path\n" + FailureLine("No serial port found.", -6)});
  }
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    ProcessResult run = Cli(c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_FALSE(std::filesystem::exists(Path("live.dat")));
  EXPECT_FALSE(std::filesystem::exists(Path("x.csv")));
}

}  // namespace
}  // namespace cli_test
