/*
 * Reduces the sample history to the figures the checks judge. DiagStatistics copies one
 * wavelength's samples at a time out of the history rows into a flat column, which the mean,
 * deviation and extreme functions then work on. The nonconformity and the noise factor work across
 * wavelengths instead, the former on raw means, so it has to run after the statistics.
 */
#include "diagnostics/diag_stats.h"

#include <cmath>
#include <new>

#include "diagnostics/diag_data.h"

std::unique_ptr<DiagData> DiagData_New() { return std::unique_ptr<DiagData>(new (std::nothrow) DiagData()); }

double DiagMean(const double* x, int count) {
  if (count < 1) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < count; ++i) sum += x[i];
  return sum / count;
}

double DiagSdev(const double* x, int count, double* mean) {
  double m = DiagMean(x, count);
  if (mean) *mean = m;
  if (count < 1) return 0.0;
  double squares = 0.0;
  for (int i = 0; i < count; ++i) squares += x[i] * x[i];
  // Divisor N: for 2 and 4 the mean of squares is 10 and the squared mean 9, so the deviation is
  // 1.
  return std::sqrt(std::fabs(squares / count - m * m));
}

void DiagMaxMin(const double* x, int count, double* largest, double* smallest) {
  double hi = count > 0 ? x[0] : 0.0;
  double lo = hi;
  for (int i = 1; i < count; ++i) {
    if (x[i] > hi) hi = x[i];
    if (x[i] < lo) lo = x[i];
  }
  *largest = hi;
  *smallest = lo;
}

void DiagStatistics(DiagData& d, int count, const int* inUse) {
  // One buffer serves every gather, so each result must be used up before the next call; count may
  // not exceed kHistory.
  double column[DiagData::kHistory];
  auto gather = [&](const DiagData::Row* rows, int i) {
    for (int s = 0; s < count; ++s) column[s] = rows[s][i];
    return column;
  };
  for (int i = 0; i < d.n; ++i) {
    if (inUse && !inUse[i]) continue;
    d.aNoise[i] = DiagSdev(gather(d.aRaw, i), count, &d.aRawMean[i]);
    d.cNoise[i] = DiagSdev(gather(d.cRaw, i), count, &d.cRawMean[i]);
    DiagMaxMin(gather(d.aCounts, i), count, &d.aCountsMax[i], &d.aCountsMin[i]);
    DiagMaxMin(gather(d.cCounts, i), count, &d.cCountsMax[i], &d.cCountsMin[i]);
    DiagMaxMin(gather(d.refCounts, i), count, &d.refCountsMax[i], &d.refCountsMin[i]);
    d.aValueMean[i] = DiagMean(gather(d.aValues, i), count);
    d.cValueMean[i] = DiagMean(gather(d.cValues, i), count);
  }
  d.tempSdev = DiagSdev(d.temps, count, &d.tempMean);
  d.depthSdev = DiagSdev(d.depths, count, &d.depthMean);
}

double DiagNoiseFactor(const double* wavelengths, int n, int i) {
  // The negated comparisons also turn away NaN. With 700 as the last wavelength, 350 gets exp(1),
  // about 2.72, and 700 itself gets 1.
  if (n < 1 || !(wavelengths[i] > 0.0) || !(wavelengths[n - 1] > 0.0)) return 1.0;
  return std::exp(wavelengths[n - 1] / wavelengths[i] - 1.0);
}

double DiagNonConformity(const double* m, const int* inUse, int n, int s, double* nonConf) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    nonConf[i] = 0.0;
    // Testing s first keeps the divisions below from a zero step, and the range test keeps i - s
    // and i + s inside the arrays.
    if (s < 1 || i < s || i >= n - s || !inUse[i] || !inUse[i + s]) continue;
    nonConf[i] = std::fabs(std::atan((m[i] - m[i - s]) / s) - std::atan((m[i + s] - m[i - s]) / (2.0 * s)));
    sum += nonConf[i];
  }
  // The mean is over all n positions, the zeros of the passed-over ones included: a sum of 0.4
  // with n = 4 and s = 1 gives a limit of 0.3.
  return n > 0 ? 3.0 * s * (sum / n) : 0.0;
}
