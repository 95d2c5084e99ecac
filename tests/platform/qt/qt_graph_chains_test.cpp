// What the Qt graph control draws of a long run of segments (the XY graph's traces), held as chains of
// envelopes: every spike at the whole-run zoom, single bins when zoomed in, what comes after a redraw,
// and no wipe for lack of room however long the run; on both drawing paths (the cached image a replot
// shows, and QPainter as printing and exporting draw).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPixmap>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_graph.h"
#include "platform/qt/qt_panel_window.h"
#include "platform/qt/qt_plot_set.h"
#include "qt_test_util.h"

namespace {

constexpr QRgb kColors[] = {0xFFC00000, 0xFF008000, 0xFF0000C0};
constexpr int kTraces = 3;

// Trace t at bin i: a slow wave with a little noise, around t; a spike of +4 every 4999 bins (at a
// different place for each trace), beyond every trace.
double Value(int t, long i) {
  const double spike = (i + 1000 * t) % 4999 == 2500 ? 4.0 : 0.0;
  return t + 0.3 * std::sin(i * 0.0005 + t) + 0.02 * std::sin(i * 1.3) + spike;
}
bool Spike(int t, long i) { return (i + 1000 * t) % 4999 == 2500; }

class QtGraphChainsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qt_test::App();
    graph_ = std::make_unique<QtGraph>(false, 1, 333, nullptr);
    graph_->resize(500, 420);
    graph_->show();
  }

  // Bins [from, to) as the XY graph plots them: per bin a segment per trace, from its last point.
  void Plot(long from, long to) {
    const PlotStyle line{VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 0};
    for (long i = from; i < to; ++i) {
      for (int t = 0; t < kTraces; ++t) {
        const long previous = i == 0 ? 0 : i - 1;
        const double x[] = {Value(t, previous), Value(t, i)}, y[] = {Y(previous), Y(i)};
        ASSERT_GT(graph_->PlotXY(x, y, 2, line, static_cast<int>(kColors[t] & 0xFFFFFF)), 0) << i;
      }
    }
  }
  static double Y(long i) { return i / 6000.0; }  // minutes, 10 ms a bin

  QImage Shown() {
    graph_->replot(QCustomPlot::rpImmediateRefresh);
    return graph_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  QImage Painted() {
    return graph_->toPixmap(graph_->width(), graph_->height()).toImage().convertToFormat(QImage::Format_RGB32);
  }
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

  QPointF Pixel(double x, double y) const {
    return QPointF(graph_->xAxis->coordToPixel(x), graph_->yAxis->coordToPixel(y));
  }
  // The colour within `slack` pixels of p (rows and columns).
  static bool ColourNear(const QImage& image, QPointF p, QRgb colour, int slack = 1) {
    const int cx = static_cast<int>(std::lround(p.x())), cy = static_cast<int>(std::lround(p.y()));
    for (int dy = -slack; dy <= slack; ++dy) {
      for (int dx = -slack; dx <= slack; ++dx) {
        if (image.valid(cx + dx, cy + dy) && image.pixel(cx + dx, cy + dy) == colour) return true;
      }
    }
    return false;
  }

  std::unique_ptr<QtGraph> graph_;
};

TEST_F(QtGraphChainsTest, EverySpikeShowsAtTheWholeRunZoom) {
  const long bins = 60000;
  Plot(0, bins);
  // Nearly every segment went into the chains; none was refused.
  EXPECT_EQ(graph_->PlotCount(), kTraces * bins);
  EXPECT_GT(graph_->Plots()->Chains().PlotCount(), kTraces * (bins - 100));
  // 60000 bins on about 400 pixel rows: some 150 bins a row.
  ASSERT_EQ(graph_->SetAxisRange(VAL_MANUAL, -0.5, 7.0, VAL_MANUAL, 0, Y(bins)), 0);
  OnBothPaths([&](const QImage& image) {
    int spikes = 0;
    for (long i = 0; i < bins; ++i) {
      for (int t = 0; t < kTraces; ++t) {
        if (!Spike(t, i)) continue;
        ++spikes;
        EXPECT_TRUE(ColourNear(image, Pixel(Value(t, i), Y(i)), kColors[t]))
            << "the spike of trace " << t << " at bin " << i;
      }
    }
    EXPECT_GT(spikes, 30);
    // Nothing far beyond the largest value of a trace in its colour: the band is no wider than the data.
    for (int t = 0; t < kTraces; ++t) {
      EXPECT_FALSE(ColourNear(image, Pixel(t + 0.6, Y(bins / 2)), kColors[t], 2)) << t;
      EXPECT_FALSE(ColourNear(image, Pixel(t - 0.6, Y(bins / 2)), kColors[t], 2)) << t;
    }
  });
}

