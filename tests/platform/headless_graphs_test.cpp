// Graphs and strip charts of the headless backend: plots and their styles, axis scaling modes, the
// graph attributes, strip-chart traces and points, and the graph records of panel-state files. (The
// same operations are run against the Qt backend in qt/graph_agreement_test.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/plot_rules.h"
#include "test_files_util.h"

namespace {

// Drives the headless backend through the same calls a program makes and then looks into the
// backend for what was stored. SetUp writes a small panel description, installs the backend and
// loads the panel; the tests plot, set ranges or attributes, and compare plots, axes and strip
// rows with values worked out by hand. Refused calls are checked for their error code and for
// leaving the earlier state in place. The last two tests send the state through a file and back.
// The constants are the control numbers in the description below and must agree with it.
constexpr int G_GRAPH = 1, G_STRIP = 2, G_NUM = 3;

// The strip chart's 3 traces and 4 points are starting values the tests count on: the attribute
// table expects them, and scrolling begins with the fifth point.
const char* const kGraphUir = R"(
panel G 1 "Graphs" top=0 left=0 height=400 width=600
  control G_GRAPH 1 graph top=10 left=10 height=300 width=400
  control G_STRIP 2 stripchart top=10 left=10 height=300 width=400 traces=3 points=4
  control G_NUM 3 numeric top=1 left=1 height=20 width=60
end
)";

class HeadlessGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The description must be on disk and the backend installed before LoadPanel, which needs
    // both.
    test_files::WriteText(uir_, kGraphUir);
    ui_ = HeadlessBackend::InstallHeadless();
    panel_ = LoadPanel(0, uir_, 1);
    ASSERT_GT(panel_, 0);
  }
  // Takes the backend out again, so that the next test begins with one of its own.
  void TearDown() override { SetUiBackend(nullptr); }

  // Looks the ranges up afresh on each call, so a test sees the effect of its last change. The
  // control must be one with axes, since the pointer is followed unchecked.
  const HeadlessBackend::AxisRange& Axes(int control) const { return *ui_->Axes(panel_, control); }
  int Attr(int control, int attr) const {
    // A start value that the attributes read here do not take, so a read that stores nothing
    // cannot pass for a real value.
    int value = -99;
    EXPECT_EQ(GetCtrlAttribute(panel_, control, attr, &value), 0) << attr;
    return value;
  }

  test_files::ScratchDir dir_{"headless_graphs_"};
  // Built from dir_, which must therefore stay declared before it.
  const std::string uir_ = (dir_.path() / "graphs.uir").string();
  HeadlessBackend* ui_ = nullptr;
  int panel_ = 0;
};

TEST_F(HeadlessGraphTest, PlotsKeepTheirPointsColourAndStyle) {
  const double x[] = {0, 1, 2}, y[] = {5, 6, 7};
  const int line = PlotXY(panel_, G_GRAPH, x, y, 3, 0xFF0000);
  // Two of the three points are asked for, so the plot must hold x = {0, 1} and leave the third
  // alone.
  const int sticks = PlotXY(panel_, G_GRAPH, x, y, 2, VAL_VERTICAL_BAR, VAL_EMPTY_SQUARE, VAL_SOLID, 0, 0x00FF00);
  const int marks = PlotXY(panel_, G_GRAPH, x, y, 3, VAL_SCATTER, VAL_SOLID_CIRCLE, VAL_SOLID, 1, 0x0000FF);
  ASSERT_GT(line, 0);
  EXPECT_NE(line, sticks);
  EXPECT_NE(sticks, marks);
  // A reference to the backend's own list. It follows later plots and deletions, which is why the
  // checks after DeleteGraphPlot need not fetch it again.
  const auto& plots = *ui_->Plots(panel_, G_GRAPH);
  ASSERT_EQ(plots.size(), 3u);
  EXPECT_EQ(plots[0].y, (std::vector<double>{5, 6, 7}));
  EXPECT_EQ(plots[0].color, 0xFF0000);
  EXPECT_EQ(plots[0].style, PlotStyle{});
  EXPECT_EQ(plots[1].x, (std::vector<double>{0, 1}));
  EXPECT_EQ(plots[1].style, (PlotStyle{VAL_VERTICAL_BAR, VAL_EMPTY_SQUARE, VAL_SOLID, 0}));
  EXPECT_EQ(plots[2].style, (PlotStyle{VAL_SCATTER, VAL_SOLID_CIRCLE, VAL_SOLID, 1}));

  ASSERT_EQ(DeleteGraphPlot(panel_, G_GRAPH, sticks, 1), 0);
  ASSERT_EQ(plots.size(), 2u);
  EXPECT_EQ(plots[1].handle, marks);
  // The handle was deleted just above, so it names no plot any more. A handle of -1 stands for all
  // plots instead.
  EXPECT_EQ(DeleteGraphPlot(panel_, G_GRAPH, sticks, 1), UIE_BAD_INDEX);
  EXPECT_EQ(DeleteGraphPlot(panel_, G_GRAPH, -1, 0), 0);
  EXPECT_TRUE(plots.empty());
  // Handles are never reused.
  EXPECT_GT(PlotXY(panel_, G_GRAPH, x, y, 1, 0), marks);
}

