#include "platform/qt/qt_graph.h"

#include "platform/platform.h"
#include "platform/qt/qt_plot_set.h"

#include <algorithm>

namespace {

constexpr int kReplotMs = 40;

// Colours of strip traces before the program sets its own.
const QRgb kTraceColors[] = {0x0000C0, 0xC00000, 0x008000, 0x8000C0, 0xC06000, 0x008080, 0x404040, 0xC000C0};

void StyleAxis(QCPAxis* axis) {
  const QColor ink(0x30, 0x30, 0x30);
  axis->setBasePen(QPen(ink, 0));
  axis->setTickPen(QPen(ink, 0));
  axis->setSubTickPen(QPen(ink, 0));
  axis->setTickLabelColor(ink);
  axis->setLabelColor(ink);
  axis->grid()->setPen(QPen(QColor(0xD8, 0xD8, 0xD8), 0, Qt::DotLine));
  axis->grid()->setZeroLinePen(QPen(QColor(0xB0, 0xB0, 0xB0), 0));
}

}  // namespace

QtGraph::QtGraph(bool stripChart, int traces, int pointsPerScreen, QWidget* parent)
    : QCustomPlot(parent), strip_(stripChart), pointsPerScreen_(std::max(1, pointsPerScreen)) {
  setPlottingHint(QCP::phCacheLabels, true);
  setNoAntialiasingOnDrag(true);
  setBackground(QBrush(Qt::white));
  axisRect()->setupFullAxesBox(true);
  for (QCPAxis* axis : {xAxis, yAxis, xAxis2, yAxis2}) StyleAxis(axis);
  xAxis2->grid()->setVisible(false);
  yAxis2->grid()->setVisible(false);
  QFont labelFont = font();
  labelFont.setPointSizeF(std::max(7.0, labelFont.pointSizeF() - 1));
  for (QCPAxis* axis : {xAxis, yAxis}) {
    axis->setTickLabelFont(labelFont);
    axis->setLabelFont(labelFont);
  }
  replotTimer_.setSingleShot(true);
  replotTimer_.setInterval(kReplotMs);
  QObject::connect(&replotTimer_, &QTimer::timeout, this, [this] { replot(); });

  if (strip_) {
    SetNumTraces(std::clamp(traces, 1, kMaxTraces));
    yAxis->setRange(0, 7);
    ScrollStrip();
  } else {
    plots_ = new QtPlotSet(xAxis, yAxis);
    xAxis->setRange(0, 7);
    yAxis->setRange(0, 5);
  }
}

void QtGraph::RequestReplot() {
  if (!isVisible()) {
    dirty_ = true;
    return;
  }
  dirty_ = false;
  if (!replotTimer_.isActive()) replotTimer_.start();
}

void QtGraph::showEvent(QShowEvent* event) {
  QCustomPlot::showEvent(event);
  if (dirty_) RequestReplot();
}

int QtGraph::PlotXY(const double* x, const double* y, int count, const PlotStyle& /*style*/, int color) {
  if (strip_) return UIE_BAD_CONTROL;
  if (!x || !y || count < 1) return UIE_BAD_INDEX;
  const int handle = plots_->Add(x, y, count, static_cast<QRgb>(color) & 0xFFFFFF);
  if (handle == 0) return UIE_NO_MEMORY;
  RequestReplot();
  return handle;
}

int QtGraph::DeletePlot(int plot, bool refresh) {
  if (strip_) return UIE_BAD_CONTROL;
  if (plot == -1) {
    plots_->Clear();
  } else if (!plots_->Remove(plot)) {
    return UIE_BAD_INDEX;
  }
  if (refresh) {
    RequestReplot();
  } else {
    dirty_ = true;
  }
  return 0;
}

int QtGraph::PlotCount() const { return plots_ ? plots_->Count() : 0; }

