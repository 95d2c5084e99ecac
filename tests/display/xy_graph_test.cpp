/*
 * Checks how an XY graph keeps its axis settings and passes them to its control. The settings go
 * out as one text line and come back through the reader, which puts the defaults in place of a
 * line with impossible values. Zoom, move and bounds change the stored x range and make one axis
 * call, whereas SetConfig makes two, with a notice panel around them when it autoscales. The tests
 * run on a headless interface that records axis calls, attributes and a log of events. Those
 * records pile up, so a test clears them before the step it wants to count.
 */
#include "display/xy_graph.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/status.h"
#include "display/temp_graph.h"
#include "graph_test_util.h"

namespace {

using graph_test::AxisCall;
using graph_test::GraphTest;

class XYGraphTest : public GraphTest {
 protected:
  // The expected numbers below start from the default ranges, y 0 to 5 and x 0 to 7.
  XYGraphTest() { graph_.SetDefaults(); }

  // The XY defaults, field by field.
  static void ExpectDefaults(const XYGraph& g) {
    // Takes the base type, so it also checks a derived graph such as the temperature graph. The
    // comparisons are exact, as defaults are assigned and not calculated.
    EXPECT_EQ(g.yMin, 0.0);
    EXPECT_EQ(g.yMax, 5.0);
    EXPECT_EQ(g.xMin, 0.0);
    EXPECT_EQ(g.xMax, 7.0);
    EXPECT_EQ(g.xAutoscale, 0);
    EXPECT_EQ(g.yAutoscale, 0);
    EXPECT_EQ(g.xAutoDivisions, 1);
    EXPECT_EQ(g.yAutoDivisions, 1);
    EXPECT_EQ(g.xDivisions, 5);
    EXPECT_EQ(g.yDivisions, 5);
  }
  // Needs at least one recorded call, since back() on an empty vector is undefined; assert the
  // count first.
  const AxisCall& LastAxes() const { return ui_->axisCalls.back(); }

