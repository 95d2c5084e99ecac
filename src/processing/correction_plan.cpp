/*
 * Works out once, for a set of traces, which coefficients, c neighbours and reference trace a
 * correction needs, then applies them to one record at a time. Prepare must have succeeded before
 * Apply is called, as Apply relies on its checks and does not repeat them. Apply goes over the
 * traces three times: the first pass fills ts, the second reads c from ts at each a trace's
 * wavelength, and the third combines both into out. It changes nothing in the plan, so records do
 * not depend on one another.
 */
#include "processing/correction_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "processing/corrections.h"
#include "processing/ts_table.h"

namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// One row of a table that is searched both ways, by value in NameOf and by name in ValueOf, so the
// two directions cannot disagree.
struct Named {
  int value;
  const char* name;
};

constexpr Named kScattering[] = {{static_cast<int>(ScatteringMethod::kNone), "none"},
                                 {static_cast<int>(ScatteringMethod::kBaseline), "baseline"},
                                 {static_cast<int>(ScatteringMethod::kFixed), "fixed"},
                                 {static_cast<int>(ScatteringMethod::kProportional), "proportional"}};

constexpr Named kTemperatureSources[] = {{static_cast<int>(TemperatureSource::kNone), "none"},
                                         {static_cast<int>(TemperatureSource::kFixed), "fixed"},
                                         {static_cast<int>(TemperatureSource::kMeter), "meter"},
                                         {static_cast<int>(TemperatureSource::kAncillary), "ancillary"}};

// A value without a row gives "none", so the result is never null.
template <std::size_t N>
const char* NameOf(const Named (&table)[N], int value) {
  for (const Named& entry : table) {
    if (entry.value == value) return entry.name;
  }
  return "none";
}

// The name must match exactly, including case; *value is left alone when no row has it.
template <std::size_t N>
bool ValueOf(const Named (&table)[N], const std::string& name, int* value) {
  for (const Named& entry : table) {
    if (name == entry.name) {
      *value = entry.value;
      return true;
    }
  }
  return false;
}

std::string Nm(double wavelength) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f nm", wavelength);
  return text;
}

}  // namespace

const char* ScatteringName(ScatteringMethod method) { return NameOf(kScattering, static_cast<int>(method)); }

bool ScatteringOfName(const std::string& name, ScatteringMethod* method) {
  int value = 0;
  if (!ValueOf(kScattering, name, &value)) return false;
  *method = static_cast<ScatteringMethod>(value);
  return true;
}

const char* TemperatureSourceName(TemperatureSource source) {
  return NameOf(kTemperatureSources, static_cast<int>(source));
}

bool TemperatureSourceOfName(const std::string& name, TemperatureSource* source) {
  int value = 0;
  if (!ValueOf(kTemperatureSources, name, &value)) return false;
  *source = static_cast<TemperatureSource>(value);
  return true;
}

// The plan is reset first, and params_ and layout_ are stored only at the end, so after a refusal
// Params() shows the defaults. For the same reason `params` and `layout` must not be references to
// this plan's own Params() or Layout(): the reset would empty them before they are read. `error`
// must not be null.
bool CorrectionPlan::Prepare(const TraceLayout& layout, const CorrectionParams& params, const TsTable& table,
                             std::string* error) {
  *this = CorrectionPlan();
  const ScatteringMethod method = params.scattering;
  const bool needsC = method == ScatteringMethod::kFixed || method == ScatteringMethod::kProportional;
  if (method != ScatteringMethod::kNone && !layout.Has(TraceChannel::kAbsorption)) {
    *error =
        "this meter measures no absorption (no a traces): no scattering correction can be made, only the "
        "temperature-salinity correction";
    return false;
  }
  if (needsC && !layout.Has(TraceChannel::kAttenuation)) {
    *error = std::string("this meter measures no attenuation (no c traces): the ") + ScatteringName(method) +
             " scattering correction needs c; only the baseline correction can be made";
    return false;
  }
  // Written as a negated "inside the range" so that a NaN fraction is refused too; "below 0 or
  // above 1" would let it pass.
  if (method == ScatteringMethod::kFixed && !(params.fixedFraction >= 0.0 && params.fixedFraction <= 1.0)) {
    *error = "the fixed scattering fraction must lie between 0 and 1";
    return false;
  }
  if (params.TsStep() && !(std::isfinite(params.referenceTemperature) && std::isfinite(params.salinity))) {
    *error = "the calibration temperature and the salinity must be numbers";
    return false;
  }

  const int count = layout.Count();
  traces_.resize(static_cast<std::size_t>(count));
  // The measured c traces by wavelength, to find the two around each a trace.
  std::vector<std::pair<double, int>> cTraces;
  for (int i = 0; i < count; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    Trace& trace = traces_[k];
    trace.channel = layout.channels[k];
    trace.measured = layout.measured[k];
    trace.wavelength = layout.wavelengths[k];
    // An unmeasured trace keeps zero coefficients and no c neighbours, and it is never offered as
    // a neighbour to an a trace.
    if (!trace.measured) continue;
    if (trace.channel == TraceChannel::kAttenuation) cTraces.emplace_back(trace.wavelength, i);
    if (params.TsStep() && trace.channel != TraceChannel::kOther) {
      TsCoefficients coefficients;
      if (!table.At(trace.wavelength, &coefficients, error)) {
        *error = "trace " + layout.names[k] + ": " + *error;
        return false;
      }
      trace.psiT = coefficients.psiT;
      // Temperature acts alike on a and c, but the salinity coefficient differs between them.
      trace.psiS = trace.channel == TraceChannel::kAbsorption ? coefficients.psiSa : coefficients.psiSc;
    }
  }
  // lower_bound below needs the wavelengths in rising order, which the layout need not provide.
  std::stable_sort(cTraces.begin(), cTraces.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (Trace& trace : traces_) {
    if (trace.channel != TraceChannel::kAbsorption || !trace.measured || cTraces.empty()) continue;
    // `high` is the first c trace at or above the wavelength. With c at 440 and 450 nm, an a trace
    // at 444 gets both as neighbours, one at 450 gets that trace twice, and ones at 435 or 455
    // keep -1, because c is not extrapolated.
    const auto high = std::lower_bound(cTraces.begin(), cTraces.end(), trace.wavelength,
                                       [](const auto& entry, double w) { return entry.first < w; });
    if (high == cTraces.end()) continue;
    if (high->first == trace.wavelength) {
      trace.cLow = trace.cHigh = high->second;
    } else if (high != cTraces.begin()) {
      trace.cLow = std::prev(high)->second;
      trace.cHigh = high->second;
    }
  }

  if (method == ScatteringMethod::kBaseline || method == ScatteringMethod::kProportional) {
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < count; ++i) {
      const Trace& trace = traces_[static_cast<std::size_t>(i)];
      if (trace.channel != TraceChannel::kAbsorption || !trace.measured) continue;
      const double distance = std::fabs(trace.wavelength - params.referenceWavelength);
      // The strict comparison lets the earlier trace win a tie: with 710 before 720 and a
      // reference of 715, 710 is taken.
      if (distance < best) {
        best = distance;
        reference_ = i;
      }
    }
    // The proportional method divides by c - a at the reference trace, so without c there every a
    // value would be missing. The baseline method uses only a and skips this check.
    if (method == ScatteringMethod::kProportional && traces_[static_cast<std::size_t>(reference_)].cLow < 0) {
      *error = "no c is measured around the reference a trace " + layout.names[static_cast<std::size_t>(reference_)] +
               " (" + Nm(traces_[static_cast<std::size_t>(reference_)].wavelength) +
               "): the proportional scattering correction needs it";
      return false;
    }
  }
  params_ = params;
  layout_ = layout;
  return true;
}

