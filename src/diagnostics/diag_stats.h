// The array statistics of the self-checks: mean, standard deviation with divisor N, largest and
// smallest value. The deviation is the square root of |mean of squares - square of mean|, so that a
// slightly negative difference left by rounding gives no NaN.
#pragma once

struct DiagData;

double DiagMean(const double* x, int count);
double DiagSdev(const double* x, int count, double* mean);
void DiagMaxMin(const double* x, int count, double* largest, double* smallest);

// Recomputes every statistic of `data` over history slots 0 .. count-1 for its n wavelengths.
void DiagStatistics(DiagData& data, int count);

// The noise limit's factor at position i: exp(wavelengths[n-1] / wavelengths[i] - 1), larger towards
// shorter wavelengths; 1 when the label is missing.
double DiagNoiseFactor(const double* wavelengths, int n, int i);
