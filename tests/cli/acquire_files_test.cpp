// marsolt-cli acquire and the file it writes: one writer per file, an output deleted or its folder
// removed while it is written, a port reopened in the middle of a run, a frame cut after a
// resynchronisation.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <thread>

#include "cli/cli_test.h"
#include "input/frame_codec.h"
#include "pty_pair.h"

namespace cli_test {
namespace {

using Clock = std::chrono::steady_clock;

// Frames every 200 ms of ten records: the header says 50 records a second, as they come. At that
// rate a record is two units of the meter's 10 ms clock, so the time column counts records exactly.
constexpr double kFramePeriod = 0.200;
// The rate as the frame's header carries it (its period count rounds 50 a second a little).
const double kRate = 1.0 / (PeriodCountForRate(10.0 / kFramePeriod) * FRAME_PERIOD_SECONDS);

// Records the meter takes in `timeMs` of the time column: its record counter is its clock in 10 ms
// units.
long RecordsIn(long timeMs) { return std::lround(static_cast<double>(timeMs) * kRate / 1000.0); }

// Ten records from record `firstSample` on, their counters as the meter's clock shows them.
std::string Frame(long firstSample) {
  FrameContent content;
  content.header.serial = 0x0C0004D2;
  content.header.periodCount = PeriodCountForRate(kRate);
  content.header.extTempHundredths = 1200;
  content.header.intTempCount = TempToCount(20.0);
  content.refValues.assign(18, 0.5);
  for (int r = 0; r < 10; ++r) {
    content.records.push_back({RecordCounterAt(0, firstSample + r, kRate), std::vector<double>(18, 0.4)});
  }
  std::vector<uint8_t> bytes = EncodeFrame(content);
  return std::string(bytes.begin(), bytes.end());
}

std::string Noise(std::size_t size) {
  std::string noise;
  for (std::size_t i = 0; i < size; ++i) noise += static_cast<char>(1 + (i * 37) % 255);
  return noise;
}

std::size_t RecordsSoFar(const std::string& path) {
  const std::string text = ReadText(path);
  const std::size_t header = text.find("\t\t\t; acquisition binsize\n");
  if (header == std::string::npos) return 0;
  return static_cast<std::size_t>(
      std::count(text.begin() + static_cast<long>(text.find('\n', header) + 1), text.end(), '\n'));
}

class AcquireFiles : public CliTest {
 protected:
  void TearDown() override {
    if (acquire_.Running()) {
      acquire_.Signal(SIGINT);
      acquire_.Wait(10.0);
    }
    CliTest::TearDown();
  }

  // acquire on COM1, which Marsolt.ini maps to `device`, into `output`.
  void StartAcquire(const std::string& device, const std::string& output, std::vector<std::string> extra = {}) {
    WriteText(Path("Marsolt.ini"), "[Ports]\nCOM1=" + device + "\n");
    std::vector<std::string> args = {kCli,       "acquire", "--device", Sample("quorl_v2.dev"), "--port", "COM1",
                                     "--output", output,    "--home",   dir_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(acquire_.Start(args));
  }

  // Plays the meter, a frame every 200 ms, until `output` holds `records` record lines (at most 30 s).
  void SendFramesUntil(PtyPair& line, const std::string& output, std::size_t records) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (RecordsSoFar(output) < records && Clock::now() < deadline && acquire_.Running()) {
      line.Send(Frame(sample_));
      sample_ += 10;
      std::this_thread::sleep_for(std::chrono::duration<double>(kFramePeriod));
    }
    ASSERT_GE(RecordsSoFar(output), records) << "the records did not arrive";
  }

  ProcessResult StopAcquire() {
    EXPECT_TRUE(acquire_.Signal(SIGINT));
    return acquire_.Wait(20.0);
  }

  // The record lines' times, in order.
  std::vector<long> Times(const std::string& output) {
    std::vector<long> times;
    for (const std::string& line : RecordLines(ReadText(output))) times.push_back(ParseRecord(line, 18).time);
    return times;
  }

  // The file holds the bins counted, whole, and dump reads every one.
  void ExpectWholeFile(const std::string& output, long bins) {
    const std::string data = ReadText(output);
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.back(), '\n');
    EXPECT_EQ(static_cast<long>(RecordLines(data).size()), bins);
    ProcessResult dump = Cli({"dump", output});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(static_cast<long>(Lines(dump.out).size()), bins);
  }

