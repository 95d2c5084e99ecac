/*
 * Holds a graph's plots in a single QCustomPlot plottable. Add offers each plot to chains_ first;
 * one that is not taken there goes into points_, with a record in plots_, which stays sorted by
 * handle. draw() keeps an image of the picture and adds to it while the view stays the same,
 * whereas vectorized or uncached painting collects shapes in batches_ for QPainter. Removing a
 * plot clears cacheValid_ and sets boundsStale_, so the next draw starts a new image and the next
 * DataRange scans the data again.
 */
#include "platform/qt/qt_plot_set.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace {

// Clips the segment a-b to `r` (Liang-Barsky); false when nothing of it is inside.
bool ClipSegment(const QRectF& r, QPointF* a, QPointF* b) {
  // Nearly every segment lies wholly inside or wholly to one side.
  const double left = r.left(), right = r.right(), top = r.top(), bottom = r.bottom();
  const bool aIn = a->x() >= left && a->x() <= right && a->y() >= top && a->y() <= bottom;
  const bool bIn = b->x() >= left && b->x() <= right && b->y() >= top && b->y() <= bottom;
  if (aIn && bIn) return true;
  // Both ends beyond the same edge: the segment cannot touch the rectangle, and no division is
  // needed to know it.
  if ((a->x() < left && b->x() < left) || (a->x() > right && b->x() > right) || (a->y() < top && b->y() < top) ||
      (a->y() > bottom && b->y() > bottom)) {
    return false;
  }
  // t0 and t1 bound the visible part of the segment, as fractions of the way from a to b. For x
  // from 0 to 10 and a level segment from x = -5 to 15, the left edge gives t0 = 5/20 = 0.25 and
  // the right edge t1 = 15/20 = 0.75, so the ends become x = 0 and x = 10.
  double t0 = 0.0, t1 = 1.0;
  const double dx = b->x() - a->x(), dy = b->y() - a->y();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a->x() - r.left(), r.right() - a->x(), a->y() - r.top(), r.bottom() - a->y()};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge: it is either wholly outside it or not limited by it.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the segment enters across this edge, which can only raise t0; a positive
    // one means it leaves, which can only lower t1. Once they cross, nothing is left.
    if (p[i] < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  // Both new ends are computed from the original a, which the next statement overwrites.
  const QPointF start = *a;
  *a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
  *b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
  return true;
}

bool Finite(const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// Marks are this many pixels from their centre to their edge.
constexpr double kMarkRadius = 3.0;

}  // namespace

// The comparison is exact: the slightest change of range, direction, clip or pixel ratio makes
// draw() start a new image.
bool QtPlotSet::View::operator==(const View& other) const {
  return clip == other.clip && keyRange == other.keyRange && valueRange == other.valueRange &&
         keyReversed == other.keyReversed && valueReversed == other.valueReversed && pixelRatio == other.pixelRatio;
}

