// The temperature and depth graphs: the XY graph against the record's temperature or depth.
#include <gtest/gtest.h>

#include "display/depth_graph.h"
#include "display/temp_graph.h"
#include "graph_test_util.h"

namespace {

using graph_test::GraphTest;

// Both graphs sit on one panel and are fed from one display_, so bin state left by one is seen by
// the other.
class TempDepthTest : public GraphTest {
 protected:
  TempDepthTest() {
    temp_.SetDefaults();
    depth_.SetDefaults();
    Select({0, 1});
  }
  // Reads the attribute from the control itself, so it shows what reached the user interface and
  // not a field of the graph.
  int Reversed() const { return ui_->Attribute(panel_, PANEL_GRAPH_DEPTH, ATTR_YREVERSE); }

  TempGraph temp_{panel_, PANEL_GRAPH_TEMP, MENUBAR_GRAPH_TEMP};
  DepthGraph depth_{panel_, PANEL_GRAPH_DEPTH, MENUBAR_GRAPH_DEPTH};
};

TEST_F(TempDepthTest, TheirOwnDefaults) {
  EXPECT_EQ(temp_.GetType(), GRAPH_TEMP);
  EXPECT_EQ(depth_.GetType(), GRAPH_DEPTH);
  int status = 0;
  // The y range comes first on the line: 0 to 35 is the temperature axis, 0 to 7 the x axis.
  EXPECT_EQ(Written(temp_, &status), "0.00000\t35.00000\t0.00000\t7.00000\t0\t0\t1\t1\t5\t5\t; graph state\n");
  EXPECT_EQ(Written(depth_, &status), "0.00000\t20.00000\t0.00000\t7.00000\t0\t0\t1\t1\t5\t5\t; graph state\n");
}

TEST_F(TempDepthTest, BinsArePlottedAtTheTemperatureOrDepthOfTheirLastRecord) {
  // Two records fill a bin. The traces are averaged over it, but the temperature and depth are
  // not: 11.0 and 12.5 give 12.5, where a mean would give 11.75.
  display_.binsPerUpdate = 2;
  temp_.InitPlot(display_, 2);
  depth_.InitPlot(display_, 2);
  SourceLine first = Line({1.0, 2.0});
  first.intTemp = 11.0;
  first.extTemp = 30.0;
  first.depth = 3.0;
  SourceLine second = Line({3.0, 4.0});
  second.intTemp = 12.5;
  second.extTemp = 31.0;
  second.depth = 4.25;
  for (Graph* graph : {static_cast<Graph*>(&temp_), static_cast<Graph*>(&depth_)}) {
    // The count of waiting records lives in display_, so each graph must start its own bin from
    // zero.
    display_.pendingBins = 0;
    EXPECT_EQ(graph->Plot(display_, first), 1);
    EXPECT_EQ(graph->Plot(display_, second), 1);
  }
  const auto& onTemp = Plots(PANEL_GRAPH_TEMP);
  const auto& onDepth = Plots(PANEL_GRAPH_DEPTH);
  ASSERT_EQ(onTemp.size(), 2u);
  ASSERT_EQ(onDepth.size(), 2u);
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(onTemp[t].y, (std::vector<double>{12.5, 12.5}));
    EXPECT_EQ(onDepth[t].y, (std::vector<double>{4.25, 4.25}));
  }
  EXPECT_EQ(onTemp[1].x, (std::vector<double>{3.0, 3.0}));
}

TEST_F(TempDepthTest, TheDepthAxisGrowsDownwardsAfterEveryChangeOfRange) {
  EXPECT_EQ(depth_.SetConfig(1), 1);
  EXPECT_EQ(Reversed(), 1);
  const auto* axes = ui_->Axes(panel_, PANEL_GRAPH_DEPTH);
  EXPECT_EQ(axes->ymin, 0.0);
  EXPECT_EQ(axes->ymax, 20.0);
  EXPECT_EQ(axes->xmin, 0.0);
  EXPECT_EQ(axes->xmax, 7.0);

  const std::string reverse = "attr " + std::to_string(ATTR_YREVERSE) + "=1";
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"zoom", [&] { depth_.XZoom(0.5); }},
      {"move", [&] { depth_.XMove(0.25); }},
      {"bounds", [&] { depth_.XBounds(0.0, 1.0); }},
      {"set config", [&] { depth_.SetConfig(0); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // Empties the log, so that the positions found below belong to this change alone.
    ui_->ClearRecords();
    change.apply();
    // The reversal comes after the (last) new range.
    std::size_t lastAxes = 0, lastReverse = 0;
    for (std::size_t i = 0; i < ui_->log.size(); ++i) {
      if (ui_->log[i] == "axes") lastAxes = i;
      if (ui_->log[i] == reverse) lastReverse = i;
    }
    // Both positions start at 0, so the strict comparison also fails when no reversal was logged.
    EXPECT_GT(lastReverse, lastAxes);
    EXPECT_EQ(Reversed(), 1);
  }
  // The temperature graph is never reversed.
  temp_.SetConfig(1);
  temp_.XZoom(0.5);
  // The headless interface answers -999 for an attribute that was never set.
  EXPECT_EQ(ui_->Attribute(panel_, PANEL_GRAPH_TEMP, ATTR_YREVERSE), -999);
}

TEST_F(TempDepthTest, AnInvalidStateLineGivesTheXYDefaults) {
  // The y range 9 to 9 is empty, which rejects the whole line, valid x range included.
  EXPECT_EQ(ReadFrom(temp_, "9 9 1 2 0 0 1 1 5 5 ; graph state\n"), 1);
  EXPECT_EQ(temp_.xMin, 0.0);
  EXPECT_EQ(temp_.xMax, 7.0);
  EXPECT_EQ(temp_.yMin, 0.0);
  EXPECT_EQ(temp_.yMax, 5.0);
  // Here the x range 3 to 1 is reversed. The y maximum becomes 5, neither the 20 of the line nor
  // the depth graph's own default of 20.
  EXPECT_EQ(ReadFrom(depth_, "0 20 3 1 0 0 1 1 5 5 ; graph state\n"), 1);
  EXPECT_EQ(depth_.yMax, 5.0);
}

}  // namespace