// A bin's segments in one call are what as many PlotXY calls would have made; a failure stops the
// batch there and says how far it got.
TEST_F(HeadlessGraphTest, PlotSegmentsIsOnePlotXYPerSegment) {
  const PlotSegment segments[] = {{1.0, 2.0, 0xFF0000}, {3.0, 4.0, 0x00FF00}, {5.0, 6.0, 0x0000FF}};
  int plotted = -1;
  // The segments share their two y values, 10 and 11, and differ in x and colour. The return value
  // is the handle of the last one plotted.
  const int last = PlotSegments(panel_, G_GRAPH, segments, 3, 10.0, 11.0, &plotted);
  EXPECT_EQ(plotted, 3);
  const auto& plots = *ui_->Plots(panel_, G_GRAPH);
  ASSERT_EQ(plots.size(), 3u);
  EXPECT_EQ(last, plots[2].handle);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(plots[i].x, (std::vector<double>{segments[i].x0, segments[i].x1}));
    EXPECT_EQ(plots[i].y, (std::vector<double>{10.0, 11.0}));
    EXPECT_EQ(plots[i].color, segments[i].color);
    EXPECT_EQ(plots[i].style, PlotStyle{});
  }
  // A failure gives the error code as the result and sets the count, here from 3 back to 0, so the
  // caller need not clear it.
  EXPECT_EQ(PlotSegments(panel_, G_STRIP, segments, 3, 0.0, 1.0, &plotted), UIE_BAD_CONTROL);
  EXPECT_EQ(plotted, 0);
  EXPECT_EQ(plots.size(), 3u);
}

TEST_F(HeadlessGraphTest, RefusedPlotsLeaveTheGraphAlone) {
  const double x[] = {0, 1}, y[] = {2, 3};
  struct Case {
    const char* what;
    int control;
    const double* x;
    int count;
    PlotStyle style;
    int result;
  };
  // One fault per row with everything else valid, so the expected code can come from that fault
  // alone. Wrong controls, wrong data and wrong styles have different codes.
  const Case cases[] = {
      {"strip chart", G_STRIP, x, 2, {}, UIE_BAD_CONTROL},
      {"numeric", G_NUM, x, 2, {}, UIE_BAD_CONTROL},
      {"no points", G_GRAPH, x, 0, {}, UIE_BAD_INDEX},
      {"negative count", G_GRAPH, x, -1, {}, UIE_BAD_INDEX},
      {"no x", G_GRAPH, nullptr, 2, {}, UIE_BAD_INDEX},
      {"plot style 3", G_GRAPH, x, 2, {3, VAL_NO_POINT, VAL_SOLID, 0}, UIE_BAD_ATTRIBUTE},
      {"point style 4", G_GRAPH, x, 2, {VAL_SCATTER, 4, VAL_SOLID, 1}, UIE_BAD_ATTRIBUTE},
      {"line style 3", G_GRAPH, x, 2, {VAL_THIN_LINE, VAL_NO_POINT, 3, 0}, UIE_BAD_ATTRIBUTE},
      {"negative frequency", G_GRAPH, x, 2, {VAL_SCATTER, VAL_SOLID_CIRCLE, VAL_SOLID, -1}, UIE_BAD_ATTRIBUTE},
  };
  for (const Case& c : cases) {
    const PlotStyle& s = c.style;
    EXPECT_EQ(PlotXY(panel_, c.control, c.x, y, c.count, s.plotStyle, s.pointStyle, s.lineStyle, s.pointFrequency, 0),
              c.result)
        << c.what;
  }
  // One look after the loop is enough: a plot left behind by any of the refused calls would still
  // be in the list.
  EXPECT_TRUE(ui_->Plots(panel_, G_GRAPH)->empty());
}