QtPlotSet::QtPlotSet(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {
  setAntialiased(false);
  setSelectable(QCP::stNone);
}

// Returns the new handle, or 0 when nothing was stored: no points, a null array, or more points
// than kMaxPoints leaves room for. A plot taken by chains_ does not count towards that limit.
int QtPlotSet::Add(const double* x, const double* y, int count, const PlotStyle& style, QRgb color) {
  if (count < 1 || !x || !y) return 0;
  if (chains_.Offer(nextHandle_, x, y, count, style, color)) {
    // Stale bounds are rebuilt from all the data later, so extending them now would be wasted
    // work.
    if (!boundsStale_) {
      // A segment starts where the plot before it ended: only its end is new.
      for (int i = count == 2 ? 1 : 0; i < count; ++i) {
        xBounds_.Add(x[i]);
        yBounds_.Add(y[i]);
      }
    }
    return nextHandle_++;
  }
  if (points_.size() + static_cast<std::size_t>(count) > kMaxPoints) return 0;
  // The record keeps the index of its first point, taken before the points are appended. An index
  // stays right when points_ moves to larger storage; a pointer would not.
  Plot plot{nextHandle_++,
            color,
            points_.size(),
            count,
            style.pointFrequency,
            static_cast<std::int8_t>(style.plotStyle),
            static_cast<std::int8_t>(style.pointStyle),
            static_cast<std::int8_t>(style.lineStyle),
            false};
  for (int i = 0; i < count; ++i) {
    points_.emplace_back(x[i], y[i]);
    if (!boundsStale_) {
      xBounds_.Add(x[i]);
      yBounds_.Add(y[i]);
    }
  }
  plots_.push_back(plot);
  ++live_;
  return plot.handle;
}

// Returns the handle of the last segment stored, or 0 if there was none, and sets `added` to how
// many were stored.
int QtPlotSet::AddSegments(const PlotSegment* segments, int count, double y0, double y1, int* added) {
  *added = 0;
  if (count < 1 || !segments) return 0;
  const auto n = static_cast<std::size_t>(count);
  // These scratch arrays grow but do not shrink, so they can be longer than the row; `count` says
  // how much of them is in use.
  if (rowX0_.size() < n) {
    rowX0_.resize(n);
    rowX1_.resize(n);
    rowColors_.resize(n);
  }
  for (std::size_t k = 0; k < n; ++k) {
    rowX0_[k] = segments[k].x0;
    rowX1_[k] = segments[k].x1;
    rowColors_[k] = static_cast<QRgb>(segments[k].color) & 0xFFFFFF;
  }
  // An accepted row takes consecutive handles: with nextHandle_ at 7 and three segments they are
  // 7, 8 and 9, and 9 is returned.
  if (chains_.OfferRow(nextHandle_, rowX0_.data(), rowX1_.data(), rowColors_.data(), count, y0, y1)) {
    if (!boundsStale_) {
      // Each segment starts where the plot before it ended: only its end is new.
      for (std::size_t k = 0; k < n; ++k) xBounds_.Add(rowX1_[k]);
      yBounds_.Add(y1);
    }
    nextHandle_ += count;
    *added = count;
    return nextHandle_ - 1;
  }
  // The row was not taken as a whole, so each segment is added by itself. The first one that does
  // not fit ends the loop, and those before it stay.
  const double y[2] = {y0, y1};
  int handle = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double x[2] = {rowX0_[k], rowX1_[k]};
    const int added1 = Add(x, y, 2, PlotStyle{}, rowColors_[k]);
    if (added1 == 0) break;
    handle = added1;
    ++*added;
  }
  return handle;
}

// Handles are looked up by binary search, which relies on plots_ being sorted. One that is not
// there may belong to a chain. Removing the same handle twice returns false the second time.
bool QtPlotSet::Remove(int handle) {
  auto it =
      std::lower_bound(plots_.begin(), plots_.end(), handle, [](const Plot& plot, int h) { return plot.handle < h; });
  if (it == plots_.end() || it->handle != handle) return RemoveFromChain(handle);
  if (it->removed) return false;
  it->removed = true;
  --live_;
  removedPoints_ += static_cast<std::size_t>(it->count);
  // A plot cannot be taken out of the finished image, as it may cover others, so everything is
  // drawn again.
  cacheValid_ = false;
  boundsStale_ = true;
  // Removed plots keep their points until these are more than half of the total: with 1000 points
  // stored, 500 removed ones stay and 501 trigger the copying. This spreads its cost over many
  // removals.
  if (removedPoints_ > points_.size() / 2) Compact();
  return true;
}

// nextHandle_ is not reset, so a handle from before the clear does not match a plot added after
// it.
void QtPlotSet::Clear() {
  // The room stays: a graph is cleared at the start of a run and then fills again, and growing the
  // arrays anew (copies, and fresh pages from the system) cost a replay more than its plotting.
  plots_.clear();
  points_.clear();
  live_ = 0;
  removedPoints_ = 0;
  cacheValid_ = false;
  cache_ = QImage();
  xBounds_ = yBounds_ = plot_rules::DataBounds{};
  boundsStale_ = false;
  batches_ = Batches{};
  chains_.Clear();
  outlines_.clear();
  drawnY_.clear();
}

