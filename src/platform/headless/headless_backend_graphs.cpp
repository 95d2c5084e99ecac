// Graph and strip-chart operations of the headless backend, and reading back what they hold.
#include <algorithm>

#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_backend_internal.h"

using headless::IsPlotKind;

int HeadlessBackend::PlotXY(int panel, int control, const double* x, const double* y, int count,
                            const PlotStyle& style, int color) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::Graph) return UIE_BAD_CONTROL;
  if (count < 0 || (count > 0 && (!x || !y))) return UIE_BAD_INDEX;
  Plot plot;
  plot.handle = c->nextPlot++;
  plot.x.assign(x, x + count);
  plot.y.assign(y, y + count);
  plot.color = color;
  plot.style = style;
  c->plots.push_back(std::move(plot));
  return c->plots.back().handle;
}

int HeadlessBackend::DeleteGraphPlot(int panel, int control, int plot, int /*refresh*/) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::Graph) return UIE_BAD_CONTROL;
  if (plot == -1) {
    c->plots.clear();
    return 0;
  }
  auto it = std::find_if(c->plots.begin(), c->plots.end(), [plot](const Plot& p) { return p.handle == plot; });
  if (it == c->plots.end()) return UIE_BAD_INDEX;
  c->plots.erase(it);
  return 0;
}

int HeadlessBackend::SetAxisRange(int panel, int control, int xMode, double xmin, double xmax, int yMode,
                                  double ymin, double ymax) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsPlotKind(c->kind)) return UIE_BAD_CONTROL;
  if ((xMode == VAL_MANUAL && !(xmax > xmin)) || (yMode == VAL_MANUAL && !(ymax > ymin))) return UIE_BAD_RANGE;
  if (xMode == VAL_MANUAL) {
    c->axes.xmin = xmin;
    c->axes.xmax = xmax;
  }
  if (yMode == VAL_MANUAL) {
    c->axes.ymin = ymin;
    c->axes.ymax = ymax;
  }
  c->axes.xMode = xMode;
  c->axes.yMode = yMode;
  return 0;
}

int HeadlessBackend::SetAxisLabels(int panel, int control, const std::string& xname, const std::string& yname) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsPlotKind(c->kind)) return UIE_BAD_CONTROL;
  c->xname = xname;
  c->yname = yname;
  return 0;
}

int HeadlessBackend::RefreshGraph(int panel, int control) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsPlotKind(c->kind)) return UIE_BAD_CONTROL;
  ++c->refreshes;
  return 0;
}

int HeadlessBackend::PlotStripChart(int panel, int control, const double* values, int traces) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::StripChart) return UIE_BAD_CONTROL;
  if (!values || traces != static_cast<int>(c->traces.size())) return UIE_BAD_INDEX;
  c->strip.emplace_back(values, values + traces);
  return 0;
}

int HeadlessBackend::ClearStripChart(int panel, int control) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::StripChart) return UIE_BAD_CONTROL;
  c->strip.clear();
  return 0;
}

int HeadlessBackend::SetTraceAttribute(int panel, int control, int trace, int attr, int value) {
  int status = 0;
  Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (c->kind != CtrlKind::StripChart) return UIE_BAD_CONTROL;
  if (trace < 1 || trace > static_cast<int>(c->traces.size())) return UIE_BAD_INDEX;
  Trace& t = c->traces[static_cast<std::size_t>(trace - 1)];
  switch (attr) {
    case ATTR_TRACE_COLOR: t.color = value; return 0;
    case ATTR_TRACE_VISIBLE: t.visible = value != 0; return 0;
    default: return UIE_BAD_ATTRIBUTE;
  }
}

// ---- reading back ----

const std::vector<HeadlessBackend::Plot>* HeadlessBackend::Plots(int panel, int control) const {
  const Control* c = FindControl(panel, control);
  return c && c->kind == CtrlKind::Graph ? &c->plots : nullptr;
}

const HeadlessBackend::AxisRange* HeadlessBackend::Axes(int panel, int control) const {
  const Control* c = FindControl(panel, control);
  return c && IsPlotKind(c->kind) ? &c->axes : nullptr;
}

const std::vector<std::vector<double>>* HeadlessBackend::StripPoints(int panel, int control) const {
  const Control* c = FindControl(panel, control);
  return c && c->kind == CtrlKind::StripChart ? &c->strip : nullptr;
}

int HeadlessBackend::TraceColor(int panel, int control, int trace) const {
  const Control* c = FindControl(panel, control);
  if (!c || trace < 1 || trace > static_cast<int>(c->traces.size())) return -1;
  return c->traces[static_cast<std::size_t>(trace - 1)].color;
}

int HeadlessBackend::TraceVisible(int panel, int control, int trace) const {
  const Control* c = FindControl(panel, control);
  if (!c || trace < 1 || trace > static_cast<int>(c->traces.size())) return -1;
  return c->traces[static_cast<std::size_t>(trace - 1)].visible ? 1 : 0;
}

int HeadlessBackend::RefreshCount(int panel, int control) const {
  const Control* c = FindControl(panel, control);
  return c ? c->refreshes : -1;
}
