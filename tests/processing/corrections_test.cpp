// The correction formulas against their closed forms and the identities the methods are built on.
#include "processing/corrections.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kTight = 1e-9;

TEST(TsCorrected, MatchesItsClosedForm) {
  const struct {
    double value, psiT, psiS, t, tref, s, expected;
  } cases[] = {
      // x - (psi_T (T - T_ref) + psi_S S), worked by hand.
      {0.5, 0.0107, 0.00067, 25.0, 20.0, 35.0, 0.5 - (0.0535 + 0.02345)},
      {0.5, 0.0107, 0.00062, 25.0, 20.0, 35.0, 0.5 - (0.0535 + 0.0217)},
      {1.2, 0.0001, -0.00002, 10.0, 22.5, 30.0, 1.2 - (-0.00125 - 0.0006)},
      {0.0, 0.0045, -0.00021, 0.0, 20.0, 0.0, 0.09},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(TsCorrected(c.value, c.psiT, c.psiS, c.t, c.tref, c.s), c.expected, kTight) << c.value << " " << c.t;
  }
}

TEST(TsCorrected, TemperatureAtTheReferenceAndNoSaltChangeNothing) {
  for (double value : {-0.3, 0.0, 0.01234, 2.5}) {
    for (double psiT : {0.0, 0.0107, -0.002}) {
      for (double tref : {4.0, 20.0, 31.5}) {
        EXPECT_NEAR(TsCorrected(value, psiT, 0.00067, tref, tref, 0.0), value, kTight);
      }
    }
  }
}

TEST(BaselineCorrected, IsZeroAtTheReferenceAndAShiftElsewhere) {
  for (double aRef : {-0.01, 0.0, 0.037, 0.4}) {
    EXPECT_NEAR(BaselineCorrected(aRef, aRef), 0.0, kTight);
    EXPECT_NEAR(BaselineCorrected(0.25, aRef), 0.25 - aRef, kTight);
  }
}

TEST(FixedCorrected, WithoutAFractionIsTheTsValue) {
  for (double a : {0.0, 0.1, 0.7}) {
    for (double c : {0.2, 1.5}) EXPECT_NEAR(FixedCorrected(a, c, 0.0), a, kTight);
  }
  // a - e (c - a): 0.3 - 0.18 * 0.9 = 0.138.
  EXPECT_NEAR(FixedCorrected(0.3, 1.2, 0.18), 0.138, kTight);
  // The whole of the scattering taken off leaves 2a - c.
  EXPECT_NEAR(FixedCorrected(0.3, 1.2, 1.0), -0.6, kTight);
}

TEST(ProportionalCorrected, IsZeroAtTheReferenceAndScalesWithTheScattering) {
  const struct { double aRef, cRef; } references[] = {{0.037, 0.53}, {0.002, 0.9}, {-0.004, 0.3}, {0.25, 0.2501}};
  for (const auto& r : references) {
    EXPECT_NEAR(ProportionalCorrected(r.aRef, r.cRef, r.aRef, r.cRef), 0.0, kTight) << r.aRef;
  }
  // a - a_ref (c - a) / (c_ref - a_ref): 0.3 - 0.04 * 0.9 / 0.5 = 0.228.
  EXPECT_NEAR(ProportionalCorrected(0.3, 1.2, 0.04, 0.54), 0.228, kTight);
  // Scattering twice that at the reference takes off twice a_ref.
  EXPECT_NEAR(ProportionalCorrected(0.5, 1.5, 0.04, 0.54), 0.42, kTight);
  // No scattering at the reference: nothing to scale by.
  EXPECT_TRUE(std::isnan(ProportionalCorrected(0.3, 1.2, 0.1, 0.1)));
}

TEST(InterpolateLinear, GivesTheEndsExactlyAndTheLineBetween) {
  EXPECT_EQ(InterpolateLinear(400.0, 0.1, 402.0, 0.3, 400.0), 0.1);
  EXPECT_EQ(InterpolateLinear(400.0, 0.1, 402.0, 0.3, 402.0), 0.3);
  EXPECT_NEAR(InterpolateLinear(400.0, 0.1, 402.0, 0.3, 401.0), 0.2, kTight);
  EXPECT_NEAR(InterpolateLinear(400.0, 0.1, 402.0, 0.3, 401.5), 0.25, kTight);
  EXPECT_NEAR(InterpolateLinear(412.0, 1.0, 440.0, 0.44, 426.0), 0.72, kTight);
}

}  // namespace
