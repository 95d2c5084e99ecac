// One table of graph and strip-chart operations, run through the platform's free functions against
// the Qt backend (real widgets, offscreen) and against the headless backend. Every step returns what
// a program or a test can observe afterwards (return codes, attribute values, axis ranges and modes,
// plot counts and styles, the values a strip chart shows); both backends must give the same, and
// that must be what the step expects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "platform/plot_rules.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_graph.h"
#include "platform/qt/qt_panel_window.h"
#include "platform/qt/qt_plot_set.h"
#include "qt_test_util.h"
#include "test_files_util.h"

namespace {

// These must match the control ids in kUir, whose control names QtSide::Graph looks up.
constexpr int A_GRAPH = 1, A_STRIP = 2;

// The strip chart's 3 traces and 4 points are the starting state that the strip steps below count
// from.
const char* const kUir = R"(
panel A 1 "Agreement" top=0 left=0 height=400 width=600
  control A_GRAPH 1 graph top=10 left=10 height=300 width=400
  control A_STRIP 2 stripchart top=10 left=10 height=300 width=400 traces=3 points=4
end
)";

using Observed = std::vector<double>;

// A backend installed for the free functions, and its own way of reading back what it shows.
class Side {
 public:
  virtual ~Side() = default;
  // Has to run before any reader below, since each side's backend pointer is null until then.
  virtual void Install() = 0;
  // xmin, xmax, ymin, ymax, x mode, y mode.
  virtual Observed Axes(int panel, int control) const = 0;
  // One entry for each plot in plotting order, so the size also serves as the plot count.
  virtual std::vector<PlotStyle> Styles(int panel, int control) const = 0;
  virtual std::vector<double> StripValues(int panel, int control, int trace) const = 0;
  virtual bool RedrawHeld(int panel, int control) const = 0;
  virtual int TraceColor(int panel, int control, int trace) const = 0;
  virtual int TraceVisible(int panel, int control, int trace) const = 0;
};

// Reads the state back from the graph widget itself, so a value the backend accepted but never
// passed on to the widget shows up as a difference.
class QtSide : public Side {
 public:
  void Install() override {
    qt_test::App();
    auto backend = std::make_unique<QtBackend>();
    ui_ = backend.get();
    SetUiBackend(std::move(backend));
  }
  Observed Axes(int panel, int control) const override {
    QtGraph* g = Graph(panel, control);
    // The modes become doubles so that one flat list can hold everything a step observes.
    return {g->xAxis->range().lower, g->xAxis->range().upper, g->yAxis->range().lower,
            g->yAxis->range().upper, double(g->XMode()),      double(g->YMode())};
  }
  std::vector<PlotStyle> Styles(int panel, int control) const override {
    std::vector<PlotStyle> styles;
    for (const QtPlotSet::PlotView& plot : Graph(panel, control)->Plots()->Plots()) styles.push_back(plot.style);
    return styles;
  }
  std::vector<double> StripValues(int panel, int control, int trace) const override {
    return Graph(panel, control)->StripValues(trace);
  }
  bool RedrawHeld(int panel, int control) const override { return Graph(panel, control)->RedrawHeld(); }
  int TraceColor(int panel, int control, int trace) const override {
    // The return code is dropped; a -1 in the result means the call set no colour.
    int rgb = -1;
    Graph(panel, control)->TraceColor(trace, &rgb);
    return rgb;
  }
  int TraceVisible(int panel, int control, int trace) const override {
    int visible = -1;
    Graph(panel, control)->TraceVisible(trace, &visible);
    return visible;
  }

 private:
  // Looks the widget up by its object name. Any id other than A_GRAPH is taken to be the strip
  // chart.
  QtGraph* Graph(int panel, int control) const {
    QtGraph* graph = ui_->PanelWindow(panel)->findChild<QtGraph*>(control == A_GRAPH ? "A_GRAPH" : "A_STRIP");
    EXPECT_NE(graph, nullptr);
    return graph;
  }
  QtBackend* ui_ = nullptr;
};

