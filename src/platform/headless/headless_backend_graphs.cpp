// Graph and strip-chart operations and attributes of the headless backend, and reading back what
// they hold. The rules are those of platform/plot_rules.h, shared with the Qt backend.
#include <algorithm>

#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_backend_internal.h"

using headless::IsPlotKind;
using headless::kMaxStripTraces;
using plot_rules::DataBounds;

namespace {

// The rows of a strip chart that it shows: the last `pointsPerScreen`.
std::size_t FirstShownRow(std::size_t rows, int pointsPerScreen) {
  // The comparison comes first because the subtraction is unsigned and would wrap. With 100 points
  // per screen, 250 rows start at row 150, while 30 rows start at 0. The cast needs a count that
  // is not negative; InitPlotControl and ATTR_POINTS_PER_SCREEN keep it at 1 or more.
  return rows > static_cast<std::size_t>(pointsPerScreen) ? rows - static_cast<std::size_t>(pointsPerScreen) : 0;
}

}  // namespace

void HeadlessBackend::InitPlotControl(Control& c, const UirControl& def) {
  // Set before FollowData runs below, which needs the window size to work out the x range.
  c.pointsPerScreen = std::max(1, def.IntOption("points", plot_rules::kDefaultPointsPerScreen));
  if (c.kind == CtrlKind::StripChart) {
    SetTraceCount(c, std::clamp(def.IntOption("traces", 1), 1, kMaxStripTraces));
    c.axes.ymin = plot_rules::kStripYMin;
    c.axes.ymax = plot_rules::kStripYMax;
    // No x range is assigned for a strip chart, because FollowData derives it from the number of
    // rows and the window. A graph instead starts with fixed ranges on both axes.
    FollowData(c);
  } else {
    c.axes.xmin = plot_rules::kGraphXMin;
    c.axes.xmax = plot_rules::kGraphXMax;
    c.axes.ymin = plot_rules::kGraphYMin;
    c.axes.ymax = plot_rules::kGraphYMax;
  }
}

void HeadlessBackend::SetTraceCount(Control& c, int count) {
  // Traces that exist before and after keep their color and visibility; only added ones get
  // defaults. Growing from 2 to 4 fills indexes 2 and 3 with the default colors of traces 3 and 4,
  // since trace numbers start at 1. When shrinking, the loop does not run.
  const std::size_t kept = std::min(c.traces.size(), static_cast<std::size_t>(count));
  c.traces.resize(static_cast<std::size_t>(count));
  for (std::size_t i = kept; i < c.traces.size(); ++i) {
    c.traces[i] = Trace{plot_rules::DefaultTraceColor(static_cast<int>(i) + 1), true};
  }
}

// After a change of the data or the window: the strip chart's x axis follows its points, and an
// autoscaled axis is fitted to what is plotted (a strip chart: the points it shows).
void HeadlessBackend::FollowData(Control& c) {
  if (c.kind == CtrlKind::StripChart) {
    // This runs in every axis mode, so it has to come before the early return for axes that are
    // not autoscaled.
    plot_rules::StripXRange(static_cast<long>(c.strip.size()), c.pointsPerScreen, &c.axes.xmin, &c.axes.xmax);
  }
  if (c.axes.xMode != VAL_AUTOSCALE && c.axes.yMode != VAL_AUTOSCALE) return;
  DataBounds x, y;
  if (c.kind == CtrlKind::StripChart) {
    for (std::size_t r = FirstShownRow(c.strip.size(), c.pointsPerScreen); r < c.strip.size(); ++r) {
      // Only y is gathered, as a strip chart's x range comes from its row count. Values of hidden
      // traces count too, so SetTraceAttribute has no need to refit the axis when it changes
      // visibility.
      for (double v : c.strip[r]) y.Add(v);
    }
  } else {
    for (const Plot& plot : c.plots) {
      for (double v : plot.x) x.Add(v);
      for (double v : plot.y) y.Add(v);
    }
  }
  // Each axis is fitted only in its own autoscale mode, so a manual range on the other one
  // survives.
  if (c.axes.xMode == VAL_AUTOSCALE) plot_rules::FitAxis(x, &c.axes.xmin, &c.axes.xmax);
  if (c.axes.yMode == VAL_AUTOSCALE) plot_rules::FitAxis(y, &c.axes.ymin, &c.axes.ymax);
}

