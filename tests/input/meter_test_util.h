// Shared helpers of the meter tests: a scratch directory, small configuration files, and raw
// captures built from frames.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "input/frame_encoder.h"
#include "test_files_util.h"

namespace meter_test {

inline std::filesystem::path SamplePath(const std::string& name) {
  return std::filesystem::path(MARSOLT_SOURCE_DIR) / "resources" / name;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A version 0 absorption-meter configuration: serial 0600003A, depth = 0.5 + 0.01 x counts, path
// length 0.25 m, offsets 0.1, 0.2, 0.3 and no temperature slope, so that a value is exactly
// offset + ln(reference / signal) / 0.25.
inline std::string AMeterConfig(const char* depthLine = "0.500000\t0.010000") {
  return std::string("Test absorption meter\n"
                     "0600003A\t\t; Serial number\n"
                     "0\t; structure version number\n"
                     "Reserved\n") +
         depthLine +
         "\t\t; Depth calibration\n"
         "9600\t\t\t; Baud rate\n"
         "0.250000\t\t\t; Path length (meters)\n"
         "a440\tBlue\t0.10000\t20.00000\t0.00000\n"
         "a555\tGreen\t0.20000\t20.00000\t0.00000\n"
         "a676\tRed\t0.30000\t20.00000\t0.00000\n";
}

constexpr uint32_t kASerial = 0x0600003A;
constexpr uint16_t kPeriodCount = 3165;
constexpr int16_t kDepthCounts = 200;
constexpr int16_t kExtTempHundredths = 1234;
constexpr uint16_t kIntTempCount = 500;

// Signal value k of record i of frame f: exact in the 3-byte form.
inline double Signal(int frame, int record, int k) { return (1 + frame * 16 + record + k) / 256.0; }
inline constexpr double kRefs[3] = {0.5, 0.25, 0.75};

// Frame f of a three-value meter: records with counters first, first + 1, ... (16-bit).
inline FrameContent AFrame(int frame, uint16_t firstCounter, uint32_t serial = kASerial) {
  FrameContent content;
  content.header.serial = serial;
  content.header.statusWord = 4;
  content.header.periodCount = kPeriodCount;
  content.header.depthCounts = kDepthCounts;
  content.header.extTempHundredths = kExtTempHundredths;
  content.header.intTempCount = kIntTempCount;
  for (int i = 0; i < 10; ++i) {
    FrameRecordFields record;
    record.counter = static_cast<uint16_t>(firstCounter + i);
    for (int k = 0; k < 3; ++k) record.values.push_back(Signal(frame, i, k));
    content.records.push_back(record);
  }
  content.refValues.assign(kRefs, kRefs + 3);
  return content;
}

// Frames of an n-value meter with constant values, for the models' own counts.
inline std::vector<uint8_t> PlainFrame(int n, uint32_t serial) {
  FrameContent content;
  content.header.serial = serial;
  content.header.intTempCount = kIntTempCount;
  for (int i = 0; i < 10; ++i) content.records.push_back({static_cast<uint16_t>(i), std::vector<double>(n, 0.25)});
  content.refValues.assign(n, 0.5);
  return EncodeFrame(content);
}

inline void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

class ScratchDirTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  test_files::ScratchDir scratch{"marsolt-meter-"};
  const std::filesystem::path dir = scratch.path();
};

}  // namespace meter_test