TEST_F(HeadlessGraphTest, AxesStartAsTheQtControlsDo) {
  // Compared with the shared rules and not with written-out numbers, so the test follows when
  // those are changed.
  EXPECT_EQ(Axes(G_GRAPH).xmin, plot_rules::kGraphXMin);
  EXPECT_EQ(Axes(G_GRAPH).xmax, plot_rules::kGraphXMax);
  EXPECT_EQ(Axes(G_GRAPH).ymax, plot_rules::kGraphYMax);
  EXPECT_EQ(Axes(G_STRIP).ymax, plot_rules::kStripYMax);
  EXPECT_EQ(Axes(G_GRAPH).xMode, VAL_MANUAL);
  EXPECT_EQ(Axes(G_GRAPH).yMode, VAL_MANUAL);
}

TEST_F(HeadlessGraphTest, ManualRangesMustBeShowable) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Case {
    double min, max;
    int result;
  };
  // Being finite and increasing is not enough. A width of 1e-300 is refused as too small and one
  // of 2e300 as too large, although both are ordinary doubles.
  const Case cases[] = {{0, 100, 0},
                        {-1, 1, 0},
                        {1, 1, UIE_BAD_RANGE},
                        {2, 1, UIE_BAD_RANGE},
                        {0, inf, UIE_BAD_RANGE},
                        {nan, 1, UIE_BAD_RANGE},
                        {0, 1e-300, UIE_BAD_RANGE},
                        {-1e300, 1e300, UIE_BAD_RANGE}};
  for (const Case& c : cases) {
    // A known range before each case, so that a maximum of 5 afterwards proves the refused call
    // changed nothing.
    ASSERT_EQ(SetAxisRange(panel_, G_GRAPH, VAL_MANUAL, -5, 5, VAL_MANUAL, -5, 5), 0);
    // The case goes to x first, with a valid y of 0 to 1. When x is refused, that y must not be
    // applied either. The next call tries the same numbers on y alone.
    EXPECT_EQ(SetAxisRange(panel_, G_GRAPH, VAL_MANUAL, c.min, c.max, VAL_MANUAL, 0, 1), c.result) << c.min;
    EXPECT_EQ(SetAxisRange(panel_, G_GRAPH, VAL_NO_CHANGE, 0, 0, VAL_MANUAL, c.min, c.max), c.result) << c.min;
    // A refused call changes neither axis.
    if (c.result != 0) {
      EXPECT_EQ(Axes(G_GRAPH).xmax, 5);
      EXPECT_EQ(Axes(G_GRAPH).ymax, 5);
    }
  }
  EXPECT_EQ(SetAxisRange(panel_, G_GRAPH, 3, 0, 1, VAL_MANUAL, 0, 1), UIE_BAD_ATTRIBUTE);
  EXPECT_EQ(SetAxisRange(panel_, G_NUM, VAL_MANUAL, 0, 1, VAL_MANUAL, 0, 1), UIE_BAD_CONTROL);
  // The strip chart's x axis follows its points.
  EXPECT_EQ(SetAxisRange(panel_, G_STRIP, VAL_MANUAL, 0, 1, VAL_MANUAL, 0, 1), UIE_BAD_ATTRIBUTE);
  EXPECT_EQ(SetAxisRange(panel_, G_STRIP, VAL_NO_CHANGE, 0, 0, VAL_MANUAL, -2, 2), 0);
  EXPECT_EQ(Axes(G_STRIP).ymin, -2);
}

