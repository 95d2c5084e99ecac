// marsolt-cli acquire keeping the meter's raw bytes (--raw) and cutting its recording into files by the
// UTC hour (--rotate): the simulated meter plays on a pseudo-terminal, and what it sent is made again
// as a capture of as many frames with the same seed, to be compared byte for byte.
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include "cli/cli_test.h"

namespace cli_test {
namespace {

constexpr const char* kFaketime = "/usr/bin/faketime";

// The number that `format` (one %ld) reads from the first line of `text` it fits; -1 when none does.
long Count(const std::string& text, const char* format) {
  for (const std::string& line : Lines(text)) {
    long value = -1;
    if (std::sscanf(line.c_str(), format, &value) == 1) return value;
  }
  return -1;
}

// "key = value" lines of a metadata file.
std::map<std::string, std::string> Metadata(const std::string& path) {
  std::map<std::string, std::string> meta;
  for (const std::string& line : Lines(ReadText(path))) {
    const std::size_t equals = line.find(" = ");
    if (!line.empty() && line[0] != '#' && equals != std::string::npos) {
      meta[line.substr(0, equals)] = line.substr(equals + 3);
    }
  }
  return meta;
}

class AcquireRaw : public CliTest {
 protected:
  void TearDown() override {
    StopMeter();
    CliTest::TearDown();
  }

