/*
 * Checks the strip chart from its saved state line through its axis handling to a plotting run. In
 * a run, InitPlot clears the chart and sets up one strip trace per visible trace, then Plot
 * gathers lines into bins and adds one point of means when a bin is full. The shared Display
 * carries the selection, the colours and the bin counter between these calls, so a test sets the
 * selection before InitPlot. Results are read from the recording backend: stored points, trace
 * colours, axis calls and the ordered log.
 */
#include "display/strip.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/colors.h"
#include "core/status.h"
#include "graph_test_util.h"

namespace {

using graph_test::GraphTest;

// The chart starts out hidden, and a test that needs it visible calls Show itself.
class StripTest : public GraphTest {
 protected:
  StripTest() { strip_.SetDefaults(); }
  // Refers to the backend's own record, which has an inner vector for each plotted point with one
  // value per charted trace.
  const std::vector<std::vector<double>>& Points() const { return *ui_->StripPoints(panel_, PANEL_STRIPCHART); }
  int ChartTraces() const {
    int traces = -1;
    GetCtrlAttribute(panel_, PANEL_STRIPCHART, ATTR_NUM_TRACES, &traces);
    return traces;
  }

  Strip strip_{panel_, PANEL_STRIPCHART, MENUBAR_GRAPH_STRIP};
};

// ---- state line ----

TEST_F(StripTest, TheDefaultsAreWrittenAsOneLine) {
  int status = 0;
  EXPECT_EQ(Written(strip_, &status), "0.00000\t7.00000\t30\t; strip chart state\n");
  EXPECT_EQ(status, 1);
}

TEST_F(StripTest, TheStateReadsBackAndTheCommentIsSkipped) {
  strip_.yMin = -0.25;
  strip_.yMax = 1.75;
  strip_.scrollSpeed = 450;
  int status = 0;
  const std::string line = Written(strip_, &status);
  // A separate object, so the values can only have come from the stream.
  Strip back(panel_, PANEL_STRIPCHART, MENUBAR_GRAPH_STRIP);
  std::string rest;
  // ReadConfig skips the comment on its own line and the whole comment line after it, and must
  // leave the stream just before 412.
  EXPECT_EQ(ReadFrom(back, line + "; more comment\n412 ; next line\n", &rest), 1);
  EXPECT_EQ(rest, "412 ; next line\n");
  EXPECT_EQ(back.yMin, -0.25);
  EXPECT_EQ(back.yMax, 1.75);
  EXPECT_EQ(back.scrollSpeed, 450);
}

TEST_F(StripTest, AnInvalidStateGivesTheStripDefaults) {
  // Equal limits, reversed limits, zero speed, negative speed, and a limit that is not a number,
  // for which every ordering comparison is false. These lines still return 1; the bad state is
  // replaced, not reported.
  for (const char* line : {"5 5 30\n", "7 0 30\n", "0 7 0\n", "0 7 -4\n", "nan 7 30\n"}) {
    SCOPED_TRACE(line);
    // Different from the defaults, so a field left untouched would show up.
    strip_.yMin = 1.0;
    strip_.yMax = 2.0;
    strip_.scrollSpeed = 3;
    EXPECT_EQ(ReadFrom(strip_, line), 1);
    EXPECT_EQ(strip_.yMin, 0.0);
    EXPECT_EQ(strip_.yMax, 7.0);
    EXPECT_EQ(strip_.scrollSpeed, 30);
  }
}

TEST_F(StripTest, FieldsThatDoNotParseKeepTheirValues) {
  // 77 differs from the default of 30, which tells keeping the old speed apart from resetting it.
  strip_.scrollSpeed = 77;
  EXPECT_EQ(ReadFrom(strip_, "-1 1 fast\n"), 1);
  EXPECT_EQ(strip_.yMin, -1.0);
  EXPECT_EQ(strip_.yMax, 1.0);
  EXPECT_EQ(strip_.scrollSpeed, 77);
}

TEST_F(StripTest, StreamErrorsGiveTheirCodes) {
  EXPECT_EQ(ReadFromBrokenStream(strip_), ERR_CFG_PREMATURE_EOF);
  EXPECT_EQ(WriteToBrokenStream(strip_), ERR_CANT_WRITE_CONFIG);
}

// ---- axes ----

TEST_F(StripTest, ZoomMoveAndBoundsActOnTheYRangeAndLeaveTheXAxis) {
  struct Case {
    const char* what;
    double fromMin, fromMax;
    std::function<void(Strip&)> op;
    double min, max;
    bool applied;
  };
  // Zoom scales the range about its centre: 0 to 7 has centre 3.5 and half width 3.5, so factor 2
  // gives 3.5 - 7 = -3.5 and 3.5 + 7 = 10.5. A move shifts by a fraction of the width: 0.25 of 8
  // is 2. Factors 0 and 1001 are rejected, so the range stays and no axis call is made.
  const Case cases[] = {
      {"zoom out", 0, 7, [](Strip& s) { s.XZoom(2.0); }, -3.5, 10.5, true},
      {"zoom in", 0, 8, [](Strip& s) { s.XZoom(0.5); }, 2.0, 6.0, true},
      {"zoom 0", 0, 7, [](Strip& s) { s.XZoom(0.0); }, 0.0, 7.0, false},
      {"zoom 1001", 0, 7, [](Strip& s) { s.XZoom(1001.0); }, 0.0, 7.0, false},
      {"move up", 0, 8, [](Strip& s) { s.XMove(0.25); }, 2.0, 10.0, true},
      {"move down", 0, 8, [](Strip& s) { s.XMove(-0.25); }, -2.0, 6.0, true},
      {"bounds", 0, 7, [](Strip& s) { s.XBounds(0.5, 0.75); }, 0.5, 0.75, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    strip_.yMin = c.fromMin;
    strip_.yMax = c.fromMax;
    ui_->ClearRecords();
    c.op(strip_);
    EXPECT_DOUBLE_EQ(strip_.yMin, c.min);
    EXPECT_DOUBLE_EQ(strip_.yMax, c.max);
    if (!c.applied) {
      EXPECT_TRUE(ui_->axisCalls.empty());
      continue;
    }
    ASSERT_EQ(ui_->axisCalls.size(), 1u);
    const auto& call = ui_->axisCalls[0];
    EXPECT_EQ(call.control, PANEL_STRIPCHART);
    // With VAL_NO_CHANGE the x axis keeps its range, and the two zeros are only fillers.
    EXPECT_EQ(call.xMode, VAL_NO_CHANGE);
    EXPECT_EQ(call.xmin, 0.0);
    EXPECT_EQ(call.xmax, 0.0);
    EXPECT_EQ(call.yMode, VAL_MANUAL);
    EXPECT_DOUBLE_EQ(call.ymin, c.min);
    EXPECT_DOUBLE_EQ(call.ymax, c.max);
  }
}

TEST_F(StripTest, PointsPerScreenFollowTheScrollSpeed) {
  // The count is 9999 divided by the speed, rounded to the nearest whole number with halves going
  // up: 9999 / 6 = 1666.5 gives 1667, and 9999 / 7 = 1428.43 gives 1428. Dividing 10000 instead
  // would give 1429 for speed 7.
  const std::pair<int, int> cases[] = {{30, 333}, {1, 9999}, {9999, 1}, {2, 5000}, {6, 1667}, {7, 1428}, {4, 2500}};
  for (const auto& [speed, points] : cases) EXPECT_EQ(Strip::PointsPerScreen(speed), points) << speed;
}

TEST_F(StripTest, SetConfigAppliesTheRangeAndTheScrollSpeed) {
  strip_.yMin = -1.0;
  strip_.yMax = 2.0;
  strip_.scrollSpeed = 100;
  EXPECT_EQ(strip_.SetConfig(0), 1);
  ASSERT_EQ(ui_->axisCalls.size(), 1u);
  EXPECT_EQ(ui_->axisCalls[0].yMode, VAL_MANUAL);
  const auto* axes = ui_->Axes(panel_, PANEL_STRIPCHART);
  EXPECT_EQ(axes->ymin, -1.0);
  EXPECT_EQ(axes->ymax, 2.0);
  int points = 0;
  GetCtrlAttribute(panel_, PANEL_STRIPCHART, ATTR_POINTS_PER_SCREEN, &points);
  // 9999 / 100 is 99.99, which rounds to 100.
  EXPECT_EQ(points, 100);
  // The chart is hidden (not the current graph): the panel is hidden meanwhile and shown again.
  const std::string mainPanel = std::to_string(PANEL);
  EXPECT_TRUE(ui_->LoggedInOrder({"hide " + mainPanel, "axes", "display " + mainPanel}));
  EXPECT_TRUE(ui_->IsPanelVisible(panel_));
}

// ---- a run ----

TEST_F(StripTest, InitPlotClearsSetsTheTraceCountAndColoursTheVisibleTraces) {
  for (int i = 0; i < 6; ++i) display_.colors[i] = 30 + i;
  Select({1, 4, 5});
  strip_.Show();
  // This first run leaves one point on the chart, so the second InitPlot has something to clear.
  display_.binsPerUpdate = 1;
  strip_.InitPlot(display_, 6);
  strip_.Plot(display_, Line({0, 1, 2, 3, 4, 5}));
  ASSERT_EQ(Points().size(), 1u);

  ui_->ClearRecords();
  EXPECT_EQ(strip_.InitPlot(display_, 6), 1);
  EXPECT_TRUE(Points().empty());
  EXPECT_EQ(ChartTraces(), 3);
  // Strip traces count from 1 in the order of the visible traces, so 1, 2 and 3 stand for traces
  // 1, 4 and 5 with colours 31, 34 and 35.
  EXPECT_EQ(ui_->TraceColor(panel_, PANEL_STRIPCHART, 1), static_cast<int>(OrvaneColorToRGB[31]));
  EXPECT_EQ(ui_->TraceColor(panel_, PANEL_STRIPCHART, 2), static_cast<int>(OrvaneColorToRGB[34]));
  EXPECT_EQ(ui_->TraceColor(panel_, PANEL_STRIPCHART, 3), static_cast<int>(OrvaneColorToRGB[35]));
  // Hidden while it is rebuilt, shown again afterwards.
  const std::string off = "attr " + std::to_string(ATTR_VISIBLE) + "=0";
  const std::string on = "attr " + std::to_string(ATTR_VISIBLE) + "=1";
  EXPECT_TRUE(ui_->LoggedInOrder({off, "attr " + std::to_string(ATTR_NUM_TRACES) + "=3", on}));
  int visible = 0;
  GetCtrlAttribute(panel_, PANEL_STRIPCHART, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
}

TEST_F(StripTest, AHiddenChartStaysHiddenThroughInitPlot) {
  Select({0});
  EXPECT_EQ(strip_.InitPlot(display_, 1), 1);
  int visible = 1;
  GetCtrlAttribute(panel_, PANEL_STRIPCHART, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);
}

TEST_F(StripTest, AtMost64TracesAreChartedEachInItsTracesColour) {
  // 80 traces; 0 to 9 hidden, the other 70 visible.
  std::vector<int> visible;
  for (int i = 0; i < 80; ++i) display_.colors[i] = i;
  for (int i = 10; i < 80; ++i) visible.push_back(i);
  Select(visible);
  EXPECT_EQ(strip_.InitPlot(display_, 80), 1);
  EXPECT_EQ(ChartTraces(), 64);
  // Strip trace k shows the k-th visible trace, so it has that trace's colour, past trace 63 too.
  for (int k = 1; k <= 64; ++k) {
    // Colour numbers equal trace numbers here and the first visible trace is 10, so strip trace 1
    // has colour 10 and strip trace 64 has colour 73.
    EXPECT_EQ(ui_->TraceColor(panel_, PANEL_STRIPCHART, k), static_cast<int>(OrvaneColorToRGB[9 + k])) << k;
  }
  std::vector<double> values(80);
  for (int i = 0; i < 80; ++i) values[i] = i;
  EXPECT_EQ(strip_.Plot(display_, Line(values)), 1);
  ASSERT_EQ(Points().size(), 1u);
  ASSERT_EQ(Points()[0].size(), 64u);
  EXPECT_EQ(Points()[0].front(), 10.0);
  // Traces 74 to 79 are visible too, but fall beyond the limit of 64.
  EXPECT_EQ(Points()[0].back(), 73.0);
}

TEST_F(StripTest, EachBinPlotsTheMeansOfTheVisibleTracesInOrder) {
  Select({0, 3, 5});
  display_.binsPerUpdate = 2;
  strip_.InitPlot(display_, 6);
  EXPECT_EQ(ChartTraces(), 3);
  // Trace i receives 10 * i + r, so trace 3 gets 31 and 32 in the first bin, with mean 31.5, and
  // 33 and 34 in the second, with mean 33.5. A point appears only on even r, when pendingBins
  // returns to 0.
  for (int r = 1; r <= 4; ++r) {
    std::vector<double> values(6);
    for (int i = 0; i < 6; ++i) values[i] = 10.0 * i + r;
    EXPECT_EQ(strip_.Plot(display_, Line(values)), 1);
    EXPECT_EQ(Points().size(), static_cast<std::size_t>(r / 2)) << r;
    EXPECT_EQ(display_.pendingBins, r % 2);
  }
  EXPECT_EQ(Points()[0], (std::vector<double>{1.5, 31.5, 51.5}));
  EXPECT_EQ(Points()[1], (std::vector<double>{3.5, 33.5, 53.5}));
}

TEST_F(StripTest, WithNoVisibleTraceNothingIsPlottedAndTheBinIsNotReset) {
  Select({});
  strip_.InitPlot(display_, 3);
  EXPECT_EQ(strip_.Plot(display_, Line({1, 2, 3})), 1);
  EXPECT_EQ(strip_.Plot(display_, Line({1, 2, 3})), 1);
  EXPECT_TRUE(Points().empty());
  // One line completes a bin at the default setting, but here the counter runs on to 2 because no
  // bin is ended.
  EXPECT_EQ(display_.pendingBins, 2);
}

TEST_F(StripTest, PlottingFailuresAreReportedAndTheBinStillEnds) {
  Select({0, 1});
  strip_.InitPlot(display_, 2);
  // UIE_NO_MEMORY is translated to ERR_OUT_OF_MEMORY, while UIE_BAD_CONTROL is passed on
  // unchanged.
  ui_->stripFailures = {UIE_NO_MEMORY, UIE_BAD_CONTROL};
  EXPECT_EQ(strip_.Plot(display_, Line({5, 6})), ERR_OUT_OF_MEMORY);
  EXPECT_EQ(display_.pendingBins, 0);
  EXPECT_EQ(strip_.Plot(display_, Line({5, 6})), UIE_BAD_CONTROL);
  EXPECT_EQ(strip_.Plot(display_, Line({1, 2})), 1);
  // The failed bins left nothing behind in the sums.
  ASSERT_EQ(Points().size(), 1u);
  // Had the two failed lines stayed in the sums, the first value would include 5 + 5 on top of the
  // 1.
  EXPECT_EQ(Points()[0], (std::vector<double>{1.0, 2.0}));
}

TEST_F(StripTest, DeletePlotsClearsTheChart) {
  Select({0});
  strip_.InitPlot(display_, 1);
  // One line is a full bin here, so there is a point to delete.
  strip_.Plot(display_, Line({4}));
  ASSERT_EQ(Points().size(), 1u);
  EXPECT_EQ(strip_.DeletePlots(), 1);
  EXPECT_TRUE(Points().empty());
}

}  // namespace
