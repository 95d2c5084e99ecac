// Rules of the graph and strip-chart controls that both user-interface backends follow, kept in one
// place so that a program sees the same results under either: defaults, limits, which plot styles
// exist, which axis ranges can be shown and how autoscaling fits an axis to data.
//
// Plot styles, as drawn by the Qt backend:
// - VAL_THIN_LINE joins consecutive points by a thin line (a single point is a dot);
// - VAL_VERTICAL_BAR draws, for every point after the first, a vertical stick at that point's x from
//   the first point's y to the point's y (two points (w, 0) and (w, v): one stick from 0 to v);
// - VAL_SCATTER joins nothing: only its marks show.
// Whatever the plot style, a point style other than VAL_NO_POINT with a point frequency n > 0 marks
// points 0, n, 2n, ... of the plot.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/platform.h"

namespace plot_rules {

inline constexpr int kMaxStripTraces = 64;
inline constexpr int kDefaultPointsPerScreen = 333;

// Axis ranges of a control before the program sets any.
inline constexpr double kGraphXMin = 0, kGraphXMax = 7, kGraphYMin = 0, kGraphYMax = 5;
inline constexpr double kStripYMin = 0, kStripYMax = 7;

// Colour (0xRRGGBB) of strip trace `trace` (from 1) before the program sets its own.
inline int DefaultTraceColor(int trace) {
  constexpr int kColors[] = {0x0000C0, 0xC00000, 0x008000, 0x8000C0, 0xC06000, 0x008080, 0x404040, 0xC000C0};
  constexpr int kCount = static_cast<int>(sizeof kColors / sizeof kColors[0]);
  return kColors[((trace - 1) % kCount + kCount) % kCount];
}

inline bool ValidPlotStyle(const PlotStyle& style) {
  const bool plot =
      style.plotStyle == VAL_THIN_LINE || style.plotStyle == VAL_SCATTER || style.plotStyle == VAL_VERTICAL_BAR;
  const bool point =
      style.pointStyle == VAL_EMPTY_SQUARE || style.pointStyle == VAL_SOLID_CIRCLE || style.pointStyle == VAL_NO_POINT;
  const bool line = style.lineStyle == VAL_SOLID || style.lineStyle == VAL_DASH || style.lineStyle == VAL_DOT;
  return plot && point && line && style.pointFrequency >= 0;
}

// Dashes of the broken line styles, in pixels: drawn, then left out.
inline constexpr double kDashOn = 6, kDashOff = 4, kDotOn = 1.5, kDotOff = 3;

// Whether point k of a plot carries a mark.
inline bool Marked(const PlotStyle& style, int k) {
  return style.pointStyle != VAL_NO_POINT && style.pointFrequency > 0 && k % style.pointFrequency == 0;
}

inline bool ValidAxisMode(int mode) {
  return mode == VAL_NO_CHANGE || mode == VAL_MANUAL || mode == VAL_AUTOSCALE || mode == VAL_LOCK;
}

// A range the drawing layer can show: finite, max above min, neither too narrow nor too wide. These
// are QCustomPlot's limits (it ignores any other range silently), applied in both backends so that a
// range one of them refuses is refused by the other.
inline bool ShowableRange(double min, double max) {
  constexpr double kMinSize = 1e-280, kMaxSize = 1e250;
  if (!std::isfinite(min) || !std::isfinite(max) || !(max > min)) return false;
  if (min <= -kMaxSize || max >= kMaxSize || max - min <= kMinSize || max - min >= kMaxSize) return false;
  return !(min > 0 && std::isinf(max / min)) && !(max < 0 && std::isinf(min / max));
}

// Smallest and largest finite value seen.
struct DataBounds {
  bool found = false;
  double min = 0, max = 0;
  void Add(double v) {
    if (!std::isfinite(v)) return;
    min = found ? std::min(min, v) : v;
    max = found ? std::max(max, v) : v;
    found = true;
  }
};

// Fits the range *min..*max to the data. Data of a single value (or too narrow to show) keeps the
// present width centred on it. False, range unchanged, when there is no data or nothing showable.
inline bool FitAxis(const DataBounds& data, double* min, double* max) {
  if (!data.found) return false;
  double lo = data.min, hi = data.max;
  if (!ShowableRange(lo, hi)) {
    const double centre = (lo + hi) / 2, half = (*max - *min) / 2;
    lo = centre - half;
    hi = centre + half;
  }
  if (!ShowableRange(lo, hi)) return false;
  *min = lo;
  *max = hi;
  return true;
}

// The x range of a strip chart that has taken `position` points: the last `pointsPerScreen` of them.
inline void StripXRange(long position, int pointsPerScreen, double* min, double* max) {
  const long first = std::max(0L, position - pointsPerScreen);
  *min = static_cast<double>(first);
  *max = static_cast<double>(first + std::max(1, pointsPerScreen - 1));
}

}  // namespace plot_rules
