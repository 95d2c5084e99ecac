// The array statistics of the self-checks: mean, standard deviation with divisor N, largest and
// smallest value. The deviation is the square root of |mean of squares - square of mean|, so that a
// slightly negative difference left by rounding gives no NaN.
#pragma once

struct DiagData;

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
