// The live path: marsolt-cli simulate plays a meter on a real pseudo-terminal, and marsolt-cli acquire
// logs it through a port name that the startup settings file maps to that terminal.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "cli/cli_test.h"
#include "pty_pair.h"

namespace cli_test {
namespace {

// "B bins written, L records lost, 0 resynchronisations" and nothing else; false when the text is not
// that.
bool ParseCounts(const std::string& err, long* bins, long* lost) {
  if (std::sscanf(err.c_str(), "%ld bins written, %ld records lost", bins, lost) != 2) return false;
  return err == std::to_string(*bins) + " bins written, " + std::to_string(*lost) + " records lost, 0 resynchronisations\n";
}

// How many record lines a data file being written holds so far (0 before its bin-size line).
std::size_t RecordLinesSoFar(const std::string& path) {
  std::string text = ReadText(path);
  std::size_t header = text.find("\t\t\t; acquisition binsize\n");
  if (header == std::string::npos) return 0;
  std::size_t count = 0;
  for (std::size_t i = text.find('\n', header) + 1; i < text.size(); ++i) count += text[i] == '\n';
  return count;
}

class LiveAcquisition : public CliTest {
 protected:
  void TearDown() override {
    if (meter_.Running()) {
      meter_.Signal(SIGINT);
      ProcessResult sim = meter_.Wait(10.0);
      EXPECT_EQ(sim.exitCode, 0) << sim.err;
    }
    CliTest::TearDown();
  }

