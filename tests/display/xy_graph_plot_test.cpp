// Plotting on the XY graph: display bins, segments from one bin's mean to the next, colours and styles.
#include <gtest/gtest.h>

#include "core/colors.h"
#include "core/status.h"
#include "display/xy_graph.h"
#include "graph_test_util.h"

namespace {

using graph_test::GraphTest;

const PlotStyle kThinLine{VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 0};

class XYPlotTest : public GraphTest {
 protected:
  XYPlotTest() {
    graph_.SetDefaults();
    for (int i = 0; i < 4; ++i) display_.colors[i] = 10 * (i + 1);
    Select({0, 2});
    graph_.InitPlot(display_, 4);
  }
  // One record at `timeMs`, handed to the graph the way the Display does.
  int PlotAt(int timeMs, const std::vector<double>& values) {
    display_.lastTime = timeMs;
    return graph_.Plot(display_, Line(values));
  }
  const std::vector<HeadlessBackend::Plot>& Drawn() const { return Plots(PANEL_GRAPH_XY); }

  XYGraph graph_{panel_, PANEL_GRAPH_XY, MENUBAR_GRAPH_XY};
};

TEST_F(XYPlotTest, EachBinAddsOneSegmentPerVisibleTraceFromThePreviousMean) {
  display_.binsPerUpdate = 3;
  // Records 1 to 6 at 60, 120, ... seconds; trace 0 grows by 1, trace 2 by 10, traces 1 and 3 are
  // not visible.
  for (int r = 1; r <= 6; ++r) {
    EXPECT_EQ(PlotAt(r * 60000, {1.0 * r, 100.0, 10.0 * r, 200.0}), 1);
    const std::size_t expected = r < 3 ? 0 : (r < 6 ? 2 : 4);
    EXPECT_EQ(Drawn().size(), expected) << "after record " << r;
    EXPECT_EQ(display_.pendingBins, r % 3) << "after record " << r;
  }
  ASSERT_EQ(Drawn().size(), 4u);
  // The first point after InitPlot is a single point: its segment starts where it ends, at the mean
  // of records 1 to 3 and at the time of record 3 (3 minutes).
  EXPECT_EQ(Drawn()[0].x, (std::vector<double>{2.0, 2.0}));
  EXPECT_EQ(Drawn()[0].y, (std::vector<double>{3.0, 3.0}));
  EXPECT_EQ(Drawn()[1].x, (std::vector<double>{20.0, 20.0}));
  // The second bin joins the first bin's mean at 3 minutes to its own mean at 6 minutes.
  EXPECT_EQ(Drawn()[2].x, (std::vector<double>{2.0, 5.0}));
  EXPECT_EQ(Drawn()[2].y, (std::vector<double>{3.0, 6.0}));
  EXPECT_EQ(Drawn()[3].x, (std::vector<double>{20.0, 50.0}));
  EXPECT_EQ(Drawn()[3].y, (std::vector<double>{3.0, 6.0}));
  for (std::size_t p = 0; p < Drawn().size(); ++p) {
    const int trace = p % 2 == 0 ? 0 : 2;
    EXPECT_EQ(Drawn()[p].color, static_cast<int>(OrvaneColorToRGB[display_.colors[trace]])) << p;
    EXPECT_EQ(Drawn()[p].style, kThinLine) << p;
  }
}

TEST_F(XYPlotTest, TheElapsedTimeIsInMinutes) {
  EXPECT_EQ(PlotAt(90000, {1.0, 0.0, 2.0, 0.0}), 1);
  EXPECT_EQ(PlotAt(135000, {1.5, 0.0, 2.5, 0.0}), 1);
  ASSERT_EQ(Drawn().size(), 4u);
  EXPECT_EQ(Drawn()[2].y, (std::vector<double>{1.5, 2.25}));
  EXPECT_EQ(graph_.lastY, 2.25);
}

TEST_F(XYPlotTest, WithNoVisibleTraceNothingIsDrawnAndTheBinIsNotReset) {
  Select({});
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(PlotAt(r * 1000, {1.0, 2.0, 3.0, 4.0}), 1);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(display_.pendingBins, 3);
}

TEST_F(XYPlotTest, TracesBeyondTheRecordAreNotDrawn) {
  Select({0, 3});
  EXPECT_EQ(PlotAt(1000, {1.0, 2.0}), 1);  // a record of two values: trace 3 is not in it
  ASSERT_EQ(Drawn().size(), 1u);
  EXPECT_EQ(Drawn()[0].x, (std::vector<double>{1.0, 1.0}));
}

TEST_F(XYPlotTest, InitPlotErasesAndStartsTheCurvesAfresh) {
  PlotAt(60000, {1.0, 0.0, 2.0, 0.0});
  PlotAt(120000, {3.0, 0.0, 4.0, 0.0});
  ASSERT_EQ(Drawn().size(), 4u);
  EXPECT_EQ(graph_.InitPlot(display_, 4), 1);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(graph_.lastY, 0.0);
  EXPECT_EQ(graph_.currentY, 0.0);
  EXPECT_EQ(PlotAt(600000, {7.0, 0.0, 8.0, 0.0}), 1);
  ASSERT_EQ(Drawn().size(), 2u);
  // A single point again, not a segment from the last run's values.
  EXPECT_EQ(Drawn()[0].x, (std::vector<double>{7.0, 7.0}));
  EXPECT_EQ(Drawn()[0].y, (std::vector<double>{10.0, 10.0}));
}

TEST_F(XYPlotTest, InitPlotDropsAHalfFilledBin) {
  display_.binsPerUpdate = 2;
  PlotAt(1000, {50.0, 0.0, 50.0, 0.0});
  graph_.InitPlot(display_, 4);
  display_.pendingBins = 0;  // the Display restarts the count with every run
  PlotAt(2000, {1.0, 0.0, 2.0, 0.0});
  PlotAt(3000, {3.0, 0.0, 4.0, 0.0});
  ASSERT_EQ(Drawn().size(), 2u);
  EXPECT_EQ(Drawn()[0].x, (std::vector<double>{2.0, 2.0}));
  EXPECT_EQ(Drawn()[1].x, (std::vector<double>{3.0, 3.0}));
}

TEST_F(XYPlotTest, AFullControlIsErasedAndTheSegmentDrawnAgain) {
  PlotAt(60000, {1.0, 0.0, 2.0, 0.0});
  ASSERT_EQ(Drawn().size(), 2u);
  ui_->plotFailures = {UIE_NO_MEMORY};
  EXPECT_EQ(PlotAt(120000, {3.0, 0.0, 4.0, 0.0}), 1);
  // Trace 0's segment failed, the control was erased, and it was drawn again; then trace 2's.
  ASSERT_EQ(Drawn().size(), 2u);
  EXPECT_EQ(Drawn()[0].x, (std::vector<double>{1.0, 3.0}));
  EXPECT_EQ(Drawn()[1].x, (std::vector<double>{2.0, 4.0}));
}

TEST_F(XYPlotTest, APlottingFailureIsReturnedWhenItWasTheLastCall) {
  ui_->plotFailures = {UIE_NO_MEMORY, UIE_NO_MEMORY};  // the retry fails too
  EXPECT_EQ(PlotAt(60000, {1.0, 0.0, 2.0, 0.0}), 1);   // ... but trace 2 was drawn after it
  ui_->plotFailures = {0, UIE_BAD_CONTROL};            // trace 0 fine (no plot), trace 2 fails
  EXPECT_EQ(PlotAt(120000, {1.0, 0.0, 2.0, 0.0}), UIE_BAD_CONTROL);
  // The bin is over all the same: the next one starts from the values of this one.
  EXPECT_EQ(display_.pendingBins, 0);
  EXPECT_EQ(graph_.sumX[2], 0.0);
  EXPECT_EQ(graph_.lastX[2], 2.0);
}

}  // namespace
