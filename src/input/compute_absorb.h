// The a/c computation of the meters that send binary frames: one decoded data record to one
// calibrated absorption or attenuation value per trace,
//   value = offset - ln(signal / reference) / pathLength, then corrected for the internal temperature T:
//   version 0:  + (T - refTemp) * tempSlope                      (linear, per trace)
//   version 1+: - the trace's tempCorr table interpolated at T   (over tempBins, extrapolated at the ends)
// Meter::ComputeAbsorb and Meter::ComputeUnCorrAbsorb pass their configuration to these.
#pragma once

#include <cstdint>
#include <vector>

class MeterConfig;

// The bracket of a temperature-bin table around T: bins i - 1 and i, the ends extrapolated. A table
// of one bin holds at every temperature; without bins (or with two equal ones) nothing is corrected.
struct TempBracket {
  int i = 0;
  double lo = 0.0;
  double hi = 0.0;
  bool single = false;

  // The correction at T of `table` (one value per bin).
  double Correction(const double* table, double T) const {
    if (single) return table[0];
    if (hi == lo) return 0.0;
    const double c0 = table[i - 1];
    const double c1 = table[i];
    return c0 + (c1 - c0) * (T - lo) / (hi - lo);
  }
};
// `count` is the number of bins in use, at most the table's size.
TempBracket FindTempBracket(const double bins[], int count, double T);

// Fills out[0 .. n-1]. A trace whose map entry is 0, whose signal or reference is not positive, that
// has no calibration (no traces read, or k beyond the configuration's traces) or whose configuration
// has a path length of 0 gives 0.0 without temperature correction.
void ComputeAbsorb(const MeterConfig& config, int n, double out[], const double signal[], double T,
                   const double reference[], const int32_t map[]);

// As ComputeAbsorb without the calibration offsets: every trace whose map entry is not 0 has its
// offset taken off again (a trace that could not be computed therefore gives -offset).
void ComputeUnCorrAbsorb(const MeterConfig& config, int n, double out[], const double signal[],
                         double T, const double reference[], const int32_t map[]);

// The part of ComputeAbsorb that is the same for every record of one frame (one internal temperature
// T): each trace's temperature correction, with its bracket search and division. Prepared once per
// frame, it gives ComputeAbsorb's values bit for bit, since every operation is the same one on the
// same operands in the same order.
class AbsorbFrame {
 public:
  // The corrections of the first `n` traces of `config` at T.
  void Prepare(const MeterConfig& config, int n, double T);
  // True when Prepare was last called with this configuration object, n and T (bit for bit).
  bool PreparedFor(const MeterConfig& config, int n, double T) const;
  // ComputeAbsorb of the prepared configuration, n and T.
  void Compute(const MeterConfig& config, int n, double out[], const double signal[], const double reference[],
               const int32_t map[]) const;

 private:
  enum class Correction { None, Add, Subtract };
  const MeterConfig* preparedConfig = nullptr;
  int preparedCount = -1;
  uint64_t preparedTemperature = 0;  // the bits of T
  Correction correction = Correction::None;
  std::vector<double> corrections;
};
