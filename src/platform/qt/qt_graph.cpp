// Construction, redrawing, graph plots, axes and attributes of QtGraph; the strip-chart operations
// are in qt_graph_strip.cpp.
#include "platform/qt/qt_graph.h"

#include <algorithm>

#include "platform/platform.h"
#include "platform/qt/qt_division_ticker.h"
#include "platform/qt/qt_plot_set.h"

using plot_rules::DataBounds;

namespace {

constexpr int kReplotMs = 40;

// Pen width 0 is cosmetic: one pixel whatever the scaling.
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

// Sets the axis to the range that fits `data`; nothing when there is no data.
void Fit(QCPAxis* axis, const DataBounds& data) {
  double lower = axis->range().lower, upper = axis->range().upper;
  if (plot_rules::FitAxis(data, &lower, &upper)) axis->setRange(lower, upper);
}

}  // namespace

QtGraph::QtGraph(bool stripChart, int traces, int pointsPerScreen, QWidget* parent)
    : QCustomPlot(parent), strip_(stripChart), pointsPerScreen_(std::max(1, pointsPerScreen)) {
  setPlottingHint(QCP::phCacheLabels, true);
  // Nothing is drawn on the overlay layer: kept buffered (QCustomPlot's default) it would add a
  // second window-sized image to blend on every redraw.
  if (QCPLayer* overlay = layer(QStringLiteral("overlay"))) overlay->setMode(QCPLayer::lmLogical);
  setNoAntialiasingOnDrag(true);
  setBackground(QBrush(Qt::white));
  // Passing true links the ranges of opposite axes from here on. Tickers and direction are copied
  // only once, so SetDivisions and ATTR_YREVERSE set both axes themselves.
  axisRect()->setupFullAxesBox(true);
  for (QCPAxis* axis : {xAxis, yAxis, xAxis2, yAxis2}) StyleAxis(axis);
  xAxis2->grid()->setVisible(false);
  yAxis2->grid()->setVisible(false);
  QFont labelFont = font();
  // A font sized in pixels reports -1 points and so gets 7; one of 9 points gets 8.
  labelFont.setPointSizeF(std::max(7.0, labelFont.pointSizeF() - 1));
  for (QCPAxis* axis : {xAxis, yAxis}) {
    axis->setTickLabelFont(labelFont);
    axis->setLabelFont(labelFont);
  }
  replotTimer_.setSingleShot(true);
  replotTimer_.setInterval(kReplotMs);
  QObject::connect(&replotTimer_, &QTimer::timeout, this, [this] { replot(); });

  // Only a graph gets a plot set, so the methods that plot or delete must turn strip charts away
  // before using plots_.
  if (strip_) {
    SetNumTraces(std::clamp(traces, 1, kMaxTraces));
    yAxis->setRange(plot_rules::kStripYMin, plot_rules::kStripYMax);
    ScrollStrip();
  } else {
    plots_ = new QtPlotSet(xAxis, yAxis);
    xAxis->setRange(plot_rules::kGraphXMin, plot_rules::kGraphXMax);
    yAxis->setRange(plot_rules::kGraphYMin, plot_rules::kGraphYMax);
  }
}

// While hidden, only notes that a redraw is due, and showEvent makes up for it. While visible,
// starts the timer whose timeout redraws.
void QtGraph::RequestReplot() {
  if (!isVisible()) {
    dirty_ = true;
    return;
  }
  dirty_ = false;
  // A running timer is not restarted: changes at 0, 15 and 30 ms share the redraw at 40 ms,
  // whereas restarting would put it off for as long as changes keep coming faster than the
  // interval.
  if (!replotTimer_.isActive()) replotTimer_.start();
}

// Asks for a redraw unless ATTR_REFRESH_GRAPH is off; then the change is only marked as held.
// Refresh goes past that check and clears the mark.
void QtGraph::Changed() {
  if (!refreshGraph_) {
    held_ = true;
    return;
  }
  RequestReplot();
}

void QtGraph::Refresh() {
  held_ = false;
  RequestReplot();
}

void QtGraph::showEvent(QShowEvent* event) {
  QCustomPlot::showEvent(event);
  if (dirty_) RequestReplot();
}

