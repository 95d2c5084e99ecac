// Shared helpers of the hyperspectral tests: configuration texts of our own and captures of frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "input/zephyl_codec.h"

namespace zephyl_test {

constexpr uint32_t kSerial = 0xF1000123;
constexpr double kPathLength = 0.25;
constexpr double kDepthOffset = -0.15;
constexpr double kDepthScale = 0.1;

// Record w: name "x<nm>" (400 + 10 w nm), colour number w, c offset 0.001 w, a offset -0.002 w; with bins
// 10, 20, 30 its corrections are 0, 0.01, 0.03 (c) and 0, 0.02, 0.06 (a).
inline double COffset(int w) { return 0.001 * w; }
inline double AOffset(int w) { return -0.002 * w; }

inline std::string ConfigText(int skip = 1, uint32_t serial = kSerial, bool bins = false, int version = 2,
                              const std::string& skipText = "") {
  char line[512];
  std::string text = "Zephyl test meter\n";
  std::snprintf(line, sizeof line, "%08X\t\t; Serial number\n%d\t; structure version number\nReserved\n", serial,
                version);
  text += line;
  std::snprintf(line, sizeof line,
                "%lf\t%lf\t\t; Depth calibration\n115200\t\t\t; Baud rate\n%lf\t\t\t; Path length (meters)\n",
                kDepthOffset, kDepthScale, kPathLength);
  text += line;
  text += (skipText.empty() ? std::to_string(skip) : skipText) + "\t\t\t; skip value\n";
  text += bins ? "3\t\t\t; number of temperature bins\n\t\t\t\t\t10.000000\t20.000000\t30.000000\t; temperature bins\n"
               : "0\t\t\t; number of temperature bins\n\t\t\t\t\t0\t; temperature bins\n";
  for (int w = 0; w < 100; ++w) {
    std::snprintf(line, sizeof line, "x%.1f\t%d\t%lf\t%lf\t\t", 400.0 + 10 * w, w, COffset(w), AOffset(w));
    text += line;
    if (bins)
      text += "0.000000\t0.010000\t0.030000\t\t0.000000\t0.020000\t0.060000\t";
    else
      text += "\t";
    text += "\t; C and A offset, and C and A temperature correction info\n";
  }
  if (version >= 2) {
    text +=
        "0.100000\t0.200000\t0.300000\t0.400000\t0.500000\t0.600000\t700.000000\t800.000000\t900.000000\t"
        "1.000000\t1.100000\t; maxANoise\tmaxCNoise\tmaxANonConform\tmaxCNonConform\tmaxADifference\t"
        "maxCDifference\tminACounts\tminCCounts\tminRCounts\tmaxTempSdev\tmaxDepthSdev\n";
  }
  return text;
}

// Counts of wavelength w in the test frames: reference 30000 + w, c 20000 + w, a 10000 + w.
inline ZephylFrameFields Fields(int skip, uint32_t time, uint32_t serial = kSerial, int16_t depthTenths = 37) {
  ZephylFrameFields fields;
  fields.config2 = 1;
  fields.skip = static_cast<uint8_t>(skip);
  fields.serial = serial;
  fields.depthTenths = depthTenths;
  fields.divider = 1270;
  fields.reading = 1250;  // 1.25 V: 10000 ohm
  fields.timeCounter = time;
  for (int j = 0; j < ZephylWavelengthsSent(skip); ++j) {
    const int w = j * skip;
    fields.triples.push_back(
        {static_cast<uint16_t>(30000 + w), static_cast<uint16_t>(20000 + w), static_cast<uint16_t>(10000 + w)});
  }
  return fields;
}

// `count` frames of `skip` whose time counters start at `firstTime` and advance by 250 ms.
inline std::string Capture(int skip, int count, uint32_t firstTime = 1000, uint32_t serial = kSerial) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    std::vector<uint8_t> frame = EncodeZephylFrame(Fields(skip, firstTime + 250u * static_cast<uint32_t>(i), serial));
    bytes.append(frame.begin(), frame.end());
  }
  return bytes;
}

}  // namespace zephyl_test