bool QtPlotSet::RemoveFromChain(int handle) {
  std::vector<PlotChains::Plain> rest;
  if (chains_.Remove(handle, &rest) != PlotChains::Removal::Released) return false;
  // The chain's other plots become ordinary plots again, in their places by handle.
  const std::size_t before = plots_.size();
  for (const PlotChains::Plain& plain : rest) {
    plots_.push_back(Plot{plain.handle, static_cast<QRgb>(plain.color), points_.size(),
                          static_cast<int>(plain.x.size()), 0, static_cast<std::int8_t>(VAL_THIN_LINE),
                          static_cast<std::int8_t>(VAL_NO_POINT), static_cast<std::int8_t>(VAL_SOLID), false});
    for (std::size_t i = 0; i < plain.x.size(); ++i) points_.emplace_back(plain.x[i], plain.y[i]);
    ++live_;
  }
  // Two sorted runs become one: handles 2 and 9 followed by 5 and 6 end up as 2, 5, 6, 9. Remove's
  // binary search needs this order, and Walk draws in it. `rest` must itself arrive in ascending
  // order.
  std::inplace_merge(plots_.begin(), plots_.begin() + static_cast<std::ptrdiff_t>(before), plots_.end(),
                     [](const Plot& a, const Plot& b) { return a.handle < b.handle; });
  // Plots may have moved in below cachedPlots_, so that index no longer separates drawn plots from
  // new ones.
  cacheValid_ = false;
  boundsStale_ = true;
  return true;
}