int QtGraph::PlotXY(const double* x, const double* y, int count, const PlotStyle& style, int color) {
  if (strip_) return UIE_BAD_CONTROL;
  if (!x || !y || count < 1) return UIE_BAD_INDEX;
  if (!plot_rules::ValidPlotStyle(style)) return UIE_BAD_ATTRIBUTE;
  // A handle of 0 means the set could not store the plot, so 0 never reaches the caller as a
  // handle.
  const int handle = plots_->Add(x, y, count, style, static_cast<QRgb>(color) & 0xFFFFFF);
  if (handle == 0) return UIE_NO_MEMORY;
  // Axis ranges follow the data at once, even while ATTR_REFRESH_GRAPH holds back the drawing.
  Autoscale();
  Changed();
  return handle;
}

// A partial success is reported as a failure but keeps what fitted: if 7 of 10 segments are added,
// the result is UIE_NO_MEMORY, *plotted is 7 and those 7 are drawn.
int QtGraph::PlotSegments(const PlotSegment* segments, int count, double y0, double y1, int* plotted) {
  if (plotted) *plotted = 0;
  if (strip_) return UIE_BAD_CONTROL;
  if (!segments || count < 1) return UIE_BAD_INDEX;
  int done = 0;
  const int handle = plots_->AddSegments(segments, count, y0, y1, &done);
  const int result = done < count ? UIE_NO_MEMORY : handle;
  if (plotted) *plotted = done;
  if (done > 0) {
    Autoscale();
    Changed();
  }
  return result;
}

int QtGraph::DeletePlot(int plot, bool refresh) {
  if (strip_) return UIE_BAD_CONTROL;
  // -1 removes all plots and succeeds even when there are none.
  if (plot == -1) {
    plots_->Clear();
  } else if (!plots_->Remove(plot)) {
    return UIE_BAD_INDEX;
  }
  Autoscale();
  if (refresh) {
    Changed();
  } else {
    // The old drawing stays until the next redraw, whatever causes it.
    dirty_ = true;
    // While refreshing is off the deletion counts as held, so that switching it on draws the
    // change; an earlier hold is kept.
    held_ = held_ || !refreshGraph_;
  }
  return 0;
}

int QtGraph::PlotCount() const { return plots_ ? plots_->Count() : 0; }

int QtGraph::SetAxisRange(int xMode, double xmin, double xmax, int yMode, double ymin, double ymax) {
  using plot_rules::ShowableRange;
  // All checks come before the first assignment, so a refused call leaves both axes as they were.
  if (!plot_rules::ValidAxisMode(xMode) || !plot_rules::ValidAxisMode(yMode)) return UIE_BAD_ATTRIBUTE;
  if (strip_ && xMode != VAL_NO_CHANGE) return UIE_BAD_ATTRIBUTE;
  if ((xMode == VAL_MANUAL && !ShowableRange(xmin, xmax)) || (yMode == VAL_MANUAL && !ShowableRange(ymin, ymax))) {
    return UIE_BAD_RANGE;
  }
  if (xMode != VAL_NO_CHANGE) xMode_ = xMode;
  if (yMode != VAL_NO_CHANGE) yMode_ = yMode;
  // The limits count only with VAL_MANUAL; in other modes they are neither checked nor used.
  if (xMode == VAL_MANUAL) xAxis->setRange(xmin, xmax);
  if (yMode == VAL_MANUAL) yAxis->setRange(ymin, ymax);
  Autoscale();
  Changed();
  return 0;
}

void QtGraph::Autoscale() {
  if (xMode_ != VAL_AUTOSCALE && yMode_ != VAL_AUTOSCALE) return;
  DataBounds x, y;
  if (strip_) {
    // Only the newest screenful counts: position 500 with 100 points per screen starts at key 400.
    // The false keeps findBegin from also taking the point just before that key.
    const double oldest = static_cast<double>(stripPosition_ - pointsPerScreen_);
    for (QCPGraph* trace : traces_) {
      for (auto it = trace->data()->findBegin(oldest, false); it != trace->data()->constEnd(); ++it) y.Add(it->value);
    }
  } else {
    plots_->DataRange(&x, &y);
  }
  if (xMode_ == VAL_AUTOSCALE) Fit(xAxis, x);
  if (yMode_ == VAL_AUTOSCALE) Fit(yAxis, y);
}

void QtGraph::SetAxisLabels(const QString& xname, const QString& yname) {
  xAxis->setLabel(xname);
  yAxis->setLabel(yname);
  Changed();
}