void HeadlessBackend::Changed(Control& c) {
  // The stored data has already changed by now; `held` only records that a redraw is still due. It
  // is cleared by RefreshGraph or by switching ATTR_REFRESH_GRAPH back on.
  if (!c.refreshGraph) c.held = true;
}

int HeadlessBackend::SetPlotAttribute(Control& c, int attr, int value) {
  // Returns kNotPlotAttribute only for attributes unknown to this switch. A known attribute on the
  // wrong kind of control gives UIE_BAD_ATTRIBUTE directly.
  const bool graph = c.kind == CtrlKind::Graph, strip = c.kind == CtrlKind::StripChart;
  switch (attr) {
    case ATTR_PLOT_AREA_WIDTH:
      // Nothing is laid out here: a test sets the width the program should find.
      if (!graph && !strip) return UIE_BAD_ATTRIBUTE;
      c.plotAreaWidth = std::max(0, value);
      return 0;
    case ATTR_XDIVISIONS:
    case ATTR_YDIVISIONS:
      // A strip chart takes y divisions only. GetPlotAttribute draws the same line.
      if (!graph && !(strip && attr == ATTR_YDIVISIONS)) return UIE_BAD_ATTRIBUTE;
      if (value < 1 && value != VAL_AUTO) return UIE_BAD_ATTRIBUTE;
      (attr == ATTR_XDIVISIONS ? c.xDivisions : c.yDivisions) = value;
      Changed(c);
      return 0;
    case ATTR_YREVERSE:
      if (!graph) return UIE_BAD_ATTRIBUTE;
      c.yReverse = value != 0;
      Changed(c);
      return 0;
    case ATTR_REFRESH_GRAPH:
      if (!graph) return UIE_BAD_ATTRIBUTE;
      c.refreshGraph = value != 0;
      // Switching refresh on releases a held redraw but does not count as a refresh in
      // RefreshCount.
      if (c.refreshGraph) c.held = false;
      return 0;
    case ATTR_SMOOTH_UPDATE:
      if (!graph) return UIE_BAD_ATTRIBUTE;
      c.smoothUpdate = value != 0;
      return 0;
    case ATTR_POINTS_PER_SCREEN:
      if (!strip || value < 1) return UIE_BAD_ATTRIBUTE;
      // The rows themselves are kept, so widening the window brings old ones back. With 250 rows,
      // going from 100 to 200 points moves the first shown row from 150 to 50. The x range and any
      // autoscaled y range depend on this and are redone next.
      c.pointsPerScreen = value;
      FollowData(c);
      return 0;
    case ATTR_NUM_TRACES:
      if (!strip || value < 1 || value > kMaxStripTraces) return UIE_BAD_ATTRIBUTE;
      // Setting the count it already has must not reach the clear below, or the chart would lose
      // its data for nothing.
      if (value == static_cast<int>(c.traces.size())) return 0;
      // Old rows would lack the new traces' values: the chart starts empty with its new traces.
      c.strip.clear();
      SetTraceCount(c, value);
      FollowData(c);
      return 0;
    default:
      return kNotPlotAttribute;
  }
}

int HeadlessBackend::GetPlotAttribute(const Control& c, int attr, int* value) {
  const bool graph = c.kind == CtrlKind::Graph, strip = c.kind == CtrlKind::StripChart;
  int result = 0;
  switch (attr) {
    case ATTR_PLOT_AREA_WIDTH:
      if (!graph && !strip) return UIE_BAD_ATTRIBUTE;
      result = c.plotAreaWidth;
      break;
    case ATTR_XDIVISIONS:
      if (!graph) return UIE_BAD_ATTRIBUTE;
      result = c.xDivisions;
      break;
    case ATTR_YDIVISIONS:
      if (!graph && !strip) return UIE_BAD_ATTRIBUTE;
      result = c.yDivisions;
      break;
    case ATTR_YREVERSE:
    case ATTR_REFRESH_GRAPH:
    case ATTR_SMOOTH_UPDATE:
      if (!graph) return UIE_BAD_ATTRIBUTE;
      result = attr == ATTR_YREVERSE ? c.yReverse : attr == ATTR_REFRESH_GRAPH ? c.refreshGraph : c.smoothUpdate;
      break;
    case ATTR_POINTS_PER_SCREEN:
      if (!strip) return UIE_BAD_ATTRIBUTE;
      result = c.pointsPerScreen;
      break;
    case ATTR_NUM_TRACES:
      if (!strip) return UIE_BAD_ATTRIBUTE;
      result = static_cast<int>(c.traces.size());
      break;
    default:
      return kNotPlotAttribute;
  }
  // Reached only on success, so the caller's variable is left alone when an error or
  // kNotPlotAttribute is returned.
  if (value) *value = result;
  return 0;
}