TEST_F(HeadlessGraphTest, AutoscaleFitsAllPlotsAndLockKeepsWhatIsShown) {
  ASSERT_EQ(SetAxisRange(panel_, G_GRAPH, VAL_MANUAL, 0, 7, VAL_MANUAL, 0, 5), 0);
  // Nothing plotted: the axes stay.
  ASSERT_EQ(SetAxisRange(panel_, G_GRAPH, VAL_AUTOSCALE, 0, 0, VAL_AUTOSCALE, 0, 0), 0);
  EXPECT_EQ(Axes(G_GRAPH).xmax, 7);
  EXPECT_EQ(Axes(G_GRAPH).xMode, VAL_AUTOSCALE);

  // Together the two plots span x from -0.5 to 3 and y from -2 to 10. Without the second, x runs
  // from 1 to 3 and y from -2 to 4.
  const double x1[] = {1, 3}, y1[] = {-2, 4};
  const double x2[] = {-0.5, 2}, y2[] = {10, 0};
  PlotXY(panel_, G_GRAPH, x1, y1, 2, 0);
  const int second = PlotXY(panel_, G_GRAPH, x2, y2, 2, VAL_SCATTER, VAL_SOLID_CIRCLE, VAL_SOLID, 1, 0);
  // An autoscaled axis follows what is plotted and deleted.
  EXPECT_EQ(Axes(G_GRAPH).xmin, -0.5);
  EXPECT_EQ(Axes(G_GRAPH).xmax, 3);
  EXPECT_EQ(Axes(G_GRAPH).ymin, -2);
  EXPECT_EQ(Axes(G_GRAPH).ymax, 10);
  DeleteGraphPlot(panel_, G_GRAPH, second, 1);
  EXPECT_EQ(Axes(G_GRAPH).xmin, 1);
  EXPECT_EQ(Axes(G_GRAPH).ymax, 4);

  // Locked (x) and left alone (y, still autoscaling): only y follows the next plot.
  ASSERT_EQ(SetAxisRange(panel_, G_GRAPH, VAL_LOCK, 100, 200, VAL_NO_CHANGE, 100, 200), 0);
  EXPECT_EQ(Axes(G_GRAPH).xMode, VAL_LOCK);
  EXPECT_EQ(Axes(G_GRAPH).yMode, VAL_AUTOSCALE);
  // The plot begins at x = -0.5, outside the locked range, and x still stays at 1 to 3. y is still
  // autoscaled and grows from 4 to 10.
  PlotXY(panel_, G_GRAPH, x2, y2, 2, 0);
  EXPECT_EQ(Axes(G_GRAPH).xmin, 1);
  EXPECT_EQ(Axes(G_GRAPH).xmax, 3);
  EXPECT_EQ(Axes(G_GRAPH).ymax, 10);
  // Deleting everything leaves an autoscaled axis where it was.
  DeleteGraphPlot(panel_, G_GRAPH, -1, 1);
  EXPECT_EQ(Axes(G_GRAPH).ymax, 10);
}

TEST_F(HeadlessGraphTest, AutoscaleOfOneValueKeepsTheWidthAroundIt) {
  ASSERT_EQ(SetAxisRange(panel_, G_GRAPH, VAL_MANUAL, 0, 4, VAL_MANUAL, 0, 10), 0);
  // The single x value has no width to fit, so the old width of 4 is centred on it: 3 - 2 = 1 and
  // 3 + 2 = 5. y has two different values and fits them as usual.
  const double x[] = {3, 3}, y[] = {0, 2};
  PlotXY(panel_, G_GRAPH, x, y, 2, VAL_VERTICAL_BAR, VAL_EMPTY_SQUARE, VAL_SOLID, 0, 0);
  ASSERT_EQ(SetAxisRange(panel_, G_GRAPH, VAL_AUTOSCALE, 0, 0, VAL_AUTOSCALE, 0, 0), 0);
  EXPECT_EQ(Axes(G_GRAPH).xmin, 1);
  EXPECT_EQ(Axes(G_GRAPH).xmax, 5);
  EXPECT_EQ(Axes(G_GRAPH).ymin, 0);
  EXPECT_EQ(Axes(G_GRAPH).ymax, 2);
  // Points that are not numbers do not count.
  const double bad[] = {std::nan(""), 4}, ys[] = {1, std::numeric_limits<double>::infinity()};
  PlotXY(panel_, G_GRAPH, bad, ys, 2, 0);
  EXPECT_EQ(Axes(G_GRAPH).xmax, 4);
  EXPECT_EQ(Axes(G_GRAPH).ymax, 2);
}

