// ZephylMeterConfig: the configuration file of the hyperspectral a/c meter. It shares the common lines
// of every ".dev" file (meter_config.h, lines 1 to 7) and goes on, always as structure version 2 or
// later when written (a lower version is raised to 2 first):
//   8     skip value 1 to 4 (every skip-th of the 100 wavelengths is measured)
//                                                        "%d\t\t\t; skip value\n"
//   9     number of temperature bins (0 .. 200)          "%d\t\t\t; number of temperature bins\n"
//   10    "\t\t\t\t\t", each bin "%lf\t" (no bins: "0\t"), then "; temperature bins\n"
//   11..  one line per wavelength (100): "%s\t%s\t%lf\t%lf\t" (name, colour, c offset, a offset),
//         "\t", each c correction "%lf\t", "\t", each a correction "%lf\t",
//         "\t; C and A offset, and C and A temperature correction info\n"
//   last  (version 2 and later) the eleven self-check limits, "%lf" joined by tabs, then
//         "\t; maxANoise\tmaxCNoise\tmaxANonConform\tmaxCNonConform\tmaxADifference\tmaxCDifference"
//         "\tminACounts\tminCCounts\tminRCounts\tmaxTempSdev\tmaxDepthSdev\n"; version 1: all 0.
//
// A wavelength name is a placeholder character and the wavelength in nm ("x412.5"), at most 15
// characters; its headings replace the placeholder by 'c' and 'a'. The table has 200 records: record
// i (i < 100) carries wavelength i with both channels' calibration (trace i is its c trace), record
// 100 + i only the wavelength and colour (the other shade of record i's colour: colour number + 128,
// modulo 256, so that it stays in the colour table) of trace 100 + i, its a trace; it is not written. The colour word
// "default" picks a colour from the wavelength's place between the smallest and the largest wavelength of the file.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>

#include "files/trace_table_config.h"

class DPort;
class Meter;
struct ZephylSettings;

struct ZephylTraceInfo {
  static constexpr int kNameSize = 16;  // at most 15 characters
  static constexpr int kMaxBins = 200;

  char name[kNameSize] = {};
  double cOffset = 0.0;
  double aOffset = 0.0;
  double cTempCorr[kMaxBins] = {};
  double aTempCorr[kMaxBins] = {};
  double wavelength = 0.0;  // nm, taken from the name
  int32_t color = 0;
};

class ZephylMeterConfig : public TraceTableConfig<ZephylMeterConfig, ZephylTraceInfo, ZephylTraceInfo::kMaxBins> {
 public:
  ZephylMeterConfig(int traceCount, int inTraceCount);

  // An empty configuration for the meter's trace counts (no records until read or copied).
  static int New(std::unique_ptr<ZephylMeterConfig>& config, int traceCount, int inTraceCount);
  using TraceTableConfig::New;

  // Raises `version` to 2 first when it is lower. ERR_CANT_WRITE_CONFIG without records.
  int WriteConfig(FILE* stream) override;
  int GetHeading(int index, char heading[]) const override;
  // The editing dialog (zephyl_config_editor.cpp): 1 after OK with `changed` saying whether anything
  // differs, ERR_CANCELLED after Cancel (nothing changed). Set parameters acts on the meter at once.
  int EditConfig(Meter* meter, int* changed) override;

  // New offsets from `sampleCount` uncorrected records of `meter` (which reads a reference medium):
  // aOffset = -(mean a value) when `calibrateA`, cOffset likewise, for the wavelengths whose
  // `traceMap` entry is not 0. ERR_UNRECOGNIZED_DATA on the sixth lost record; a failed read is
  // returned and changes nothing.
  int Calibrate(Meter* meter, int sampleCount, int calibrateA, int calibrateC, const int* traceMap);
  // depthOffset so that the present depth reads 0, from `sampleCount` frames read on `port`.
  int DepthCalibrate(DPort* port, int sampleCount);
  // Sets the meter's skip (from the wavelength count: 50 -> 2, 33 -> 3, 25 -> 4, else 1) and line
  // speed through `port`, which is then open at `baudRate`. `now`, when given, holds what the meter
  // runs at before and takes each setting the meter acknowledged, whatever the result.
  int SetParams(DPort* port, int wavelengthCount, int32_t baudRate, ZephylSettings* now = nullptr);

  int8_t skip = 1;
  double maxANonConform = 0.0;
  double maxCNonConform = 0.0;
  // The self-check limits, in the order of the file.
  static constexpr double ZephylMeterConfig::*kLimits[] = {
      &ZephylMeterConfig::maxANoise,      &ZephylMeterConfig::maxCNoise,      &ZephylMeterConfig::maxANonConform,
      &ZephylMeterConfig::maxCNonConform, &ZephylMeterConfig::maxADifference, &ZephylMeterConfig::maxCDifference,
      &ZephylMeterConfig::minACounts,     &ZephylMeterConfig::minCCounts,     &ZephylMeterConfig::minRCounts,
      &ZephylMeterConfig::maxTempSdev,    &ZephylMeterConfig::maxDepthSdev};
  static constexpr int kLimitCount = static_cast<int>(std::size(kLimits));

 private:
  int ReadBody(FILE* stream) override;
  void CopyFields(ZephylMeterConfig& target) const override;
  bool SameFields(const ZephylMeterConfig& other) const override;
  bool SameTrace(int index, const ZephylMeterConfig& other) const override;
};