int QtGraph::SetAxisRange(int xMode, double xmin, double xmax, int yMode, double ymin, double ymax) {
  if ((xMode == VAL_MANUAL && !(xmax > xmin)) || (yMode == VAL_MANUAL && !(ymax > ymin))) return UIE_BAD_RANGE;
  if (xMode == VAL_MANUAL && !strip_) xAxis->setRange(xmin, xmax);
  if (yMode == VAL_MANUAL) yAxis->setRange(ymin, ymax);
  RequestReplot();
  return 0;
}

void QtGraph::SetAxisLabels(const QString& xname, const QString& yname) {
  xAxis->setLabel(xname);
  yAxis->setLabel(yname);
  RequestReplot();
}

QCPGraph* QtGraph::Trace(int trace) const {
  if (trace < 1 || trace > static_cast<int>(traces_.size())) return nullptr;
  return traces_[static_cast<std::size_t>(trace - 1)];
}

int QtGraph::SetNumTraces(int count) {
  if (!strip_) return UIE_BAD_CONTROL;
  if (count < 1 || count > kMaxTraces) return UIE_BAD_ATTRIBUTE;
  while (static_cast<int>(traces_.size()) > count) {
    removeGraph(traces_.back());
    traces_.pop_back();
  }
  while (static_cast<int>(traces_.size()) < count) {
    QCPGraph* trace = addGraph(xAxis, yAxis);
    const QRgb color = kTraceColors[traces_.size() % (sizeof kTraceColors / sizeof kTraceColors[0])];
    trace->setPen(QPen(QColor::fromRgb(color), 0));
    trace->setAntialiased(false);
    trace->setAdaptiveSampling(true);
    traces_.push_back(trace);
  }
  RequestReplot();
  return 0;
}

int QtGraph::SetPointsPerScreen(int points) {
  if (!strip_) return UIE_BAD_CONTROL;
  if (points < 1) return UIE_BAD_ATTRIBUTE;
  pointsPerScreen_ = points;
  ScrollStrip();
  RequestReplot();
  return 0;
}

void QtGraph::ScrollStrip() {
  const long first = std::max(0L, stripPosition_ - pointsPerScreen_);
  xAxis->setRange(static_cast<double>(first), static_cast<double>(first + std::max(1, pointsPerScreen_ - 1)));
}

int QtGraph::PlotStrip(const double* values, int traces) {
  if (!strip_) return UIE_BAD_CONTROL;
  if (!values || traces < 1) return UIE_BAD_INDEX;
  const double x = static_cast<double>(stripPosition_++);
  const int n = std::min(traces, NumTraces());
  for (int i = 0; i < n; ++i) traces_[static_cast<std::size_t>(i)]->addData(x, values[i]);
  // Drop what has scrolled off the screen, in batches so that appending stays cheap.
  const double oldest = x - pointsPerScreen_;
  for (QCPGraph* trace : traces_) {
    if (trace->data()->size() > 2 * pointsPerScreen_ + 16) trace->data()->removeBefore(oldest);
  }
  ScrollStrip();
  RequestReplot();
  return 0;
}

void QtGraph::ClearStrip() {
  for (QCPGraph* trace : traces_) trace->data()->clear();
  stripPosition_ = 0;
  ScrollStrip();
  RequestReplot();
}

std::vector<double> QtGraph::StripValues(int trace) const {
  std::vector<double> values;
  QCPGraph* graph = Trace(trace);
  if (!graph) return values;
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
  RequestReplot();
  return 0;
}

int QtGraph::SetTraceVisible(int trace, bool visible) {
  QCPGraph* graph = Trace(trace);
  if (!graph) return UIE_BAD_INDEX;
  graph->setVisible(visible);
  RequestReplot();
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

int QtGraph::PlotAreaWidth() const {
  // The axis rect is laid out by a replot; before the first one, lay it out for the current size.
  const_cast<QtGraph*>(this)->updateLayout();
  return axisRect()->width();
}