int HeadlessBackend::PlotXY(int panel, int control, const double* x, const double* y, int count, const PlotStyle& style,
                            int color) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::Graph) return UIE_BAD_CONTROL;
  // All arguments are checked before a handle is taken, so a refused call leaves the graph and its
  // numbering unchanged.
  if (count < 1 || !x || !y) return UIE_BAD_INDEX;
  if (!plot_rules::ValidPlotStyle(style)) return UIE_BAD_ATTRIBUTE;
  Plot plot;
  // The counter belongs to the control and is not wound back by DeleteGraphPlot, so the handle of
  // a deleted plot is not given to a later one.
  plot.handle = c->nextPlot++;
  // The points are copied, so the caller may reuse or free its arrays after the call.
  plot.x.assign(x, x + count);
  plot.y.assign(y, y + count);
  plot.color = color;
  plot.style = style;
  c->plots.push_back(std::move(plot));
  FollowData(*c);
  Changed(*c);
  // Success is reported as the new plot's handle, not as 0. It is read from the stored plot, as
  // the local one has been moved from.
  return c->plots.back().handle;
}

int HeadlessBackend::DeleteGraphPlot(int panel, int control, int plot, int /*refresh*/) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::Graph) return UIE_BAD_CONTROL;
  // -1 removes every plot and succeeds on a graph that has none. An unknown handle returns before
  // anything is refitted or marked as held. The refresh argument is ignored: whether the redraw is
  // held depends on ATTR_REFRESH_GRAPH through Changed.
  if (plot == -1) {
    c->plots.clear();
  } else {
    auto it = std::find_if(c->plots.begin(), c->plots.end(), [plot](const Plot& p) { return p.handle == plot; });
    if (it == c->plots.end()) return UIE_BAD_INDEX;
    c->plots.erase(it);
  }
  FollowData(*c);
  Changed(*c);
  return 0;
}

int HeadlessBackend::SetAxisRange(int panel, int control, int xMode, double xmin, double xmax, int yMode, double ymin,
                                  double ymax) {
  using plot_rules::ShowableRange;
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsPlotKind(c->kind)) return UIE_BAD_CONTROL;
  // Every check comes before the first assignment, so a call that fails on one axis does not leave
  // the other half changed.
  if (!plot_rules::ValidAxisMode(xMode) || !plot_rules::ValidAxisMode(yMode)) return UIE_BAD_ATTRIBUTE;
  if (c->kind == CtrlKind::StripChart && xMode != VAL_NO_CHANGE) return UIE_BAD_ATTRIBUTE;
  // The limits matter only for an axis set to manual; in the other modes the numbers passed are
  // ignored and not checked.
  if ((xMode == VAL_MANUAL && !ShowableRange(xmin, xmax)) || (yMode == VAL_MANUAL && !ShowableRange(ymin, ymax))) {
    return UIE_BAD_RANGE;
  }
  // VAL_NO_CHANGE is an instruction, not a mode, and must not be stored: FollowData reads the
  // stored mode later on.
  if (xMode != VAL_NO_CHANGE) c->axes.xMode = xMode;
  if (yMode != VAL_NO_CHANGE) c->axes.yMode = yMode;
  if (xMode == VAL_MANUAL) {
    c->axes.xmin = xmin;
    c->axes.xmax = xmax;
  }
  if (yMode == VAL_MANUAL) {
    c->axes.ymin = ymin;
    c->axes.ymax = ymax;
  }
  // Makes a newly chosen autoscale take effect at once on the data already plotted. For x
  // autoscaled and y manual from 0 to 10, y was written above and only x is fitted here.
  FollowData(*c);
  Changed(*c);
  return 0;
}

int HeadlessBackend::SetAxisLabels(int panel, int control, const std::string& xname, const std::string& yname) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsPlotKind(c->kind)) return UIE_BAD_CONTROL;
  c->xname = xname;
  c->yname = yname;
  Changed(*c);
  return 0;
}

int HeadlessBackend::RefreshGraph(int panel, int control) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsPlotKind(c->kind)) return UIE_BAD_CONTROL;
  // Counts each successful call, even if no redraw was held. ATTR_REFRESH_GRAPH is not touched, so
  // if it is off, the next change is held again.
  ++c->refreshes;
  c->held = false;
  return 0;
}