  XYGraph graph_{panel_, PANEL_GRAPH_XY, MENUBAR_GRAPH_XY};
};

// ---- the graph-state line ----

TEST_F(XYGraphTest, TheDefaultsAreWrittenAsOneTabSeparatedLine) {
  int status = 0;
  EXPECT_EQ(Written(graph_, &status), "0.00000\t5.00000\t0.00000\t7.00000\t0\t0\t1\t1\t5\t5\t; graph state\n");
  EXPECT_EQ(status, 1);
}

TEST_F(XYGraphTest, SettingsReadBackAndTheCommentLinesAfterThemAreSkipped) {
  // Each value differs from its default and fits into the five decimals of the line, so a lost or
  // swapped field shows and nothing is rounded away.
  graph_.yMin = -2.5;
  graph_.yMax = 12.125;
  graph_.xMin = 0.001;
  graph_.xMax = 0.75;
  graph_.xAutoscale = 1;
  graph_.yAutoscale = 0;
  graph_.xAutoDivisions = 0;
  graph_.yAutoDivisions = 1;
  graph_.xDivisions = 8;
  graph_.yDivisions = 3;
  int status = 0;
  const std::string line = Written(graph_, &status);
  EXPECT_EQ(line, "-2.50000\t12.12500\t0.00100\t0.75000\t1\t0\t0\t1\t8\t3\t; graph state\n");

  // Gets no SetDefaults, so the values compared below have to come from the line.
  XYGraph back(panel_, PANEL_GRAPH_XY, MENUBAR_GRAPH_XY);
  std::string rest;
  EXPECT_EQ(ReadFrom(back, line + "; a comment line\n\n0.0 7.0 30 ; strip chart\n", &rest), 1);
  // Reading has to stop right before the next line of data, which belongs to whoever reads the
  // stream next.
  EXPECT_EQ(rest, "0.0 7.0 30 ; strip chart\n");
  EXPECT_EQ(Written(back, &status), line);
}

TEST_F(XYGraphTest, FieldsAreReadAcrossAnyWhiteSpace) {
  // Line breaks count as plain white space between fields, so the ten fields may be spread over
  // several lines.
  EXPECT_EQ(ReadFrom(graph_, "1 2\n 3   4\t0 1 0 0 2 9 ; graph state\n"), 1);
  int status = 0;
  EXPECT_EQ(Written(graph_, &status), "1.00000\t2.00000\t3.00000\t4.00000\t0\t1\t0\t0\t2\t9\t; graph state\n");
}

TEST_F(XYGraphTest, AnInvalidLineGivesTheXYDefaults) {
  // One fault per line, the other fields being valid, so each check is tested on its own. An empty
  // range is as invalid as a reversed one.
  const char* const lines[] = {
      "0 5 7 3 0 0 1 1 5 5 ; x range reversed\n", "0 5 3 3 0 0 1 1 5 5 ; x range empty\n",
      "5 0 0 7 0 0 1 1 5 5 ; y range reversed\n", "2 2 0 7 0 0 1 1 5 5 ; y range empty\n",
      "0 5 0 7 0 0 1 1 0 5 ; no x divisions\n",   "0 5 0 7 0 0 1 1 5 -1 ; negative y divisions\n",
      "0 5 nan 7 0 0 1 1 5 5 ; not a number\n",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    // A new graph for each line keeps the defaults restored by one case from hiding a failure in
    // the next.
    XYGraph g(panel_, PANEL_GRAPH_XY, MENUBAR_GRAPH_XY);
    g.xAutoscale = 1;  // not a default: must be replaced too
    EXPECT_EQ(ReadFrom(g, line), 1);
    ExpectDefaults(g);
  }
}

TEST_F(XYGraphTest, FieldsThatDoNotParseKeepTheirValues) {
  graph_.xDivisions = 4;
  // Reading ends at the word that is no number. The two nines after it are not taken for later
  // fields, and the call still reports success.
  EXPECT_EQ(ReadFrom(graph_, "1.5 3.5 oops 9 9\n"), 1);
  EXPECT_EQ(graph_.yMin, 1.5);
  EXPECT_EQ(graph_.yMax, 3.5);
  EXPECT_EQ(graph_.xMin, 0.0);
  EXPECT_EQ(graph_.xMax, 7.0);
  EXPECT_EQ(graph_.xDivisions, 4);
  // A stream that ends in the middle of the line is no error: the end is simply reached.
  EXPECT_EQ(ReadFrom(graph_, "0.5 2"), 1);
  // The fields before the end of the text are taken over; 0.5 to 2 is a valid y range, so no
  // defaults replace it.
  EXPECT_EQ(graph_.yMin, 0.5);
  EXPECT_EQ(graph_.yMax, 2.0);
}

TEST_F(XYGraphTest, StreamErrorsGiveTheirCodes) {
  EXPECT_EQ(ReadFromBrokenStream(graph_), ERR_CFG_PREMATURE_EOF);
  EXPECT_EQ(WriteToBrokenStream(graph_), ERR_CANT_WRITE_CONFIG);
}

// The temperature and depth graphs share the line, and its reset is the XY graph's.
TEST_F(XYGraphTest, ADerivedGraphResetsToTheXYDefaultsNotItsOwn) {
  TempGraph temp(panel_, PANEL_GRAPH_TEMP, MENUBAR_GRAPH_TEMP);
  temp.SetDefaults();
  EXPECT_EQ(temp.yMax, 35.0);
  // The y range 20 to 10 is reversed, so the reset is triggered; yMax then has to be 5 and not the
  // 35 checked above.
  EXPECT_EQ(ReadFrom(temp, "20 10 0 7 0 0 1 1 5 5 ; graph state\n"), 1);
  ExpectDefaults(temp);
}

// ---- axis operations ----

TEST_F(XYGraphTest, ZoomAndMoveChangeTheXRangeAndLockTheYAxis) {
  struct Case {
    const char* what;
    // A pointer to a member function lets zoom and move share one table and one set of checks.
    void (XYGraph::*op)(double);
    double argument;
    double min, max;  // expected, starting from 0 to 8
    bool applied;
  };
  // Zoom scales the width about the centre 4: a factor of 0.5 turns the half width 4 into 2,
  // giving 2 to 6. Move adds a fraction of the width: 0.25 of 8 is 2, giving 2 to 10. The factors
  // 1e-8 and 1000 are still accepted, while 0, -1 and 2000 leave everything as it was.
  const Case cases[] = {
      {"zoom in", &XYGraph::XZoom, 0.5, 2.0, 6.0, true},
      {"zoom out", &XYGraph::XZoom, 2.0, -4.0, 12.0, true},
      {"zoom 0", &XYGraph::XZoom, 0.0, 0.0, 8.0, false},
      {"zoom 2000", &XYGraph::XZoom, 2000.0, 0.0, 8.0, false},
      {"zoom negative", &XYGraph::XZoom, -1.0, 0.0, 8.0, false},
      {"zoom smallest", &XYGraph::XZoom, 1e-8, 4.0 - 4e-8, 4.0 + 4e-8, true},
      {"zoom largest", &XYGraph::XZoom, 1000.0, -3996.0, 4004.0, true},
      {"move forward", &XYGraph::XMove, 0.25, 2.0, 10.0, true},
      {"move backward", &XYGraph::XMove, -0.25, -2.0, 6.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from 0 to 8, as an applied operation changes the stored range.
    graph_.xMin = 0.0;
    graph_.xMax = 8.0;
    ui_->ClearRecords();
    (graph_.*c.op)(c.argument);
    EXPECT_NEAR(graph_.xMin, c.min, 1e-9);
    EXPECT_NEAR(graph_.xMax, c.max, 1e-9);
    // A refused zoom must not reach the control either. Leaving here also keeps LastAxes from
    // being called without a recorded call.
    if (!c.applied) {
      EXPECT_TRUE(ui_->axisCalls.empty());
      continue;
    }
    ASSERT_EQ(ui_->axisCalls.size(), 1u);
    EXPECT_EQ(LastAxes().control, PANEL_GRAPH_XY);
    EXPECT_EQ(LastAxes().xMode, VAL_MANUAL);
    EXPECT_EQ(LastAxes().yMode, VAL_LOCK);
    EXPECT_NEAR(LastAxes().xmin, c.min, 1e-9);
    EXPECT_NEAR(LastAxes().xmax, c.max, 1e-9);
    // The locked y axis is still passed its stored range.
    EXPECT_EQ(LastAxes().ymin, 0.0);
    EXPECT_EQ(LastAxes().ymax, 5.0);
  }
}

TEST_F(XYGraphTest, BoundsSetTheXRange) {
  // The bounds are taken as axis values and not as fractions of the current range 0 to 7.
  graph_.XBounds(0.125, 0.625);
  EXPECT_EQ(graph_.xMin, 0.125);
  EXPECT_EQ(graph_.xMax, 0.625);
  ASSERT_EQ(ui_->axisCalls.size(), 1u);
  EXPECT_EQ(LastAxes().xMode, VAL_MANUAL);
  EXPECT_EQ(LastAxes().yMode, VAL_LOCK);
  const auto* axes = ui_->Axes(panel_, PANEL_GRAPH_XY);
  EXPECT_EQ(axes->xmin, 0.125);
  EXPECT_EQ(axes->xmax, 0.625);
}

// ---- SetConfig ----

TEST_F(XYGraphTest, KeepingRangesNeverAutoscalesAndEndsOnExactlyTheStoredRanges) {
  // Both flags are on, so the test shows that the argument 1 overrules them.
  graph_.xAutoscale = 1;
  graph_.yAutoscale = 1;
  graph_.xMin = 0.1;
  graph_.xMax = 0.3;
  graph_.yMin = -1.0;
  graph_.yMax = 0.2;
  EXPECT_EQ(graph_.SetConfig(1), 1);
  ASSERT_EQ(ui_->axisCalls.size(), 2u);
  for (const AxisCall& call : ui_->axisCalls) {
    EXPECT_EQ(call.xMode, VAL_MANUAL);
    EXPECT_EQ(call.yMode, VAL_MANUAL);
  }
  // First a range one larger (so the control redraws), then the stored one, bit for bit.
  EXPECT_EQ(ui_->axisCalls[0].xmax, 0.3 + 1.0);
  EXPECT_EQ(ui_->axisCalls[0].ymax, 0.2 + 1.0);
  // The stored minimum goes out unchanged in the second call; only the maxima were widened in the
  // first.
  EXPECT_EQ(ui_->axisCalls[1].xmin, 0.1);
  EXPECT_EQ(ui_->axisCalls[1].xmax, 0.3);
  EXPECT_EQ(ui_->axisCalls[1].ymin, -1.0);
  EXPECT_EQ(ui_->axisCalls[1].ymax, 0.2);
  // The range must not be restored by taking the 1 off again: in doubles, 0.3 + 1.0 - 1.0 gives
  // slightly more than 0.3, and 0.2 would come back slightly smaller.
  EXPECT_EQ(graph_.xMax, 0.3);
  EXPECT_EQ(graph_.yMax, 0.2);
  const auto* axes = ui_->Axes(panel_, PANEL_GRAPH_XY);
  EXPECT_EQ(axes->xmax, 0.3);
  EXPECT_EQ(axes->ymax, 0.2);
  // No notice: nothing autoscaled.
  EXPECT_FALSE(ui_->LoggedInOrder({"display " + std::to_string(AUTOSCALEPANEL)}));
}

TEST_F(XYGraphTest, WithoutAutoscaleTheStoredRangesAreApplied) {
  graph_.XBounds(1.0, 3.0);
  // XBounds has made an axis call of its own, which would spoil the count of two.
  ui_->ClearRecords();
  EXPECT_EQ(graph_.SetConfig(0), 1);
  ASSERT_EQ(ui_->axisCalls.size(), 2u);
  EXPECT_EQ(ui_->axisCalls[1].xMode, VAL_MANUAL);
  EXPECT_EQ(ui_->axisCalls[1].xmin, 1.0);
  EXPECT_EQ(ui_->axisCalls[1].xmax, 3.0);
}

TEST_F(XYGraphTest, AutoscaleFindsARangeThenLocksItAndTheStoredRangesStay) {
  struct Case {
    int xAuto, yAuto;
    int firstX, firstY, thenX, thenY;
  };
  // The columns are the flags, the modes of the first call and the modes of the second. An
  // autoscaled axis is locked in the second call to hold the range just found, while a manual axis
  // stays manual.
  const Case cases[] = {
      {1, 0, VAL_AUTOSCALE, VAL_MANUAL, VAL_LOCK, VAL_MANUAL},
      {0, 1, VAL_MANUAL, VAL_AUTOSCALE, VAL_MANUAL, VAL_LOCK},
      {1, 1, VAL_AUTOSCALE, VAL_AUTOSCALE, VAL_LOCK, VAL_LOCK},
  };
  const std::string notice = std::to_string(AUTOSCALEPANEL);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.xAuto << " y " << c.yAuto);
    graph_.xAutoscale = c.xAuto;
    graph_.yAutoscale = c.yAuto;
    ui_->ClearRecords();
    EXPECT_EQ(graph_.SetConfig(0), 1);
    ASSERT_EQ(ui_->axisCalls.size(), 2u);
    EXPECT_EQ(ui_->axisCalls[0].xMode, c.firstX);
    EXPECT_EQ(ui_->axisCalls[0].yMode, c.firstY);
    EXPECT_EQ(ui_->axisCalls[1].xMode, c.thenX);
    EXPECT_EQ(ui_->axisCalls[1].yMode, c.thenY);
    // The manual axis gets exactly the stored range.
    EXPECT_EQ(ui_->axisCalls[1].xmax, 7.0);
    EXPECT_EQ(ui_->axisCalls[1].ymax, 5.0);
    // The notice is up while autoscaling, under the busy cursor, and gone afterwards.
    EXPECT_TRUE(ui_->LoggedInOrder(
        {"busy", "display " + notice, "axes", "hide " + notice, "axes", "discard " + notice, "cursor"}));
    // The range found by autoscaling lives only in the control; the stored one remains for a later
    // SetConfig that keeps ranges.
    EXPECT_EQ(graph_.xMin, 0.0);
    EXPECT_EQ(graph_.xMax, 7.0);
    EXPECT_EQ(graph_.yMin, 0.0);
    EXPECT_EQ(graph_.yMax, 5.0);
  }
  EXPECT_EQ(ui_->CurrentCursor(), Cursor::Default);
  // Each run has to unload its notice panel, or three of them would be left behind here.
  for (int handle : ui_->LoadedPanels()) EXPECT_NE(ui_->PanelResourceId(handle), AUTOSCALEPANEL);
}

