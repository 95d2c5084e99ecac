// CorrectionPlan: the corrections of corrections.h made ready for one source's traces and one set of
// parameters, then applied record after record. Preparing it settles everything that does not change
// from record to record (each trace's coefficients from the table, the reference trace, the c traces
// around each a trace's wavelength), so that a record costs a few operations per trace.
//
// Order per record: the temperature-salinity correction of every a and c trace (when asked for), then
// the scattering correction of the a traces from those values. c is read at an a trace's wavelength by
// linear interpolation between the measured c traces around it (the hyperspectral meter need not
// measure a and c at the same wavelengths); an a trace outside the c traces' wavelengths has no c.
#pragma once

#include <string>
#include <vector>

#include "processing/trace_layout.h"

class TsTable;

enum class TemperatureSource {
  kNone,       // no temperature-salinity correction
  kFixed,      // one temperature for the whole recording
  kMeter,      // the meter's own external temperature reading of each record
  kAncillary,  // per record from an ancillary series (a file, or a feed)
};

enum class ScatteringMethod { kNone, kBaseline, kFixed, kProportional };

struct CorrectionParams {
  TemperatureSource temperatureSource = TemperatureSource::kNone;
  double temperature = 20.0;           // degrees C, for kFixed
  double salinity = 0.0;               // PSU; the pure-water calibration has 0
  double referenceTemperature = 20.0;  // T_ref: the water temperature of the pure-water calibration
  ScatteringMethod scattering = ScatteringMethod::kNone;
  double referenceWavelength = 715.0;  // nm: the a trace nearest to it is lambda_ref
  double fixedFraction = 0.0;          // epsilon of the fixed method

  bool TsStep() const { return temperatureSource != TemperatureSource::kNone; }
};

// "none", "baseline", "fixed", "proportional"; and back (false for another word).
const char* ScatteringName(ScatteringMethod method);
bool ScatteringOfName(const std::string& name, ScatteringMethod* method);
// "none", "fixed", "meter", "ancillary"; and back.
const char* TemperatureSourceName(TemperatureSource source);
bool TemperatureSourceOfName(const std::string& name, TemperatureSource* source);

class CorrectionPlan {
 public:
  // Makes the plan; false with the reason when these traces cannot be corrected this way: a
  // scattering correction without a traces, the fixed or proportional one without c traces (or
  // without c at the reference wavelength), a trace's wavelength outside the coefficient table.
  bool Prepare(const TraceLayout& layout, const CorrectionParams& params, const TsTable& table, std::string* error);

  // One record. `in` holds the calibrated value of each trace; t and s are the water's temperature
  // and salinity for this record (used only with a temperature-salinity step; a t that is not a
  // number makes every corrected value missing). Fills, one entry per trace:
  //   out   the corrected value;
  //   ts    the value after the temperature-salinity step (the calibrated value without one);
  //   cAtA  for an a trace, c after that step at the a trace's wavelength; for other traces, NaN.
  // A value that is missing (a trace the meter did not measure, a value that is not finite, or one
  // that cannot be computed) is NaN.
  void Apply(const double* in, double t, double s, double* out, double* ts, double* cAtA) const;

  const CorrectionParams& Params() const { return params_; }
  const TraceLayout& Layout() const { return layout_; }
  // The a trace taken as lambda_ref, or -1 when the method needs none.
  int ReferenceTrace() const { return reference_; }
  // The coefficients in use for trace i (0 without a temperature-salinity step).
  double PsiT(int i) const { return traces_[static_cast<std::size_t>(i)].psiT; }
  double PsiS(int i) const { return traces_[static_cast<std::size_t>(i)].psiS; }

 private:
  struct Trace {
    TraceChannel channel = TraceChannel::kOther;
    bool measured = false;
    double wavelength = 0.0;
    double psiT = 0.0;
    double psiS = 0.0;
    // a traces: the measured c traces at or around the wavelength (equal when one sits on it), or -1.
    int cLow = -1;
    int cHigh = -1;
  };
  CorrectionParams params_;
  TraceLayout layout_;
  std::vector<Trace> traces_;
  int reference_ = -1;
};