  ChildProcess acquire_;
  long sample_ = 0;  // the next record the meter sends
};

// "B bins written, L records lost, R resynchronisations" (L may be "unknown ... (at least L)").
struct Summary {
  long bins = -1;
  long lost = -1;
  bool unknown = false;
  long resyncs = -1;
};

Summary ParseSummary(const std::string& err) {
  Summary summary;
  std::smatch match;
  const std::regex known(R"(\n?(\d+) bins written, (\d+) records lost, (\d+) resynchronisations\n)");
  const std::regex unknown(
      R"(\n?(\d+) bins written, unknown records lost \(at least (\d+)\), (\d+) resynchronisations\n)");
  if (std::regex_search(err, match, known) || std::regex_search(err, match, unknown)) {
    summary.bins = std::stol(match[1]);
    summary.lost = std::stol(match[2]);
    summary.resyncs = std::stol(match[3]);
    summary.unknown = match[0].str().find("unknown") != std::string::npos;
  }
  return summary;
}

// A second logger with --force truncated the file a first one was writing, which went on reporting all
// its bins. While acquire writes its file, no other writer of marsolt-cli may have it, --force or not.
TEST_F(AcquireFiles, AFileBeingWrittenHasOneWriter) {
  ASSERT_NO_FATAL_FAILURE(RecordSimulated(4, "other.dat"));
  PtyPair line;
  StartAcquire(line.SlavePath(), Path("live.dat"));
  SendFramesUntil(line, Path("live.dat"), 10);

  PtyPair second;
  const std::string held = "marsolt-cli: " + Path("live.dat") + ": held by another program writing it\n" +
                           FailureLine("Can't open file", -1002);
  const std::vector<std::vector<std::string>> others = {
      {"acquire", "--device", Sample("quorl_v2.dev"), "--port", second.SlavePath(), "--output", Path("live.dat"),
       "--force"},
      {"convert", "--device", Sample("quorl_v2.dev"), "--raw", Path("capture.raw"), "--output", Path("live.dat"),
       "--force"},
      {"export", Path("other.dat"), "--format", "csv", "--output", Path("live.dat"), "--force"},
      {"export", Path("other.dat"), "--format", "netcdf", "--output", Path("live.dat")},
  };
  for (const auto& args : others) {
    SCOPED_TRACE(args[0] + " " + args.back());
    const std::size_t before = RecordsSoFar(Path("live.dat"));
    ProcessResult run = Cli(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, held);
    EXPECT_GE(RecordsSoFar(Path("live.dat")), before) << "the file being written was cut";
  }
  SendFramesUntil(line, Path("live.dat"), RecordsSoFar(Path("live.dat")) + 10);
  ProcessResult run = StopAcquire();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ExpectWholeFile(Path("live.dat"), ParseSummary(run.err).bins);
}

// The output deleted, its folder removed or the file moved away while the line is silent: acquire
// went on "logging" into nothing and ended with exit 0. Its clock's sync notices it without waiting
// for a bin (the silence is shorter than the meter's time-out), says so and ends with exit 1; the
// count says what is on disk under the name.
TEST_F(AcquireFiles, AnOutputThatGoesAwayIsNoticedAtTheNextSync) {
  struct Case {
    const char* name;
    void (*remove)(const std::filesystem::path& folder);
    const char* reason;
  };
  const Case cases[] = {
      {"file deleted", [](const std::filesystem::path& folder) { std::filesystem::remove(folder / "live.dat"); },
       "the file being written was deleted \\(or its folder removed\\); \\d+ bins went with it"},
      {"folder removed", [](const std::filesystem::path& folder) { std::filesystem::remove_all(folder); },
       "the file being written was deleted \\(or its folder removed\\); \\d+ bins went with it"},
      {"file moved",
       [](const std::filesystem::path& folder) {
         std::filesystem::rename(folder / "live.dat", folder.parent_path() / "moved.dat");
       },
       "the file being written is no longer under this name \\(moved or replaced\\)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(dir_ / "out");
    const std::string output = Path("out/live.dat");
    PtyPair line;
    // Bins of two records: the meter's time-out is 6 s of silence, the sync every second.
    StartAcquire(line.SlavePath(), output, {"--sync", "1", "--binsize", "2"});
    SendFramesUntil(line, output, 10);
    const std::size_t before = RecordsSoFar(output);
    c.remove(dir_ / "out");
    ProcessResult run = acquire_.Wait(30.0);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const bool moved = std::string(c.name) == "file moved";
    const long onDisk = moved ? static_cast<long>(RecordsSoFar(Path("moved.dat"))) : 0;
    EXPECT_GE(static_cast<std::size_t>(onDisk), moved ? before : 0);
    const std::regex expected(
        "marsolt-cli: " + std::regex_replace(output, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + ": " + c.reason +
        "\n" + std::to_string(onDisk) + " bins written, 0 records lost, 0 resynchronisations\n" +
        "marsolt-cli: Write failed \\[status -1015\\]\n");
    EXPECT_TRUE(std::regex_match(run.err, expected)) << run.err;
    EXPECT_FALSE(std::filesystem::exists(output)) << "the output was made again";
    std::filesystem::remove_all(dir_ / "out");
    std::filesystem::remove(Path("moved.dat"));
  }
}

// Every end of a run puts the file on the disk, as the clock's syncs do, and looks at it on the way:
// a file deleted since the last sync (an hour away here) is noticed when the run ends, by a stop or
// by its time.
TEST_F(AcquireFiles, EveryEndOfARunSyncsTheFile) {
  for (bool stopped : {true, false}) {
    SCOPED_TRACE(stopped ? "stopped" : "time up");
    const std::string output = Path("live.dat");
    PtyPair line;
    // Bins of two records: the meter's time-out (6 s of silence) does not come before the end.
    std::vector<std::string> extra = {"--sync", "3600", "--binsize", "2"};
    if (!stopped) extra.insert(extra.end(), {"--seconds", "5"});
    StartAcquire(line.SlavePath(), output, extra);
    SendFramesUntil(line, output, 10);
    std::filesystem::remove(output);
    ProcessResult run = stopped ? StopAcquire() : acquire_.Wait(30.0);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string last =
        "\n0 bins written, 0 records lost, 0 resynchronisations\n" + FailureLine("Write failed", -1015);
    ASSERT_GE(run.err.size(), last.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - last.size()), last) << run.err;
    EXPECT_EQ(run.err.compare(0, 13 + output.size(), "marsolt-cli: " + output), 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

// A port reopened in the middle of a run: the records that came before the reopen went missing
// while "0 records lost" was said, and the time column started again at 0. The records lost are
// counted from the meter's record counter where it went on, "unknown" where it started again, and
// the time column keeps increasing across the reopen.
TEST_F(AcquireFiles, AReopenedPortKeepsTheCountAndTheTimeHonest) {
  for (bool counterGoesOn : {true, false}) {
    SCOPED_TRACE(counterGoesOn ? "the meter's counter goes on" : "the meter's counter starts again");
    const std::string output = Path("live.dat");
    std::filesystem::remove(output);
    // Half-way round the counter (30000 of its 65536), so that one started again at 0 lands far from
    // where it was.
    sample_ = 20000;
    // The port is a link to the line, as a device name is to an adapter plugged in again.
    auto line = std::make_unique<PtyPair>();
    std::filesystem::remove(Path("tty"));
    std::filesystem::create_symlink(line->SlavePath(), Path("tty"));
    StartAcquire(Path("tty"), output);
    SendFramesUntil(*line, output, 30);
    const std::size_t before = RecordsSoFar(output);

    // Unplugged for two seconds; the meter, still running, counts on.
    const auto unplugged = Clock::now();
    line.reset();
    std::filesystem::remove(Path("tty"));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    line = std::make_unique<PtyPair>();
    std::filesystem::create_symlink(line->SlavePath(), Path("tty"));
    const double gap = std::chrono::duration<double>(Clock::now() - unplugged).count();
    sample_ = counterGoesOn ? sample_ + 10 * std::lround(gap / kFramePeriod) : 0;
    SendFramesUntil(*line, output, before + 30);

    ProcessResult run = StopAcquire();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("; reopening the port\n"), std::string::npos) << run.err;
    const Summary summary = ParseSummary(run.err);
    EXPECT_EQ(summary.resyncs, 1) << run.err;
    ExpectWholeFile(output, summary.bins);

    const std::vector<long> times = Times(output);
    ASSERT_GT(times.size(), before);
    for (std::size_t i = 1; i < times.size(); ++i) ASSERT_GT(times[i], times[i - 1]) << "record line " << i;
    const long missing = RecordsIn(times.back() - times.front()) + 1 - static_cast<long>(times.size());
    if (counterGoesOn) {
      EXPECT_FALSE(summary.unknown) << run.err;
      EXPECT_GT(summary.lost, 0) << run.err;
      EXPECT_EQ(summary.lost, missing) << run.err;
      EXPECT_NE(run.err.find(": logging again; " + std::to_string(summary.lost) + " records lost in the gap\n"),
                std::string::npos)
          << run.err;
    } else {
      EXPECT_TRUE(summary.unknown) << run.err;
      EXPECT_NE(run.err.find(": logging again; the records lost in the gap are unknown (the meter's record counter "
                             "started again)\n"),
                std::string::npos)
          << run.err;
      // The time goes on by at least the two seconds the line was down.
      long step = 0;
      for (std::size_t i = 1; i < times.size(); ++i) step = std::max(step, times[i] - times[i - 1]);
      EXPECT_GE(step, 2000);
    }
  }
}

// A frame cut by a burst of noise, after which the frames are found again: its records were counted
// twice in "records lost" (once as a damaged frame, once from the counter's jump). Once now: the count
// is what the time column misses.
TEST_F(AcquireFiles, AFrameCutAfterAResynchronisationIsCountedOnce) {
  PtyPair line;
  const std::string output = Path("live.dat");
  StartAcquire(line.SlavePath(), output);
  SendFramesUntil(line, output, 20);
  line.Send(Noise(5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // The first part of a frame, its sync and length intact; its rest swallows part of the next frame.
  line.Send(Frame(sample_).substr(0, 300));
  sample_ += 10;
  const std::size_t before = RecordsSoFar(output);
  SendFramesUntil(line, output, before + 30);
  ProcessResult run = StopAcquire();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const Summary summary = ParseSummary(run.err);
  EXPECT_EQ(summary.resyncs, 1) << run.err;
  ExpectWholeFile(output, summary.bins);
  const std::vector<long> times = Times(output);
  const long missing = RecordsIn(times.back() - times.front()) + 1 - static_cast<long>(times.size());
  EXPECT_EQ(missing, 20) << "the cut frame and the frame it swallowed";
  EXPECT_EQ(summary.lost, missing) << run.err;
}

}  // namespace
}  // namespace cli_test
