// Graph and strip-chart operations of the Qt backend.
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_control.h"
#include "platform/qt/qt_graph.h"

// Finds a graph of the wanted kind, trying the one found last before the full lookup. lastGraph_
// does not own its graph, so it must be cleared before that graph is destroyed; otherwise the
// first test would read freed memory.
int QtBackend::FindGraph(int panel, int control, bool strip, QtGraph** out) const {
  // The kind is compared on a hit too: after a plot on an ordinary graph, a strip-chart call on
  // the same control misses here and ends in UIE_BAD_CONTROL below.
  if (lastGraph_ && panel == lastGraphPanel_ && control == lastGraphControl_ && lastGraph_->IsStripChart() == strip) {
    *out = lastGraph_;
    return 0;
  }
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  if (result < 0) return result;
  QtGraph* graph = c->Graph();
  // Graph() is null for a control that is no graph. Failing here leaves both *out and the
  // remembered graph untouched.
  if (!graph || graph->IsStripChart() != strip) return UIE_BAD_CONTROL;
  *out = graph;
  // The pointer and its two keys must change together, or a later call could be handed the graph
  // of another control.
  lastGraph_ = graph;
  lastGraphPanel_ = panel;
  lastGraphControl_ = control;
  return 0;
}

int QtBackend::PlotXY(int panel, int control, const double* x, const double* y, int count, const PlotStyle& style,
                      int color) {
  Touch();
  QtGraph* graph = nullptr;
  int result = FindGraph(panel, control, false, &graph);
  return result < 0 ? result : graph->PlotXY(x, y, count, style, color);
}

int QtBackend::PlotSegments(int panel, int control, const PlotSegment* segments, int count, double y0, double y1,
                            int* plotted) {
  Touch();
  // Cleared before the lookup, so a caller that passes a bad handle still reads 0 segments
  // plotted. A null pointer is allowed at this point.
  if (plotted) *plotted = 0;
  QtGraph* graph = nullptr;
  int result = FindGraph(panel, control, false, &graph);
  return result < 0 ? result : graph->PlotSegments(segments, count, y0, y1, plotted);
}

int QtBackend::DeleteGraphPlot(int panel, int control, int plot, int refresh) {
  Touch();
  QtGraph* graph = nullptr;
  int result = FindGraph(panel, control, false, &graph);
  return result < 0 ? result : graph->DeletePlot(plot, refresh != 0);
}

// Axes belong to both kinds of graph, so this uses FindControl and checks only that a graph
// exists; FindGraph would insist on one kind. The labels and the refresh below do the same.
int QtBackend::SetAxisRange(int panel, int control, int xMode, double xmin, double xmax, int yMode, double ymin,
                            double ymax) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  if (result < 0) return result;
  if (!c->Graph()) return UIE_BAD_CONTROL;
  return c->Graph()->SetAxisRange(xMode, xmin, xmax, yMode, ymin, ymax);
}

int QtBackend::SetAxisLabels(int panel, int control, const std::string& xname, const std::string& yname) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  if (result < 0) return result;
  if (!c->Graph()) return UIE_BAD_CONTROL;
  c->Graph()->SetAxisLabels(QString::fromStdString(xname), QString::fromStdString(yname));
  return 0;
}

int QtBackend::RefreshGraph(int panel, int control) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  if (result < 0) return result;
  if (!c->Graph()) return UIE_BAD_CONTROL;
  c->Graph()->Refresh();
  return 0;
}

int QtBackend::PlotStripChart(int panel, int control, const double* values, int traces) {
  Touch();
  QtGraph* graph = nullptr;
  int result = FindGraph(panel, control, true, &graph);
  return result < 0 ? result : graph->PlotStrip(values, traces);
}

int QtBackend::ClearStripChart(int panel, int control) {
  Touch();
  QtGraph* graph = nullptr;
  int result = FindGraph(panel, control, true, &graph);
  if (result < 0) return result;
  graph->ClearStrip();
  return 0;
}

// Traces exist only on strip charts here: an ordinary graph gives UIE_BAD_CONTROL before attr is
// looked at, and an unknown attr on a strip chart gives UIE_BAD_ATTRIBUTE.
int QtBackend::SetTraceAttribute(int panel, int control, int trace, int attr, int value) {
  QtGraph* graph = nullptr;
  int result = FindGraph(panel, control, true, &graph);
  if (result < 0) return result;
  switch (attr) {
    case ATTR_TRACE_COLOR:
      return graph->SetTraceColor(trace, value);
    case ATTR_TRACE_VISIBLE:
      return graph->SetTraceVisible(trace, value != 0);
    default:
      return UIE_BAD_ATTRIBUTE;
  }
}
