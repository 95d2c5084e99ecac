// Whole records through CorrectionPlan: the steps in their order, c read at a's wavelengths, the
// reference trace, missing traces, and the requests a meter cannot serve.
#include "processing/correction_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processing/corrections.h"
#include "processing/ts_table.h"

namespace {

// Leaves room for rounding only; the smallest corrections tested are many times larger.
constexpr double kTight = 1e-9;
using A = TraceChannel;

// A table with round numbers: psi_T rises by 0.001 per 100 nm from 0 at 400 nm, psi_S_c is 0.0001 and
// psi_S_a 0.0002 everywhere.
TsTable RoundTable() {
  // Two rows are enough, because values between them lie on a straight line. They also bound the
  // range that can be corrected, from 400 to 800 nm.
  TsTable table;
  std::string error;
  const bool parsed =
      TsTable::Parse("wavelength_nm psi_T psi_S_c psi_S_a\n400 0 0.0001 0.0002\n800 0.004 0.0001 0.0002\n", "round.tsv",
                     &table, &error);
  // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns a
  // table.
  EXPECT_TRUE(parsed) << error;
  return table;
}

// The table's psi_T in closed form, worked out apart from the table code: 0.00012 at 412 nm and
// 0.00276 at 676 nm.
double PsiT(double wavelength) { return 0.001 * (wavelength - 400.0) / 100.0; }

// What Apply writes for one record, one entry per trace in layout order: the final values, the
// values after the temperature and salinity step alone, and c read at an a trace's wavelength,
// stored at that a trace's index.
struct Output {
  std::vector<double> out, ts, cAtA;
};

// Runs one record through a prepared plan. The input needs one value for each trace of the layout
// the plan was prepared with, as only pointers are passed on. Filling with -99 makes an entry that
// Apply did not write show up as a wrong value rather than pass as zero or missing.
Output Correct(const CorrectionPlan& plan, const std::vector<double>& in, double t, double s) {
  Output o;
  o.out.assign(in.size(), -99.0);
  o.ts.assign(in.size(), -99.0);
  o.cAtA.assign(in.size(), -99.0);
  plan.Apply(in.data(), t, s, o.out.data(), o.ts.data(), o.cAtA.data());
  return o;
}

// The nine-wavelength meter's way: a and c at the same wavelengths.
TraceLayout SameWavelengths() {
  // The a traces take indices 0 to 2 and the c traces 3 to 5 in the same order, so the c belonging
  // to a trace is at its index plus 3. The tests below rely on this.
  TraceLayout layout;
  layout.Add("a412", 412.0, A::kAbsorption, true);
  layout.Add("a676", 676.0, A::kAbsorption, true);
  layout.Add("a715", 715.0, A::kAbsorption, true);
  layout.Add("c412", 412.0, A::kAttenuation, true);
  layout.Add("c676", 676.0, A::kAttenuation, true);
  layout.Add("c715", 715.0, A::kAttenuation, true);
  return layout;
}

TEST(CorrectionPlan, WithoutStepsGivesTheCalibratedValues) {
  CorrectionPlan plan;
  std::string error;
  // Default parameters switch on neither step, so the temperature and salinity given to Apply must
  // have no effect and the results are compared exactly.
  ASSERT_TRUE(plan.Prepare(SameWavelengths(), CorrectionParams(), RoundTable(), &error)) << error;
  const std::vector<double> in = {0.3, 0.1, 0.05, 0.9, 0.6, 0.5};
  const Output o = Correct(plan, in, 25.0, 35.0);
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(o.out[i], in[i]) << i;
    EXPECT_EQ(o.ts[i], in[i]) << i;
  }
  // -1 stands for no reference trace, as no scattering correction was asked for.
  EXPECT_EQ(plan.ReferenceTrace(), -1);
}

