// The main panel's GPS and thermosalinograph readings: fresh in black, stale (older than the
// tolerance) or missing in red, only the inputs that are read shown, and taken off at the end of a run.
#include "display/ancillary_indicators.h"

#include <gtest/gtest.h>

#include <string>

#include "core/main_panel.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "test_files_util.h"

namespace {

// Each test gets its own copy of the sample's main panel on the headless backend. Its handle goes
// into the global MainPanelID, which the read-back helpers use. A test fills an AncillaryView,
// hands it to indicators_ and reads the controls back, so what is checked is the panel's own
// state. TearDown sets the handle back to 0 so that no later test meets a discarded panel.
class AncillaryIndicatorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessBackend::InstallHeadless();
    MainPanelID = LoadPanel(0, test_files::SamplePath("marsolt.uir").string(), PANEL);
    // A fatal failure here keeps the test body from running against a panel that did not load;
    // TearDown still runs.
    ASSERT_GT(MainPanelID, 0);
  }
  void TearDown() override {
    DiscardPanel(MainPanelID);
    MainPanelID = 0;
  }

  static std::string Text(int control) {
    std::string text;
    GetCtrlVal(MainPanelID, control, &text);
    return text;
  }
  static int Color(int control) {
    // -1 is no RGB colour, so a read that stores nothing cannot pass for black or red.
    int color = -1;
    GetCtrlAttribute(MainPanelID, control, ATTR_TEXT_COLOR, &color);
    return color;
  }
  static bool Visible(int control) {
    int visible = -1;
    GetCtrlAttribute(MainPanelID, control, ATTR_VISIBLE, &visible);
    return visible != 0;
  }

  // The starting point that the tests vary: both inputs read, both with a reading. The water is
  // exactly as old as the tolerance, 3.0 s, so the boundary itself is covered.
  static AncillaryView Fresh() {
    AncillaryView view;
    view.gps = view.tsg = view.position = view.water = true;
    view.latitude = 43.2951;
    view.longitude = -5.381;
    view.positionAge = 0.4;
    view.temperature = 12.3456;
    view.salinity = 35.1234;
    view.waterAge = 3.0;
    view.tolerance = 3.0;
    return view;
  }

  AncillaryIndicators indicators_;
};

constexpr int kRows[] = {PANEL_ANCLAT, PANEL_ANCLON, PANEL_ANCTEMP, PANEL_ANCSAL};

TEST_F(AncillaryIndicatorsTest, FreshReadingsInBlackWithTheirAges) {
  indicators_.Show(Fresh());
  EXPECT_EQ(Text(PANEL_ANCLAT), "43.29510 N  0.4 s");
  EXPECT_EQ(Text(PANEL_ANCLON), "5.38100 W");
  // As old as the tolerance is still fresh.
  EXPECT_EQ(Text(PANEL_ANCTEMP), "T 12.346 C  3.0 s");
  EXPECT_EQ(Text(PANEL_ANCSAL), "S 35.123");
  for (int control : kRows) {
    EXPECT_TRUE(Visible(control)) << control;
    EXPECT_EQ(Color(control), AncillaryIndicators::kFreshRGB) << control;
  }
}

TEST_F(AncillaryIndicatorsTest, StaleOrMissingReadingsInRed) {
  struct Case {
    const char* name;
    void (*change)(AncillaryView&);
    bool positionStale;
    bool waterStale;
    const char* latitude;
    const char* temperature;
  };
  // The first case shows that staleness is judged on the number, not on the text: 3.05 s is past
  // the tolerance of 3.0 s although it is printed as "3.0 s".
  const Case cases[] = {
      {"position older than the tolerance", [](AncillaryView& v) { v.positionAge = 3.05; }, true, false,
       "43.29510 N  3.0 s", "T 12.346 C  3.0 s"},
      {"water older than the tolerance", [](AncillaryView& v) { v.waterAge = 75.0; }, false, true, "43.29510 N  0.4 s",
       "T 12.346 C  75 s"},
      {"no fix yet", [](AncillaryView& v) { v.position = false; }, true, false, "No position", "T 12.346 C  3.0 s"},
      {"no reading yet", [](AncillaryView& v) { v.water = false; }, false, true, "43.29510 N  0.4 s",
       "No water reading"},
  };
  for (const Case& c : cases) {
    AncillaryView view = Fresh();
    c.change(view);
    EXPECT_EQ(view.PositionStale(), c.positionStale) << c.name;
    EXPECT_EQ(view.WaterStale(), c.waterStale) << c.name;
    // The same indicators_ and panel serve the cases in turn, so Show must also undo the last
    // colour: the position turns red in the first case and must be black again in the second.
    indicators_.Show(view);
    EXPECT_EQ(Text(PANEL_ANCLAT), c.latitude) << c.name;
    EXPECT_EQ(Text(PANEL_ANCTEMP), c.temperature) << c.name;
    // Latitude and longitude share one colour, temperature and salinity the other, although the
    // age stands only in the first row of each pair.
    const int position = c.positionStale ? AncillaryIndicators::kStaleRGB : AncillaryIndicators::kFreshRGB;
    const int water = c.waterStale ? AncillaryIndicators::kStaleRGB : AncillaryIndicators::kFreshRGB;
    EXPECT_EQ(Color(PANEL_ANCLAT), position) << c.name;
    EXPECT_EQ(Color(PANEL_ANCLON), position) << c.name;
    EXPECT_EQ(Color(PANEL_ANCTEMP), water) << c.name;
    EXPECT_EQ(Color(PANEL_ANCSAL), water) << c.name;
  }
}

TEST_F(AncillaryIndicatorsTest, OnlyTheInputsReadAreShownAndTheRunsEndTakesThemOff) {
  AncillaryView view = Fresh();
  // An input that is not read differs from one without a reading: its rows are hidden, not shown
  // in red.
  view.tsg = view.water = false;
  indicators_.Show(view);
  EXPECT_TRUE(Visible(PANEL_ANCLAT));
  EXPECT_TRUE(Visible(PANEL_ANCLON));
  EXPECT_FALSE(Visible(PANEL_ANCTEMP));
  EXPECT_FALSE(Visible(PANEL_ANCSAL));
  indicators_.Hide();
  for (int control : kRows) EXPECT_FALSE(Visible(control)) << control;
}

// A negative age counts as zero. One decimal is kept until rounding would reach 10, so 9.96 gives
// "10 s" and not "10.0 s". 720 s is 12 min and 10800 s is 3 h. The hemisphere letter follows the
// sign before rounding, so -0.000001 is still south although its digits are all zero.
TEST(AncillaryIndicatorTexts, AgesAndCoordinates) {
  EXPECT_EQ(AgeText(-1.0), "0.0 s");
  EXPECT_EQ(AgeText(9.94), "9.9 s");
  EXPECT_EQ(AgeText(9.96), "10 s");
  EXPECT_EQ(AgeText(119.0), "119 s");
  EXPECT_EQ(AgeText(720.0), "12 min");
  EXPECT_EQ(AgeText(3 * 3600.0), "3 h");
  EXPECT_EQ(LatitudeText(-0.000001), "0.00000 S");
  EXPECT_EQ(LatitudeText(89.999999), "90.00000 N");
  EXPECT_EQ(LongitudeText(-179.5), "179.50000 W");
  EXPECT_EQ(LongitudeText(12.25), "12.25000 E");
}

}  // namespace
