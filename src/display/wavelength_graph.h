// The stick spectrum: the latest display bin as one vertical stick per visible trace, from zero up to
// the trace's mean, at the trace's wavelength and in its colour. Each bin replaces the spectrum.
// Wavelength is on the x axis (set at every InitPlot from the wavelengths of the traces drawn, with a
// margin to the frame), the values on the y axis, so the value-axis operations act on the y range.
// Settings, dialog and state line are the XY graph's.
#pragma once

#include <array>
#include <vector>

#include "display/xy_graph.h"

class SpectGraph : public XYGraph {
 public:
  SpectGraph(int panel, int control, int menuItem);

  int GetType() override;
  int InitPlot(Display& display, int traceCount) override;
  int Plot(Display& display, const SourceLine& line) override;
  int Resume() override;
  void XBounds(double low, double high) override;
  void XZoom(double factor) override;
  void XMove(double fraction) override;

  // Wavelength in nm of each trace, from the source at InitPlot. The per-trace running sums of a
  // bin are kept in the XY graph's lastX.
  std::array<double, kGraphMaxTraces> wavelengths{};

 protected:
  // Adds the record to the running sums of the visible traces and counts it in the Display's pending
  // bins; returns how many of its values were taken.
  int Accumulate(Display& display, const SourceLine& line);

 private:
  // The visible traces (given in trace order, their bin means in lastX) in the order their sticks
  // are drawn: trace order, except that the sticks of one wavelength are drawn together, longest first.
  std::vector<int> DrawingOrder(const std::vector<int>& traces) const;
};
