// Shared helpers of the data-file tests: a scratch directory that is also the current directory
// (recordings go to "Marsolt.tmp" there), a recording source that writes a sample configuration,
// and a replay loop.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "files/data_file.h"
#include "files/meter_config.h"
#include "files/meter_file.h"
#include "test_files_util.h"

namespace data_file_test {

using test_files::ReadText;
using test_files::SamplePath;
using test_files::WriteText;

// The text that a configuration's WriteConfig produces.
inline std::string ConfigText(Config& config, const std::filesystem::path& scratch) {
  FILE* out = std::fopen(scratch.c_str(), "w");
  EXPECT_NE(out, nullptr);
  if (!out) return "";
  EXPECT_EQ(config.WriteConfig(out), SUCCESS);
  std::fclose(out);
  return ReadText(scratch);
}

// A source that records like a meter: its WriteConfig writes the configuration read from a sample
// ".dev" file.
class RecordingSource : public Source {
 public:
  RecordingSource(const std::filesystem::path& devFile, int traces)
      : Source(devFile.string(), ""), traces_(traces) {
    MeterConfig::New(config, traces, traces);
    FILE* in = std::fopen(devFile.c_str(), "r");
    EXPECT_NE(in, nullptr) << devFile;
    if (in) {
      EXPECT_EQ(config->ReadConfig(in), SUCCESS) << devFile;
      std::fclose(in);
    }
  }

  int GetTraceCount() override { return traces_; }
  int GetInTraceCount() override { return traces_; }
  int WriteConfig(FILE* stream) override { return config->WriteConfig(stream); }

  std::unique_ptr<MeterConfig> config;

 private:
  int traces_;
};

// A record of `count` values: time, values base + i / 8, and optionally an auxiliary text.
inline std::unique_ptr<SourceLine> MakeLine(int count, int time, double base, const char* text = "") {
  auto line = SourceLine_New(count);
  line->status = SUCCESS;
  line->time = time;
  for (int i = 0; i < count; ++i) line->values[i] = base + i / 8.0;
  std::snprintf(line->text, sizeof line->text, "%s", text);
  return line;
}

struct Replay {
  std::vector<SourceLine> lines;
  int end = 0;  // the status that ended the replay
};

// Reads `source` with the binning read until something other than a record or "no data" comes.
inline Replay ReplayAll(Source& source, int traces) {
  Replay replay;
  auto line = SourceLine_New(traces);
  for (int calls = 0; calls < 10000; ++calls) {
    int status = source.Read(*line);
    if (status == ERR_NO_DATA) continue;
    if (status != SUCCESS) {
      replay.end = status;
      return replay;
    }
    replay.lines.push_back(*line);
  }
  ADD_FAILURE() << "replay did not end";
  return replay;
}

// Each test runs in a fresh scratch directory that is also the current directory.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_files::NewScratchDir("marsolt_datafile_test_");
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }

  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;

 private:
  std::filesystem::path previous_;
};

}  // namespace data_file_test
