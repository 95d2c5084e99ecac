#include "diagnostics/diag_panel.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "diagnostics/diag_data.h"
#include "marsolt_uir.h"
#include "platform/platform.h"

namespace {

// The pairs (x[i], y[i]) with mask[i] nonzero as one plot: marked points when `points`, else a thin
// line in `lineStyle`.
void PlotInUse(int panel, int graph, const double* x, const double* y, int n, const int* mask, bool points,
               int lineStyle, int colour) {
  double xs[DiagData::kMaxWavelengths];
  double ys[DiagData::kMaxWavelengths];
  int count = 0;
  for (int i = 0; i < n && i < DiagData::kMaxWavelengths; ++i) {
    if (!mask[i]) continue;
    xs[count] = x[i];
    ys[count] = y[i];
    ++count;
  }
  if (count == 0) return;
  if (points) {
    PlotXY(panel, graph, xs, ys, count, VAL_SCATTER, VAL_SOLID_CIRCLE, VAL_SOLID, 1, colour);
  } else {
    PlotXY(panel, graph, xs, ys, count, VAL_THIN_LINE, VAL_NO_POINT, lineStyle, 0, colour);
  }
}

}  // namespace

void QuorlPlotDiag(int panel, int graph, const double* x, const double* y, int n, int lineStyle, int colour,
                   const int* mask) {
  PlotInUse(panel, graph, x, y, n, mask, lineStyle == 0, lineStyle, colour);
}

void ZephylPlotDiag(int panel, int graph, const double* x, const double* y, int n, int lineStyle, int colour,
                    const int* mask) {
  PlotInUse(panel, graph, x, y, n, mask, false, lineStyle, colour);
}

void DiagSetupLegend(int panel, int graph) { SetAxisRange(panel, graph, VAL_MANUAL, 0.5, 4.5, VAL_MANUAL, 0.5, 4.5); }

void DiagDrawLegend(int panel, int graph, bool lines) {
  static const double x[4] = {1, 2, 3, 4};
  static const double a[4] = {4.1, 3.9, 4.2, 4.0};
  static const double c[4] = {2.9, 3.1, 3.0, 3.2};
  static const double ref[4] = {2.2, 1.9, 2.1, 1.8};
  static const double limit[4] = {1.2, 1.1, 1.0, 0.9};
  static const int all[4] = {1, 1, 1, 1};
  const int measured = lines ? VAL_SOLID : 0;
  if (lines) {
    PlotXY(panel, graph, x, a, 4, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 0, kDiagColorA);
    PlotXY(panel, graph, x, c, 4, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 0, kDiagColorC);
    PlotXY(panel, graph, x, ref, 4, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 0, kDiagColorRef);
  } else {
    QuorlPlotDiag(panel, graph, x, a, 4, measured, kDiagColorA, all);
    QuorlPlotDiag(panel, graph, x, c, 4, measured, kDiagColorC, all);
    QuorlPlotDiag(panel, graph, x, ref, 4, measured, kDiagColorRef, all);
  }
  QuorlPlotDiag(panel, graph, x, limit, 4, VAL_DOT, kDiagColorRef, all);
}

namespace {

// One series of a panel's graphs: a limit or a measurement of one channel.
struct Series {
  int graph;
  const double* x;
  const double* y;
  const int* mask;
  int lineStyle;
  int colour;
};

// The y range of a graph: its series with a tenth of their spread to spare on each side, so that a
// limit is never hidden under the frame. Left to autoscaling when the series hold no finite value.
void FitY(int panel, int graph, int n, const std::vector<Series>& series) {
  double lo = INFINITY, hi = -INFINITY;
  for (const Series& one : series) {
    if (one.graph != graph) continue;
    for (int i = 0; i < n; ++i) {
      if (!one.mask[i] || !std::isfinite(one.y[i])) continue;
      lo = std::min(lo, one.y[i]);
      hi = std::max(hi, one.y[i]);
    }
  }
  if (!(lo <= hi)) return;
  double margin = (hi - lo) / 10;
  if (!(margin > 0)) margin = std::max(std::fabs(hi) / 10, 1e-6);
  SetAxisRange(panel, graph, VAL_NO_CHANGE, 0, 0, VAL_MANUAL, lo - margin, hi + margin);
}

// The series of a panel, graph after graph; limits dashed, measurements solid (or as points, where
// the panel draws them so).
std::vector<Series> SeriesOf(const DiagPanelLayout& l, const DiagData& d) {
  const double* ax = l.sharedWavelengths ? d.refWavelengths : d.aWavelengths;
  const double* cx = l.sharedWavelengths ? d.refWavelengths : d.cWavelengths;
  const int* am = l.sharedWavelengths ? d.refMask : d.aMask;
  const int* cm = l.sharedWavelengths ? d.refMask : d.cMask;
  const int limit = VAL_DASH;
  const int measured = VAL_SOLID;
  std::vector<Series> series;
  // One quantity of channels a and c (and of the reference, where it has one).
  const auto add = [&](int graph, int lineStyle, const double* a, const double* c, const double* ref = nullptr) {
    series.push_back({graph, ax, a, am, lineStyle, kDiagColorA});
    series.push_back({graph, cx, c, cm, lineStyle, kDiagColorC});
    if (ref) series.push_back({graph, d.refWavelengths, ref, d.refMask, lineStyle, kDiagColorRef});
  };
  add(l.calGraph, limit, d.aDiffMax, d.cDiffMax);
  add(l.calGraph, limit, d.aDiffMin, d.cDiffMin);
  add(l.calGraph, measured, d.aValueMean, d.cValueMean);
  add(l.countsGraph, limit, d.aCountsLimit, d.cCountsLimit, d.refCountsLimit);
  add(l.countsGraph, measured, d.aCountsMin, d.cCountsMin, d.refCountsMin);
  if (l.nonConfGraph) {
    add(l.nonConfGraph, limit, d.aNonConfLimit, d.cNonConfLimit);
    add(l.nonConfGraph, measured, d.aNonConf, d.cNonConf);
  }
  add(l.noiseGraph, limit, d.aNoiseLimit, d.cNoiseLimit);
  add(l.noiseGraph, measured, d.aNoise, d.cNoise);
  return series;
}

// Rebuilds a panel from the statistics in `d`, its graphs held from redrawing meanwhile.
void RedrawDiag(int panel, const DiagData& d, int hasDepth, const DiagPanelLayout& l) {
  const std::vector<int> graphs = l.Graphs();
  for (int graph : graphs) {
    SetCtrlAttribute(panel, graph, ATTR_REFRESH_GRAPH, 0);
    DeleteGraphPlot(panel, graph, -1, 0);
  }
  DeleteGraphPlot(panel, l.legend, -1, 0);
  DiagDrawLegend(panel, l.legend, l.lines);

  const std::vector<Series> series = SeriesOf(l, d);
  const auto plot = l.lines ? ZephylPlotDiag : QuorlPlotDiag;
  for (const Series& one : series) plot(panel, one.graph, one.x, one.y, d.n, one.lineStyle, one.colour, one.mask);
  for (int graph : graphs) FitY(panel, graph, d.n, series);

  SetCtrlVal(panel, l.tempMean, d.tempMean);
  SetCtrlVal(panel, l.tempSdev, d.tempSdev);
  if (hasDepth) {
    SetCtrlVal(panel, l.depthMean, d.depthMean);
    SetCtrlVal(panel, l.depthSdev, d.depthSdev);
  } else {
    SetCtrlAttribute(panel, l.depthMean, ATTR_VISIBLE, 0);
    SetCtrlAttribute(panel, l.depthSdev, ATTR_VISIBLE, 0);
  }
  for (int graph : graphs) {
    SetCtrlAttribute(panel, graph, ATTR_REFRESH_GRAPH, 1);
    RefreshGraph(panel, graph);
  }
}

}  // namespace

