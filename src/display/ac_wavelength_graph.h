// The a/c spectrum: the latest display bin as two series of marked points against wavelength, the
// absorption traces (trace-map bit 2) in red and the attenuation traces (bit 4) in blue. Everything
// else, the x range included, is the stick spectrum's.
#pragma once

#include "display/wavelength_graph.h"

class SpectGraph2 : public SpectGraph {
 public:
  // The most points of one channel drawn per bin.
  static constexpr int kMaxChannelPoints = 128;

  SpectGraph2(int panel, int control, int menuItem);

  int GetType() override;
  int Plot(Display& display, const SourceLine& line) override;
};