TEST_F(QtGraphChainsTest, ZoomedInToABinItsValueIsWhereItIsDrawn) {
  const long bins = 30000;
  Plot(0, bins);
  // Bins 20000 to 20010 over the plot's height: about 35 rows a bin.
  const long from = 20000;
  ASSERT_EQ(graph_->SetAxisRange(VAL_MANUAL, -0.5, 3.0, VAL_MANUAL, Y(from), Y(from + 10)), 0);
  OnBothPaths([&](const QImage& image) {
    // (Bins inside the picture: not on its edges.)
    for (long i = from + 1; i < from + 9; ++i) {
      for (int t = 0; t < kTraces; ++t) {
        EXPECT_TRUE(ColourNear(image, Pixel(Value(t, i), Y(i)), kColors[t])) << "trace " << t << " bin " << i;
        // The segment to the next bin: its middle.
        const QPointF middle = (Pixel(Value(t, i), Y(i)) + Pixel(Value(t, i + 1), Y(i + 1))) / 2;
        EXPECT_TRUE(ColourNear(image, middle, kColors[t])) << "trace " << t << " after bin " << i;
      }
    }
    // Between two bins a trace is a line, not a band: a pixel well aside from it is not its colour.
    const QPointF middle = (Pixel(Value(0, from + 4), Y(from + 4)) + Pixel(Value(0, from + 5), Y(from + 5))) / 2;
    EXPECT_FALSE(ColourNear(image, middle + QPointF(12, 0), kColors[0], 1));
  });
}

TEST_F(QtGraphChainsTest, WhatComesAfterARedrawIsDrawnToo) {
  ASSERT_EQ(graph_->SetAxisRange(VAL_MANUAL, -0.5, 7.0, VAL_MANUAL, 0, Y(20000)), 0);
  Plot(0, 10000);
  Shown();
  Plot(10000, 20000);  // a spike of trace 0 at 12496, of trace 1 at 11497, of trace 2 at 10498
  const QImage image = Shown();
  EXPECT_TRUE(ColourNear(image, Pixel(Value(0, 12496), Y(12496)), kColors[0]));
  EXPECT_TRUE(ColourNear(image, Pixel(Value(1, 11497), Y(11497)), kColors[1]));
  EXPECT_TRUE(ColourNear(image, Pixel(Value(2, 10498), Y(10498)), kColors[2]));
}

TEST_F(QtGraphChainsTest, ARunFarBeyondTheRoomOfOrdinaryPlotsIsNeverRefused) {
  // Ordinary plots stop at QtPlotSet::kMaxPoints; chains do not.
  const long bins = static_cast<long>(QtPlotSet::kMaxPoints / kTraces) + 1000;
  Plot(0, bins);
  EXPECT_EQ(graph_->PlotCount(), kTraces * bins);
  EXPECT_GT(graph_->Plots()->PointCount(), QtPlotSet::kMaxPoints);
  // An early spike is still there (one clear of the picture's edge).
  ASSERT_EQ(graph_->SetAxisRange(VAL_MANUAL, -0.5, 7.0, VAL_MANUAL, 0, Y(bins)), 0);
  const QImage image = Shown();
  ASSERT_TRUE(Spike(0, 27495));
  EXPECT_TRUE(ColourNear(image, Pixel(Value(0, 27495), Y(27495)), kColors[0]));
}