// The ticker itself is the only record of the setting, so anything but a QtDivisionTicker reads as
// VAL_AUTO.
int QtGraph::Divisions(const QCPAxis* axis) const {
  auto* fixed = dynamic_cast<QtDivisionTicker*>(axis->ticker().data());
  return fixed ? fixed->Divisions() : VAL_AUTO;
}

int QtGraph::SetDivisions(QCPAxis* axis, int divisions) {
  // Keeps zero and negative counts from the ticker, which divides by the count; VAL_AUTO passes
  // whatever its number.
  if (divisions < 1 && divisions != VAL_AUTO) return UIE_BAD_ATTRIBUTE;
  QSharedPointer<QCPAxisTicker> ticker;
  if (divisions == VAL_AUTO) {
    ticker.reset(new QCPAxisTicker);
  } else {
    ticker.reset(new QtDivisionTicker(divisions));
  }
  // Opposite axes share one ticker, so their ticks stay in line; the shared pointers keep it
  // alive.
  axis->setTicker(ticker);
  (axis == xAxis ? xAxis2 : yAxis2)->setTicker(ticker);
  Changed();
  return 0;
}

int QtGraph::SetAttribute(int attr, int value) {
  switch (attr) {
    case ATTR_XDIVISIONS:
      return strip_ ? UIE_BAD_ATTRIBUTE : SetDivisions(xAxis, value);
    case ATTR_YDIVISIONS:
      return SetDivisions(yAxis, value);
    case ATTR_YREVERSE:
      if (strip_) return UIE_BAD_ATTRIBUTE;
      yAxis->setRangeReversed(value != 0);
      yAxis2->setRangeReversed(value != 0);
      Changed();
      return 0;
    case ATTR_REFRESH_GRAPH:
      if (strip_) return UIE_BAD_ATTRIBUTE;
      refreshGraph_ = value != 0;
      // Switching on redraws only if something changed while it was off.
      if (refreshGraph_ && held_) Refresh();
      return 0;
    case ATTR_SMOOTH_UPDATE:
      // QCustomPlot always draws into its paint buffers first and shows the finished picture, so
      // erasing and replotting never flicker: the attribute is only taken and read back.
      if (strip_) return UIE_BAD_ATTRIBUTE;
      smoothUpdate_ = value != 0;
      return 0;
    case ATTR_POINTS_PER_SCREEN:
      return strip_ ? SetPointsPerScreen(value) : UIE_BAD_ATTRIBUTE;
    case ATTR_NUM_TRACES:
      return strip_ ? SetNumTraces(value) : UIE_BAD_ATTRIBUTE;
    default:
      return UIE_BAD_ATTRIBUTE;
  }
}

int QtGraph::GetAttribute(int attr, int* value) const {
  int result = 0;
  switch (attr) {
    case ATTR_PLOT_AREA_WIDTH:
      result = PlotAreaWidth();
      break;
    case ATTR_XDIVISIONS:
      if (strip_) return UIE_BAD_ATTRIBUTE;
      result = Divisions(xAxis);
      break;
    case ATTR_YDIVISIONS:
      result = Divisions(yAxis);
      break;
    case ATTR_YREVERSE:
      if (strip_) return UIE_BAD_ATTRIBUTE;
      result = yAxis->rangeReversed() ? 1 : 0;
      break;
    case ATTR_REFRESH_GRAPH:
      if (strip_) return UIE_BAD_ATTRIBUTE;
      result = refreshGraph_ ? 1 : 0;
      break;
    case ATTR_SMOOTH_UPDATE:
      if (strip_) return UIE_BAD_ATTRIBUTE;
      result = smoothUpdate_ ? 1 : 0;
      break;
    case ATTR_POINTS_PER_SCREEN:
      if (!strip_) return UIE_BAD_ATTRIBUTE;
      result = PointsPerScreen();
      break;
    case ATTR_NUM_TRACES:
      if (!strip_) return UIE_BAD_ATTRIBUTE;
      result = NumTraces();
      break;
    default:
      return UIE_BAD_ATTRIBUTE;
  }
  if (value) *value = result;
  return 0;
}

// Pixels inside the axes, without the margins for ticks and labels, so the result can change with
// the label texts. The const_cast is needed because updateLayout is not const.
int QtGraph::PlotAreaWidth() const {
  // The axis rect is laid out by a replot; before the first one, lay it out for the current size.
  const_cast<QtGraph*>(this)->updateLayout();
  return axisRect()->width();
}
