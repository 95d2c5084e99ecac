// The a/c spectrum: the latest display bin as two series of marked points against wavelength, the
// absorption traces (trace-map bit 2) in red and the attenuation traces (bit 4) in blue. Its x range
// covers the wavelengths of all traces. Everything else is the stick spectrum's.
#pragma once

#include "display/wavelength_graph.h"

class SpectGraph2 : public SpectGraph {
 public:
  // The most points of one channel drawn per bin.
  static constexpr int kMaxChannelPoints = 128;

  SpectGraph2(int panel, int control, int menuItem);

  int GetType() override;
  int InitPlot(Display& display, int traceCount) override;
  int Plot(Display& display, const SourceLine& line) override;
};
