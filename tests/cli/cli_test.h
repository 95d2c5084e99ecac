// Shared helpers of the marsolt-cli tests: the real program run as a child process in a scratch
// directory, sample files, and the pieces of a data file.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "cli/child_process.h"
#include "input/frame_encoder.h"
#include "test_files_util.h"

namespace cli_test {

inline const std::string kCli = MARSOLT_BINARY_DIR "/marsolt-cli";

inline std::string Sample(const std::string& name) { return MARSOLT_SOURCE_DIR "/resources/" + name; }

using test_files::ReadText;
using test_files::WriteText;

// The lines of a text, without their line feeds (a last line without one counts too).
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline std::string Joined(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to && i < lines.size(); ++i) text += lines[i] + "\n";
  return text;
}

// The record lines of a data file: every line after the bin-size line.
inline std::vector<std::string> RecordLines(const std::string& dataFile) {
  std::vector<std::string> lines = Lines(dataFile);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("\t\t\t; acquisition binsize") != std::string::npos) {
      return std::vector<std::string>(lines.begin() + static_cast<long>(i) + 1, lines.end());
    }
  }
  ADD_FAILURE() << "no bin-size line in the data file";
  return {};
}

// A record line taken apart: the time and the first `count` values (the auxiliary text is left out).
struct Record {
  long time = 0;
  std::vector<double> values;
};

inline Record ParseRecord(const std::string& line, int count) {
  Record record;
  std::istringstream in(line);
  in >> record.time;
  for (int i = 0; i < count; ++i) {
    double value = 0.0;
    in >> value;
    record.values.push_back(value);
  }
  EXPECT_FALSE(in.fail()) << "not a record line of " << count << " values: " << line;
  return record;
}

// The failure line of marsolt-cli for a status.
inline std::string FailureLine(const std::string& message, int status) {
  return "marsolt-cli: " + message + " [status " + std::to_string(status) + "]\n";
}

// Records a capture of `frames` frames holds after the frame the meter's reset takes, and how many
// of them a frame check rejects, when every `damageEvery`-th frame is damaged: the simulator spoils
// them in turn with a wrong checksum, a wrong length and foreign bytes in front (which lose nothing).
struct ExpectedCounts {
  long written = 0;
  long lost = 0;
};

inline ExpectedCounts CountsAfterReset(long frames, long damageEvery) {
  ExpectedCounts counts;
  long damaged = 0;
  for (long frame = 1; frame <= frames; ++frame) {
    bool spoiled = false;
    if (damageEvery > 0 && frame % damageEvery == 0) spoiled = damaged++ % 3 != 2;
    if (frame == 1) continue;
    (spoiled ? counts.lost : counts.written) += 10;
  }
  return counts;
}

// The sample rate of the simulated and hand-made frames of the binary-frame meters.
constexpr double kSampleRate = 6.0;

// Samples a meter at kSampleRate takes in `timeMs` of the records' time: its record counter counts
// the meter's clock in 10 ms units, 16 or 17 of them a sample.
inline long SamplesIn(long timeMs) { return std::lround(static_cast<double>(timeMs) * kSampleRate / 1000.0); }

// A frame of the nine-wavelength meter of quorl_v2.dev: ten samples from sample `firstSample` on,
// their counters as the meter's clock shows them, the first record's text carrying `extTemp`.
inline std::string QuorlFrame(long firstSample, double extTemp) {
  FrameContent content;
  content.header.serial = 0x0C0004D2;
  content.header.periodCount = PeriodCountForRate(kSampleRate);
  content.header.extTempHundredths = static_cast<int16_t>(std::lround(extTemp * 100.0));
  content.header.intTempCount = TempToCount(20.0);
  content.refValues.assign(18, 0.5);
  for (int r = 0; r < 10; ++r) {
    content.records.push_back({RecordCounterAt(0, firstSample + r, kSampleRate), std::vector<double>(18, 0.4)});
  }
  std::vector<uint8_t> bytes = EncodeFrame(content);
  return std::string(bytes.begin(), bytes.end());
}

// A scratch directory for one test, removed afterwards.
class CliTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs marsolt-cli with these arguments (in `workingDir` when one is given).
  static ProcessResult Cli(std::vector<std::string> args, double timeoutSeconds = 60.0,
                           const std::string& workingDir = "") {
    args.insert(args.begin(), kCli);
    return RunProcess(args, timeoutSeconds, workingDir);
  }

  // A recording of the nine-wavelength meter made by marsolt-cli itself: `frames` simulated frames in
  // capture.raw, converted into `dataFile` (a name in the scratch folder).
  void RecordSimulated(int frames, const std::string& dataFile = "data.dat") const {
    ProcessResult sim = Cli({"simulate", "--device", Sample("quorl_v2.dev"), "--output", Path("capture.raw"),
                             "--frames", std::to_string(frames)});
    ASSERT_EQ(sim.exitCode, 0) << sim.err;
    ProcessResult convert =
        Cli({"convert", "--device", Sample("quorl_v2.dev"), "--raw", Path("capture.raw"), "--output", Path(dataFile)});
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
  }

  test_files::ScratchDir scratch_{"mcli-"};
  const std::filesystem::path dir_ = scratch_.path();
};

}  // namespace cli_test