TEST_F(QtGraphChainsTest, AValueFarBeyondTheAxisRunsToTheEdgeOfThePicture) {
  Plot(0, 3000);
  // Bin 3000 of trace 0 at 1e300: its row runs from the trace to the right edge, on both paths.
  const PlotStyle line{VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 0};
  const double x[] = {Value(0, 2999), 1e300}, y[] = {Y(2999), Y(3000)};
  ASSERT_GT(graph_->PlotXY(x, y, 2, line, static_cast<int>(kColors[0] & 0xFFFFFF)), 0);
  const double back[] = {1e300, Value(0, 3001)}, backY[] = {Y(3000), Y(3001)};
  ASSERT_GT(graph_->PlotXY(back, backY, 2, line, static_cast<int>(kColors[0] & 0xFFFFFF)), 0);
  ASSERT_EQ(graph_->SetAxisRange(VAL_MANUAL, -0.5, 7.0, VAL_MANUAL, 0, Y(3200)), 0);
  OnBothPaths([&](const QImage& image) { EXPECT_TRUE(ColourNear(image, Pixel(6.9, Y(3000)), kColors[0])); });
  // Zoomed far into the row of that bin, what shows of the trace lies far to the right: nothing of it
  // is drawn.
  ASSERT_EQ(graph_->SetAxisRange(VAL_MANUAL, -0.5, 7.0, VAL_MANUAL, Y(3000) - 1e-9, Y(3000) + 1e-9), 0);
  OnBothPaths([&](const QImage& image) {
    for (double v = 0.0; v < 7.0; v += 0.05) EXPECT_FALSE(ColourNear(image, Pixel(v, Y(3000)), kColors[0], 3)) << v;
  });
}

TEST_F(QtGraphChainsTest, AutoscaleFitsTheChainsAndClearingEmptiesThem) {
  Plot(0, 5000);
  ASSERT_EQ(graph_->SetAxisRange(VAL_AUTOSCALE, 0, 0, VAL_AUTOSCALE, 0, 0), 0);
  EXPECT_DOUBLE_EQ(graph_->yAxis->range().upper, Y(4999));
  double highest = 0;
  for (long i = 0; i < 5000; ++i) highest = std::max(highest, Value(2, i));
  EXPECT_DOUBLE_EQ(graph_->xAxis->range().upper, highest);
  ASSERT_EQ(graph_->DeletePlot(-1, true), 0);
  EXPECT_EQ(graph_->PlotCount(), 0);
  EXPECT_EQ(graph_->Plots()->Chains().PlotCount(), 0);
  const QImage image = Shown();
  EXPECT_FALSE(ColourNear(image, Pixel(Value(0, 2500), Y(2500)), kColors[0], 3));
}

