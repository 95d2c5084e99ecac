// The corrections of an a/c meter's calibrated values, each as one formula over numbers. CorrectionPlan
// (correction_plan.h) applies them to whole records; these stay plain so that each can be checked
// against its closed form.
//
// a and c are in 1/m, temperatures in degrees Celsius, salinity in PSU, wavelengths in nm.
#pragma once

// Straight line through (x0, y0) and (x1, y1), read at x:
//   y = y0 + (y1 - y0) * (x - x0) / (x1 - x0)
// At x = x0 it gives y0 exactly and at x = x1 it gives y1 exactly. x0 must differ from x1.
double InterpolateLinear(double x0, double y0, double x1, double y1, double x);

// Temperature and salinity correction of a or c: the meter was calibrated in pure water at T_ref, and
// the water's own absorption and attenuation change with its temperature and salt content:
//   x_ts = x - (psi_T * (T - T_ref) + psi_S * S)
// psi_S is psi_S_a for a, psi_S_c for c. Source: J. M. Sullivan et al., "Hyperspectral temperature
// and salt dependencies of absorption by water and heavy water in the 400-750 nm spectral range",
// Applied Optics 45(21), 5294-5309 (2006).
double TsCorrected(double value, double psiT, double psiS, double t, double tref, double s);

// Baseline scattering correction: the scattering the reflecting tube misses is taken as the same at
// every wavelength and equal to what a shows at a reference wavelength in the near infrared, where
// particles and dissolved matter absorb next to nothing:
//   a_s(lambda) = a_ts(lambda) - a_ts(lambda_ref)
// Source: J. R. V. Zaneveld, J. C. Kitchen, C. C. Moore, "Scattering error correction of
// reflecting-tube absorption meters", Proc. SPIE 2258, Ocean Optics XII, 44-55 (1994), method 1.
double BaselineCorrected(double aTs, double aTsRef);

// Fixed-fraction scattering correction: the tube misses a fixed fraction epsilon of the scattering
// b = c - a at every wavelength:
//   a_s(lambda) = a_ts(lambda) - epsilon * (c_ts(lambda) - a_ts(lambda))
// Source: Zaneveld, Kitchen and Moore (1994), as above, method 2.
double FixedCorrected(double aTs, double cTs, double epsilon);

// Proportional scattering correction: the missed part is proportional to the scattering b = c - a,
// scaled so that a vanishes at the reference wavelength:
//   a_s(lambda) = a_ts(lambda) - a_ts(lambda_ref) * (c_ts(lambda) - a_ts(lambda))
//                                                 / (c_ts(lambda_ref) - a_ts(lambda_ref))
// Source: Zaneveld, Kitchen and Moore (1994), as above, method 3 (the "proportional method").
// Without scattering at the reference wavelength (c = a there) the result is not a number.
double ProportionalCorrected(double aTs, double cTs, double aTsRef, double cTsRef);
