// MeterConfig: the configuration (calibration) file of the a/c meters that send binary frames.
//
// A ".dev" file is text, one item per line, every line ending in a line feed; a comment runs from ';'
// to the end of its line. Lines, in order (formats as written):
//   1  identification text (at most 63 characters)      "%s\n"
//   2  serial number; top byte = device type code       "%08lX\t\t; Serial number\n"
//   3  structure version (0, 1 or 2)                    "%d\t; structure version number\n"
//   4  "Reserved\n" (never looked at)
//   5  depth offset and scale (m = offset + scale*raw)  "%.6lf\t%.6lf\t\t; Depth calibration\n"
//   6  baud rate                                        "%d\t\t\t; Baud rate\n"
//   7  path length in metres                            "%.6lf\t\t\t; Path length (meters)\n"
// Version 1 and later:
//   8  number of temperature bins (0..100)              "%d\t\t\t; number of temperature calibration bins\n"
//   9  "\t\t\t\t", each bin temperature "%.5lf\t", then "; temperature bins\n"
//   then one line per trace: "%s\t%s\t%.5lf\t\t" (name, colour, offset), each of the trace's
//   bin corrections "%.5lf\t", then "\t; offset and temperature correction info\n"
// Version 0: one line per trace "%s\t%s\t%.5lf\t%.5lf\t%.5lf\n" (name, colour, offset, reference
//   temperature, slope per degree)
// Version 2 and later, after the traces:
//   the nine self-check limits "%lf\t" x 8 + "%lf", then "\t; maxANoise\tmaxCNoise\tmaxADifference\t
//   maxCDifference\tminACounts\tminCCounts\tminRCounts\tmaxTempSdev\tmaxDepthSdev\n" (one line)
//   auxiliary capabilities (bit 0: external temperature sensor) "%d\t\t\t; auxilliary capabilities\n"
//
// The number of trace lines is the model's trace count; the file does not state it. A trace name is a
// channel letter and the wavelength in nm ("a412", "c650"), at most 15 characters. The colour column
// holds a colour name or number (any C integer literal on reading), or the word "default": a colour
// picked from the wavelength (DefaultTraceColor). Comments and blank lines may follow the serial
// number, depth, baud-rate and path-length lines.
#pragma once

#include <memory>

#include "files/trace_table_config.h"

class DPort;

struct TraceInfo {
  static constexpr int kNameSize = 16;  // at most 15 characters
  static constexpr int kMaxBins = 100;

  char name[kNameSize] = {};
  double offset = 0.0;     // 1/m, added to -ln(ratio)/pathLength
  double refTemp = 0.0;    // version 0: reference temperature of the linear correction
  double tempSlope = 0.0;  // version 0: correction per degree
  double wavelength = 0.0;  // nm, taken from the name
  int32_t color = 0;
  double tempCorr[kMaxBins] = {};  // version 1 and later: correction at each temperature bin
};

class MeterConfig : public TraceTableConfig<MeterConfig, TraceInfo, TraceInfo::kMaxBins> {
 public:
  MeterConfig(int traceCount, int inTraceCount);

  // Makes an empty configuration for a model's trace counts (no traces until read or copied).
  static int New(std::unique_ptr<MeterConfig>& config, int traceCount, int inTraceCount);
  using TraceTableConfig::New;

  int WriteConfig(FILE* stream) override;
  // The editing dialog on a working copy (meter_config_editor.cpp): 1 after OK with `changed` telling
  // whether anything differs, ERR_CANCELLED after Cancel.
  int EditConfig(Meter* meter, int* changed) override;
  // New offsets from `sampleCount` uncorrected records of the meter, read in a reference medium:
  // each selected trace ('a' traces with calibrateA, 'c' traces with calibrateC) gets minus the mean
  // of its values, so that the reference reads zero. ERR_NOT_CONNECTED for a meter without a port.
  int Calibrate(Meter* meter, int sampleCount, int calibrateA, int calibrateC);
  // A new depth offset from `sampleCount` frames read with a fresh record buffer on `port`, so that the
  // present depth reads zero.
  int DepthCalibrate(Meter* meter, int samplesPerRecord, DPort* port, int sampleCount);
  int GetHeading(int index, char heading[]) const override;

  int32_t auxCaps = 0;
  // The self-check limits, in the order of the file.
  static constexpr double MeterConfig::*kLimits[] = {
      &MeterConfig::maxANoise,      &MeterConfig::maxCNoise,   &MeterConfig::maxADifference,
      &MeterConfig::maxCDifference, &MeterConfig::minACounts,  &MeterConfig::minCCounts,
      &MeterConfig::minRCounts,     &MeterConfig::maxTempSdev, &MeterConfig::maxDepthSdev};

 private:
  int ReadBody(FILE* stream) override;
  int WriteBody(FILE* stream) const;
  bool SameTrace(int index, const MeterConfig& other) const override;
};

// The wavelength (nm) in a trace name such as "a412"; 0 when the name holds none.
double WavelengthOfName(const char* name);

// The colour number that the colour word "default" stands for at a wavelength (nm): a step of the
// bright ramp (0..124) so that 450 nm is blue, 490 cyan, 530 green, 580 yellow and 680 and above red;
// 400 nm and below magenta.
int DefaultTraceColor(double wavelength);
