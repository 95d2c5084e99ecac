// Strip-chart operations of QtGraph.
#include <algorithm>

#include "platform/platform.h"
#include "platform/qt/qt_graph.h"

// Trace numbers start at 1, so trace 1 is traces_[0]. Zero, negative and too large numbers give
// null, which the per-trace methods below turn into UIE_BAD_INDEX or an empty list.
QCPGraph* QtGraph::Trace(int trace) const {
  if (trace < 1 || trace > static_cast<int>(traces_.size())) return nullptr;
  return traces_[static_cast<std::size_t>(trace - 1)];
}

int QtGraph::SetNumTraces(int count) {
  if (!strip_) return UIE_BAD_CONTROL;
  if (count < 1 || count > kMaxTraces) return UIE_BAD_ATTRIBUTE;
  if (count == NumTraces()) return 0;
  // Old rows would lack the new traces' values: the chart starts empty with its new traces.
  ClearStrip();
  while (static_cast<int>(traces_.size()) > count) {
    // removeGraph deletes the QCPGraph, so its pointer has to leave traces_ straight after.
    removeGraph(traces_.back());
    traces_.pop_back();
  }
  while (static_cast<int>(traces_.size()) < count) {
    QCPGraph* trace = addGraph(xAxis, yAxis);
    // The size is read before the push, so with two traces present the new one gets the default
    // colour of trace 3.
    const int color = plot_rules::DefaultTraceColor(static_cast<int>(traces_.size()) + 1);
    trace->setPen(QPen(QColor::fromRgb(static_cast<QRgb>(color)), 0));
    trace->setAntialiased(false);
    trace->setAdaptiveSampling(true);
    traces_.push_back(trace);
  }
  Changed();
  return 0;
}

int QtGraph::SetPointsPerScreen(int points) {
  if (!strip_) return UIE_BAD_CONTROL;
  if (points < 1) return UIE_BAD_ATTRIBUTE;
  pointsPerScreen_ = points;
  ScrollStrip();
  Autoscale();
  Changed();
  return 0;
}

void QtGraph::ScrollStrip() {
  double first = 0, last = 0;
  plot_rules::StripXRange(stripPosition_, pointsPerScreen_, &first, &last);
  xAxis->setRange(first, last);
}

int QtGraph::PlotStrip(const double* values, int traces) {
  if (!strip_) return UIE_BAD_CONTROL;
  // One value for each trace; values beyond the chart's traces are not plotted.
  if (!values || traces < NumTraces()) return UIE_BAD_INDEX;
  // The point takes the current position and the counter moves on, so stripPosition_ is also the
  // number of points plotted since the last clear.
  const double x = static_cast<double>(stripPosition_++);
  for (std::size_t i = 0; i < traces_.size(); ++i) traces_[i]->addData(x, values[i]);
  // Drop what has scrolled off the screen, in batches so that appending stays cheap.
  const double oldest = x - pointsPerScreen_;
  // With 100 points per screen nothing is dropped up to 216 points. The 217th lies at x = 216,
  // which makes `oldest` 116 and leaves the 101 points from 116 to 216.
  for (QCPGraph* trace : traces_) {
    if (trace->data()->size() > 2 * pointsPerScreen_ + 16) trace->data()->removeBefore(oldest);
  }
  ScrollStrip();
  Autoscale();
  Changed();
  return 0;
}

void QtGraph::ClearStrip() {
  for (QCPGraph* trace : traces_) trace->data()->clear();
  // The position goes back to 0 before ScrollStrip, which computes the x range from it.
  stripPosition_ = 0;
  ScrollStrip();
  Changed();
}

std::vector<double> QtGraph::StripValues(int trace) const {
  std::vector<double> values;
  QCPGraph* graph = Trace(trace);
  if (!graph) return values;
  // Because of the batched dropping a trace can hold more than one screen, so older points are
  // filtered out here. After 250 points at 100 per screen, the values at x = 150 to 249 are
  // returned.
  const double oldest = static_cast<double>(stripPosition_ - pointsPerScreen_);
  for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
    if (it->key >= oldest) values.push_back(it->value);
  }
  return values;
}

int QtGraph::SetTraceColor(int trace, int rgb) {
  QCPGraph* graph = Trace(trace);
  if (!graph) return UIE_BAD_INDEX;
  graph->setPen(QPen(QColor::fromRgb(static_cast<QRgb>(rgb) & 0xFFFFFF), 0));
  Changed();
  return 0;
}

int QtGraph::SetTraceVisible(int trace, bool visible) {
  QCPGraph* graph = Trace(trace);
  if (!graph) return UIE_BAD_INDEX;
  graph->setVisible(visible);
  Changed();
  return 0;
}

int QtGraph::TraceColor(int trace, int* rgb) const {
  QCPGraph* graph = Trace(trace);
  if (!graph) return UIE_BAD_INDEX;
  if (rgb) *rgb = static_cast<int>(graph->pen().color().rgb() & 0xFFFFFF);
  return 0;
}

int QtGraph::TraceVisible(int trace, int* visible) const {
  QCPGraph* graph = Trace(trace);
  if (!graph) return UIE_BAD_INDEX;
  if (visible) *visible = graph->visible() ? 1 : 0;
  return 0;
}
