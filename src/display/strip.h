// The strip chart: one trace per visible measurement channel, one new point per trace each time a
// display bin is complete; the chart scrolls along x by itself, so the value-axis operations
// (XBounds, XZoom, XMove) act on its y range. The control carries at most 64 traces.
//
// State line (its line in the display settings file, after the XY graph's):
//   "%.5lf\t%.5lf\t%d\t; strip chart state\n": yMin, yMax, scrollSpeed; read back with "%lf %lf %d".
#pragma once

#include <array>

#include "display/graph.h"

class Strip : public Graph {
 public:
  // The most traces the strip-chart control carries.
  static constexpr int kMaxStripTraces = 64;

  Strip(int panel, int control, int menuItem);

  int GetType() override;
  int UserConfigure() override;
  // The x mode is ignored: the chart's x axis follows its points.
  void ConfigAxes(int xMode, int yMode) override;
  void XBounds(double low, double high) override;
  void XZoom(double factor) override;
  void XMove(double fraction) override;
  int SetConfig(int keepRanges) override;
  void SetDefaults() override;
  int Hide() override;
  int Show() override;
  int ReadConfig(FILE* stream) override;
  int WriteConfig(FILE* stream) override;
  int InitPlot(Display& display, int traceCount) override;
  int Plot(Display& display, const SourceLine& line) override;
  int DeletePlots() override;
  int Resume() override;
  int GetMenu() override;

  // Points per screen for a scroll speed: 9999 / speed, rounded to the nearest integer (halves up).
  static int PointsPerScreen(int scrollSpeed);

  const int panel;     // the panel holding the strip chart (the main panel)
  const int control;   // the strip-chart control
  const int menuItem;  // the strip chart's menu item

  // Settings: what the state line saves. Zero until SetDefaults or ReadConfig.
  double yMin = 0.0, yMax = 0.0;
  int scrollSpeed = 0;  // at least 1

  // Running sum per plotted trace, by the trace's position among the visible traces.
  std::array<double, kGraphMaxTraces> sums{};
};
