// All the plots of one graph control, drawn as one plottable. The system adds a two-point segment per
// trace for every bin, so a long run leaves hundreds of thousands of tiny plots on a graph; one
// QCustomPlot plottable each would not survive that. Here every plot is a record in one array and
// its points live in one shared point array, except the long runs of segments that each go on from
// the last (the XY graph's traces): those are taken into chains of envelopes (platform/plot_chains.h),
// which hold a month in bounded memory and draw it from the spans that cover the pixels. Drawing keeps
// an image of what is already drawn and adds only what is new to it while the axes, the size and the
// set of plots stay the same; lines go into that image pixel by pixel, since QPainter's cost per line
// is too high for a full redraw of a long run. How each plot style is drawn: see
// platform/plot_rules.h.
#pragma once

#include <qcustomplot.h>

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/plot_chains.h"
#include "platform/plot_rules.h"

// Storage of the plot arrays. An hour of a meter is tens of megabytes of points; arrays that size are
// taken in huge pages where the system offers them, since touching them page by page (a fault for
// every 4 KiB) costs a first replay more than drawing it.
template <typename T>
struct PlotArrayAllocator {
  using value_type = T;
  PlotArrayAllocator() = default;
  template <typename U>
  PlotArrayAllocator(const PlotArrayAllocator<U>&) {}
  T* allocate(std::size_t n);
  void deallocate(T* p, std::size_t n);
  template <typename U>
  bool operator==(const PlotArrayAllocator<U>&) const {
    return true;
  }
};

class QtPlotSet : public QCPAbstractPlottable {
 public:
  QtPlotSet(QCPAxis* keyAxis, QCPAxis* valueAxis);

  // Adds a plot and returns its handle (> 0), or 0 when the control holds `kMaxPoints` already in
  // plots outside chains. The style must be valid (plot_rules::ValidPlotStyle).
  int Add(const double* x, const double* y, int count, const PlotStyle& style, QRgb color);
  // Adds a bin's segments, thin solid lines from (x0, y0) to (x1, y1), as Add would one after the other;
  // stops at the first that finds no room. Returns the last handle (0 when none was added); *added gets
  // how many were.
  int AddSegments(const PlotSegment* segments, int count, double y0, double y1, int* added);
  // false when there is no plot with that handle, or when it went into a chain that no longer holds
  // every point of it (it is then part of the chain's summary, as a wiped plot would be gone).
  bool Remove(int handle);
  void Clear();
  int Count() const { return live_ + static_cast<int>(chains_.PlotCount()); }
  std::size_t PointCount() const { return points_.size() + static_cast<std::size_t>(chains_.PointCount()); }
  const PlotChains& Chains() const { return chains_; }

  // The plots for saving the panel state: the ordinary ones in the order they were added, then each
  // chain as one line (see PlotChains::ForEachChain).
  struct PlotView {
    QRgb color;
    PlotStyle style;
    const QPointF* points;
    int count;
  };
  // One at a time: a chain's line lives only during its call.
  template <typename Fn>
  void ForEachPlot(Fn&& fn) const;
  std::vector<PlotView> Plots() const;

  // Smallest and largest x and y of all points plotted, for autoscaling; kept up to date as plots are
  // added, so that an autoscaled axis costs nothing per plot.
  void DataRange(plot_rules::DataBounds* x, plot_rules::DataBounds* y) const;

  static constexpr std::size_t kMaxPoints = 2'000'000;

