// What the Qt graph control draws (offscreen platform): sticks, marks and lines, through both drawing
// paths (the cached image a replot shows, and the direct QPainter path of toPixmap and printing);
// the axis divisions and reversal as drawn; redraws held back while ATTR_REFRESH_GRAPH is 0.
#include "platform/qt/qt_graph.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "platform/qt/qt_plot_set.h"
#include "qt_test_util.h"

namespace {

constexpr QRgb kRed = 0xFFFF0000;

class QtGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qt_test::App();
    graph_ = std::make_unique<QtGraph>(false, 1, 333, nullptr);
    graph_->resize(400, 300);
    graph_->show();
    ASSERT_EQ(graph_->SetAxisRange(VAL_MANUAL, 0, 10, VAL_MANUAL, 0, 10), 0);
  }

  // What the screen shows after the last replot (the cached image path).
  QImage Shown() {
    graph_->replot(QCustomPlot::rpImmediateRefresh);
    return graph_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The control drawn afresh with QPainter, as printing and exporting do.
  QImage Painted() {
    return graph_->toPixmap(graph_->width(), graph_->height()).toImage().convertToFormat(QImage::Format_RGB32);
  }

  QPoint Pixel(double x, double y) const {
    return QPoint(static_cast<int>(std::lround(graph_->xAxis->coordToPixel(x))),
                  static_cast<int>(std::lround(graph_->yAxis->coordToPixel(y))));
  }
  // Red within `slack` pixels of p.
  static bool RedNear(const QImage& image, QPoint p, int slack = 1) {
    for (int dy = -slack; dy <= slack; ++dy) {
      for (int dx = -slack; dx <= slack; ++dx) {
        const QPoint q = p + QPoint(dx, dy);
        if (image.valid(q) && image.pixel(q) == kRed) return true;
      }
    }
    return false;
  }
  static int RedCount(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == kRed;
    }
    return count;
  }

  // Runs `check` on both drawing paths.
  void OnBothPaths(const std::function<void(const QImage&)>& check) {
    {
      SCOPED_TRACE("shown (cached image)");
      check(Shown());
    }
    {
      SCOPED_TRACE("painted (QPainter)");
      check(Painted());
    }
  }

  std::unique_ptr<QtGraph> graph_;
};

TEST_F(QtGraphTest, VerticalBarIsAThinStickFromTheFirstYToTheSecond) {
  const double x[] = {5, 5}, y[] = {2, 8};
  ASSERT_GT(graph_->PlotXY(x, y, 2, PlotStyle{VAL_VERTICAL_BAR, VAL_EMPTY_SQUARE, VAL_SOLID, 0}, 0xFF0000), 0);
  OnBothPaths([&](const QImage& image) {
    const QPoint top = Pixel(5, 8), bottom = Pixel(5, 2);
    for (int row = top.y() + 1; row < bottom.y(); ++row) EXPECT_TRUE(RedNear(image, QPoint(top.x(), row))) << row;
    // A stick, not a bar: nothing red a few pixels to either side, above its top or below its foot.
    EXPECT_FALSE(RedNear(image, QPoint(top.x() - 6, (top.y() + bottom.y()) / 2), 2));
    EXPECT_FALSE(RedNear(image, QPoint(top.x() + 6, (top.y() + bottom.y()) / 2), 2));
    EXPECT_FALSE(RedNear(image, Pixel(5, 9), 1));
    EXPECT_FALSE(RedNear(image, Pixel(5, 1), 1));
    // Point frequency 0: no marks, so the stick is one pixel wide along its whole length.
    EXPECT_LE(RedCount(image), 2 * (bottom.y() - top.y() + 1));
  });
}

TEST_F(QtGraphTest, SticksOfSeveralPointsStandOnTheFirstPointsY) {
  const double x[] = {0, 3, 7}, y[] = {1, 6, 4};
  ASSERT_GT(graph_->PlotXY(x, y, 3, PlotStyle{VAL_VERTICAL_BAR, VAL_NO_POINT, VAL_SOLID, 0}, 0xFF0000), 0);
  OnBothPaths([&](const QImage& image) {
    EXPECT_TRUE(RedNear(image, Pixel(3, 1.5)));
    EXPECT_TRUE(RedNear(image, Pixel(3, 5.5)));
    EXPECT_TRUE(RedNear(image, Pixel(7, 3.5)));
    EXPECT_FALSE(RedNear(image, Pixel(7, 5.5)));  // that stick ends at 4
    EXPECT_FALSE(RedNear(image, Pixel(5, 5)));    // nothing joins the sticks
  });
}