// Copies the live plots and their points into new arrays, keeping their order. Only `first`
// changes in a record; handles stay valid.
void QtPlotSet::Compact() {
  Array<Plot> plots;
  Array<QPointF> points;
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

// The views point into points_ or outlines_ and do not own their points. They must not be used
// after the set changes or after the next call, which empties outlines_.
std::vector<QtPlotSet::PlotView> QtPlotSet::Plots() const {
  std::vector<PlotView> views;
  views.reserve(static_cast<std::size_t>(live_));
  outlines_.clear();
  ForEachPlot([&](const PlotView& view) {
    // A view whose points lie outside points_ gets its own copy in outlines_, to give the returned
    // pointer something lasting to refer to.
    if (view.points >= points_.data() && view.points < points_.data() + points_.size()) {
      views.push_back(view);
      return;
    }
    outlines_.emplace_back(view.points, view.points + view.count);
    views.push_back(PlotView{view.color, view.style, outlines_.back().data(), view.count});
  });
  return views;
}

// Bounds can be widened by a new point but not narrowed for a lost one, so after a removal they
// are built again from the live plots and the chains.
void QtPlotSet::RecomputeBounds() const {
  xBounds_ = yBounds_ = plot_rules::DataBounds{};
  for (const Plot& plot : plots_) {
    if (plot.removed) continue;
    for (int i = 0; i < plot.count; ++i) {
      xBounds_.Add(points_[plot.first + i].x());
      yBounds_.Add(points_[plot.first + i].y());
    }
  }
  chains_.Bounds(&xBounds_, &yBounds_);
  boundsStale_ = false;
}

void QtPlotSet::DataRange(plot_rules::DataBounds* x, plot_rules::DataBounds* y) const {
  // The scan waits until someone asks, so removing a hundred plots in a row costs one scan, not a
  // hundred.
  if (boundsStale_) RecomputeBounds();
  *x = xBounds_;
  *y = yBounds_;
}

// QCustomPlot reads a negative distance as "not hit".
double QtPlotSet::selectTest(const QPointF&, bool, QVariant*) const { return -1; }

QCPRange QtPlotSet::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const {
  QCPRange range;
  foundRange = false;
  // Of the chains, their smallest and largest.
  plot_rules::DataBounds chainX, chainY;
  chains_.Bounds(&chainX, &chainY);
  // Each end is tested against the sign domain by itself: chains from -3 to 8 contribute just 8
  // when positive keys are asked for.
  for (double x : {chainX.min, chainX.max}) {
    if (!chainX.found || (inSignDomain == QCP::sdPositive && x <= 0) || (inSignDomain == QCP::sdNegative && x >= 0)) {
      continue;
    }
    range = foundRange ? QCPRange(std::min(range.lower, x), std::max(range.upper, x)) : QCPRange(x, x);
    foundRange = true;
  }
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
  // A default QCPRange is QCustomPlot's way of asking for all keys.
  const bool restrictKeys = inKeyRange != QCPRange();
  QCPRange range;
  foundRange = false;
  // Of the chains, their smallest and largest y (whatever x they are at).
  plot_rules::DataBounds chainX, chainY;
  chains_.Bounds(&chainX, &chainY);
  for (double y : {chainY.min, chainY.max}) {
    if (!chainY.found || (inSignDomain == QCP::sdPositive && y <= 0) || (inSignDomain == QCP::sdNegative && y >= 0)) {
      continue;
    }
    range = foundRange ? QCPRange(std::min(range.lower, y), std::max(range.upper, y)) : QCPRange(y, y);
    foundRange = true;
  }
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

// Clear() leaves empty groups behind in the map, so the groups have to be checked and not just the
// map.
bool QtPlotSet::Batches::HasMarks() const {
  return std::any_of(marks.begin(), marks.end(), [](const auto& entry) { return !entry.second.empty(); });
}

// Empties the groups but keeps the map entries, so that the next draw can fill them again.
void QtPlotSet::Batches::Clear() {
  for (auto& [color, group] : areas) group.clear();
  for (auto& [color, group] : lines) group.clear();
  for (auto& [color, group] : dots) group.clear();
  for (auto& [key, group] : marks) group.clear();
}

// Collects lines and dots by colour and marks by point style and colour for one QPainter pass: one
// draw call per colour rather than one per segment.
struct QtPlotSet::PainterSink {
  Batches& batches;
  void Line(QRgb color, const QPointF& a, const QPointF& b) {
    if (a == b) {
      batches.dots[color].push_back(a);
    } else {
      batches.lines[color].emplace_back(a, b);
    }
  }
  void Mark(int style, QRgb color, const QPointF& p) { batches.marks[{style, color}].push_back(p); }
};

// Draws lines and dots straight into the cache image, one device pixel wide and not antialiased, as
// a cosmetic QPen does, without QPainter's set-up cost per line: a long run holds hundreds of
// thousands of them. Marks, which are few, are collected for QPainter.
struct QtPlotSet::RasterSink {
  // Keeps a raw pointer to the pixels, so the image must not be replaced or resized while the sink
  // is in use. draw() creates the sink after it has renewed cache_.
  RasterSink(QImage* image, const QPointF& origin, Batches* batches)
      : bits(image->bits()),
        stride(image->bytesPerLine()),
        width(image->width()),
        height(image->height()),
        ratio(image->devicePixelRatio()),
        origin(origin),
        inside(-0.49, -0.49, width - 0.02, height - 0.02),
        batches(*batches) {}

  uchar* bits;
  qsizetype stride;
  int width, height;
  qreal ratio;
  QPointF origin;  // widget coordinates of the image's top left
  QRectF inside;   // device pixel centres that round into the image
  Batches& batches;

  QPointF Device(const QPointF& p) const { return (p - origin) * ratio; }
  // There is no range check here: callers clip and clamp x and y to the image first.
  void Set(int x, int y, quint32 argb) { reinterpret_cast<quint32*>(bits + y * stride)[x] = argb; }
  // Halves round up, for negative values too. In an image 100 wide, `inside` runs from -0.49 to
  // 99.49, which round to columns 0 and 99.
  static int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }

  void Line(QRgb color, const QPointF& from, const QPointF& to) { DeviceLine(color, Device(from), Device(to)); }
  // A line between device pixel centres.
  void DeviceLine(QRgb color, QPointF a, QPointF b) {
    // Clipping comes first: it keeps the conversion to int in range and the pixel loop no longer
    // than the image.
    if (!ClipSegment(inside, &a, &b)) return;
    // With full alpha the premultiplied form of a colour is the colour itself, so it can be stored
    // directly.
    const quint32 argb = 0xFF000000u | color;
    int x0 = std::clamp(Round(a.x()), 0, width - 1), y0 = std::clamp(Round(a.y()), 0, height - 1);
    const int x1 = std::clamp(Round(b.x()), 0, width - 1), y1 = std::clamp(Round(b.y()), 0, height - 1);
    // Bresenham.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // From (0,0) to (3,1) the error starts at 3 - 1 = 2 and the loop sets (0,0), (1,0), (2,1) and
    // (3,1). The end pixel is set before the loop stops, so a line of zero length still shows one
    // pixel.
    int error = dx + dy;
    for (;;) {
      Set(x0, y0, argb);
      if (x0 == x1 && y0 == y1) break;
      const int twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        x0 += sx;
      }
      if (twice <= dx) {
        error += dx;
        y0 += sy;
      }
    }
  }
  // The point is moved to the image's origin but not scaled, because a QPainter on the image
  // applies its device pixel ratio itself.
  void Mark(int style, QRgb color, const QPointF& p) { batches.marks[{style, color}].push_back(p - origin); }
};