TEST_F(XYGraphTest, DivisionsAreAutomaticOrTheStoredCounts) {
  // The defaults have both automatic flags set, so the stored count of 5 is not used.
  EXPECT_EQ(graph_.SetConfig(1), 1);
  EXPECT_EQ(ui_->Attribute(panel_, PANEL_GRAPH_XY, ATTR_XDIVISIONS), VAL_AUTO);
  EXPECT_EQ(ui_->Attribute(panel_, PANEL_GRAPH_XY, ATTR_YDIVISIONS), VAL_AUTO);
  graph_.xAutoDivisions = 0;
  graph_.xDivisions = 4;
  graph_.yDivisions = 9;  // automatic all the same
  EXPECT_EQ(graph_.SetConfig(1), 1);
  EXPECT_EQ(ui_->Attribute(panel_, PANEL_GRAPH_XY, ATTR_XDIVISIONS), 4);
  EXPECT_EQ(ui_->Attribute(panel_, PANEL_GRAPH_XY, ATTR_YDIVISIONS), VAL_AUTO);
  // Only now does the stored 9 take effect; the count and its flag are independent of each other.
  graph_.yAutoDivisions = 0;
  EXPECT_EQ(graph_.SetConfig(1), 1);
  EXPECT_EQ(ui_->Attribute(panel_, PANEL_GRAPH_XY, ATTR_YDIVISIONS), 9);
}