TEST_F(HeadlessGraphTest, GraphAttributesAreKeptAndChecked) {
  // `initial` is read before the call and `after` behind it. For a refused value the two are
  // equal.
  struct Case {
    int control, attr, initial, set, result, after;
  };
  // Divisions must be 1 or more, although the starting value VAL_AUTO is kept as it is. Traces run
  // from 1 to 64, tested at 64 and 65. A reverse setting of 5 reads back as 1, since it is stored
  // as on or off.
  const Case cases[] = {
      {G_GRAPH, ATTR_XDIVISIONS, VAL_AUTO, 4, 0, 4},
      {G_GRAPH, ATTR_XDIVISIONS, VAL_AUTO, 0, UIE_BAD_ATTRIBUTE, VAL_AUTO},
      {G_GRAPH, ATTR_XDIVISIONS, VAL_AUTO, -2, UIE_BAD_ATTRIBUTE, VAL_AUTO},
      {G_GRAPH, ATTR_YDIVISIONS, VAL_AUTO, 1, 0, 1},
      {G_STRIP, ATTR_YDIVISIONS, VAL_AUTO, 10, 0, 10},
      {G_GRAPH, ATTR_YREVERSE, 0, 5, 0, 1},
      {G_GRAPH, ATTR_REFRESH_GRAPH, 1, 0, 0, 0},
      {G_GRAPH, ATTR_SMOOTH_UPDATE, 0, 1, 0, 1},
      {G_STRIP, ATTR_POINTS_PER_SCREEN, 4, 333, 0, 333},
      {G_STRIP, ATTR_POINTS_PER_SCREEN, 4, 0, UIE_BAD_ATTRIBUTE, 4},
      {G_STRIP, ATTR_NUM_TRACES, 3, 64, 0, 64},
      {G_STRIP, ATTR_NUM_TRACES, 3, 65, UIE_BAD_ATTRIBUTE, 3},
      {G_STRIP, ATTR_NUM_TRACES, 3, 0, UIE_BAD_ATTRIBUTE, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "control " << c.control << " attribute " << c.attr << " = " << c.set);
    panel_ = LoadPanel(0, uir_, 1);  // a fresh panel for each case
    EXPECT_EQ(Attr(c.control, c.attr), c.initial);
    EXPECT_EQ(SetCtrlAttribute(panel_, c.control, c.attr, c.set), c.result);
    EXPECT_EQ(Attr(c.control, c.attr), c.after);
  }
  // Attributes a kind of control does not have.
  int value = 0;
  // Reading is refused as well as writing, so a caller cannot take a leftover value for a setting
  // of the strip chart.
  for (int attr : {ATTR_XDIVISIONS, ATTR_YREVERSE, ATTR_REFRESH_GRAPH, ATTR_SMOOTH_UPDATE}) {
    EXPECT_EQ(SetCtrlAttribute(panel_, G_STRIP, attr, 1), UIE_BAD_ATTRIBUTE) << attr;
    EXPECT_EQ(GetCtrlAttribute(panel_, G_STRIP, attr, &value), UIE_BAD_ATTRIBUTE) << attr;
  }
  for (int attr : {ATTR_POINTS_PER_SCREEN, ATTR_NUM_TRACES}) {
    EXPECT_EQ(SetCtrlAttribute(panel_, G_GRAPH, attr, 1), UIE_BAD_ATTRIBUTE) << attr;
  }
  EXPECT_EQ(SetCtrlAttribute(panel_, G_NUM, ATTR_YDIVISIONS, 1), UIE_BAD_ATTRIBUTE);
}

TEST_F(HeadlessGraphTest, WithRefreshOffChangesWaitForRefreshGraph) {
  const double x[] = {0, 1}, y[] = {0, 1};
  PlotXY(panel_, G_GRAPH, x, y, 2, 0);
  EXPECT_FALSE(ui_->RedrawHeld(panel_, G_GRAPH));
  ASSERT_EQ(SetCtrlAttribute(panel_, G_GRAPH, ATTR_REFRESH_GRAPH, 0), 0);
  // Turning refresh off holds nothing by itself; a redraw is held only after something has
  // changed.
  EXPECT_FALSE(ui_->RedrawHeld(panel_, G_GRAPH));
  PlotXY(panel_, G_GRAPH, x, y, 2, 0);
  EXPECT_TRUE(ui_->RedrawHeld(panel_, G_GRAPH));
  ASSERT_EQ(RefreshGraph(panel_, G_GRAPH), 0);
  EXPECT_FALSE(ui_->RedrawHeld(panel_, G_GRAPH));
  // The count covers the explicit RefreshGraph call. The plot made while refresh was on has not
  // added to it.
  EXPECT_EQ(ui_->RefreshCount(panel_, G_GRAPH), 1);
  DeleteGraphPlot(panel_, G_GRAPH, -1, 1);
  EXPECT_TRUE(ui_->RedrawHeld(panel_, G_GRAPH));
  // Turning refresh on again redraws what waited.
  ASSERT_EQ(SetCtrlAttribute(panel_, G_GRAPH, ATTR_REFRESH_GRAPH, 1), 0);
  EXPECT_FALSE(ui_->RedrawHeld(panel_, G_GRAPH));
  EXPECT_EQ(ui_->Plots(panel_, G_GRAPH)->size(), 0u);
}