// Has no widgets to ask, so it reads the records the headless backend keeps, in the same order and
// units as QtSide.
class HeadlessSide : public Side {
 public:
  void Install() override { ui_ = HeadlessBackend::InstallHeadless(); }
  Observed Axes(int panel, int control) const override {
    const HeadlessBackend::AxisRange& a = *ui_->Axes(panel, control);
    return {a.xmin, a.xmax, a.ymin, a.ymax, double(a.xMode), double(a.yMode)};
  }
  std::vector<PlotStyle> Styles(int panel, int control) const override {
    std::vector<PlotStyle> styles;
    for (const HeadlessBackend::Plot& plot : *ui_->Plots(panel, control)) styles.push_back(plot.style);
    return styles;
  }
  std::vector<double> StripValues(int panel, int control, int trace) const override {
    return ui_->StripValues(panel, control, trace);
  }
  bool RedrawHeld(int panel, int control) const override { return ui_->RedrawHeld(panel, control); }
  int TraceColor(int panel, int control, int trace) const override { return ui_->TraceColor(panel, control, trace); }
  int TraceVisible(int panel, int control, int trace) const override {
    return ui_->TraceVisible(panel, control, trace);
  }

 private:
  HeadlessBackend* ui_ = nullptr;
};

// What the steps work on.
struct Run {
  // Const, so a step can change things only through the platform's free functions and uses the
  // side just to look.
  const Side& side;
  int p = 0;

  // The return code and the value read back.
  Observed Attr(int control, int attr) const {
    // A value no attribute here has, so a refused read shows as the error code followed by -99.
    int value = -99;
    const int rc = GetCtrlAttribute(p, control, attr, &value);
    return {double(rc), double(value)};
  }
  Observed Axes(int control) const { return side.Axes(p, control); }
  double Plots() const { return double(side.Styles(p, A_GRAPH).size()); }
  double Held() const { return side.RedrawHeld(p, A_GRAPH) ? 1 : 0; }
  std::vector<double> Strip(int trace) const { return side.StripValues(p, A_STRIP, trace); }
  // Returns the new plot's handle or a negative code. The point count comes from x, so y needs at
  // least as many values.
  int Plot(std::vector<double> x, std::vector<double> y, PlotStyle s = {}, int color = 0xFF0000) const {
    return PlotXY(p, A_GRAPH, x.data(), y.data(), int(x.size()), s.plotStyle, s.pointStyle, s.lineStyle,
                  s.pointFrequency, color);
  }
  // Adds one point to each trace, the first value going to trace 1. The count is passed on
  // unchecked, so that steps can try too few or too many values.
  int Row(std::vector<double> values) const { return PlotStripChart(p, A_STRIP, values.data(), int(values.size())); }
};

