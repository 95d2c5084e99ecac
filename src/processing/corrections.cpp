/*
 * Evaluates the interpolation and correction formulas as pure functions of their arguments,
 * keeping no state between calls.
 */
#include "processing/corrections.h"

#include <limits>

double InterpolateLinear(double x0, double y0, double x1, double y1, double x) {
  // The end points return early so that rounding cannot shift them and a NaN at the other end does
  // not spoil them.
  if (x == x0) return y0;
  if (x == x1) return y1;
  return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

double TsCorrected(double value, double psiT, double psiS, double t, double tref, double s) {
  return value - (psiT * (t - tref) + psiS * s);
}

double BaselineCorrected(double aTs, double aTsRef) { return aTs - aTsRef; }

double FixedCorrected(double aTs, double cTs, double epsilon) { return aTs - epsilon * (cTs - aTs); }

double ProportionalCorrected(double aTs, double cTs, double aTsRef, double cTsRef) {
  const double bRef = cTsRef - aTsRef;
  if (bRef == 0.0) return std::numeric_limits<double>::quiet_NaN();
  // The ratio of the scatterings first: at the reference wavelength it is exactly 1, and a_s exactly 0.
  return aTs - aTsRef * ((cTs - aTs) / bRef);
}
