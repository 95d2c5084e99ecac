// The temperature graph: the XY graph with each display bin plotted at the instrument temperature
// (°C) of the bin's last record instead of the elapsed time.
#pragma once

#include "display/xy_graph.h"

class TempGraph : public XYGraph {
 public:
  TempGraph(int panel, int control, int menuItem);

  int GetType() override;
  // The XY defaults with a y range of 0 to 35 °C.
  void SetDefaults() override;
  double CalcY(Display& display, const SourceLine& line) override;
};