void DiagFitWavelengths(int panel, int graph, const DiagData& d) {
  double lo = INFINITY, hi = -INFINITY;
  for (const auto& [x, mask] : {std::pair{d.aWavelengths, d.aMask}, std::pair{d.cWavelengths, d.cMask},
                                std::pair{d.refWavelengths, d.refMask}}) {
    for (int i = 0; i < d.n; ++i) {
      if (!mask[i] || !std::isfinite(x[i])) continue;
      lo = std::min(lo, x[i]);
      hi = std::max(hi, x[i]);
    }
  }
  const double margin = std::max((hi - lo) / 20, 5.0);
  if (lo <= hi) SetAxisRange(panel, graph, VAL_MANUAL, lo - margin, hi + margin, VAL_NO_CHANGE, 0, 0);
}

const DiagPanelLayout kQuorlDiagPanel = {.resource = DIAGPANEL,
                                         .calGraph = DIAGPANEL_CALGRAPH,
                                         .countsGraph = DIAGPANEL_COUNTSGRAPH,
                                         .nonConfGraph = 0,
                                         .noiseGraph = DIAGPANEL_NOISEGRAPH,
                                         .legend = DIAGPANEL_LEGEND,
                                         .tempMean = DIAGPANEL_TEMPMEAN,
                                         .tempSdev = DIAGPANEL_TEMPSDEV,
                                         .depthMean = DIAGPANEL_DEPTHMEAN,
                                         .depthSdev = DIAGPANEL_DEPTHSDEV,
                                         .done = DIAGPANEL_DONE,
                                         .lines = false,
                                         .sharedWavelengths = false};

const DiagPanelLayout kZephylDiagPanel = {.resource = ZDIAGPANEL,
                                          .calGraph = ZDIAGPANEL_CALGRAPH,
                                          .countsGraph = ZDIAGPANEL_COUNTSGRAPH,
                                          .nonConfGraph = ZDIAGPANEL_NONCONFGRAPH,
                                          .noiseGraph = ZDIAGPANEL_NOISEGRAPH,
                                          .legend = ZDIAGPANEL_LEGEND,
                                          .tempMean = ZDIAGPANEL_TEMPMEAN,
                                          .tempSdev = ZDIAGPANEL_TEMPSDEV,
                                          .depthMean = ZDIAGPANEL_DEPTHMEAN,
                                          .depthSdev = ZDIAGPANEL_DEPTHSDEV,
                                          .done = ZDIAGPANEL_DONE,
                                          .lines = true,
                                          .sharedWavelengths = true};

void DiagPreparePanel(int panel, const DiagPanelLayout& layout, const DiagData& data) {
  for (int graph : layout.Graphs()) DiagFitWavelengths(panel, graph, data);
  DiagSetupLegend(panel, layout.legend);
  DiagDrawLegend(panel, layout.legend, layout.lines);
}

std::vector<int> DiagPanelLayout::Graphs() const {
  std::vector<int> graphs = {calGraph, countsGraph};
  if (nonConfGraph) graphs.push_back(nonConfGraph);
  graphs.push_back(noiseGraph);
  return graphs;
}

void QuorlRedrawDiag(int panel, const DiagData& data, int hasDepth) {
  RedrawDiag(panel, data, hasDepth, kQuorlDiagPanel);
}

void ZephylRedrawDiag(int panel, const DiagData& data, int hasDepth) {
  RedrawDiag(panel, data, hasDepth, kZephylDiagPanel);
}