TEST_F(HeadlessGraphTest, StripChartTakesOneValuePerTraceAndScrolls) {
  const double five[] = {1, 2, 3, 4, 5};
  // Two values are too few for three traces. The refused calls must leave no partial row, which
  // the check for an empty chart below confirms.
  EXPECT_EQ(PlotStripChart(panel_, G_STRIP, five, 2), UIE_BAD_INDEX);
  EXPECT_EQ(PlotStripChart(panel_, G_STRIP, nullptr, 3), UIE_BAD_INDEX);
  EXPECT_EQ(PlotStripChart(panel_, G_GRAPH, five, 3), UIE_BAD_CONTROL);
  EXPECT_TRUE(ui_->StripPoints(panel_, G_STRIP)->empty());
  ASSERT_EQ(PlotStripChart(panel_, G_STRIP, five, 3), 0);
  ASSERT_EQ(PlotStripChart(panel_, G_STRIP, five + 1, 4), 0);  // the fourth value is ignored
  const auto& rows = *ui_->StripPoints(panel_, G_STRIP);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], (std::vector<double>{2, 3, 4}));
  // Picks one trace out of the rows, counting traces from 1: the third values of {1, 2, 3} and {2,
  // 3, 4}.
  EXPECT_EQ(ui_->StripValues(panel_, G_STRIP, 3), (std::vector<double>{3, 4}));

  // Four points per screen: after six points the chart shows points 2 to 5, and its x axis with them.
  for (int i = 0; i < 4; ++i) PlotStripChart(panel_, G_STRIP, five + i % 3, 3);
  EXPECT_EQ(ui_->StripValues(panel_, G_STRIP, 1), (std::vector<double>{1, 2, 3, 1}));
  EXPECT_EQ(Axes(G_STRIP).xmin, 2);
  EXPECT_EQ(Axes(G_STRIP).xmax, 5);
  // Points that have scrolled off are still stored. A wider screen brings all six back, and the x
  // axis runs from 0 to 9 although its right part is empty.
  ASSERT_EQ(SetCtrlAttribute(panel_, G_STRIP, ATTR_POINTS_PER_SCREEN, 10), 0);
  EXPECT_EQ(Axes(G_STRIP).xmin, 0);
  EXPECT_EQ(Axes(G_STRIP).xmax, 9);
  EXPECT_EQ(ui_->StripValues(panel_, G_STRIP, 1).size(), 6u);

  // An autoscaled y axis fits the points shown.
  ASSERT_EQ(SetCtrlAttribute(panel_, G_STRIP, ATTR_POINTS_PER_SCREEN, 2), 0);
  ASSERT_EQ(SetAxisRange(panel_, G_STRIP, VAL_NO_CHANGE, 0, 0, VAL_AUTOSCALE, 0, 0), 0);
  EXPECT_EQ(Axes(G_STRIP).ymin, 1);  // the last two rows: {3, 4, 5} and {1, 2, 3}
  EXPECT_EQ(Axes(G_STRIP).ymax, 5);

  ASSERT_EQ(ClearStripChart(panel_, G_STRIP), 0);
  // The reference taken earlier still shows the chart's rows, so it sees them go.
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(Axes(G_STRIP).xmin, 0);
  EXPECT_EQ(Axes(G_STRIP).ymax, 5);  // nothing to fit: the axis stays
  EXPECT_EQ(ClearStripChart(panel_, G_GRAPH), UIE_BAD_CONTROL);
}

