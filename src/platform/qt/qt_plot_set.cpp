#include "platform/qt/qt_plot_set.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// Clips the segment a-b to `r` (Liang-Barsky); false when nothing of it is inside.
bool ClipSegment(const QRectF& r, QPointF* a, QPointF* b) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = b->x() - a->x(), dy = b->y() - a->y();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a->x() - r.left(), r.right() - a->x(), a->y() - r.top(), r.bottom() - a->y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const QPointF start = *a;
  *a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
  *b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
  return true;
}

bool Finite(const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

}  // namespace

bool QtPlotSet::View::operator==(const View& other) const {
  return clip == other.clip && keyRange == other.keyRange && valueRange == other.valueRange &&
         keyReversed == other.keyReversed && valueReversed == other.valueReversed && pixelRatio == other.pixelRatio;
}

QtPlotSet::QtPlotSet(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {
  setAntialiased(false);
  setSelectable(QCP::stNone);
}

int QtPlotSet::Add(const double* x, const double* y, int count, QRgb color) {
  if (count < 1 || !x || !y) return 0;
  if (points_.size() + static_cast<std::size_t>(count) > kMaxPoints) return 0;
  Plot plot{nextHandle_++, color, points_.size(), count, false};
  for (int i = 0; i < count; ++i) points_.emplace_back(x[i], y[i]);
  plots_.push_back(plot);
  ++live_;
  return plot.handle;
}

bool QtPlotSet::Remove(int handle) {
  auto it = std::lower_bound(plots_.begin(), plots_.end(), handle,
                             [](const Plot& plot, int h) { return plot.handle < h; });
  if (it == plots_.end() || it->handle != handle || it->removed) return false;
  it->removed = true;
  --live_;
  removedPoints_ += static_cast<std::size_t>(it->count);
  cacheValid_ = false;
  if (removedPoints_ > points_.size() / 2) Compact();
  return true;
}

void QtPlotSet::Clear() {
  plots_.clear();
  points_.clear();
  plots_.shrink_to_fit();
  points_.shrink_to_fit();
  live_ = 0;
  removedPoints_ = 0;
  cacheValid_ = false;
  cache_ = QPixmap();
}

void QtPlotSet::Compact() {
  std::vector<Plot> plots;
  std::vector<QPointF> points;
  plots.reserve(static_cast<std::size_t>(live_));
  points.reserve(points_.size() - removedPoints_);
  for (const Plot& plot : plots_) {
    if (plot.removed) continue;
    Plot moved = plot;
    moved.first = points.size();
    points.insert(points.end(), points_.begin() + static_cast<std::ptrdiff_t>(plot.first),
                  points_.begin() + static_cast<std::ptrdiff_t>(plot.first + plot.count));
    plots.push_back(moved);
  }
  plots_.swap(plots);
  points_.swap(points);
  removedPoints_ = 0;
  cacheValid_ = false;
}

std::vector<QtPlotSet::PlotView> QtPlotSet::Plots() const {
  std::vector<PlotView> views;
  views.reserve(static_cast<std::size_t>(live_));
  for (const Plot& plot : plots_) {
    if (!plot.removed) views.push_back({plot.color, points_.data() + plot.first, plot.count});
  }
  return views;
}

double QtPlotSet::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

QCPRange QtPlotSet::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const {
  QCPRange range;
  foundRange = false;
  for (const Plot& plot : plots_) {
    if (plot.removed) continue;
    for (int i = 0; i < plot.count; ++i) {
      const double x = points_[plot.first + i].x();
      if (!std::isfinite(x) || (inSignDomain == QCP::sdPositive && x <= 0) ||
          (inSignDomain == QCP::sdNegative && x >= 0)) {
        continue;
      }
      if (!foundRange) {
        range = QCPRange(x, x);
        foundRange = true;
      } else {
        range.expand(x);
      }
    }
  }
  return range;
}

QCPRange QtPlotSet::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain, const QCPRange& inKeyRange) const {
  const bool restrictKeys = inKeyRange != QCPRange();
  QCPRange range;
  foundRange = false;
  for (const Plot& plot : plots_) {
    if (plot.removed) continue;
    for (int i = 0; i < plot.count; ++i) {
      const QPointF& p = points_[plot.first + i];
      if (!Finite(p) || (restrictKeys && !inKeyRange.contains(p.x())) ||
          (inSignDomain == QCP::sdPositive && p.y() <= 0) || (inSignDomain == QCP::sdNegative && p.y() >= 0)) {
        continue;
      }
      if (!foundRange) {
        range = QCPRange(p.y(), p.y());
        foundRange = true;
      } else {
        range.expand(p.y());
      }
    }
  }
  return range;
}

