// The array statistics of the self-checks: mean, standard deviation with divisor N, largest and
// smallest value. The deviation is the square root of |mean of squares - square of mean|, so that a
// slightly negative difference left by rounding gives no NaN.
#pragma once

#include "diagnostics/diag_data.h"

double DiagMean(const double* x, int count);
double DiagSdev(const double* x, int count, double* mean);
void DiagMaxMin(const double* x, int count, double* largest, double* smallest);

// Recomputes every statistic of `data` over history slots 0 .. count-1 for its n wavelengths; with
// `inUse`, only for the positions whose entry is nonzero (the others are left as they are).
void DiagStatistics(DiagData& data, int count, const int* inUse = nullptr);

// The nonconformity of a spectrum of raw means with wavelengths `skip` positions apart: for s <= i < n - s
// with positions i and i + s in use, |atan((m[i] - m[i-s]) / s) - atan((m[i+s] - m[i-s]) / (2s))| (the
// step from the left neighbour against the chord to the right one), 0 elsewhere. Returns the limit
// 3 * skip * (mean of the n results).
double DiagNonConformity(const double* rawMean, const int* inUse, int n, int skip, double* nonConf);

// The noise limit's factor at position i: exp(wavelengths[n-1] / wavelengths[i] - 1), larger towards
// shorter wavelengths; 1 when the label is missing.
double DiagNoiseFactor(const double* wavelengths, int n, int i);

// The limits at each of the n positions from a meter configuration's (any class with these fields):
// the noise limits grow towards shorter wavelengths (DiagNoiseFactor over each channel's wavelengths),
// the calibration limits are plus and minus the largest difference, the counts limits the smallest
// counts.
template <class Config>
void DiagSetLimits(DiagData& d, const Config& cfg) {
  for (int i = 0; i < d.n; ++i) {
    d.aNoiseLimit[i] = DiagNoiseFactor(d.aWavelengths, d.n, i) * cfg.maxANoise;
    d.cNoiseLimit[i] = DiagNoiseFactor(d.cWavelengths, d.n, i) * cfg.maxCNoise;
    d.aDiffMax[i] = cfg.maxADifference;
    d.cDiffMax[i] = cfg.maxCDifference;
    d.aDiffMin[i] = -cfg.maxADifference;
    d.cDiffMin[i] = -cfg.maxCDifference;
    d.aCountsLimit[i] = cfg.minACounts;
    d.cCountsLimit[i] = cfg.minCCounts;
    d.refCountsLimit[i] = cfg.minRCounts;
  }
}