TEST_F(QtGraphTest, ScatterDrawsMarksAndNothingJoiningThem) {
  const double x[] = {2, 5, 8}, y[] = {2, 5, 8};
  ASSERT_GT(graph_->PlotXY(x, y, 3, PlotStyle{VAL_SCATTER, VAL_SOLID_CIRCLE, VAL_SOLID, 1}, 0xFF0000), 0);
  OnBothPaths([&](const QImage& image) {
    for (int i = 0; i < 3; ++i) {
      const QPoint centre = Pixel(x[i], y[i]);
      EXPECT_EQ(image.pixel(centre), kRed) << i;  // solid
      EXPECT_TRUE(RedNear(image, centre + QPoint(2, 0), 0)) << i;
      EXPECT_FALSE(RedNear(image, centre + QPoint(8, 0), 1)) << i;  // a few pixels wide
    }
    EXPECT_FALSE(RedNear(image, Pixel(3.5, 3.5), 2));
    EXPECT_FALSE(RedNear(image, Pixel(6.5, 6.5), 2));
  });
}

TEST_F(QtGraphTest, EmptySquaresAtEveryNthPointOfALine) {
  const double x[] = {1, 5, 9}, y[] = {5, 5, 5};
  ASSERT_GT(graph_->PlotXY(x, y, 3, PlotStyle{VAL_THIN_LINE, VAL_EMPTY_SQUARE, VAL_SOLID, 2}, 0xFF0000), 0);
  const double sx[] = {5}, sy[] = {8};
  ASSERT_GT(graph_->PlotXY(sx, sy, 1, PlotStyle{VAL_SCATTER, VAL_EMPTY_SQUARE, VAL_SOLID, 1}, 0xFF0000), 0);
  OnBothPaths([&](const QImage& image) {
    // The line joins all three points.
    EXPECT_TRUE(RedNear(image, Pixel(3, 5)));
    EXPECT_TRUE(RedNear(image, Pixel(7, 5)));
    // Points 0 and 2 carry a square (its frame above and below the line), point 1 none.
    for (double px : {1.0, 9.0}) {
      EXPECT_TRUE(RedNear(image, Pixel(px, 5) + QPoint(0, -3))) << px;
      EXPECT_TRUE(RedNear(image, Pixel(px, 5) + QPoint(0, 3))) << px;
    }
    EXPECT_FALSE(RedNear(image, Pixel(5, 5) + QPoint(0, -3)));
    // A square is a frame: red around, nothing at its centre.
    const QPoint centre = Pixel(5, 8);
    EXPECT_NE(image.pixel(centre), kRed);
    for (QPoint side : {QPoint(-3, 0), QPoint(3, 0), QPoint(0, -3), QPoint(0, 3)}) {
      EXPECT_TRUE(RedNear(image, centre + side)) << side.x() << "," << side.y();
    }
  });
}

TEST_F(QtGraphTest, ReversedYAxisDrawsLargeValuesAtTheBottom) {
  const double x[] = {5, 5}, y[] = {8, 8};
  graph_->PlotXY(x, y, 2, PlotStyle{VAL_SCATTER, VAL_SOLID_CIRCLE, VAL_SOLID, 1}, 0xFF0000);
  const QImage upright = Shown();
  ASSERT_EQ(graph_->SetAttribute(ATTR_YREVERSE, 1), 0);
  const QImage reversed = Shown();
  const QPoint high = Pixel(5, 8);
  EXPECT_GT(high.y(), Pixel(5, 2).y());
  EXPECT_EQ(reversed.pixel(high), kRed);
  EXPECT_NE(upright.pixel(high), kRed);
  // A range change keeps the reversal.
  ASSERT_EQ(graph_->SetAxisRange(VAL_MANUAL, 0, 20, VAL_MANUAL, 0, 20), 0);
  EXPECT_TRUE(graph_->yAxis->rangeReversed());
  EXPECT_TRUE(graph_->yAxis2->rangeReversed());
}