TEST_F(HeadlessGraphTest, TracesHaveColoursAndAChangedCountEmptiesTheChart) {
  EXPECT_EQ(ui_->TraceColor(panel_, G_STRIP, 2), plot_rules::DefaultTraceColor(2));
  ASSERT_EQ(SetTraceAttribute(panel_, G_STRIP, 2, ATTR_TRACE_COLOR, 0x00FFFF), 0);
  ASSERT_EQ(SetTraceAttribute(panel_, G_STRIP, 1, ATTR_TRACE_VISIBLE, 0), 0);
  // Traces are numbered from 1, so with three of them both 4 and 0 are out of range.
  EXPECT_EQ(SetTraceAttribute(panel_, G_STRIP, 4, ATTR_TRACE_COLOR, 1), UIE_BAD_INDEX);
  EXPECT_EQ(SetTraceAttribute(panel_, G_STRIP, 0, ATTR_TRACE_COLOR, 1), UIE_BAD_INDEX);
  EXPECT_EQ(SetTraceAttribute(panel_, G_STRIP, 1, ATTR_CHECKED, 1), UIE_BAD_ATTRIBUTE);
  EXPECT_EQ(ui_->TraceColor(panel_, G_STRIP, 2), 0x00FFFF);
  EXPECT_EQ(ui_->TraceVisible(panel_, G_STRIP, 1), 0);

  const double row[] = {1, 2, 3};
  PlotStripChart(panel_, G_STRIP, row, 3);
  ASSERT_EQ(SetCtrlAttribute(panel_, G_STRIP, ATTR_NUM_TRACES, 3), 0);  // the same count: nothing changes
  EXPECT_EQ(ui_->StripPoints(panel_, G_STRIP)->size(), 1u);
  // A different count changes the length a row must have, so the stored rows go. Colours set
  // earlier stay, and the added traces start with their default colours.
  ASSERT_EQ(SetCtrlAttribute(panel_, G_STRIP, ATTR_NUM_TRACES, 64), 0);
  EXPECT_TRUE(ui_->StripPoints(panel_, G_STRIP)->empty());
  EXPECT_EQ(ui_->TraceColor(panel_, G_STRIP, 2), 0x00FFFF);
  EXPECT_EQ(ui_->TraceColor(panel_, G_STRIP, 64), plot_rules::DefaultTraceColor(64));
  // The row that fitted three traces is now too short for 64.
  EXPECT_EQ(PlotStripChart(panel_, G_STRIP, row, 3), UIE_BAD_INDEX);
}