// Recomputes the step by hand as value - (psi_T * (T - reference T) + psi_S * S), with psi_S
// chosen by channel. For a412 that is 0.3 - (0.00012 * 5 + 0.0002 * 35) = 0.2924, and for c412 it
// is 0.9 - (0.0006 + 0.0035) = 0.8959.
TEST(CorrectionPlan, TemperatureAndSalinityStepUsesEachTracesCoefficients) {
  CorrectionParams params;
  params.temperatureSource = TemperatureSource::kFixed;
  params.referenceTemperature = 20.0;
  CorrectionPlan plan;
  std::string error;
  ASSERT_TRUE(plan.Prepare(SameWavelengths(), params, RoundTable(), &error)) << error;
  const std::vector<double> in = {0.3, 0.1, 0.05, 0.9, 0.6, 0.5};
  const TraceLayout layout = SameWavelengths();
  const Output o = Correct(plan, in, 25.0, 35.0);
  for (std::size_t i = 0; i < in.size(); ++i) {
    const double psiS = layout.channels[i] == A::kAbsorption ? 0.0002 : 0.0001;
    const double expected = in[i] - (PsiT(layout.wavelengths[i]) * 5.0 + psiS * 35.0);
    EXPECT_NEAR(o.out[i], expected, kTight) << layout.names[i];
    EXPECT_NEAR(o.ts[i], expected, kTight) << layout.names[i];
  }
  // At the calibration's temperature in pure water nothing changes.
  const Output same = Correct(plan, in, 20.0, 0.0);
  for (std::size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(same.out[i], in[i], kTight) << i;
  // Without a temperature every value is missing.
  const Output none = Correct(plan, in, NAN, 35.0);
  for (double value : none.out) EXPECT_TRUE(std::isnan(value));
}

// Both methods take the reference trace as having no absorption of its own, so its result must
// come out as zero while the other a traces are shifted accordingly.
TEST(CorrectionPlan, BaselineAndProportionalVanishAtTheReferenceTrace) {
  const std::vector<double> in = {0.3, 0.1, 0.05, 0.9, 0.6, 0.5};
  for (ScatteringMethod method : {ScatteringMethod::kBaseline, ScatteringMethod::kProportional}) {
    CorrectionParams params;
    params.temperatureSource = TemperatureSource::kFixed;
    params.scattering = method;
    params.referenceWavelength = 700.0;  // a715 is nearer than a676
    CorrectionPlan plan;
    std::string error;
    ASSERT_TRUE(plan.Prepare(SameWavelengths(), params, RoundTable(), &error)) << error;
    // Index 2 is a715, 15 nm from the requested 700 nm against 24 nm for a676.
    ASSERT_EQ(plan.ReferenceTrace(), 2);
    const Output o = Correct(plan, in, 24.0, 33.0);
    EXPECT_NEAR(o.out[2], 0.0, kTight) << ScatteringName(method);
    for (std::size_t a = 0; a < 3; ++a) {
      // Baseline takes the reference value off unchanged. Proportional first scales it by c - a at
      // this wavelength over c - a at the reference; at the reference itself the ratio is 1, which
      // gives zero. The inputs are the ts values, because scattering is corrected after
      // temperature and salinity.
      const double expected = method == ScatteringMethod::kBaseline
                                  ? o.ts[a] - o.ts[2]
                                  : o.ts[a] - o.ts[2] * (o.ts[a + 3] - o.ts[a]) / (o.ts[5] - o.ts[2]);
      EXPECT_NEAR(o.out[a], expected, kTight) << ScatteringName(method) << " " << a;
      // a and c share their wavelengths here, so reading c at a's wavelength must return the
      // measured c itself.
      EXPECT_NEAR(o.cAtA[a], o.ts[a + 3], kTight) << a;
    }
    // c is not touched by a scattering correction.
    for (std::size_t c = 3; c < 6; ++c) EXPECT_EQ(o.out[c], o.ts[c]);
  }
}

// With a fraction of 0 the fixed method has nothing to take off, so its output must equal the
// result of the step before it.
TEST(CorrectionPlan, FixedWithoutAFractionKeepsTheTsValues) {
  CorrectionParams params;
  params.temperatureSource = TemperatureSource::kFixed;
  params.scattering = ScatteringMethod::kFixed;
  params.fixedFraction = 0.0;
  CorrectionPlan plan;
  std::string error;
  ASSERT_TRUE(plan.Prepare(SameWavelengths(), params, RoundTable(), &error)) << error;
  const Output o = Correct(plan, {0.3, 0.1, 0.05, 0.9, 0.6, 0.5}, 25.0, 35.0);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(o.out[i], o.ts[i], kTight) << i;
}

// The hyperspectral meter's way: c at other wavelengths than a, some places not measured.
TraceLayout OtherWavelengths() {
  // Here c comes first, at indices 0 to 3, and a follows at 4 to 7, so code that assumed a to
  // start at 0 would fail. The last argument of Add tells whether the place was measured.
  TraceLayout layout;
  layout.Add("c410", 410.0, A::kAttenuation, true);
  layout.Add("c500", 500.0, A::kAttenuation, true);
  layout.Add("c600", 600.0, A::kAttenuation, false);  // left empty by the meter
  layout.Add("c720", 720.0, A::kAttenuation, true);
  layout.Add("a405", 405.0, A::kAbsorption, true);  // below every c
  layout.Add("a455", 455.0, A::kAbsorption, true);
  layout.Add("a600", 600.0, A::kAbsorption, false);
  layout.Add("a710", 710.0, A::kAbsorption, true);
  return layout;
}

TEST(CorrectionPlan, ReadsCAtEachATracesWavelengthBetweenTheMeasuredOnes) {
  CorrectionParams params;
  params.scattering = ScatteringMethod::kProportional;
  CorrectionPlan plan;
  std::string error;
  ASSERT_TRUE(plan.Prepare(OtherWavelengths(), params, RoundTable(), &error)) << error;
  EXPECT_EQ(plan.ReferenceTrace(), 7);  // a710 is the measured a nearest 715 nm
  // The zeros at indices 2 and 6 belong to the unmeasured places. They must not enter the results:
  // a c600 of 0 would pull the interpolated c at 710 nm far down.
  const std::vector<double> in = {1.0, 0.8, 0.0, 0.5, 0.4, 0.3, 0.0, 0.05};
  // The temperature is missing but does no harm, because the temperature and salinity step is off.
  const Output o = Correct(plan, in, NAN, 0.0);
  EXPECT_TRUE(std::isnan(o.cAtA[4])) << "a405 lies below every c";
  EXPECT_NEAR(o.cAtA[5], 0.9, kTight);  // halfway from c410 (1.0) to c500 (0.8)
  // c600 was not measured: a710 lies between c500 and c720.
  EXPECT_NEAR(o.cAtA[7], InterpolateLinear(500.0, 0.8, 720.0, 0.5, 710.0), kTight);
  EXPECT_NEAR(o.out[7], 0.0, kTight);
  // The proportional formula with numbers: 0.05 * 0.6 / 0.4636 is about 0.0647, which leaves about
  // 0.2353.
  EXPECT_NEAR(o.out[5], 0.3 - 0.05 * (0.9 - 0.3) / (o.cAtA[7] - 0.05), kTight);
  EXPECT_TRUE(std::isnan(o.out[4])) << "no c: the proportional value cannot be made";
  // Places the meter left empty are missing, whatever the file holds there.
  EXPECT_TRUE(std::isnan(o.out[2]));
  EXPECT_TRUE(std::isnan(o.out[6]));
  EXPECT_TRUE(std::isnan(o.ts[6]));
  // A value that is not a number in the file stays missing, and a whole record's a with it when it is
  // the reference.
  std::vector<double> broken = in;
  // Index 7 is a710, the reference that enters the result of the other a traces.
  broken[7] = INFINITY;
  const Output b = Correct(plan, broken, NAN, 0.0);
  for (std::size_t a = 4; a < 8; ++a) EXPECT_TRUE(std::isnan(b.out[a])) << a;
  // c does not depend on the reference, so a broken a value leaves it exactly as it was.
  EXPECT_EQ(b.out[0], 1.0);
}

// Prepare must refuse, with a reason, a request that the layout or the table cannot support,
// before a record is processed. The same layout can pass with one method and fail with another.
TEST(CorrectionPlan, RefusesWhatTheMeterCannotServe) {
  TraceLayout aOnly, cOnly;
  aOnly.Add("a440", 440.0, A::kAbsorption, true);
  aOnly.Add("a676", 676.0, A::kAbsorption, true);
  cOnly.Add("c440", 440.0, A::kAttenuation, true);
  // 850 nm lies past the table's last row at 800 nm. That matters only when the temperature and
  // salinity step is on, so this layout appears below once refused and once accepted.
  TraceLayout wide = SameWavelengths();
  wide.Add("a850", 850.0, A::kAbsorption, true);
  // c ends at 600 nm while the reference a is at 715 nm. c is not extended beyond its measured
  // range, so the proportional method has no c at the reference; baseline needs none.
  TraceLayout refWithoutC;
  refWithoutC.Add("c412", 412.0, A::kAttenuation, true);
  refWithoutC.Add("c600", 600.0, A::kAttenuation, true);
  refWithoutC.Add("a412", 412.0, A::kAbsorption, true);
  refWithoutC.Add("a715", 715.0, A::kAbsorption, true);
  const struct {
    const TraceLayout* layout;
    ScatteringMethod method;
    bool ts;
    const char* reason;  // empty when it can be served
  } cases[] = {
      {&aOnly, ScatteringMethod::kBaseline, true, ""},
      {&aOnly, ScatteringMethod::kFixed, false, "no attenuation (no c traces): the fixed scattering correction"},
      {&aOnly, ScatteringMethod::kProportional, false, "only the baseline correction can be made"},
      {&cOnly, ScatteringMethod::kNone, true, ""},
      {&cOnly, ScatteringMethod::kBaseline, false, "measures no absorption (no a traces)"},
      {&wide, ScatteringMethod::kNone, true, "trace a850: the wavelength 850.0 nm lies outside"},
      {&wide, ScatteringMethod::kNone, false, ""},
      {&refWithoutC, ScatteringMethod::kProportional, false, "no c is measured around the reference a trace a715"},
      {&refWithoutC, ScatteringMethod::kBaseline, false, ""},
  };
  for (const auto& c : cases) {
    CorrectionParams params;
    params.scattering = c.method;
    params.fixedFraction = 0.1;
    if (c.ts) params.temperatureSource = TemperatureSource::kMeter;
    CorrectionPlan plan;
    std::string error;
    const bool ok = plan.Prepare(*c.layout, params, RoundTable(), &error);
    // Success is expected exactly when the row gives no reason.
    EXPECT_EQ(ok, std::string(c.reason).empty()) << c.layout->names[0] << " " << ScatteringName(c.method);
    if (!ok) {
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
  }
}

// Turning a value into its name and back must give the same value, so a name written out can be
// read in again.
TEST(CorrectionPlan, NamesOfMethodsAndSourcesGoBothWays) {
  for (ScatteringMethod method : {ScatteringMethod::kNone, ScatteringMethod::kBaseline, ScatteringMethod::kFixed,
                                  ScatteringMethod::kProportional}) {
    // For kNone the starting value already equals the expected one, so there the check of the
    // return value is what proves the name was recognised.
    ScatteringMethod back = ScatteringMethod::kNone;
    ASSERT_TRUE(ScatteringOfName(ScatteringName(method), &back));
    EXPECT_EQ(back, method);
  }
  for (TemperatureSource source : {TemperatureSource::kNone, TemperatureSource::kFixed, TemperatureSource::kMeter,
                                   TemperatureSource::kAncillary}) {
    TemperatureSource back = TemperatureSource::kNone;
    ASSERT_TRUE(TemperatureSourceOfName(TemperatureSourceName(source), &back));
    EXPECT_EQ(back, source);
  }
  // Left unset on purpose of the check: an unknown name must be reported by the return value, and
  // the variable is not read afterwards.
  ScatteringMethod method;
  EXPECT_FALSE(ScatteringOfName("flat", &method));
}

}  // namespace