// Each array holds one entry per trace, in layout order. `out` must not share storage with `ts` or
// `cAtA`, because the reference entries of both are still read after the first results have been
// written.
void CorrectionPlan::Apply(const double* in, double t, double s, double* out, double* ts, double* cAtA) const {
  const std::size_t count = traces_.size();
  const bool tsStep = params_.TsStep();
  const double tref = params_.referenceTemperature;
  for (std::size_t k = 0; k < count; ++k) {
    const Trace& trace = traces_[k];
    // Anything unusable becomes NaN here, and the arithmetic that follows carries it on, so later
    // steps need no test of their own.
    double value = trace.measured && std::isfinite(in[k]) ? in[k] : kMissing;
    if (tsStep && trace.channel != TraceChannel::kOther) value = TsCorrected(value, trace.psiT, trace.psiS, t, tref, s);
    ts[k] = value;
  }
  // This needs a pass of its own: a c trace may come after the a trace that uses it, so ts has to
  // be complete first.
  for (std::size_t k = 0; k < count; ++k) {
    const Trace& trace = traces_[k];
    if (trace.cLow < 0) {
      cAtA[k] = kMissing;
    } else if (trace.cLow == trace.cHigh) {
      cAtA[k] = ts[trace.cLow];
    } else {
      const Trace& low = traces_[static_cast<std::size_t>(trace.cLow)];
      const Trace& high = traces_[static_cast<std::size_t>(trace.cHigh)];
      // With c = 0.40 at 440 nm and 0.50 at 450 nm, an a trace at 444 nm gets 0.44. If either
      // neighbour is NaN, so is the result.
      cAtA[k] = InterpolateLinear(low.wavelength, ts[trace.cLow], high.wavelength, ts[trace.cHigh], trace.wavelength);
    }
  }
  // Index 0 is only a placeholder when no reference was chosen; the two methods that read ts[ref]
  // are those for which Prepare looks for one.
  const std::size_t ref = reference_ >= 0 ? static_cast<std::size_t>(reference_) : 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (traces_[k].channel != TraceChannel::kAbsorption) {
      out[k] = ts[k];
      continue;
    }
    switch (params_.scattering) {
      case ScatteringMethod::kNone:
        out[k] = ts[k];
        break;
      case ScatteringMethod::kBaseline:
        out[k] = BaselineCorrected(ts[k], ts[ref]);
        break;
      case ScatteringMethod::kFixed:
        out[k] = FixedCorrected(ts[k], cAtA[k], params_.fixedFraction);
        break;
      case ScatteringMethod::kProportional:
        out[k] = ProportionalCorrected(ts[k], cAtA[k], ts[ref], cAtA[ref]);
        break;
    }
    // Overflow could leave an infinity, and callers are promised NaN as the one sign of a missing
    // value.
    if (!std::isfinite(out[k])) out[k] = kMissing;
  }
}