TEST_F(QtGraphTest, DivisionsGiveTicksAtBothEnds) {
  ASSERT_EQ(graph_->SetAxisRange(VAL_MANUAL, 0, 7, VAL_MANUAL, -1, 1), 0);
  ASSERT_EQ(graph_->SetAttribute(ATTR_XDIVISIONS, 3), 0);
  ASSERT_EQ(graph_->SetAttribute(ATTR_YDIVISIONS, 1), 0);
  Shown();
  const QVector<double> x = graph_->xAxis->tickVector();
  ASSERT_EQ(x.size(), 4);
  EXPECT_EQ(x.front(), 0.0);
  EXPECT_DOUBLE_EQ(x[1], 7.0 / 3);
  EXPECT_EQ(x.back(), 7.0);
  EXPECT_EQ(graph_->yAxis->tickVector(), (QVector<double>{-1.0, 1.0}));
  EXPECT_EQ(graph_->xAxis2->tickVector(), x);  // the box's far side matches

  // Automatic: QCustomPlot's own readable steps again.
  ASSERT_EQ(graph_->SetAttribute(ATTR_XDIVISIONS, VAL_AUTO), 0);
  Shown();
  EXPECT_FALSE(graph_->xAxis->tickVector().contains(7.0 / 3));
  EXPECT_TRUE(graph_->xAxis->tickVector().contains(2.0));
  EXPECT_EQ(graph_->SetAttribute(ATTR_XDIVISIONS, 0), UIE_BAD_ATTRIBUTE);
  int value = 0;
  ASSERT_EQ(graph_->GetAttribute(ATTR_XDIVISIONS, &value), 0);
  EXPECT_EQ(value, VAL_AUTO);
}

TEST_F(QtGraphTest, WithRefreshOffNothingNewIsShownUntilRefresh) {
  qt_test::RunEventsFor(100);
  ASSERT_EQ(graph_->SetAttribute(ATTR_REFRESH_GRAPH, 0), 0);
  auto shownNow = [&] {
    qt_test::RunEventsFor(120);  // longer than the redraw throttle
    return graph_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  const double x[] = {1, 9}, y[] = {5, 5};
  ASSERT_GT(graph_->PlotXY(x, y, 2, PlotStyle{}, 0xFF0000), 0);
  EXPECT_TRUE(graph_->RedrawHeld());
  EXPECT_EQ(RedCount(shownNow()), 0);
  graph_->Refresh();
  EXPECT_FALSE(graph_->RedrawHeld());
  EXPECT_GT(RedCount(shownNow()), 0);

  // Deleting waits as well; setting the attribute back to 1 shows what waited.
  ASSERT_EQ(graph_->DeletePlot(-1, true), 0);
  EXPECT_GT(RedCount(shownNow()), 0);
  ASSERT_EQ(graph_->SetAttribute(ATTR_REFRESH_GRAPH, 1), 0);
  EXPECT_EQ(RedCount(shownNow()), 0);
}

TEST_F(QtGraphTest, RemovedPlotsAndRangeChangesRedrawTheCache) {
  const double x[] = {1, 9}, y[] = {5, 5};
  const int first = graph_->PlotXY(x, y, 2, PlotStyle{}, 0xFF0000);
  EXPECT_TRUE(RedNear(Shown(), Pixel(5, 5)));
  ASSERT_EQ(graph_->DeletePlot(first, true), 0);
  EXPECT_EQ(RedCount(Shown()), 0);
  graph_->PlotXY(x, y, 2, PlotStyle{}, 0xFF0000);
  const QPoint before = Pixel(5, 5);
  EXPECT_TRUE(RedNear(Shown(), before));
  ASSERT_EQ(graph_->SetAxisRange(VAL_NO_CHANGE, 0, 0, VAL_MANUAL, 0, 20), 0);
  const QImage moved = Shown();
  EXPECT_TRUE(RedNear(moved, Pixel(5, 5)));
  EXPECT_FALSE(RedNear(moved, before));
}

}  // namespace