// A panel state file holds a chain as one line through its points; read back, that line is a chain
// again, drawn the same.
TEST(QtGraphChainsStateTest, APanelStateKeepsTheChainsAndReadsThemBackAsChains) {
  qt_test::App();
  SetUiBackend(std::make_unique<QtBackend>());
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qt_graph_chains_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const int panel = LoadPanel(0, MARSOLT_SOURCE_DIR "/resources/marsolt.uir", PANEL);
  ASSERT_GT(panel, 0);
  QtGraph* graph = static_cast<QtBackend&>(Ui()).PanelWindow(panel)->findChild<QtGraph*>("PANEL_GRAPH_XY");
  ASSERT_NE(graph, nullptr);
  const long bins = 5000;
  for (long i = 0; i < bins; ++i) {
    for (int t = 0; t < kTraces; ++t) {
      const long previous = i == 0 ? 0 : i - 1;
      const double x[] = {Value(t, previous), Value(t, i)}, y[] = {previous / 6000.0, i / 6000.0};
      ASSERT_GT(PlotXY(panel, PANEL_GRAPH_XY, x, y, 2, static_cast<int>(kColors[t] & 0xFFFFFF)), 0);
    }
  }
  auto outlines = [&] {
    std::vector<std::vector<double>> lines;
    graph->Plots()->Chains().ForEachChain(
        [&](std::uint32_t, const std::vector<double>& x, const std::vector<double>& y) {
          lines.push_back(x);
          lines.push_back(y);
        });
    return lines;
  };
  const auto before = outlines();
  ASSERT_EQ(before.size(), 2u * kTraces);
  const std::string file = (dir / "state.gph").string();
  ASSERT_EQ(SavePanelState(panel, file, 1), 0);
  // A line a chain, not a line a segment.
  EXPECT_LT(std::filesystem::file_size(file), static_cast<std::uintmax_t>(kTraces * bins * 60));
  DeleteGraphPlot(panel, PANEL_GRAPH_XY, -1, 1);
  ASSERT_EQ(graph->PlotCount(), 0);
  ASSERT_EQ(RecallPanelState(panel, file, 1), 0);
  EXPECT_EQ(outlines(), before);
  // The ordinary plots of each run's start, and a plot for each chain.
  EXPECT_EQ(graph->Plots()->Chains().PlotCount(), kTraces);
  SetUiBackend(nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace

// A bin's segments given in one call draw and keep exactly what one PlotXY per segment does.
TEST(QtGraphSegmentsTest, ABinInOneCallIsTheSameAsAPlotPerSegment) {
  qt_test::App();
  QtGraph single(false, 1, 333, nullptr), batched(false, 1, 333, nullptr);
  for (QtGraph* graph : {&single, &batched}) {
    graph->resize(500, 420);
    graph->show();
    ASSERT_EQ(graph->SetAxisRange(VAL_AUTOSCALE, 0, 1, VAL_AUTOSCALE, 0, 1), 0);
  }
  const long bins = 3000;
  int lastSingle = 0, lastBatched = 0;
  for (long i = 0; i < bins; ++i) {
    const long previous = i == 0 ? 0 : i - 1;
    PlotSegment segments[kTraces];
    for (int t = 0; t < kTraces; ++t) {
      segments[t] = PlotSegment{Value(t, previous), Value(t, i), static_cast<int>(kColors[t] & 0xFFFFFF)};
      const double x[] = {segments[t].x0, segments[t].x1}, y[] = {previous / 6000.0, i / 6000.0};
      lastSingle = single.PlotXY(x, y, 2, PlotStyle{}, segments[t].color);
    }
    int plotted = 0;
    lastBatched = batched.PlotSegments(segments, kTraces, previous / 6000.0, i / 6000.0, &plotted);
    ASSERT_EQ(plotted, kTraces) << i;
  }
  EXPECT_EQ(lastBatched, lastSingle);
  EXPECT_EQ(batched.PlotCount(), single.PlotCount());
  EXPECT_EQ(batched.Plots()->PointCount(), single.Plots()->PointCount());
  EXPECT_EQ(batched.Plots()->Chains().PlotCount(), single.Plots()->Chains().PlotCount());
  EXPECT_EQ(batched.xAxis->range(), single.xAxis->range());
  EXPECT_EQ(batched.yAxis->range(), single.yAxis->range());
  single.replot(QCustomPlot::rpImmediateRefresh);
  batched.replot(QCustomPlot::rpImmediateRefresh);
  EXPECT_EQ(batched.grab().toImage(), single.grab().toImage());
}

// A control without room for the next segment takes the segments before it and says where it stopped.
TEST(QtGraphSegmentsTest, AFullControlStopsTheBatchWhereTheRoomEnds) {
  qt_test::App();
  QtGraph graph(false, 1, 333, nullptr);
  // Marks are never chained: room is left for exactly one more segment of two points.
  const std::size_t fill = QtPlotSet::kMaxPoints - 3;
  std::vector<double> x(fill, 1.0), y(fill, 1.0);
  ASSERT_GT(graph.PlotXY(x.data(), y.data(), static_cast<int>(fill),
                         PlotStyle{VAL_SCATTER, VAL_SOLID_CIRCLE, VAL_SOLID, 1}, 0),
            0);
  // Segments that turn back in y are never chained either.
  const PlotSegment segments[] = {{1.0, 2.0, 0xFF0000}, {3.0, 4.0, 0x00FF00}, {5.0, 6.0, 0x0000FF}};
  int plotted = -1;
  EXPECT_EQ(graph.PlotSegments(segments, 3, 2.0, 1.0, &plotted), UIE_NO_MEMORY);
  EXPECT_EQ(plotted, 1);
  EXPECT_EQ(graph.PlotCount(), 2);
  EXPECT_EQ(graph.PlotSegments(segments, 0, 2.0, 1.0, &plotted), UIE_BAD_INDEX);
  EXPECT_EQ(plotted, 0);
}
