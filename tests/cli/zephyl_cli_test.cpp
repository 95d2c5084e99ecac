// The hyperspectral meter through marsolt-cli: config, simulate, convert and dump for every skip, the
// skip check, and the simulated meter on a pseudo-terminal answering SetParams before acquire logs it.
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include "cli/cli_test.h"
#include "core/status.h"
#include "files/zephyl_meter_config.h"
#include "input/rs232_port.h"
#include "input/zephyl_buffer.h"
#include "pty_pair.h"

namespace cli_test {
namespace {

// Extraction stops at the first token that is not a number, so a stray word shortens the result
// and the size checks on records notice it. Leading tabs are skipped as white space, and an empty
// line gives an empty vector.
std::vector<double> Numbers(const std::string& line) {
  std::vector<double> numbers;
  std::istringstream in(line);
  for (double value; in >> value;) numbers.push_back(value);
  return numbers;
}

// The 200 traces are two runs of 100 wavelengths, and the skip counts from the start of each run.
// With skip 3 the multiples 0, 3, ... 99 would be 34 per run; leaving out 99 makes 33, so both
// runs together keep 66, which is what the integer division 200 / 3 used below gives. Skips 1, 2
// and 4 keep 200, 100 and 50.
bool Measured(int skip, int trace) {
  const int w = trace % 100;
  return w % skip == 0 && !(skip == 3 && w == 99);
}

class ZephylCli : public CliTest {};

TEST_F(ZephylCli, ConfigPrintsAndWritesEverySample) {
  for (int skip = 1; skip <= 4; ++skip) {
    const std::string name = "zephyl_skip" + std::to_string(skip) + ".dev";
    ProcessResult run = Cli({"config", Sample(name), "--write", Path(name)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    char serial[16];
    // The samples' serial numbers follow their skip: skip 1 is F1000123, and its unit number is
    // the low part in decimal, 0x123 = 291. The constant does not fit an int, so the sum is
    // unsigned, as %X requires.
    std::snprintf(serial, sizeof serial, "%08X", 0xF1000122 + skip);
    EXPECT_EQ(run.out, "id: Zephyl hyperspectral a/c meter, unit " + std::to_string(0x122 + skip) + ", skip " +
                           std::to_string(skip) + "\nserial: " + serial + "\nmodel: ZephylMeter\ntraces: 200\n");
    // Writing the configuration back must reproduce the sample byte for byte, comments and spacing
    // included.
    EXPECT_EQ(ReadText(Path(name)), ReadText(Sample(name))) << name;
  }
}

TEST_F(ZephylCli, ConfigRefusesABadSkip) {
  const std::string good = ReadText(Sample("zephyl_skip2.dev"));
  // 0 and 5 lie just outside the range 1 to 4; "two" is not a number at all.
  for (const char* skip : {"0", "5", "two"}) {
    std::string text = good;
    // The search text includes the tabs and the remark so that it finds the skip line and not some
    // other 2. Only the digit is replaced, so the rest of the file stays valid and the skip alone
    // can cause the refusal.
    text.replace(text.find("2\t\t\t; skip value"), 1, skip);
    WriteText(Path("bad.dev"), text);
    ProcessResult run = Cli({"config", Path("bad.dev")});
    EXPECT_EQ(run.exitCode, 1) << skip;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              FailureLine("Found problem in configuration file: failed while reading the skip value.", ERR_CFG_SKIP))
        << skip;
  }
}

TEST_F(ZephylCli, ConvertAndDumpEverySkip) {
  struct Case {
    int skip;
    long frames, damageEvery;
  };
  // A damageEvery of 0 means no damage. The skip 4 case ends on a spoiled frame (30), so its last
  // record comes from frame 29.
  for (const Case& c : {Case{1, 13, 4}, Case{2, 21, 5}, Case{3, 17, 0}, Case{4, 30, 3}}) {
    SCOPED_TRACE("skip " + std::to_string(c.skip));
    const std::string device = Sample("zephyl_skip" + std::to_string(c.skip) + ".dev");
    std::filesystem::remove(Path("capture.raw"));
    std::filesystem::remove(Path("data.dat"));
    ProcessResult sim = Cli({"simulate", "--device", device, "--output", Path("capture.raw"), "--frames",
                             std::to_string(c.frames), "--damage", std::to_string(c.damageEvery), "--seed", "3"});
    ASSERT_EQ(sim.exitCode, 0) << sim.err;
    // One record per frame: a checksum or length damage loses it, foreign bytes lose nothing.
    long lost = 0, damaged = 0, lastWritten = 0;
    for (long frame = 1; frame <= c.frames; ++frame) {
      // The order of the conditions matters: the first guards the modulo against zero, and damaged
      // counts up only on a damaged frame. Of every three damages the third is the harmless one.
      // With 13 frames and damage every 4, frames 4 and 8 are lost and 12 survives: 2 lost, 10
      // written.
      const bool spoiled = c.damageEvery > 0 && frame % c.damageEvery == 0 && damaged++ % 3 != 2;
      if (frame > 1 && spoiled) ++lost;
      if (frame > 1 && !spoiled) lastWritten = frame;
    }
    // The first frame gives no record and is not counted as lost either.
    const long written = c.frames - 1 - lost;
    ProcessResult run =
        Cli({"convert", "--device", device, "--raw", Path("capture.raw"), "--output", Path("data.dat")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, std::to_string(written) + " bins written, " + std::to_string(lost) + " records lost\n");

    const std::string data = ReadText(Path("data.dat"));
    std::vector<std::string> records = RecordLines(data);
    ASSERT_EQ(static_cast<long>(records.size()), written + 1) << "the heading line, then the records";
    // The heading names c403.3 for every skip, even where that wavelength is not measured.
    EXPECT_EQ(records[0].substr(0, 15), "\tc400.0\tc403.3\t");
    EXPECT_EQ(Numbers(records[1]).size(), 1u + 200 / c.skip + 4) << "time, kept values, text";

    ProcessResult dump = Cli({"dump", Path("data.dat")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    std::vector<std::string> dumped = Lines(dump.out);
    ASSERT_EQ(static_cast<long>(dumped.size()), written);
    for (long i = 0; i < written; ++i) {
      std::vector<double> file = Numbers(records[static_cast<size_t>(i) + 1]);
      std::vector<double> back = Numbers(dumped[static_cast<size_t>(i)]);
      // Unlike the data file, whose records shrink with the skip (71 numbers for skip 3), a dumped
      // line has all 200 traces.
      ASSERT_EQ(back.size(), 1u + 200 + 4);
      EXPECT_EQ(back[0], file[0]) << "time";
      // Index into the file's shorter record. It starts after the time and moves on only at a
      // measured trace, so each kept value is compared with its own place among the 200.
      size_t next = 1;
      for (int k = 0; k < 200; ++k) {
        if (Measured(c.skip, k)) {
          EXPECT_EQ(back[1 + k], file[next++]) << "trace " << k;
          // Plausible water: a of a few tenths per metre, c above it.
          EXPECT_GT(back[1 + k], 0.0) << "trace " << k;
          EXPECT_LT(back[1 + k], 3.0) << "trace " << k;
        } else {
          EXPECT_EQ(back[1 + k], 0.0) << "trace " << k;
        }
      }
      // All kept values were used up and just the four trailing columns remain: 67 = 71 - 4 for
      // skip 3.
      EXPECT_EQ(next, file.size() - 4);
    }
    // Times advance by the frame period (250 ms) across the time counter's wrap at 2^32.
    std::vector<double> last = Numbers(records.back());
    // Time starts at 0 with frame 2, the first one written, and lost frames still take up their
    // period. For skip 4 the last record is frame 29: 250 * 27 = 6750 ms.
    EXPECT_NEAR(last[0], 250.0 * static_cast<double>(lastWritten - 2), 10.0);
  }
}

TEST_F(ZephylCli, ConvertStopsWhenTheMetersSkipDiffers) {
  // The --skip option overrides the skip of the device file, while the simulated meter keeps that
  // file's serial number, F1000124.
  ProcessResult sim = Cli({"simulate", "--device", Sample("zephyl_skip2.dev"), "--output", Path("capture.raw"),
                           "--frames", "5", "--skip", "4"});
  ASSERT_EQ(sim.exitCode, 0) << sim.err;
  ProcessResult run = Cli(
      {"convert", "--device", Sample("zephyl_skip2.dev"), "--raw", Path("capture.raw"), "--output", Path("data.dat")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, FailureLine("Configuration file and device don't agree on skip value.", ERR_SKIP_MISMATCH));
  // The skip agrees with this configuration; its serial number does not, which is only a warning.
  run = Cli(
      {"convert", "--device", Sample("zephyl_skip4.dev"), "--raw", Path("capture.raw"), "--output", Path("data4.dat")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err,
            "marsolt-cli: warning: the meter's serial number F1000124 differs from the configuration file's "
            "F1000126\n4 bins written, 0 records lost\n");
}

TEST_F(ZephylCli, SkipIsOnlyForTheHyperspectralMeterAndOneToFour) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--device", Sample("quorl_v2.dev"), "--skip", "2"},
        std::vector<std::string>{"--device", Sample("zephyl_skip1.dev"), "--skip", "5"},
        std::vector<std::string>{"--device", Sample("zephyl_skip1.dev"), "--skip", "0"}}) {
    std::vector<std::string> line = {"simulate", "--output", Path("x.raw"), "--frames", "1"};
    line.insert(line.end(), args.begin(), args.end());
    ProcessResult run = Cli(line);
    // A wrong option ends with exit code 2, before any output is created; failures while running
    // give 1.
    EXPECT_EQ(run.exitCode, 2) << args[1] << " " << args[3];
    EXPECT_FALSE(std::filesystem::exists(Path("x.raw")));
  }
}

// The simulated meter on a pseudo-terminal: SetParams changes its skip over the serial line, and
// acquire then logs frames of the new skip.
class ZephylLive : public CliTest {
 protected:
  void TearDown() override {
    // The meter runs until it is interrupted, and SIGINT must end it with exit code 0. The check
    // covers a test whose meter never started.
    if (meter_.Running()) {
      meter_.Signal(SIGINT);
      ProcessResult sim = meter_.Wait(10.0);
      EXPECT_EQ(sim.exitCode, 0) << sim.err;
    }
  }
  void StartMeter(const std::string& device) {
    ASSERT_TRUE(meter_.Start({kCli, "simulate", "--device", device, "--pty", Path("meter-tty")}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The link appears some time after the process starts, so it is polled for up to 10 seconds.
    while (!std::filesystem::exists(Path("meter-tty")) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(Path("meter-tty")));
  }
  // Held by the fixture so that TearDown stops the process even when an assertion ends the test
  // early.
  ChildProcess meter_;
};

TEST_F(ZephylLive, SetParamsOverTheLineThenAcquire) {
  StartMeter(Sample("zephyl_skip1.dev"));
  {
    // Maps the name COM1 to the pseudo-terminal for this block, so it has to exist before the port
    // is named and opened.
    ScratchProgramDir ports({{"COM1", Path("meter-tty")}});
    RS232Port port;
    ASSERT_EQ(port.SetName("COM1"), SUCCESS);
    ASSERT_EQ(port.Open(115200), SUCCESS);
    std::unique_ptr<ZephylMeterConfig> config;
    ASSERT_EQ(ZephylMeterConfig::New(config, 200, 100), SUCCESS);
    // 33 wavelengths: skip 3.
    ASSERT_EQ(config->SetParams(&port, 33, 38400), SUCCESS);
    std::unique_ptr<ZephylBuffer> buffer;
    ASSERT_EQ(ZephylBuffer::New(buffer, &port, 1), SUCCESS);
    uint32_t serial = 0, statusWord = 0, info[2] = {};
    ASSERT_EQ(buffer->Sync(&serial, &statusWord, info), SUCCESS);
    EXPECT_EQ(info[0], 3u) << "the meter sends every third wavelength now";
    // Changing the skip leaves the serial number alone.
    EXPECT_EQ(serial, 0xF1000123u);
    // Frees the line for the acquire runs, which open the same terminal. The meter process goes on
    // running and keeps skip 3.
    port.Close();
  }
  // The meter's configuration says skip 1: acquire refuses; one that says 3 logs.
  ProcessResult refused = Cli({"acquire", "--device", Sample("zephyl_skip1.dev"), "--port", Path("meter-tty"),
                               "--output", Path("refused.dat"), "--seconds", "2"});
  EXPECT_EQ(refused.exitCode, 1);
  // A configuration that does not fit the meter is not mended by resynchronising: the run ends with
  // its summary and the failure line last.
  EXPECT_EQ(refused.err, "0 bins written, 0 records lost, 0 resynchronisations\n" +
                             FailureLine("Configuration file and device don't agree on skip value.", ERR_SKIP_MISMATCH));
  std::string config = ReadText(Sample("zephyl_skip1.dev"));
  // Only the skip digit changes, so the file still carries this meter's serial number.
  config.replace(config.find("1\t\t\t; skip value"), 1, "3");
  WriteText(Path("skip3.dev"), config);
  ProcessResult run = Cli({"acquire", "--device", Path("skip3.dev"), "--port", Path("meter-tty"), "--output",
                           Path("live.dat"), "--seconds", "3"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> records = RecordLines(ReadText(Path("live.dat")));
  // Three seconds at 250 ms per frame give about twelve; asking for four records leaves time for
  // starting up.
  ASSERT_GE(records.size(), 5u) << "the heading line and about twelve frames";
  for (size_t i = 1; i < records.size(); ++i) EXPECT_EQ(Numbers(records[i]).size(), 1u + 66 + 4) << records[i];
}

}  // namespace
}  // namespace cli_test