  // Starts the simulated meter on a pseudo-terminal linked at <scratch>/meter-tty and maps COM1 to it.
  void StartMeter(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {kCli, "simulate", "--device", Sample("quorl_v2.dev"), "--pty", Path("meter-tty"),
                                     "--seed", "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(meter_.Start(args));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(Path("meter-tty")) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(std::filesystem::exists(Path("meter-tty"))) << "the simulated meter made no terminal";
    WriteText(Path("Marsolt.ini"), "[Ports]\nCOM1=" + Path("meter-tty") + "\n");
  }

  // Acquires until some records are in the file, then stops acquire with `stop`.
  void AcquireUntil(int stop);

  std::vector<std::string> AcquireArgs() const {
    return {"--home", dir_.string(), "acquire",        "--device", Sample("quorl_v2.dev"),
            "--port", "COM1",        "--output", Path("live.dat")};
  }

  ChildProcess meter_;
};

TEST_F(LiveAcquisition, LogsForTheGivenTime) {
  StartMeter();
  std::vector<std::string> args = AcquireArgs();
  args.insert(args.end(), {"--seconds", "6"});
  ProcessResult run = Cli(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  long bins = 0, lost = 0;
  ASSERT_TRUE(ParseCounts(run.err, &bins, &lost)) << run.err;
  EXPECT_GT(bins, 0);
  EXPECT_EQ(lost, 0);

  ProcessResult dump = Cli({"dump", Path("live.dat")});
  EXPECT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_EQ(static_cast<long>(Lines(dump.out).size()), bins);
  EXPECT_EQ(dump.out, Joined(RecordLines(ReadText(Path("live.dat"))), 0, static_cast<std::size_t>(bins)));
}

TEST_F(LiveAcquisition, AStopSignalClosesTheFileWithEveryBin) {
  for (int stop : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(stop == SIGINT ? "SIGINT" : "SIGTERM");
    AcquireUntil(stop);
    if (HasFatalFailure()) return;
    std::filesystem::remove(Path("live.dat"));
  }
}

void LiveAcquisition::AcquireUntil(int stop) {
  if (!meter_.Running()) StartMeter();
  ChildProcess acquire;
  std::vector<std::string> args = AcquireArgs();
  args.insert(args.begin(), kCli);
  ASSERT_TRUE(acquire.Start(args));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (RecordLinesSoFar(Path("live.dat")) < 5 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GE(RecordLinesSoFar(Path("live.dat")), 5u) << "no records arrived";
  ASSERT_TRUE(acquire.Signal(stop));
  ProcessResult run = acquire.Wait(20.0);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  long bins = 0, lost = 0;
  ASSERT_TRUE(ParseCounts(run.err, &bins, &lost)) << run.err;
  EXPECT_EQ(lost, 0);

  const std::string data = ReadText(Path("live.dat"));
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(data.back(), '\n');
  EXPECT_EQ(static_cast<long>(RecordLines(data).size()), bins);
  ProcessResult dump = Cli({"dump", Path("live.dat")});
  EXPECT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_EQ(static_cast<long>(Lines(dump.out).size()), bins);
}

TEST_F(LiveAcquisition, DamagedFramesAreCountedAndNotWritten) {
  // Every third frame spoiled, first with a wrong checksum: the reset takes frame 1 or 2 (a frame with
  // a wrong length there would stop the run), and the frames of the next eight seconds include frame 3.
  StartMeter({"--damage", "3"});
  std::vector<std::string> args = AcquireArgs();
  args.insert(args.end(), {"--seconds", "8"});
  ProcessResult run = Cli(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  long bins = 0, lost = 0;
  ASSERT_TRUE(ParseCounts(run.err, &bins, &lost)) << run.err;
  EXPECT_GT(bins, 0);
  EXPECT_GT(lost, 0);
  EXPECT_EQ(lost % 10, 0) << "a damaged frame loses its ten records";

  std::vector<std::string> records = RecordLines(ReadText(Path("live.dat")));
  ASSERT_EQ(static_cast<long>(records.size()), bins);
  // Time stamps follow the meter's record counter, its clock at six samples a second: the records
  // missing between the first and the last one written are lost ones, never more than were counted.
  long first = ParseRecord(records.front(), 18).time;
  long last = ParseRecord(records.back(), 18).time;
  long missing = SamplesIn(last - first) + 1 - bins;
  EXPECT_EQ(missing % 10, 0);
  EXPECT_LE(missing, lost);
}

// The last frame before a stop is logged whole, even though no further frame follows it.
TEST_F(CliTest, TheLastFrameBeforeAStopIsLogged) {
  PtyPair line;
  WriteText(Path("Marsolt.ini"), "[Ports]\nCOM1=" + line.SlavePath() + "\n");
  ChildProcess acquire;
  std::vector<std::string> args = {kCli, "--home", dir_.string(), "acquire", "--device", Sample("quorl_v2.dev"),
                                   "--port", "COM1", "--output", Path("live.dat")};
  ASSERT_TRUE(acquire.Start(args));
  // The meter is reset (its queue emptied, then the first frame header read) once bytes arrive:
  // offer frames until records of one after the reset are in the file.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  long sample = 0;
  while (RecordLinesSoFar(Path("live.dat")) == 0 && std::chrono::steady_clock::now() < deadline) {
    line.Send(QuorlFrame(sample, 0.0));
    sample += 10;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ASSERT_GT(RecordLinesSoFar(Path("live.dat")), 0u) << "acquire never logged a frame";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int k = 1; k <= 3; ++k) line.Send(QuorlFrame(sample + 10 * k, 11.11 * k));
  const std::string marker = "\t33.33\t";  // external temperature of the last frame
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto lastFrameLines = [&] {
    std::string text = ReadText(Path("live.dat"));
    std::size_t at = text.find(marker);
    if (at == std::string::npos) return 0;
    return static_cast<int>(std::count(text.begin() + static_cast<long>(text.rfind('\n', at) + 1), text.end(), '\n'));
  };
  while (lastFrameLines() < 10 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(acquire.Signal(SIGINT));
  ProcessResult run = acquire.Wait(20.0);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(lastFrameLines(), 10) << "the last frame's ten records belong in the file";
}

// simulate --port sends on a serial line in real time the very bytes it would write into a capture.
TEST_F(CliTest, SimulateSendsTheCaptureBytesOnASerialLine) {
  PtyPair line;
  WriteText(Path("Marsolt.ini"), "[Ports]\nCOM2=" + line.SlavePath() + "\n");
  const std::vector<std::vector<std::string>> ways = {
      {"simulate", "--port", line.SlavePath()},
      {"--home", dir_.string(), "simulate", "--port", "COM2"},
      // Global options come anywhere on the line.
      {"simulate", "--port", "COM2", "--home", dir_.string()},
  };
  for (auto args : ways) {
    SCOPED_TRACE(args[1]);
    args.insert(args.end(), {"--device", Sample("tavik_v2.dev"), "--seconds", "2", "--seed", "4"});
    ProcessResult run = Cli(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    int frames = 0;
    char tail = 0;
    ASSERT_EQ(std::sscanf(run.err.c_str(), "%d frames sent%c", &frames, &tail), 2) << run.err;
    ASSERT_GT(frames, 0);

    ASSERT_EQ(Cli({"simulate", "--device", Sample("tavik_v2.dev"), "--output", Path("same.raw"), "--frames",
                   std::to_string(frames), "--seed", "4"})
                  .exitCode,
              0);
    const std::string expected = ReadText(Path("same.raw"));
    EXPECT_EQ(line.Receive(expected.size()), expected);
  }
}

}  // namespace
}  // namespace cli_test
