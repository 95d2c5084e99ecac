/*
 * Measures how long a graph control takes to repaint itself and how long bare line drawing of the
 * same points takes. TimeFullRedraw looks the control up, times the real repaints, then times the
 * floor. The floor maps points through the graph's own axes, so it relies on the repaint step
 * leaving their ranges as it found them.
 */
#include "display_bench_qt/redraw.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/platform.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_graph.h"
#include "platform/qt/qt_panel_window.h"
#include "platform/qt/qt_plot_set.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

QtGraph* FindGraph(int panel, const char* name) {
  // The cast is unchecked: the Qt backend must be the active one by now.
  QtPanelWindow* window = static_cast<QtBackend&>(Ui()).PanelWindow(panel);
  return window ? window->findChild<QtGraph*>(name) : nullptr;
}

// Median of five full redraws: each one changes the x range slightly, so nothing drawn before can be
// reused.
double FullRedraw(QtGraph* graph) {
  std::vector<double> times;
  const QCPRange range = graph->xAxis->range();
  for (int i = 0; i < 5; ++i) {
    // The shift is in axis units: a range of 0 to 10 becomes -0.001 to 10.001 first and -0.005 to
    // 10.005 last.
    graph->xAxis->setRange(range.lower - 0.001 * (i + 1), range.upper + 0.001 * (i + 1));
    const auto start = Clock::now();
    // An immediate refresh paints before returning; a queued one would fall outside the timed
    // span.
    graph->replot(QCustomPlot::rpImmediateRefresh);
    times.push_back(Since(start));
  }
  graph->xAxis->setRange(range);
  std::sort(times.begin(), times.end());
  return times[2];
}

// The floor of a redraw: the same segments, already in pixels, drawn by QPainter into an image of the
// plot area's size.
double DrawFloor(QtGraph* graph) {
  const QRect area = graph->axisRect()->rect();
  QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<QLineF> lines;
  for (const auto& plot : graph->Plots()->Plots()) {
    // A plot of n points gives n - 1 segments, so one with fewer than two adds none.
    for (int k = 1; k < plot.count; ++k) {
      // Pixel positions are relative to the widget; subtracting the plot area's corner moves them
      // to the image's origin.
      lines.emplace_back(graph->xAxis->coordToPixel(plot.points[k - 1].x()) - area.left(),
                         graph->yAxis->coordToPixel(plot.points[k - 1].y()) - area.top(),
                         graph->xAxis->coordToPixel(plot.points[k].x()) - area.left(),
                         graph->yAxis->coordToPixel(plot.points[k].y()) - area.top());
    }
  }
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    image.fill(Qt::white);
    const auto start = Clock::now();
    QPainter painter(&image);
    painter.setPen(QPen(Qt::blue, 0));
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    // Ends painting before the clock is read.
    painter.end();
    times.push_back(Since(start));
  }
  std::sort(times.begin(), times.end());
  return times[2];
}

}  // namespace

RedrawTimes TimeFullRedraw(int panel, const char* name) {
  RedrawTimes times;
  QtGraph* graph = FindGraph(panel, name);
  // Without a graph the caller gets all zeros.
  if (!graph || !graph->Plots()) return times;
  times.segments = static_cast<std::size_t>(graph->Plots()->Count());
  times.seconds = FullRedraw(graph);
  times.floorSeconds = DrawFloor(graph);
  return times;
}