  // The simulated meter, every third frame damaged, on a pseudo-terminal that COM1 maps to; the
  // moment it started (its first frame goes out then, one every 10/6 s after).
  void StartMeter() {
    ASSERT_TRUE(meter_.Start({kCli, "simulate", "--device", Sample("quorl_v2.dev"), "--pty", Path("meter-tty"),
                              "--seed", "2", "--damage", "3"}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(Path("meter-tty")) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    started_ = std::chrono::system_clock::now();
    ASSERT_TRUE(std::filesystem::exists(Path("meter-tty"))) << "the simulated meter made no terminal";
    WriteText(Path("Marsolt.ini"), "[Ports]\nCOM1=" + Path("meter-tty") + "\n");
  }

  // Stops the meter; the bytes it sent, made again as a capture.
  std::string StopMeter() {
    if (!meter_.Running()) return "";
    meter_.Signal(SIGINT);
    const ProcessResult sim = meter_.Wait(10.0);
    EXPECT_EQ(sim.exitCode, 0) << sim.err;
    const long frames = Count(sim.err, "%ld frames sent");
    EXPECT_GT(frames, 0) << sim.err;
    const ProcessResult capture = Cli({"simulate", "--device", Sample("quorl_v2.dev"), "--output", Path("sent.raw"),
                                       "--frames", std::to_string(frames), "--seed", "2", "--damage", "3"});
    EXPECT_EQ(capture.exitCode, 0) << capture.err;
    return ReadText(Path("sent.raw"));
  }

  std::vector<std::string> AcquireArgs(const std::string& seconds) const {
    return {kCli,        "--home", dir_.string(), "acquire",        "--device", Sample("quorl_v2.dev"),
            "--port",    "COM1",   "--output",    Path("live.dat"), "--raw",    Path("live.raw"),
            "--seconds", seconds};
  }

  // The bins `convert` makes of the raw capture at `raw`, as dump prints them; its lost records.
  std::string Converted(const std::string& raw, long* lost) {
    const ProcessResult run =
        Cli({"convert", "--device", Sample("quorl_v2.dev"), "--raw", raw, "--output", Path("rebuilt.dat"), "--force"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    *lost = Count(run.err, "%*ld bins written, %ld records lost");
    return Dumped(Path("rebuilt.dat"));
  }

  std::string Dumped(const std::string& data) {
    const ProcessResult dump = Cli({"dump", data});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    return dump.out;
  }

  ChildProcess meter_;
  std::chrono::system_clock::time_point started_;
};

// The copy holds the bytes the meter sent as they came, a damaged frame among them, and convert makes
// the very recording again from it.
TEST_F(AcquireRaw, TheCopyHoldsTheMetersBytesAndRebuildsTheRecording) {
  StartMeter();
  const ProcessResult run = RunProcess(AcquireArgs("7"), 60.0);
  const std::string sent = StopMeter();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const long lost = Count(run.err, "%*ld bins written, %ld records lost");
  EXPECT_GT(lost, 0) << "no damaged frame came within the run: " << run.err;

  // The bytes before the meter's reset were flushed unread; from there on, every one of them.
  const std::string raw = ReadText(Path("live.raw"));
  ASSERT_FALSE(raw.empty());
  const std::size_t at = sent.find(raw);
  EXPECT_NE(at, std::string::npos) << "the copy is not the bytes the meter sent (" << raw.size() << " bytes)";

  long rebuiltLost = -1;
  EXPECT_EQ(Converted(Path("live.raw"), &rebuiltLost), Dumped(Path("live.dat")));
  EXPECT_EQ(rebuiltLost, lost);
}

// Across a UTC hour (the clock of acquire set forward with libfaketime so that one comes within the
// run, in a zone of +05:30 where it is no local hour), the recording goes on in a new data file named
// with it, with its own header, metadata and raw copy; every bin is in exactly one file.
TEST_F(AcquireRaw, HourlyFilesSplitTheRecordingAtTheUtcHour) {
  ASSERT_TRUE(std::filesystem::exists(kFaketime)) << kFaketime << " is missing (scripts/setup.sh installs it)";
  StartMeter();
  // The hour falls between the meter's fourth and fifth frames (5.0 and 6.7 s after it started).
  const double boundary = std::chrono::duration<double>(started_.time_since_epoch()).count() + 5.8;
  const std::time_t hour = (static_cast<std::time_t>(boundary) / 3600 + 1) * 3600;
  char offset[32];
  std::snprintf(offset, sizeof offset, "+%.3f", static_cast<double>(hour) - boundary);
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> args = {"/usr/bin/env", "TZ=IST-5:30", "DONT_FAKE_MONOTONIC=1",
                                   // libfaketime comes before the sanitizer's runtime in that tree.
                                   std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0",
                                   kFaketime, "-f", offset};
  for (const std::string& arg : AcquireArgs("10")) args.push_back(arg);
  args.insert(args.end(), {"--rotate", "hourly"});
  const ProcessResult run = RunProcess(args, 60.0);
  const std::string sent = StopMeter();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const long bins = Count(run.err, "%ld bins written");

  char stamp[32];
  struct tm utc {};
  gmtime_r(&hour, &utc);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%MZ", &utc);
  char hourStart[32];
  std::strftime(hourStart, sizeof hourStart, "%Y-%m-%dT%H:%M:%SZ", &utc);
  const std::string hourText = hourStart;
  std::vector<std::string> data;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("live-", 0) == 0 && entry.path().extension() == ".dat") data.push_back(name);
  }
  std::sort(data.begin(), data.end());
  ASSERT_EQ(data.size(), 2u) << run.err;
  EXPECT_EQ(data[1], std::string("live-") + stamp + ".dat");
  EXPECT_FALSE(std::filesystem::exists(Path("live.dat")));
  EXPECT_NE(run.err.find("going on in " + Path(data[1]) + "\n"), std::string::npos) << run.err;

  std::string records;
  std::string raw;
  long fileBins = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    SCOPED_TRACE(data[i]);
    const std::string stem = Path(data[i].substr(0, data[i].size() - 4));
    // A whole data file of its own: title, configuration, bin size; bins of its period only.
    const std::vector<std::string> lines = RecordLines(ReadText(stem + ".dat"));
    EXPECT_GT(lines.size(), 0u);
    fileBins += static_cast<long>(lines.size());
    const std::string dumped = Dumped(stem + ".dat");
    EXPECT_EQ(static_cast<long>(Lines(dumped).size()), static_cast<long>(lines.size()));
    records += dumped;
    // Its own metadata: the first file starts before the hour, the second within it.
    std::map<std::string, std::string> meta = Metadata(stem + ".meta");
    if (i == 0) {
      EXPECT_LT(meta["start_utc"], hourText);
    } else {
      EXPECT_EQ(meta["start_utc"].substr(0, 14), hourText.substr(0, 14));
    }
    EXPECT_EQ(meta["utc_offset"], "+05:30");
    raw += ReadText(stem + ".raw");
  }
  EXPECT_EQ(fileBins, bins) << run.err;
  // Times only go forward from one file into the next: no bin twice.
  long last = -1;
  for (const std::string& line : Lines(records)) {
    const long time = ParseRecord(line, 18).time;
    EXPECT_GT(time, last) << line;
    last = time;
  }
  // The raw copies, one after the other, are the meter's bytes, and they make the same bins again.
  ASSERT_FALSE(raw.empty());
  EXPECT_NE(sent.find(raw), std::string::npos) << "the copies are not the bytes the meter sent";
  WriteText(Path("all.raw"), raw);
  long lost = -1;
  EXPECT_EQ(Converted(Path("all.raw"), &lost), records);
  // The first copy ends where its file does: the bytes of the next hour's first bin are the next copy's.
  const std::string first = Path(data[0].substr(0, data[0].size() - 4));
  EXPECT_EQ(Converted(first + ".raw", &lost), Dumped(first + ".dat"));
}

// A copy that cannot be kept where it is asked for is refused before the recording starts: nothing is
// written, and a file in the way stays as it was.
TEST_F(CliTest, ARawCopyThatCannotBeKeptIsRefusedBeforeAnythingIsWritten) {
  WriteText(Path("Marsolt.ini"), "[Ports]\nCOM1=" + Path("no-meter") + "\n");
  WriteText(Path("old.raw"), "kept");
  struct Case {
    std::string raw;
    int exitCode;
    std::string line;
  };
  const Case cases[] = {
      {(dir_ / "." / "live.dat").string(), 2, "is a file of the recording itself"},
      {Path("live.anc"), 2, "is a file of the recording itself"},
      {Path("live.meta"), 2, "is a file of the recording itself"},
      {Sample("quorl_v2.dev"), 1, "is the same file as the input"},
      {Path("old.raw"), 1, "old.raw: the file exists (--force replaces it)"},
      {Path("none/live.raw"), 1, "none/live.raw: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    const ProcessResult run = Cli({"--home", dir_.string(), "acquire", "--device", Sample("quorl_v2.dev"), "--port",
                                   "COM1", "--output", Path("live.dat"), "--raw", c.raw});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("live.dat")));
    EXPECT_FALSE(std::filesystem::exists(Path("live.meta")));
  }
  EXPECT_EQ(ReadText(Path("old.raw")), "kept");
}

}  // namespace
}  // namespace cli_test