int HeadlessBackend::PlotStripChart(int panel, int control, const double* values, int traces) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::StripChart) return UIE_BAD_CONTROL;
  // One value for each trace; values beyond the chart's traces are not plotted.
  if (!values || traces < static_cast<int>(c->traces.size())) return UIE_BAD_INDEX;
  // Each row has exactly one value per trace, which StripValues relies on when it indexes a row.
  // With 2 traces and 3 values passed, the first 2 are stored. Rows are not dropped when they
  // leave the window, so the history grows until the chart is cleared.
  c->strip.emplace_back(values, values + c->traces.size());
  FollowData(*c);
  return 0;
}

int HeadlessBackend::ClearStripChart(int panel, int control) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::StripChart) return UIE_BAD_CONTROL;
  c->strip.clear();
  // Brings the x range back to that of a chart with no rows. Traces keep their color and
  // visibility.
  FollowData(*c);
  return 0;
}

int HeadlessBackend::SetTraceAttribute(int panel, int control, int trace, int attr, int value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::StripChart) return UIE_BAD_CONTROL;
  // Traces are numbered from 1 for callers and stored from 0, so 0 is refused and the index below
  // is trace - 1.
  if (trace < 1 || trace > static_cast<int>(c->traces.size())) return UIE_BAD_INDEX;
  Trace& t = c->traces[static_cast<std::size_t>(trace - 1)];
  switch (attr) {
    case ATTR_TRACE_COLOR:
      t.color = value & 0xFFFFFF;
      return 0;
    case ATTR_TRACE_VISIBLE:
      t.visible = value != 0;
      return 0;
    default:
      return UIE_BAD_ATTRIBUTE;
  }
}

// ---- reading back ----

const std::vector<HeadlessBackend::Plot>* HeadlessBackend::Plots(int panel, int control) const {
  const Control* c = FindControl(panel, control);
  // Null tells a control that is no graph, or does not exist, from a graph without plots, which
  // gives an empty vector.
  return c && c->kind == CtrlKind::Graph ? &c->plots : nullptr;
}

const HeadlessBackend::AxisRange* HeadlessBackend::Axes(int panel, int control) const {
  const Control* c = FindControl(panel, control);
  return c && IsPlotKind(c->kind) ? &c->axes : nullptr;
}

const std::vector<std::vector<double>>* HeadlessBackend::StripPoints(int panel, int control) const {
  const Control* c = FindControl(panel, control);
  // Gives all rows since the last clear, including those that have left the window; StripValues
  // gives only the shown ones, for one trace.
  return c && c->kind == CtrlKind::StripChart ? &c->strip : nullptr;
}

std::vector<double> HeadlessBackend::StripValues(int panel, int control, int trace) const {
  std::vector<double> values;
  const Control* c = FindControl(panel, control);
  // An unknown control, a wrong kind and a bad trace number all give an empty result, the same as
  // a chart without points.
  if (!c || c->kind != CtrlKind::StripChart || trace < 1 || trace > static_cast<int>(c->traces.size())) return values;
  // With 5 rows and 3 points per screen this starts at row 2 and returns three values, oldest
  // first.
  for (std::size_t r = FirstShownRow(c->strip.size(), c->pointsPerScreen); r < c->strip.size(); ++r) {
    values.push_back(c->strip[r][static_cast<std::size_t>(trace - 1)]);
  }
  return values;
}

bool HeadlessBackend::RedrawHeld(int panel, int control) const {
  const Control* c = FindControl(panel, control);
  return c && c->held;
}

int HeadlessBackend::TraceColor(int panel, int control, int trace) const {
  const Control* c = FindControl(panel, control);
  // The kind is not tested: a control without traces fails the range test for every trace number
  // and gives -1.
  if (!c || trace < 1 || trace > static_cast<int>(c->traces.size())) return -1;
  return c->traces[static_cast<std::size_t>(trace - 1)].color;
}

int HeadlessBackend::TraceVisible(int panel, int control, int trace) const {
  const Control* c = FindControl(panel, control);
  if (!c || trace < 1 || trace > static_cast<int>(c->traces.size())) return -1;
  // Three answers: 1 visible, 0 hidden, and -1 above for no such trace.
  return c->traces[static_cast<std::size_t>(trace - 1)].visible ? 1 : 0;
}

int HeadlessBackend::RefreshCount(int panel, int control) const {
  const Control* c = FindControl(panel, control);
  return c ? c->refreshes : -1;
}