  double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
  QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
  QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                         const QCPRange& inKeyRange = QCPRange()) const override;

 protected:
  void draw(QCPPainter* painter) override;
  void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

 private:
  struct Plot {
    int handle;
    QRgb color;
    std::size_t first;  // index into points_
    int count;
    int pointFrequency;
    std::int8_t plotStyle, pointStyle, lineStyle;
    bool removed;
    PlotStyle Style() const { return PlotStyle{plotStyle, pointStyle, lineStyle, pointFrequency}; }
  };

  // What one QPainter pass collects before it draws: lines and dots grouped by colour, marks by point
  // style and colour. Kept between passes so that their storage is reused.
  struct Batches {
    std::unordered_map<QRgb, std::vector<QLineF>> lines;
    std::unordered_map<QRgb, std::vector<QPointF>> dots;
    std::map<std::pair<int, QRgb>, std::vector<QPointF>> marks;
    std::unordered_map<QRgb, std::vector<QRectF>> areas;  // the runs of chains
    void Clear();
    bool HasMarks() const;
  };

  // What the cached pixmap was drawn for.
  struct View {
    QRect clip;
    QCPRange keyRange, valueRange;
    bool keyReversed = false, valueReversed = false;
    qreal pixelRatio = 1.0;
    bool operator==(const View& other) const;
  };

  struct PainterSink;
  struct RasterSink;
  class ChainPainterSink;
  class ChainRasterSink;

  View CurrentView(const QCPPainter* painter) const;
  // Hands the lines, dots and marks of plots_[from, end) that fall in `clip` to the sink.
  template <typename Sink>
  void Walk(const QRect& clip, std::size_t from, Sink& sink) const;
  // Draws the chains from the y each group was last drawn to: columns and rows are the axes' pixels,
  // times `ratio`, less `origin`.
  void DrawChains(const QPointF& origin, qreal ratio, std::vector<double>* drawnY, PlotChains::Sink& sink) const;
  // Draws what the batches hold.
  void Paint(QPainter* painter) const;
  void Compact();
  void RecomputeBounds() const;
  bool RemoveFromChain(int handle);

  template <typename T>
  using Array = std::vector<T, PlotArrayAllocator<T>>;
  Array<Plot> plots_;
  Array<QPointF> points_;
  int nextHandle_ = 1;
  int live_ = 0;
  std::size_t removedPoints_ = 0;
  mutable plot_rules::DataBounds xBounds_, yBounds_;
  mutable bool boundsStale_ = false;  // a removal may have shrunk them
  mutable Batches batches_;
  PlotChains chains_;
  mutable std::vector<std::vector<QPointF>> outlines_;  // what Plots() gave for the chains
  std::vector<double> rowX0_, rowX1_;                   // a bin's segments as the chains take them
  std::vector<std::uint32_t> rowColors_;

  QImage cache_;
  View cacheView_;
  bool cacheValid_ = false;
  std::size_t cachedPlots_ = 0;  // plots_ [0, cachedPlots_) are in the image
  std::vector<double> drawnY_;   // per group of chains: the y up to which it is in the image
};

template <typename Fn>
void QtPlotSet::ForEachPlot(Fn&& fn) const {
  for (const Plot& plot : plots_) {
    if (!plot.removed) fn(PlotView{plot.color, plot.Style(), points_.data() + plot.first, plot.count});
  }
  std::vector<QPointF> line;
  chains_.ForEachChain([&](std::uint32_t color, const std::vector<double>& x, const std::vector<double>& y) {
    line.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) line[i] = QPointF(x[i], y[i]);
    fn(PlotView{static_cast<QRgb>(color), PlotStyle{VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 0}, line.data(),
                static_cast<int>(line.size())});
  });
}

namespace plot_array {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Asks the system to back [p, p + bytes) with huge pages; nothing where it cannot.
void AdviseHugePages(void* p, std::size_t bytes);
}  // namespace plot_array

template <typename T>
T* PlotArrayAllocator<T>::allocate(std::size_t n) {
  const std::size_t bytes = n * sizeof(T);
  if (bytes < plot_array::kHugePage) return std::allocator<T>().allocate(n);
  const std::size_t rounded = (bytes + plot_array::kHugePage - 1) / plot_array::kHugePage * plot_array::kHugePage;
  void* p = std::aligned_alloc(plot_array::kHugePage, rounded);
  if (!p) throw std::bad_alloc();
  plot_array::AdviseHugePages(p, rounded);
  return static_cast<T*>(p);
}

template <typename T>
void PlotArrayAllocator<T>::deallocate(T* p, std::size_t n) {
  if (n * sizeof(T) < plot_array::kHugePage) {
    std::allocator<T>().deallocate(p, n);
  } else {
    std::free(p);
  }
}