// Puts the parts end to end. Braced lists are evaluated from left to right, so a call written in
// an earlier part has taken effect before a later part reads the axes or attributes; the steps
// depend on this.
Observed Join(std::initializer_list<Observed> parts) {
  Observed all;
  for (const Observed& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// `expected` lists numbers in the order `run` returns them, usually the return code first.
struct Step {
  const char* what;
  std::function<Observed(const Run&)> run;
  Observed expected;
};

// The fields are plot style, point style, line style and point frequency, in that order.
const PlotStyle kSticks{VAL_VERTICAL_BAR, VAL_EMPTY_SQUARE, VAL_SOLID, 0};
const PlotStyle kMarks{VAL_SCATTER, VAL_SOLID_CIRCLE, VAL_SOLID, 1};
// Doubles, so they can stand in the expected lists without a cast.
const double kBadAttr = UIE_BAD_ATTRIBUTE, kBadIndex = UIE_BAD_INDEX, kBadRange = UIE_BAD_RANGE;

// The order of the table matters: each step starts from the state the ones before it left. A plot
// or row added in the middle shifts later handles, counts and ranges. The table is built once and
// shared by both runs, so the lambdas must keep no state of their own.
const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = {
      // ---- graph: plots and their styles ----
      {"axes before any setting",
       [](const Run& r) { return r.Axes(A_GRAPH); },
       {plot_rules::kGraphXMin, plot_rules::kGraphXMax, plot_rules::kGraphYMin, plot_rules::kGraphYMax, 0, 0}},
      {"plot a thin line",
       [](const Run& r) {
         // The first number is the plot handle, the second the plot count. They part ways once
         // plots are deleted, as handles go on counting.
         return Observed{double(r.Plot({0, 1}, {0, 1})), r.Plots()};
       },
       {1, 1}},
      {"plot a vertical bar",
       [](const Run& r) {
         return Observed{double(r.Plot({4, 4}, {0, 3}, kSticks)), r.Plots()};
       },
       {2, 2}},
      {"plot marked points",
       [](const Run& r) {
         return Observed{double(r.Plot({-1, 2, 5}, {1, -2, 6}, kMarks)), r.Plots()};
       },
       {3, 3}},
      {"plot styles are kept",
       [](const Run& r) {
         // Four numbers per plot: 0, 10, 0, 0 for the default line, 5, 1, 0, 0 for kSticks and 2,
         // 9, 0, 1 for kMarks.
         Observed flat;
         for (const PlotStyle& s : r.side.Styles(r.p, A_GRAPH)) {
           flat.insert(flat.end(),
                       {double(s.plotStyle), double(s.pointStyle), double(s.lineStyle), double(s.pointFrequency)});
         }
         return flat;
       },
       {0, 10, 0, 0, 5, 1, 0, 0, 2, 9, 0, 1}},
      {"plot style 3 is refused",
       [](const Run& r) {
         // A refused plot leaves the count at 3 and uses up no handle: the next accepted plot gets
         // 4.
         return Observed{double(r.Plot({0, 1}, {0, 1}, {3, VAL_NO_POINT, VAL_SOLID, 0})), r.Plots()};
       },
       {kBadAttr, 3}},
      {"a plot of no points is refused",
       [](const Run& r) {
         // The null arrays go with a count of 0, which is refused as a bad index rather than a bad
         // attribute.
         return Observed{double(PlotXY(r.p, A_GRAPH, nullptr, nullptr, 0, 0)), r.Plots()};
       },
       {kBadIndex, 3}},
      {"a strip chart takes no XY plot",
       [](const Run& r) {
         const double x[] = {0};
         return Observed{double(PlotXY(r.p, A_STRIP, x, x, 1, 0))};
       },
       {double(UIE_BAD_CONTROL)}},
      {"delete one plot",
       [](const Run& r) {
         // Removes handle 2, the vertical bar; the last argument asks for an immediate redraw.
         return Observed{double(DeleteGraphPlot(r.p, A_GRAPH, 2, 1)), r.Plots()};
       },
       {0, 2}},
      {"delete it again",
       [](const Run& r) {
         // Handle 2 stays unknown although two plots remain, so handles are not positions in the
         // list.
         return Observed{double(DeleteGraphPlot(r.p, A_GRAPH, 2, 1)), r.Plots()};
       },
       {kBadIndex, 2}},

      // ---- graph: axis modes ----
      {"manual ranges",
       [](const Run& r) {
         // The return code is followed by x 0 to 10, y -5 to 5 and the two manual modes, 0 and 0.
         return Join({{double(SetAxisRange(r.p, A_GRAPH, VAL_MANUAL, 0, 10, VAL_MANUAL, -5, 5))}, r.Axes(A_GRAPH)});
       },
       {0, 0, 10, -5, 5, 0, 0}},
      {"an empty range is refused",
       [](const Run& r) {
         // Only x is empty, yet the valid y range 0 to 1 is not applied either: a refused call
         // changes neither axis.
         return Join({{double(SetAxisRange(r.p, A_GRAPH, VAL_MANUAL, 3, 3, VAL_MANUAL, 0, 1))}, r.Axes(A_GRAPH)});
       },
       {kBadRange, 0, 10, -5, 5, 0, 0}},
      {"a reversed range is refused",
       [](const Run& r) {
         return Join({{double(SetAxisRange(r.p, A_GRAPH, VAL_NO_CHANGE, 0, 0, VAL_MANUAL, 5, -5))}, r.Axes(A_GRAPH)});
       },
       {kBadRange, 0, 10, -5, 5, 0, 0}},
      {"an unknown mode is refused",
       [](const Run& r) { return Observed{double(SetAxisRange(r.p, A_GRAPH, 7, 0, 1, VAL_MANUAL, 0, 1))}; },
       {kBadAttr}},
      {"autoscale fits all plots",
       [](const Run& r) {
         // Handles 1 and 3 remain. Their x values 0, 1 and -1, 2, 5 span -1 to 5, and their y
         // values 0, 1 and 1, -2, 6 span -2 to 6. The limits passed as 0 are ignored in this mode.
         return Join({{double(SetAxisRange(r.p, A_GRAPH, VAL_AUTOSCALE, 0, 0, VAL_AUTOSCALE, 0, 0))}, r.Axes(A_GRAPH)});
       },
       {0, -1, 5, -2, 6, 1, 1}},
      {"an autoscaled axis follows a new plot",
       [](const Run& r) {
         // Handle 4 reaches x 8 and y 10, so both upper ends grow while the lower ends stay.
         return Join({{double(r.Plot({7, 8}, {0, 10}))}, r.Axes(A_GRAPH)});
       },
       {4, -1, 8, -2, 10, 1, 1}},
      {"lock keeps what is shown",
       [](const Run& r) {
         // Locking freezes the range on show; the zeros passed as limits are not used.
         return Join({{double(SetAxisRange(r.p, A_GRAPH, VAL_LOCK, 0, 0, VAL_LOCK, 0, 0))}, r.Axes(A_GRAPH)});
       },
       {0, -1, 8, -2, 10, 2, 2}},
      {"locked axes ignore new plots",
       [](const Run& r) {
         // The point at 20, 30 lies outside both axes and moves neither. It is still stored, which
         // the next step relies on.
         return Join({{double(r.Plot({20}, {30}, kMarks))}, r.Axes(A_GRAPH)});
       },
       {5, -1, 8, -2, 10, 2, 2}},
      {"no change keeps the other axis and its mode",
       [](const Run& r) {
         // The y axis now reaches 30, taken from the point at x 20, although the locked x axis
         // ends at 8: autoscaling looks at all plots, not just those in view.
         return Join({{double(SetAxisRange(r.p, A_GRAPH, VAL_NO_CHANGE, 0, 0, VAL_AUTOSCALE, 0, 0))}, r.Axes(A_GRAPH)});
       },
       {0, -1, 8, -2, 30, 2, 1}},
      {"deleting everything leaves the axes",
       [](const Run& r) {
         // Handle -1 stands for every plot. The autoscaled y axis keeps -2 to 30 because nothing
         // is left to fit.
         return Join({{double(DeleteGraphPlot(r.p, A_GRAPH, -1, 1)), r.Plots()}, r.Axes(A_GRAPH)});
       },
       {0, 0, -1, 8, -2, 30, 2, 1}},
      {"autoscale with nothing plotted leaves the axes",
       [](const Run& r) {
         // The ranges stay but the modes do change, to 1 and 1, so the next plot is fitted on both
         // axes.
         return Join({{double(SetAxisRange(r.p, A_GRAPH, VAL_AUTOSCALE, 0, 0, VAL_AUTOSCALE, 0, 0))}, r.Axes(A_GRAPH)});
       },
       {0, -1, 8, -2, 30, 1, 1}},
      {"autoscale of one value keeps the width around it",
       [](const Run& r) {
         // A single value has no width of its own, so the old one is centred on it: x was 9 wide,
         // giving 2 ± 4.5, or -2.5 to 6.5; y was 32 wide, giving 3 ± 16, or -13 to 19.
         return Join({{double(r.Plot({2, 2}, {3, 3}))}, r.Axes(A_GRAPH)});
       },
       {6, -2.5, 6.5, -13, 19, 1, 1}},

      // ---- graph: attributes ----
      {"refresh off holds plotting back",
       [](const Run& r) {
         // The results are the setter's code, the held flag 1, then code 0 and value 0 from
         // reading the attribute back.
         const int rc = SetCtrlAttribute(r.p, A_GRAPH, ATTR_REFRESH_GRAPH, 0);
         r.Plot({0, 1}, {0, 1});
         return Join({{double(rc), r.Held()}, r.Attr(A_GRAPH, ATTR_REFRESH_GRAPH)});
       },
       {0, 1, 0, 0}},
      {"RefreshGraph shows it",
       [](const Run& r) {
         // Shows what waited without switching the attribute back on; a later step does that.
         return Observed{double(RefreshGraph(r.p, A_GRAPH)), r.Held()};
       },
       {0, 0}},
      {"deleting with refresh 0 is held back too",
       [](const Run& r) {
         // The plots are gone from the count at once. Only the drawing waits, which is why Held
         // gives 1 beside a count of 0.
         return Observed{double(DeleteGraphPlot(r.p, A_GRAPH, -1, 0)), r.Plots(), r.Held()};
       },
       {0, 0, 1}},
      {"refresh on again shows what waited",
       [](const Run& r) {
         // Switching the attribute on redraws by itself: Held drops to 0 with no RefreshGraph
         // call.
         return Join({{double(SetCtrlAttribute(r.p, A_GRAPH, ATTR_REFRESH_GRAPH, 1)), r.Held()},
                      r.Attr(A_GRAPH, ATTR_REFRESH_GRAPH)});
       },
       {0, 0, 0, 1}},
      {"divisions start automatic",
       [](const Run& r) {
         return Join({r.Attr(A_GRAPH, ATTR_XDIVISIONS), r.Attr(A_GRAPH, ATTR_YDIVISIONS)});
       },
       {0, VAL_AUTO, 0, VAL_AUTO}},
      {"x divisions",
       [](const Run& r) {
         return Join({{double(SetCtrlAttribute(r.p, A_GRAPH, ATTR_XDIVISIONS, 4))}, r.Attr(A_GRAPH, ATTR_XDIVISIONS)});
       },
       {0, 0, 4}},
      {"no divisions is refused",
       [](const Run& r) {
         // Both zero and a negative number other than VAL_AUTO are refused, and the 4 set before
         // survives.
         return Join({{double(SetCtrlAttribute(r.p, A_GRAPH, ATTR_XDIVISIONS, 0)),
                       double(SetCtrlAttribute(r.p, A_GRAPH, ATTR_YDIVISIONS, -2))},
                      r.Attr(A_GRAPH, ATTR_XDIVISIONS)});
       },
       {kBadAttr, kBadAttr, 0, 4}},
      {"y divisions back to automatic",
       [](const Run& r) {
         // The y axis is still automatic here, so it gets a fixed count first; otherwise the
         // return to VAL_AUTO would prove nothing.
         SetCtrlAttribute(r.p, A_GRAPH, ATTR_YDIVISIONS, 2);
         return Join(
             {{double(SetCtrlAttribute(r.p, A_GRAPH, ATTR_YDIVISIONS, VAL_AUTO))}, r.Attr(A_GRAPH, ATTR_YDIVISIONS)});
       },
       {0, 0, VAL_AUTO}},
      {"y reversal",
       [](const Run& r) {
         // Read before the change, so the expected list shows 0 turning into 1, each value after
         // its own return code.
         const Observed before = r.Attr(A_GRAPH, ATTR_YREVERSE);
         return Join(
             {before, {double(SetCtrlAttribute(r.p, A_GRAPH, ATTR_YREVERSE, 1))}, r.Attr(A_GRAPH, ATTR_YREVERSE)});
       },
       {0, 0, 0, 0, 1}},
      {"a range change keeps the reversal",
       [](const Run& r) {
         // Guards against a range change that sets the axis up anew and loses its direction.
         SetAxisRange(r.p, A_GRAPH, VAL_MANUAL, 0, 7, VAL_MANUAL, 0, 20);
         return r.Attr(A_GRAPH, ATTR_YREVERSE);
       },
       {0, 1}},
      {"smooth update is taken and read back",
       [](const Run& r) {
         const Observed before = r.Attr(A_GRAPH, ATTR_SMOOTH_UPDATE);
         return Join({before,
                      {double(SetCtrlAttribute(r.p, A_GRAPH, ATTR_SMOOTH_UPDATE, 1))},
                      r.Attr(A_GRAPH, ATTR_SMOOTH_UPDATE)});
       },
       {0, 0, 0, 0, 1}},
      {"a graph has no strip-chart attributes",
       [](const Run& r) {
         // The setter gives one code; the failed read gives another and leaves Attr's -99 in
         // place.
         return Join(
             {{double(SetCtrlAttribute(r.p, A_GRAPH, ATTR_POINTS_PER_SCREEN, 10))}, r.Attr(A_GRAPH, ATTR_NUM_TRACES)});
       },
       {kBadAttr, kBadAttr, -99}},

      // ---- strip chart ----
      {"strip chart before any setting",
       [](const Run& r) {
         // Four points per screen give an x axis from 0 to 3, the index of the last point. Traces
         // count from 1, so 3 is the last one.
         return Join({r.Attr(A_STRIP, ATTR_NUM_TRACES),
                      r.Attr(A_STRIP, ATTR_POINTS_PER_SCREEN),
                      r.Axes(A_STRIP),
                      {double(r.side.TraceColor(r.p, A_STRIP, 3))}});
       },
       {0, 3, 0, 4, 0, 3, plot_rules::kStripYMin, plot_rules::kStripYMax, 0, 0,
        double(plot_rules::DefaultTraceColor(3))}},
      {"fewer values than traces are refused",
       [](const Run& r) {
         // Nothing is stored on refusal: trace 1 is still empty, not one value ahead of trace 3.
         return Observed{double(r.Row({1, 2})), double(r.Strip(1).size())};
       },
       {kBadIndex, 0}},
      {"values beyond the traces are ignored",
       [](const Run& r) {
         // The 4 has no trace to go to. Each trace now holds one value, and this row still counts
         // in the steps below.
         return Join({{double(r.Row({1, 2, 3, 4}))}, r.Strip(1), r.Strip(2), r.Strip(3)});
       },
       {0, 1, 2, 3}},
      {"the chart shows the last points per screen",
       [](const Run& r) {
         // Trace 1 has received 1, 10, 11, 12, 13, 14. With four per screen the last four show, at
         // point indices 2 to 5, which become the x range.
         for (double v = 10; v < 15; ++v) r.Row({v, v + 10, v + 20});
         return Join({r.Strip(1), r.Axes(A_STRIP)});
       },
       {11, 12, 13, 14, 2, 5, 0, 7, 0, 0}},
      {"more points per screen",
       [](const Run& r) {
         // The 1 and 10 that had scrolled out come back, so old points are kept and not thrown
         // away. Six points fit in ten, so x runs from 0 to 9.
         return Join({{double(SetCtrlAttribute(r.p, A_STRIP, ATTR_POINTS_PER_SCREEN, 10))},
                      r.Attr(A_STRIP, ATTR_POINTS_PER_SCREEN),
                      r.Strip(1),
                      r.Axes(A_STRIP)});
       },
       {0, 0, 10, 1, 10, 11, 12, 13, 14, 0, 9, 0, 7, 0, 0}},
      {"no points per screen is refused",
       [](const Run& r) {
         return Join({{double(SetCtrlAttribute(r.p, A_STRIP, ATTR_POINTS_PER_SCREEN, 0))},
                      r.Attr(A_STRIP, ATTR_POINTS_PER_SCREEN)});
       },
       {kBadAttr, 0, 10}},
      {"a strip chart's x axis takes no range",
       [](const Run& r) {
         // The x axis follows the points, so a manual range for it is refused, and the y range in
         // the same call is dropped too: it stays 0 to 7.
         return Join({{double(SetAxisRange(r.p, A_STRIP, VAL_MANUAL, 0, 1, VAL_MANUAL, 0, 1))}, r.Axes(A_STRIP)});
       },
       {kBadAttr, 0, 9, 0, 7, 0, 0}},
      {"strip y autoscale fits the points shown",
       [](const Run& r) {
         // VAL_NO_CHANGE for x makes the call acceptable. The fit covers all three traces: 1 comes
         // from trace 1's first row and 34 from trace 3's last.
         return Join({{double(SetAxisRange(r.p, A_STRIP, VAL_NO_CHANGE, 0, 0, VAL_AUTOSCALE, 0, 0))}, r.Axes(A_STRIP)});
       },
       {0, 0, 9, 1, 34, 0, 1}},
      {"the autoscaled strip axis follows new points",
       [](const Run& r) {
         // This is the seventh point, still within ten, so x stays 0 to 9 while y widens to take
         // in -5 and 50.
         return Join({{double(r.Row({-5, 0, 50}))}, r.Axes(A_STRIP)});
       },
       {0, 0, 9, -5, 50, 0, 1}},
      {"a strip chart has y divisions and no other graph attribute",
       [](const Run& r) {
         // Here x divisions, reversal and refresh are all refused, although the graph accepted
         // each of them above.
         return Join({{double(SetCtrlAttribute(r.p, A_STRIP, ATTR_YDIVISIONS, 5))},
                      r.Attr(A_STRIP, ATTR_YDIVISIONS),
                      {double(SetCtrlAttribute(r.p, A_STRIP, ATTR_XDIVISIONS, 5)),
                       double(SetCtrlAttribute(r.p, A_STRIP, ATTR_YREVERSE, 1)),
                       double(SetCtrlAttribute(r.p, A_STRIP, ATTR_REFRESH_GRAPH, 0))}});
       },
       {0, 0, 5, kBadAttr, kBadAttr, kBadAttr}},
      {"trace colours and visibility",
       [](const Run& r) {
         // Traces 2 and 3 are changed and trace 2's visibility is read as a control. Indices 4 and
         // 0 lie just outside the three traces and are refused.
         const int color = SetTraceAttribute(r.p, A_STRIP, 2, ATTR_TRACE_COLOR, 0x123456);
         const int visible = SetTraceAttribute(r.p, A_STRIP, 3, ATTR_TRACE_VISIBLE, 0);
         return Observed{double(color),
                         double(visible),
                         double(r.side.TraceColor(r.p, A_STRIP, 2)),
                         double(r.side.TraceVisible(r.p, A_STRIP, 3)),
                         double(r.side.TraceVisible(r.p, A_STRIP, 2)),
                         double(SetTraceAttribute(r.p, A_STRIP, 4, ATTR_TRACE_COLOR, 0)),
                         double(SetTraceAttribute(r.p, A_STRIP, 0, ATTR_TRACE_COLOR, 0))};
       },
       {0, 0, 0x123456, 0, 1, kBadIndex, kBadIndex}},
      {"64 traces: the chart starts empty, kept traces keep their colours",
       [](const Run& r) {
         // Trace 2 keeps the colour set in the step before, while the new trace 64 gets its
         // default. A row of three values, enough until now, is too short for 64 traces.
         return Join({{double(SetCtrlAttribute(r.p, A_STRIP, ATTR_NUM_TRACES, 64))},
                      r.Attr(A_STRIP, ATTR_NUM_TRACES),
                      {double(r.Strip(1).size()), double(r.side.TraceColor(r.p, A_STRIP, 2)),
                       double(r.side.TraceColor(r.p, A_STRIP, 64)), double(r.Row({1, 2, 3}))}});
       },
       {0, 0, 64, 0, 0x123456, double(plot_rules::DefaultTraceColor(64)), kBadIndex}},
      {"65 traces are refused",
       [](const Run& r) {
         // One past each end of the accepted 1 to 64; the count stays at 64.
         return Join({{double(SetCtrlAttribute(r.p, A_STRIP, ATTR_NUM_TRACES, 65)),
                       double(SetCtrlAttribute(r.p, A_STRIP, ATTR_NUM_TRACES, 0))},
                      r.Attr(A_STRIP, ATTR_NUM_TRACES)});
       },
       {kBadAttr, kBadAttr, 0, 64}},
      {"a cleared strip chart starts again at x 0",
       [](const Run& r) {
         // A row needs 64 values now. All are 1, so the autoscaled y axis keeps its earlier width
         // of 55, from -5 to 50, around them: 1 ± 27.5 gives -26.5 to 28.5. Clearing empties the
         // traces but leaves that range.
         std::vector<double> row(64, 1.0);
         r.Row(row);
         r.Row(row);
         const double held = double(r.Strip(64).size());
         return Join({{held, double(ClearStripChart(r.p, A_STRIP)), double(r.Strip(64).size())}, r.Axes(A_STRIP)});
       },
       {2, 0, 0, 0, 9, -26.5, 28.5, 0, 1}},
  };
  return steps;
}

// Plays the whole table on one panel that is loaded once, so state carries over from step to step.
// Results keep the table's order, which lets the test pair them by index.
std::vector<Observed> RunAll(Side& side, const std::string& uir) {
  side.Install();
  Run run{side};
  run.p = LoadPanel(0, uir, 1);
  EXPECT_GT(run.p, 0);
  std::vector<Observed> results;
  for (const Step& step : Steps()) results.push_back(step.run(run));
  // Uninstalls the backend so the next run starts from nothing. The side's own pointer is not used
  // after this.
  SetUiBackend(nullptr);
  return results;
}

TEST(GraphAgreementTest, BothBackendsGiveTheSameResults) {
  test_files::ScratchDir dir("graph_agreement_");
  const std::string uir = (dir.path() / "agreement.uir").string();
  // Both runs load this same file, so a difference between them cannot come from the resource
  // text.
  test_files::WriteText(uir, kUir);
  QtSide qt;
  HeadlessSide headless;
  const std::vector<Observed> fromQt = RunAll(qt, uir);
  const std::vector<Observed> fromHeadless = RunAll(headless, uir);
  // Stops here on a wrong length, because the loop indexes both lists by step.
  ASSERT_EQ(fromQt.size(), Steps().size());
  ASSERT_EQ(fromHeadless.size(), Steps().size());
  for (std::size_t i = 0; i < Steps().size(); ++i) {
    const Step& step = Steps()[i];
    // The first check shows that the backends disagree; the next two tell which of them left the
    // expected values. Doubles are compared exactly, so the steps use numbers such as -26.5 that
    // binary holds without rounding.
    EXPECT_EQ(fromQt[i], fromHeadless[i]) << step.what;
    EXPECT_EQ(fromQt[i], step.expected) << "Qt: " << step.what;
    EXPECT_EQ(fromHeadless[i], step.expected) << "headless: " << step.what;
  }
}

}  // namespace