TEST_F(HeadlessGraphTest, PanelStateBringsBackHowTheGraphsLooked) {
  const double x[] = {410, 410}, y[] = {0, 0.25};
  PlotXY(panel_, G_GRAPH, x, y, 2, VAL_VERTICAL_BAR, VAL_EMPTY_SQUARE, VAL_SOLID, 0, 0x123456);
  PlotXY(panel_, G_GRAPH, x, y, 2, VAL_SCATTER, VAL_SOLID_CIRCLE, VAL_SOLID, 1, 0xFF0000);
  SetAxisRange(panel_, G_GRAPH, VAL_MANUAL, 400, 720, VAL_MANUAL, 0, 20);
  SetCtrlAttribute(panel_, G_GRAPH, ATTR_XDIVISIONS, 8);
  SetCtrlAttribute(panel_, G_GRAPH, ATTR_YREVERSE, 1);
  SetCtrlAttribute(panel_, G_STRIP, ATTR_POINTS_PER_SCREEN, 5);
  SetCtrlAttribute(panel_, G_STRIP, ATTR_YDIVISIONS, 2);
  SetTraceAttribute(panel_, G_STRIP, 3, ATTR_TRACE_COLOR, 0xABCDEF);
  SetTraceAttribute(panel_, G_STRIP, 1, ATTR_TRACE_VISIBLE, 0);
  const double row[] = {1, 2, 3};
  // Seven points at five per screen show points 2 to 6, which is why the recalled x axis must
  // start at 2.
  for (int i = 0; i < 7; ++i) PlotStripChart(panel_, G_STRIP, row, 3);
  const std::string file = (dir_.path() / "graphs.gph").string();
  ASSERT_EQ(SavePanelState(panel_, file, 1), 0);

  // A second panel with the starting values, so whatever differs from them after the recall must
  // have come from the file.
  const int other = LoadPanel(0, uir_, 1);
  ASSERT_EQ(RecallPanelState(other, file, 1), 0);
  const auto& plots = *ui_->Plots(other, G_GRAPH);
  ASSERT_EQ(plots.size(), 2u);
  EXPECT_EQ(plots[0].style, (PlotStyle{VAL_VERTICAL_BAR, VAL_EMPTY_SQUARE, VAL_SOLID, 0}));
  EXPECT_EQ(plots[1].style, (PlotStyle{VAL_SCATTER, VAL_SOLID_CIRCLE, VAL_SOLID, 1}));
  EXPECT_EQ(plots[1].color, 0xFF0000);
  const auto* axes = ui_->Axes(other, G_GRAPH);
  EXPECT_EQ(axes->xmax, 720);
  EXPECT_EQ(axes->ymax, 20);
  int value = 0;
  GetCtrlAttribute(other, G_GRAPH, ATTR_XDIVISIONS, &value);
  EXPECT_EQ(value, 8);
  GetCtrlAttribute(other, G_GRAPH, ATTR_YDIVISIONS, &value);
  EXPECT_EQ(value, VAL_AUTO);
  GetCtrlAttribute(other, G_GRAPH, ATTR_YREVERSE, &value);
  EXPECT_EQ(value, 1);
  GetCtrlAttribute(other, G_STRIP, ATTR_POINTS_PER_SCREEN, &value);
  EXPECT_EQ(value, 5);
  GetCtrlAttribute(other, G_STRIP, ATTR_YDIVISIONS, &value);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(ui_->TraceColor(other, G_STRIP, 3), 0xABCDEF);
  EXPECT_EQ(ui_->TraceVisible(other, G_STRIP, 1), 0);
  // The two points scrolled off the screen are saved too, not just the five shown.
  EXPECT_EQ(ui_->StripPoints(other, G_STRIP)->size(), 7u);
  EXPECT_EQ(ui_->Axes(other, G_STRIP)->xmin, 2);  // the x axis follows the recalled points

  // A plot whose style is unknown makes the file damaged: nothing is recalled.
  std::string text = test_files::ReadText(file);
  // Finds the four style numbers of the scatter plot. The bar plot cannot match, since its point
  // frequency is 0. The 8 characters replaced leave out the line end, so the record keeps its
  // shape and just the plot style becomes 7.
  const std::size_t style = text.find(" 2 9 0 1\n");
  ASSERT_NE(style, std::string::npos);
  text.replace(style, 8, " 7 9 0 1");
  test_files::WriteText(file, text);
  // Emptied first, because plots left from the good recall would hide whether the damaged file had
  // added any.
  DeleteGraphPlot(other, G_GRAPH, -1, 1);
  EXPECT_EQ(RecallPanelState(other, file, 1), UIE_FILE_FAILED);
  EXPECT_TRUE(ui_->Plots(other, G_GRAPH)->empty());
}

TEST_F(HeadlessGraphTest, PanelStateWithoutTheNewFieldsIsStillRead) {
  const std::string file = (dir_.path() / "old.gph").string();
  // The plot record ends after its points, without style numbers, and the graph record has its
  // ranges alone. Such a file must load, with the default style for the plot.
  test_files::WriteText(file,
                        "marsolt panel state 1\n"
                        "state 1 G\n"
                        "  graph 1 0 10 -1 1\n"
                        "  plot 1 255 2 0 0 1 1\n"
                        "  strip 2 2 0 3 0 7\n"
                        "  point 2 1.5 2.5\n"
                        "end\n");
  ASSERT_EQ(RecallPanelState(panel_, file, 1), 0);
  const auto& plots = *ui_->Plots(panel_, G_GRAPH);
  ASSERT_EQ(plots.size(), 1u);
  EXPECT_EQ(plots[0].style, PlotStyle{});
  // Fields the file does not have leave the fresh panel's values: automatic divisions and an axis
  // that is not reversed.
  EXPECT_EQ(Attr(G_GRAPH, ATTR_XDIVISIONS), VAL_AUTO);
  EXPECT_EQ(Attr(G_GRAPH, ATTR_YREVERSE), 0);
  // The file names two traces where the panel was loaded with three. The recalled count takes
  // over, and the point's two values fit it.
  EXPECT_EQ(Attr(G_STRIP, ATTR_NUM_TRACES), 2);
  EXPECT_EQ(ui_->StripValues(panel_, G_STRIP, 2), std::vector<double>{2.5});
}

}  // namespace