QtPlotSet::View QtPlotSet::CurrentView(const QCPPainter* painter) const {
  View view;
  view.clip = clipRect();
  view.keyRange = keyAxis()->range();
  view.valueRange = valueAxis()->range();
  view.keyReversed = keyAxis()->rangeReversed();
  view.valueReversed = valueAxis()->rangeReversed();
  view.pixelRatio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  return view;
}

void QtPlotSet::DrawPlots(QPainter* painter, const QRect& clip, std::size_t from) const {
  // Segments are grouped by colour, so that a run of eighteen traces costs one draw call per colour
  // rather than one per segment.
  std::unordered_map<QRgb, std::vector<QLineF>> lines;
  std::unordered_map<QRgb, std::vector<QPointF>> dots;
  const QRectF bounds = QRectF(clip).adjusted(-2, -2, 2, 2);
  // Both axes are linear: pixel = origin + scale * coordinate, taken from the axes once.
  QCPAxis* kx = keyAxis();
  QCPAxis* vy = valueAxis();
  const double x0 = kx->coordToPixel(0.0), xs = kx->coordToPixel(1.0) - x0;
  const double y0 = vy->coordToPixel(0.0), ys = vy->coordToPixel(1.0) - y0;
  auto pixel = [&](const QPointF& p) { return QPointF(x0 + xs * p.x(), y0 + ys * p.y()); };
  for (std::size_t i = from; i < plots_.size(); ++i) {
    const Plot& plot = plots_[i];
    if (plot.removed) continue;
    const QPointF* pts = points_.data() + plot.first;
    if (plot.count == 1) {
      if (!Finite(pts[0])) continue;
      QPointF p = pixel(pts[0]);
      if (bounds.contains(p)) dots[plot.color].push_back(p);
      continue;
    }
    for (int k = 1; k < plot.count; ++k) {
      if (!Finite(pts[k - 1]) || !Finite(pts[k])) continue;
      QPointF a = pixel(pts[k - 1]);
      QPointF b = pixel(pts[k]);
      if (a == b) {
        if (bounds.contains(a)) dots[plot.color].push_back(a);
        continue;
      }
      if (ClipSegment(bounds, &a, &b)) lines[plot.color].emplace_back(a, b);
    }
  }
  painter->setRenderHint(QPainter::Antialiasing, false);
  for (const auto& [color, group] : lines) {
    painter->setPen(QPen(QColor::fromRgb(color), 0));
    painter->drawLines(group.data(), static_cast<int>(group.size()));
  }
  for (const auto& [color, group] : dots) {
    painter->setPen(QPen(QColor::fromRgb(color), 0));
    painter->drawPoints(group.data(), static_cast<int>(group.size()));
  }
}

void QtPlotSet::draw(QCPPainter* painter) {
  if (!keyAxis() || !valueAxis()) return;
  const QRect clip = clipRect();
  if (clip.isEmpty()) return;
  if (painter->modes().testFlag(QCPPainter::pmVectorized) || painter->modes().testFlag(QCPPainter::pmNoCaching)) {
    DrawPlots(painter, clip, 0);
    return;
  }
  const View view = CurrentView(painter);
  if (!cacheValid_ || !(view == cacheView_)) {
    cache_ = QPixmap(clip.size() * view.pixelRatio);
    cache_.setDevicePixelRatio(view.pixelRatio);
    cache_.fill(Qt::transparent);
    cacheView_ = view;
    cacheValid_ = true;
    cachedPlots_ = 0;
  }
  if (cachedPlots_ < plots_.size()) {
    QPainter cachePainter(&cache_);
    cachePainter.translate(-clip.topLeft());
    DrawPlots(&cachePainter, clip, cachedPlots_);
    cachedPlots_ = plots_.size();
  }
  painter->drawPixmap(clip.topLeft(), cache_);
}

void QtPlotSet::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  const QRgb color = plots_.empty() ? qRgb(0, 0, 0) : plots_.back().color;
  painter->setPen(QPen(QColor::fromRgb(color), 0));
  painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}
