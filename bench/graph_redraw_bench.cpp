// Redraw time of a graph control holding a long run: 400,000 two-point segments in 18 colours (an
// 18-trace meter after about 22,000 bins), drawn on the offscreen platform at the main panel's graph
// size. A full redraw (new axis range, so nothing cached can be reused) must stay under 50 ms; adding
// one bin's segments to a drawn graph should cost next to nothing.
//
// usage: graph_redraw_bench [SEGMENTS]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/qt/qt_graph.h"

namespace {

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int segments = argc > 1 ? std::atoi(argv[1]) : 400000;
  constexpr int kTraces = 18;

  QtGraph graph(false, 1, 333, nullptr);
  graph.resize(760, 612);
  graph.show();
  const int bins = segments / kTraces;
  // Each trace drifts slowly and carries noise of a few pixels, as measured values do.
  unsigned noise = 12345;
  auto jitter = [&noise] {
    noise = noise * 1103515245u + 12345u;
    return ((noise >> 8) % 1000) / 1000.0 * 0.04 - 0.02;
  };
  double x[2], y[2];
  std::vector<double> last(kTraces);
  for (int trace = 0; trace < kTraces; ++trace) last[trace] = trace * 0.4;
  for (int bin = 0; bin < bins; ++bin) {
    for (int trace = 0; trace < kTraces; ++trace) {
      x[0] = last[trace];
      x[1] = trace * 0.4 + 0.1 * std::sin((bin + 1) * 0.001 + trace) + jitter();
      y[0] = bin / 60.0;
      y[1] = (bin + 1) / 60.0;
      last[trace] = x[1];
      graph.PlotXY(x, y, 2, PlotStyle{}, 0x102030 * (trace + 1));
    }
  }
  std::printf("segments: %d\n", graph.PlotCount());

  // Full redraws: every pass shows another range, so the cached picture is thrown away.
  constexpr int kPasses = 10;
  double worst = 0, total = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    graph.SetAxisRange(VAL_MANUAL, 0, 8 + pass % 2, VAL_MANUAL, 0, bins / 60.0 + pass % 2);
    const auto start = std::chrono::steady_clock::now();
    graph.replot(QCustomPlot::rpImmediateRefresh);
    const double ms = Milliseconds(std::chrono::steady_clock::now() - start);
    worst = std::max(worst, ms);
    total += ms;
  }
  std::printf("full redraw: mean %.1f ms, worst %.1f ms (target < 50 ms)\n", total / kPasses, worst);

  // One more bin on a drawn graph: only the new segments are drawn.
  double added = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    for (int trace = 0; trace < kTraces; ++trace) {
      x[0] = x[1] = trace * 0.4;
      y[0] = y[1] = bins / 60.0;
      graph.PlotXY(x, y, 2, PlotStyle{}, 0x102030 * (trace + 1));
    }
    const auto start = std::chrono::steady_clock::now();
    graph.replot(QCustomPlot::rpImmediateRefresh);
    added += Milliseconds(std::chrono::steady_clock::now() - start);
  }
  std::printf("redraw after one more bin: mean %.2f ms\n", added / kPasses);
  return worst < 50.0 ? 0 : 1;
}
