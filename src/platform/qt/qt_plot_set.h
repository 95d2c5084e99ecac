// All the plots of one graph control, drawn as one plottable. The system adds a two-point segment per
// trace for every bin, so a long run leaves hundreds of thousands of tiny plots on a graph; one
// QCustomPlot plottable each would not survive that. Here every plot is a record in one array and
// its points live in one shared point array. Drawing keeps a pixmap of what is already drawn and
// adds only the new plots to it while the axes, the size and the set of plots stay the same.
#pragma once

#include <QPixmap>
#include <qcustomplot.h>

#include <cstddef>
#include <vector>

class QtPlotSet : public QCPAbstractPlottable {
 public:
  QtPlotSet(QCPAxis* keyAxis, QCPAxis* valueAxis);

  // Adds a plot and returns its handle (> 0), or 0 when the control holds `maxPoints` already.
  int Add(const double* x, const double* y, int count, QRgb color);
  // false when there is no plot with that handle.
  bool Remove(int handle);
  void Clear();
  int Count() const { return live_; }
  std::size_t PointCount() const { return points_.size(); }

  // Plots in the order they were added, for saving the panel state.
  struct PlotView {
    QRgb color;
    const QPointF* points;
    int count;
  };
  std::vector<PlotView> Plots() const;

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
    bool removed;
  };

  // What the cached pixmap was drawn for.
  struct View {
    QRect clip;
    QCPRange keyRange, valueRange;
    bool keyReversed = false, valueReversed = false;
    qreal pixelRatio = 1.0;
    bool operator==(const View& other) const;
  };

  View CurrentView(const QCPPainter* painter) const;
  void DrawPlots(QPainter* painter, const QRect& clip, std::size_t from) const;
  void Compact();

  std::vector<Plot> plots_;
  std::vector<QPointF> points_;
  int nextHandle_ = 1;
  int live_ = 0;
  std::size_t removedPoints_ = 0;

  QPixmap cache_;
  View cacheView_;
  bool cacheValid_ = false;
  std::size_t cachedPlots_ = 0;  // plots_ [0, cachedPlots_) are in the pixmap
};