// The chains' runs drawn straight into the cache image, in device pixels.
class QtPlotSet::ChainRasterSink : public PlotChains::Sink {
 public:
  explicit ChainRasterSink(RasterSink& raster) : raster_(raster) {}
  void Run(std::uint32_t color, int row, double a, double b) override { Block(color, row, row, a, b); }
  void Block(std::uint32_t color, int first, int last, double a, double b) override {
    // The ends can come in either order, for example on a reversed axis.
    if (a > b) std::swap(a, b);
    first = std::max(first, 0);
    last = std::min(last, raster_.height - 1);
    // Columns whose centres round into [a, b]: as a line from a to b would be drawn.
    if (first > last || !(b >= -0.5) || !(a < raster_.width - 0.5)) return;
    // Limiting the ends before rounding keeps huge values out of the int conversion. In an image
    // 100 wide, a = -7.2 and b = 12.6 fill columns 0 to 13.
    const int left = RasterSink::Round(std::max(a, 0.0));
    const int right = RasterSink::Round(std::min(b, raster_.width - 1.0));
    const quint32 argb = 0xFF000000u | color;
    for (int y = first; y <= last; ++y) {
      quint32* line = reinterpret_cast<quint32*>(raster_.bits + y * raster_.stride);
      std::fill(line + left, line + right + 1, argb);
    }
  }
  void Line(std::uint32_t color, double ax, double ay, double bx, double by) override {
    raster_.DeviceLine(static_cast<QRgb>(color), QPointF(ax, ay), QPointF(bx, by));
  }

 private:
  RasterSink& raster_;
};

// The chains' runs as rectangles and their joins as lines for one QPainter pass (printing and
// exporting), in widget coordinates, kept within `area` so that no coordinate is out of QPainter's
// reach.
class QtPlotSet::ChainPainterSink : public PlotChains::Sink {
 public:
  ChainPainterSink(Batches& batches, const QRectF& area) : batches_(batches), area_(area) {}
  void Run(std::uint32_t color, int row, double a, double b) override { Block(color, row, row, a, b); }
  void Block(std::uint32_t color, int first, int last, double a, double b) override {
    if (a > b) std::swap(a, b);
    a = std::max(a, area_.left());
    b = std::min(b, area_.right());
    if (a > b || last + 0.5 < area_.top() || first - 0.5 > area_.bottom()) return;
    // The rectangle reaches half a pixel beyond the outer pixel centres: a = 10, b = 14 in row 5
    // gives x = 9.5, y = 4.5, 5 wide and 1 high.
    batches_.areas[static_cast<QRgb>(color)].emplace_back(a - 0.5, first - 0.5, b - a + 1, last - first + 1);
  }
  void Line(std::uint32_t color, double ax, double ay, double bx, double by) override {
    QPointF a(ax, ay), b(bx, by);
    if (!ClipSegment(area_, &a, &b)) return;
    if (a == b) {
      batches_.dots[static_cast<QRgb>(color)].push_back(a);
    } else {
      batches_.lines[static_cast<QRgb>(color)].emplace_back(a, b);
    }
  }

 private:
  Batches& batches_;
  QRectF area_;
};

void QtPlotSet::DrawChains(const QPointF& origin, qreal ratio, std::vector<double>* drawnY,
                           PlotChains::Sink& sink) const {
  if (chains_.Empty()) return;
  QCPAxis* kx = keyAxis();
  QCPAxis* vy = valueAxis();
  const double x0 = kx->coordToPixel(0.0), xs = kx->coordToPixel(1.0) - x0;
  const double y0 = vy->coordToPixel(0.0), ys = vy->coordToPixel(1.0) - y0;
  // No height per unit means no picture, and the margin below divides by ys.
  if (ys == 0.0) return;
  const PlotChains::Pixels pixels{(x0 - origin.x()) * ratio, xs * ratio, (y0 - origin.y()) * ratio, ys * ratio};
  // The y shown, and a pixel or two beyond, whose spans may reach into the picture.
  const QCPRange shown = vy->range();
  // Two pixels expressed in y units: at 4 pixels per unit the margin is 0.5.
  const double margin = 2.0 / std::abs(ys);
  chains_.Draw(pixels, shown.lower - margin, shown.upper + margin, drawnY, sink);
}

