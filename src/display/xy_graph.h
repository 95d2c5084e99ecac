// The XY graph: each visible trace's value on the x axis against a second quantity on the y axis
// (for this graph the elapsed time in minutes). Records are averaged into display bins and every bin
// adds one segment per trace, from the previous bin's mean to this one's, so each trace grows as a
// connected curve. The temperature, depth and spectrum graphs derive from it.
//
// Graph-state line (this graph's line in the display settings file):
//   "%.5lf\t%.5lf\t%.5lf\t%.5lf\t%d\t%d\t%d\t%d\t%d\t%d\t; graph state\n"
//   yMin, yMax, xMin, xMax, xAutoscale, yAutoscale, xAutoDivisions, yAutoDivisions, xDivisions,
//   yDivisions; read back with "%lf %lf %lf %lf %d %d %d %d %d %d" and the comment skipped.
#pragma once

#include <array>

#include "display/graph.h"
#include "platform/platform.h"

class XYGraph : public Graph {
 public:
  XYGraph(int panel, int control, int menuItem);

  int GetType() override;
  int UserConfigure() override;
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
  // The y value of the point being plotted: the record time in minutes.
  virtual double CalcY(Display& display, const SourceLine& line);

  const int panel;     // the panel holding the graph control (the main panel)
  const int control;   // the graph control
  const int menuItem;  // the graph's menu item

  // Settings: what the graph-state line saves. Zero until SetDefaults or ReadConfig.
  double yMin = 0.0, yMax = 0.0;
  double xMin = 0.0, xMax = 0.0;
  int xAutoscale = 0;
  int yAutoscale = 0;
  int xAutoDivisions = 0;
  int yAutoDivisions = 0;
  int xDivisions = 0;
  int yDivisions = 0;

  // Plotting state of a run: per trace the x of the last point plotted and the running sum since.
  std::array<double, kGraphMaxTraces> lastX{};
  std::array<double, kGraphMaxTraces> sumX{};
  // The bin's segments, as they go to the control: kept here, so that plotting allocates nothing.
  std::array<PlotSegment, kGraphMaxTraces> segments{};
  double lastY = 0.0;
  double currentY = 0.0;
  bool firstPoint = true;  // the next plotted point is the first since InitPlot
};
