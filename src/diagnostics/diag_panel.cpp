#include "diagnostics/diag_panel.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "diagnostics/diag_data.h"
#include "marsolt_uir.h"
#include "platform/platform.h"

void QuorlPlotDiag(int panel, int graph, const double* x, const double* y, int n, int lineStyle, int colour,
                   const int* mask) {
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
  if (lineStyle != 0) {
    PlotXY(panel, graph, xs, ys, count, VAL_THIN_LINE, VAL_NO_POINT, lineStyle, 0, colour);
  } else {
    PlotXY(panel, graph, xs, ys, count, VAL_SCATTER, VAL_SOLID_CIRCLE, VAL_SOLID, 1, colour);
  }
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

// The y range of a graph: its series with a tenth of their spread to spare on each side, so that a
// limit is never hidden under the frame. Left to autoscaling when the series hold no finite value.
void FitY(int panel, int graph, int n, std::initializer_list<std::pair<const double*, const int*>> series) {
  double lo = INFINITY, hi = -INFINITY;
  for (const auto& [values, mask] : series) {
    for (int i = 0; i < n; ++i) {
      if (!mask[i] || !std::isfinite(values[i])) continue;
      lo = std::min(lo, values[i]);
      hi = std::max(hi, values[i]);
    }
  }
  if (!(lo <= hi)) return;
  double margin = (hi - lo) / 10;
  if (!(margin > 0)) margin = std::max(std::fabs(hi) / 10, 1e-6);
  SetAxisRange(panel, graph, VAL_NO_CHANGE, 0, 0, VAL_MANUAL, lo - margin, hi + margin);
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

void QuorlRedrawDiag(int panel, const DiagData& d, int hasDepth) {
  const int graphs[] = {DIAGPANEL_CALGRAPH, DIAGPANEL_COUNTSGRAPH, DIAGPANEL_NOISEGRAPH};
  for (int graph : graphs) {
    SetCtrlAttribute(panel, graph, ATTR_REFRESH_GRAPH, 0);
    DeleteGraphPlot(panel, graph, -1, 0);
  }
  DeleteGraphPlot(panel, DIAGPANEL_LEGEND, -1, 0);
  DiagDrawLegend(panel, DIAGPANEL_LEGEND, false);

  const int n = d.n;
  QuorlPlotDiag(panel, DIAGPANEL_CALGRAPH, d.aWavelengths, d.aDiffMax, n, VAL_DASH, kDiagColorA, d.aMask);
  QuorlPlotDiag(panel, DIAGPANEL_CALGRAPH, d.cWavelengths, d.cDiffMax, n, VAL_DASH, kDiagColorC, d.cMask);
  QuorlPlotDiag(panel, DIAGPANEL_CALGRAPH, d.aWavelengths, d.aDiffMin, n, VAL_DASH, kDiagColorA, d.aMask);
  QuorlPlotDiag(panel, DIAGPANEL_CALGRAPH, d.cWavelengths, d.cDiffMin, n, VAL_DASH, kDiagColorC, d.cMask);
  QuorlPlotDiag(panel, DIAGPANEL_CALGRAPH, d.aWavelengths, d.aValueMean, n, 0, kDiagColorA, d.aMask);
  QuorlPlotDiag(panel, DIAGPANEL_CALGRAPH, d.cWavelengths, d.cValueMean, n, 0, kDiagColorC, d.cMask);

  QuorlPlotDiag(panel, DIAGPANEL_COUNTSGRAPH, d.aWavelengths, d.aCountsLimit, n, VAL_DASH, kDiagColorA, d.aMask);
  QuorlPlotDiag(panel, DIAGPANEL_COUNTSGRAPH, d.cWavelengths, d.cCountsLimit, n, VAL_DASH, kDiagColorC, d.cMask);
  QuorlPlotDiag(panel, DIAGPANEL_COUNTSGRAPH, d.refWavelengths, d.refCountsLimit, n, VAL_DASH, kDiagColorRef,
                d.refMask);
  QuorlPlotDiag(panel, DIAGPANEL_COUNTSGRAPH, d.aWavelengths, d.aCountsMin, n, 0, kDiagColorA, d.aMask);
  QuorlPlotDiag(panel, DIAGPANEL_COUNTSGRAPH, d.cWavelengths, d.cCountsMin, n, 0, kDiagColorC, d.cMask);
  QuorlPlotDiag(panel, DIAGPANEL_COUNTSGRAPH, d.refWavelengths, d.refCountsMin, n, 0, kDiagColorRef, d.refMask);

  QuorlPlotDiag(panel, DIAGPANEL_NOISEGRAPH, d.aWavelengths, d.aNoiseLimit, n, VAL_DASH, kDiagColorA, d.aMask);
  QuorlPlotDiag(panel, DIAGPANEL_NOISEGRAPH, d.cWavelengths, d.cNoiseLimit, n, VAL_DASH, kDiagColorC, d.cMask);
  QuorlPlotDiag(panel, DIAGPANEL_NOISEGRAPH, d.aWavelengths, d.aNoise, n, 0, kDiagColorA, d.aMask);
  QuorlPlotDiag(panel, DIAGPANEL_NOISEGRAPH, d.cWavelengths, d.cNoise, n, 0, kDiagColorC, d.cMask);

  FitY(panel, DIAGPANEL_CALGRAPH, n,
       {{d.aDiffMax, d.aMask},
        {d.cDiffMax, d.cMask},
        {d.aDiffMin, d.aMask},
        {d.cDiffMin, d.cMask},
        {d.aValueMean, d.aMask},
        {d.cValueMean, d.cMask}});
  FitY(panel, DIAGPANEL_COUNTSGRAPH, n,
       {{d.aCountsLimit, d.aMask},
        {d.cCountsLimit, d.cMask},
        {d.refCountsLimit, d.refMask},
        {d.aCountsMin, d.aMask},
        {d.cCountsMin, d.cMask},
        {d.refCountsMin, d.refMask}});
  FitY(panel, DIAGPANEL_NOISEGRAPH, n,
       {{d.aNoiseLimit, d.aMask}, {d.cNoiseLimit, d.cMask}, {d.aNoise, d.aMask}, {d.cNoise, d.cMask}});

  SetCtrlVal(panel, DIAGPANEL_TEMPMEAN, d.tempMean);
  SetCtrlVal(panel, DIAGPANEL_TEMPSDEV, d.tempSdev);
  if (hasDepth) {
    SetCtrlVal(panel, DIAGPANEL_DEPTHMEAN, d.depthMean);
    SetCtrlVal(panel, DIAGPANEL_DEPTHSDEV, d.depthSdev);
  } else {
    SetCtrlAttribute(panel, DIAGPANEL_DEPTHMEAN, ATTR_VISIBLE, 0);
    SetCtrlAttribute(panel, DIAGPANEL_DEPTHSDEV, ATTR_VISIBLE, 0);
  }
  for (int graph : graphs) {
    SetCtrlAttribute(panel, graph, ATTR_REFRESH_GRAPH, 1);
    RefreshGraph(panel, graph);
  }
}

void ZephylPlotDiag(int panel, int graph, const double* x, const double* y, int n, int lineStyle, int colour,
                    const int* mask) {
  double xs[DiagData::kMaxWavelengths];
  double ys[DiagData::kMaxWavelengths];
  int count = 0;
  for (int i = 0; i < n && i < DiagData::kMaxWavelengths; ++i) {
    if (!mask[i]) continue;
    xs[count] = x[i];
    ys[count] = y[i];
    ++count;
  }
  if (count > 0) PlotXY(panel, graph, xs, ys, count, VAL_THIN_LINE, VAL_NO_POINT, lineStyle, 0, colour);
}

void ZephylRedrawDiag(int panel, const DiagData& d, int hasDepth) {
  const int graphs[] = {ZDIAGPANEL_CALGRAPH, ZDIAGPANEL_COUNTSGRAPH, ZDIAGPANEL_NONCONFGRAPH, ZDIAGPANEL_NOISEGRAPH};
  for (int graph : graphs) {
    SetCtrlAttribute(panel, graph, ATTR_REFRESH_GRAPH, 0);
    DeleteGraphPlot(panel, graph, -1, 0);
  }
  DeleteGraphPlot(panel, ZDIAGPANEL_LEGEND, -1, 0);
  DiagDrawLegend(panel, ZDIAGPANEL_LEGEND, true);

  // Both channels and the reference share the wavelengths in use.
  const int n = d.n;
  const double* x = d.refWavelengths;
  const int* m = d.refMask;
  struct Series {
    int graph;
    const double* y;
    int lineStyle;
    int colour;
  };
  const Series series[] = {
      {ZDIAGPANEL_CALGRAPH, d.aDiffMax, VAL_DASH, kDiagColorA},
      {ZDIAGPANEL_CALGRAPH, d.cDiffMax, VAL_DASH, kDiagColorC},
      {ZDIAGPANEL_CALGRAPH, d.aDiffMin, VAL_DASH, kDiagColorA},
      {ZDIAGPANEL_CALGRAPH, d.cDiffMin, VAL_DASH, kDiagColorC},
      {ZDIAGPANEL_CALGRAPH, d.aValueMean, VAL_SOLID, kDiagColorA},
      {ZDIAGPANEL_CALGRAPH, d.cValueMean, VAL_SOLID, kDiagColorC},
      {ZDIAGPANEL_COUNTSGRAPH, d.aCountsLimit, VAL_DASH, kDiagColorA},
      {ZDIAGPANEL_COUNTSGRAPH, d.cCountsLimit, VAL_DASH, kDiagColorC},
      {ZDIAGPANEL_COUNTSGRAPH, d.refCountsLimit, VAL_DASH, kDiagColorRef},
      {ZDIAGPANEL_COUNTSGRAPH, d.aCountsMin, VAL_SOLID, kDiagColorA},
      {ZDIAGPANEL_COUNTSGRAPH, d.cCountsMin, VAL_SOLID, kDiagColorC},
      {ZDIAGPANEL_COUNTSGRAPH, d.refCountsMin, VAL_SOLID, kDiagColorRef},
      {ZDIAGPANEL_NONCONFGRAPH, d.aNonConfLimit, VAL_DASH, kDiagColorA},
      {ZDIAGPANEL_NONCONFGRAPH, d.cNonConfLimit, VAL_DASH, kDiagColorC},
      {ZDIAGPANEL_NONCONFGRAPH, d.aNonConf, VAL_SOLID, kDiagColorA},
      {ZDIAGPANEL_NONCONFGRAPH, d.cNonConf, VAL_SOLID, kDiagColorC},
      {ZDIAGPANEL_NOISEGRAPH, d.aNoiseLimit, VAL_DASH, kDiagColorA},
      {ZDIAGPANEL_NOISEGRAPH, d.cNoiseLimit, VAL_DASH, kDiagColorC},
      {ZDIAGPANEL_NOISEGRAPH, d.aNoise, VAL_SOLID, kDiagColorA},
      {ZDIAGPANEL_NOISEGRAPH, d.cNoise, VAL_SOLID, kDiagColorC},
  };
  for (const Series& one : series) ZephylPlotDiag(panel, one.graph, x, one.y, n, one.lineStyle, one.colour, m);
  FitY(panel, ZDIAGPANEL_CALGRAPH, n,
       {{d.aDiffMax, m}, {d.cDiffMax, m}, {d.aDiffMin, m}, {d.cDiffMin, m}, {d.aValueMean, m}, {d.cValueMean, m}});
  FitY(panel, ZDIAGPANEL_COUNTSGRAPH, n,
       {{d.aCountsLimit, m},
        {d.cCountsLimit, m},
        {d.refCountsLimit, m},
        {d.aCountsMin, m},
        {d.cCountsMin, m},
        {d.refCountsMin, m}});
  FitY(panel, ZDIAGPANEL_NONCONFGRAPH, n,
       {{d.aNonConfLimit, m}, {d.cNonConfLimit, m}, {d.aNonConf, m}, {d.cNonConf, m}});
  FitY(panel, ZDIAGPANEL_NOISEGRAPH, n, {{d.aNoiseLimit, m}, {d.cNoiseLimit, m}, {d.aNoise, m}, {d.cNoise, m}});

  SetCtrlVal(panel, ZDIAGPANEL_TEMPMEAN, d.tempMean);
  SetCtrlVal(panel, ZDIAGPANEL_TEMPSDEV, d.tempSdev);
  if (hasDepth) {
    SetCtrlVal(panel, ZDIAGPANEL_DEPTHMEAN, d.depthMean);
    SetCtrlVal(panel, ZDIAGPANEL_DEPTHSDEV, d.depthSdev);
  } else {
    SetCtrlAttribute(panel, ZDIAGPANEL_DEPTHMEAN, ATTR_VISIBLE, 0);
    SetCtrlAttribute(panel, ZDIAGPANEL_DEPTHSDEV, ATTR_VISIBLE, 0);
  }
  for (int graph : graphs) {
    SetCtrlAttribute(panel, graph, ATTR_REFRESH_GRAPH, 1);
    RefreshGraph(panel, graph);
  }
}