TEST_F(XYGraphTest, AHiddenGraphIsConfiguredBehindTheHiddenPanel) {
  const std::string mainPanel = std::to_string(PANEL);
  graph_.Hide();
  EXPECT_EQ(graph_.SetConfig(1), 1);
  // The panel is hidden before the first axis call and shown again after the second, so both
  // changes happen out of sight.
  EXPECT_TRUE(ui_->LoggedInOrder({"hide " + mainPanel, "axes", "axes", "display " + mainPanel}));
  EXPECT_TRUE(ui_->IsPanelVisible(panel_));

  // A shown graph leaves the panel alone; so does a hidden graph on a panel not shown.
  ui_->ClearRecords();
  graph_.Show();
  EXPECT_EQ(graph_.SetConfig(1), 1);
  EXPECT_FALSE(ui_->LoggedInOrder({"hide " + mainPanel}));
  graph_.Hide();
  // With the panel already hidden, SetConfig must not end by displaying it.
  HidePanel(panel_);
  ui_->ClearRecords();
  EXPECT_EQ(graph_.SetConfig(1), 1);
  EXPECT_FALSE(ui_->LoggedInOrder({"display " + mainPanel}));
  EXPECT_FALSE(ui_->IsPanelVisible(panel_));
}

TEST_F(XYGraphTest, WithoutTheNoticePanelNothingIsApplied) {
  LoseResourceFile();
  // The flags are off by default, yet the call fails: with argument 0 the notice panel is needed
  // even when no axis is going to autoscale.
  EXPECT_EQ(graph_.SetConfig(0), ERR_OUT_OF_MEMORY);
  EXPECT_TRUE(ui_->axisCalls.empty());
  // -999 means never set: the failure comes before the divisions are written, so the control is
  // not left half configured.
  EXPECT_EQ(ui_->Attribute(panel_, PANEL_GRAPH_XY, ATTR_XDIVISIONS), -999);
  // The busy cursor must not stay behind on the error path.
  EXPECT_EQ(ui_->CurrentCursor(), Cursor::Default);
}

}  // namespace
