// The depth graph: the XY graph with each display bin plotted at the depth (m) of the bin's last
// record, the y axis drawn with depth growing downwards after every change of range.
#pragma once

#include "display/xy_graph.h"

class DepthGraph : public XYGraph {
 public:
  DepthGraph(int panel, int control, int menuItem);

  int GetType() override;
  // The XY defaults with a y range of 0 to 20 m.
  void SetDefaults() override;
  double CalcY(Display& display, const SourceLine& line) override;
  // The XY graph's axes, then the y axis reversed again.
  void ConfigAxes(int xMode, int yMode) override;
};
