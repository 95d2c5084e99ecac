/*
 * Turns signal and reference readings into calibrated values, either in one call or split over a
 * frame: AbsorbFrame::Prepare works out each trace's temperature correction once, and Compute
 * applies it record by record. Both routes must keep the same operations in the same order, or
 * their results stop agreeing to the last bit. Compute does not check what was prepared;
 * PreparedFor is the test for that.
 */
#include "input/compute_absorb.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "files/meter_config.h"

namespace {

// Caps the configured bin count at kMaxBins, so a larger count cannot lead the search beyond that
// many bins.
TempBracket FindBracket(const MeterConfig& config, double T) {
  return FindTempBracket(config.tempBins, std::min<int>(config.tempBinCount, MeterConfig::kMaxBins), T);
}

}  // namespace

void ComputeAbsorb(const MeterConfig& config, int n, double out[], const double signal[], double T,
                   const double reference[], const int32_t map[]) {
  const bool table = config.version >= 1;
  const TempBracket bracket = table ? FindBracket(config, T) : TempBracket{};
  for (int k = 0; k < n; ++k) {
    out[k] = 0.0;
    // Written as !(x > 0.0) so that a NaN reading is skipped too; x <= 0.0 would let it through to
    // the logarithm.
    if (map[k] == 0 || !(reference[k] > 0.0) || !(signal[k] > 0.0)) continue;
    if (!config.traces || k >= config.traceCount || config.pathLength == 0.0) continue;
    const TraceInfo& trace = config.traces[k];
    // With offset 0.5, a signal half the reference and path length 0.25: 0.5 + 0.693 / 0.25 =
    // 3.273.
    double value = trace.offset - std::log(signal[k] / reference[k]) / config.pathLength;
    if (!table) {
      value += (T - trace.refTemp) * trace.tempSlope;
    } else if (bracket.single || bracket.hi != bracket.lo) {
      value -= bracket.Correction(trace.tempCorr, T);
    }
    out[k] = value;
  }
}

void ComputeUnCorrAbsorb(const MeterConfig& config, int n, double out[], const double signal[],
                         double T, const double reference[], const int32_t map[]) {
  ComputeAbsorb(config, n, out, signal, T, reference, map);
  if (!config.traces) return;
  for (int k = 0; k < n && k < config.traceCount; ++k)
    if (map[k] != 0) out[k] -= config.traces[k].offset;
}

void AbsorbFrame::Prepare(const MeterConfig& config, int n, double T) {
  // Only the address is kept, so a configuration changed in place needs a new Prepare.
  preparedConfig = &config;
  preparedCount = n;
  // Compared as bits, a NaN temperature matches itself and is not prepared again for every record.
  preparedTemperature = std::bit_cast<uint64_t>(T);
  corrections.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0);
  const int traces = config.traces ? std::min(n, config.traceCount) : 0;
  if (config.version < 1) {
    correction = Correction::Add;
    for (int k = 0; k < traces; ++k) corrections[k] = (T - config.traces[k].refTemp) * config.traces[k].tempSlope;
    return;
  }
  const TempBracket bracket = FindBracket(config, T);
  if (bracket.single || bracket.hi != bracket.lo) {
    correction = Correction::Subtract;
    for (int k = 0; k < traces; ++k) corrections[k] = bracket.Correction(config.traces[k].tempCorr, T);
  } else {
    correction = Correction::None;
  }
}

bool AbsorbFrame::PreparedFor(const MeterConfig& config, int n, double T) const {
  return preparedConfig == &config && preparedCount == n && preparedTemperature == std::bit_cast<uint64_t>(T);
}

void AbsorbFrame::Compute(const MeterConfig& config, int n, double out[], const double signal[],
                          const double reference[], const int32_t map[]) const {
  // A larger n than was prepared leaves the rest of out untouched.
  n = std::min(n, static_cast<int>(corrections.size()));
  for (int k = 0; k < n; ++k) {
    out[k] = 0.0;
    if (map[k] == 0 || !(reference[k] > 0.0) || !(signal[k] > 0.0)) continue;
    if (!config.traces || k >= config.traceCount || config.pathLength == 0.0) continue;
    double value = config.traces[k].offset - std::log(signal[k] / reference[k]) / config.pathLength;
    if (correction == Correction::Add) {
      value += corrections[k];
    } else if (correction == Correction::Subtract) {
      value -= corrections[k];
    }
    out[k] = value;
  }
}

TempBracket FindTempBracket(const double bins[], int count, double T) {
  TempBracket b;
  if (count <= 0) return b;
  if (count == 1) {
    b.single = true;
    return b;
  }
  // For bins 10, 20, 30: T = 5 gives i = 1, T = 20 gives i = 2, and T = 35 stays at i = 2 and is
  // extrapolated from 20 and 30.
  int i = 1;
  while (i < count - 1 && T >= bins[i]) ++i;
  b.i = i;
  b.lo = bins[i - 1];
  b.hi = bins[i];
  return b;
}