// Hands the shapes of the live plots from index `from` on to the sink, in widget pixels and
// clipped to slightly more than the picture, so that cut ends fall outside it. Points that are not
// finite leave gaps.
template <typename Sink>
void QtPlotSet::Walk(const QRect& clip, std::size_t from, Sink& sink) const {
  const QRectF bounds = QRectF(clip).adjusted(-2, -2, 2, 2);
  const QRectF markBounds = bounds.adjusted(-kMarkRadius, -kMarkRadius, kMarkRadius, kMarkRadius);
  // Both axes are linear: pixel = origin + scale * coordinate, taken from the axes once.
  QCPAxis* kx = keyAxis();
  QCPAxis* vy = valueAxis();
  const double x0 = kx->coordToPixel(0.0), xs = kx->coordToPixel(1.0) - x0;
  const double y0 = vy->coordToPixel(0.0), ys = vy->coordToPixel(1.0) - y0;
  auto pixel = [&](const QPointF& p) { return QPointF(x0 + xs * p.x(), y0 + ys * p.y()); };
  auto line = [&](QRgb color, QPointF a, QPointF b) {
    if (a == b) {
      if (bounds.contains(a)) sink.Line(color, a, a);
    } else if (ClipSegment(bounds, &a, &b)) {
      sink.Line(color, a, b);
    }
  };
  for (std::size_t i = from; i < plots_.size(); ++i) {
    const Plot& plot = plots_[i];
    if (plot.removed) continue;
    const QPointF* pts = points_.data() + plot.first;
    if (plot.plotStyle != VAL_SCATTER && plot.count == 1) {
      // A single point has no segment, so it is drawn as a dot, unless the style is scatter, where
      // just the marks below count.
      if (Finite(pts[0])) line(plot.color, pixel(pts[0]), pixel(pts[0]));
    } else if (plot.plotStyle == VAL_THIN_LINE && plot.lineStyle != VAL_SOLID) {
      // A broken line: the pieces of each segment in screen pixels, the pattern running on across
      // the joints.
      const double on = plot.lineStyle == VAL_DASH ? plot_rules::kDashOn : plot_rules::kDotOn;
      const double off = plot.lineStyle == VAL_DASH ? plot_rules::kDashOff : plot_rules::kDotOff;
      // `phase` is the distance travelled within the current dash and gap. If `on` were 6 and
      // `off` 4, a 16 pixel segment would draw 0 to 6 and 10 to 16, and the next segment would
      // begin with the gap.
      double phase = 0.0;
      for (int k = 1; k < plot.count; ++k) {
        if (!Finite(pts[k - 1]) || !Finite(pts[k])) continue;
        const QPointF a = pixel(pts[k - 1]), b = pixel(pts[k]);
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        // A segment this long on screen would take a huge number of dash steps, so it is drawn
        // unbroken and leaves the phase as it was.
        if (!std::isfinite(length) || length > 1e6) {
          line(plot.color, a, b);
          continue;
        }
        for (double t = 0.0; t < length;) {
          const bool drawn = phase < on;
          const double step = std::min(length - t, drawn ? on - phase : on + off - phase);
          if (drawn && step > 0) line(plot.color, a + (b - a) * (t / length), a + (b - a) * ((t + step) / length));
          t += step;
          phase += step;
          if (phase >= on + off) phase = 0.0;
        }
      }
    } else if (plot.plotStyle == VAL_THIN_LINE) {
      for (int k = 1; k < plot.count; ++k) {
        if (Finite(pts[k - 1]) && Finite(pts[k])) line(plot.color, pixel(pts[k - 1]), pixel(pts[k]));
      }
    } else if (plot.plotStyle == VAL_VERTICAL_BAR) {
      for (int k = 1; k < plot.count; ++k) {
        // The first point supplies the base line and gets no bar: (0,0), (1,5), (2,3) draws bars
        // from 0 to 5 at x = 1 and from 0 to 3 at x = 2.
        const QPointF base(pts[k].x(), pts[0].y());
        if (Finite(base) && Finite(pts[k])) line(plot.color, pixel(base), pixel(pts[k]));
      }
    }
    // A frequency of zero or less means no marks, and would keep the loop below from advancing.
    // With 10 points and a frequency of 4, points 0, 4 and 8 are marked.
    if (plot.pointStyle == VAL_NO_POINT || plot.pointFrequency <= 0) continue;
    for (int k = 0; k < plot.count; k += plot.pointFrequency) {
      if (!Finite(pts[k])) continue;
      const QPointF p = pixel(pts[k]);
      if (markBounds.contains(p)) sink.Mark(plot.pointStyle, plot.color, p);
    }
  }
}

// Paints areas, then lines, dots and marks, so marks end up on top. Where shapes overlap, this
// grouping decides which one shows, not the order of the plots.
void QtPlotSet::Paint(QPainter* painter) const {
  const Batches& b = batches_;
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setPen(Qt::NoPen);
  for (const auto& [color, group] : b.areas) {
    if (group.empty()) continue;
    painter->setBrush(QColor::fromRgb(color));
    painter->drawRects(group.data(), static_cast<int>(group.size()));
  }
  painter->setBrush(Qt::NoBrush);
  for (const auto& [color, group] : b.lines) {
    if (group.empty()) continue;
    // Width 0 is a cosmetic pen: one device pixel at whatever scale.
    painter->setPen(QPen(QColor::fromRgb(color), 0));
    painter->drawLines(group.data(), static_cast<int>(group.size()));
  }
  for (const auto& [color, group] : b.dots) {
    if (group.empty()) continue;
    painter->setPen(QPen(QColor::fromRgb(color), 0));
    painter->drawPoints(group.data(), static_cast<int>(group.size()));
  }
  for (const auto& [key, group] : b.marks) {
    if (group.empty()) continue;
    const QColor color = QColor::fromRgb(key.second);
    painter->setPen(QPen(color, 0));
    painter->setBrush(key.first == VAL_SOLID_CIRCLE ? QBrush(color) : QBrush(Qt::NoBrush));
    for (const QPointF& p : group) {
      if (key.first == VAL_SOLID_CIRCLE) {
        painter->drawEllipse(p, kMarkRadius, kMarkRadius);
      } else {
        painter->drawRect(QRectF(p.x() - kMarkRadius, p.y() - kMarkRadius, 2 * kMarkRadius, 2 * kMarkRadius));
      }
    }
  }
  painter->setBrush(Qt::NoBrush);
}

void QtPlotSet::draw(QCPPainter* painter) {
  if (!keyAxis() || !valueAxis()) return;
  const QRect clip = clipRect();
  if (clip.isEmpty()) return;
  batches_.Clear();
  // Such painters get shapes and not the cached image. A local drawnY is used, so the state that
  // belongs to the image is left alone.
  if (painter->modes().testFlag(QCPPainter::pmVectorized) || painter->modes().testFlag(QCPPainter::pmNoCaching)) {
    PainterSink sink{batches_};
    Walk(clip, 0, sink);
    ChainPainterSink chainSink(batches_, QRectF(clip).adjusted(-2, -2, 2, 2));
    std::vector<double> drawnY;
    DrawChains(QPointF(0, 0), 1.0, &drawnY, chainSink);
    Paint(painter);
    return;
  }
  const View view = CurrentView(painter);
  if (!cacheValid_ || !(view == cacheView_)) {
    // The image is sized in device pixels: a 300 by 200 clip at ratio 2 takes 600 by 400.
    cache_ = QImage(clip.size() * view.pixelRatio, QImage::Format_ARGB32_Premultiplied);
    cache_.setDevicePixelRatio(view.pixelRatio);
    cache_.fill(Qt::transparent);
    cacheView_ = view;
    cacheValid_ = true;
    // The fresh image holds nothing yet, so the plot index and drawnY_ start over with it.
    cachedPlots_ = 0;
    drawnY_.clear();
  }
  RasterSink sink(&cache_, clip.topLeft(), &batches_);
  // With an unchanged view only newer plots are drawn: after 500 plots and 20 more, Walk starts at
  // index 500.
  if (cachedPlots_ < plots_.size()) {
    Walk(clip, cachedPlots_, sink);
    cachedPlots_ = plots_.size();
    // Marks are painted into the image too, since batches_ is emptied at the next draw and these
    // plots are not walked again.
    if (batches_.HasMarks()) {
      QPainter marks(&cache_);
      Paint(&marks);
    }
  }
  ChainRasterSink chainSink(sink);
  // The chains are drawn at each call, since cachedPlots_ counts ordinary plots and says nothing
  // about them.
  DrawChains(clip.topLeft(), view.pixelRatio, &drawnY_, chainSink);
  painter->drawImage(clip.topLeft(), cache_);
}

void QtPlotSet::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
  const QRgb color = plots_.empty() ? qRgb(0, 0, 0) : plots_.back().color;
  painter->setPen(QPen(QColor::fromRgb(color), 0));
  painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

void plot_array::AdviseHugePages([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#ifdef __linux__
  // This is a hint to the kernel, so the result is ignored: if it is refused, the memory works as
  // before with ordinary pages.
  madvise(p, bytes, MADV_HUGEPAGE);
#endif
}
