#include "display/wavelength_graph.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "display/display.h"
#include "platform/platform.h"

namespace {

constexpr double kMinZoom = 1e-8;
constexpr double kMaxZoom = 1000.0;

}  // namespace

SpectGraph::SpectGraph(int panel, int control, int menuItem) : XYGraph(panel, control, menuItem) {}

int SpectGraph::GetType() { return GRAPH_SPECT; }

int SpectGraph::InitPlot(Display& display, int traceCount) {
  // The a/c meters list their absorption traces first; the range of that half covers the spectrum.
  return InitSpectrum(display, traceCount, traceCount / 2);
}

int SpectGraph::InitSpectrum(Display& display, int /*traceCount*/, int rangeTraces) {
  double lowest = 100000000.0;
  double highest = 0.0;
  DeleteGraphPlot(panel, control, -1, 1);

  wavelengths.fill(0.0);
  if (display.source) {
    // The source writes one wavelength per trace of its own count, which may exceed the graph's room.
    std::vector<double> fromSource(
        static_cast<std::size_t>(std::max(kGraphMaxTraces, display.source->GetTraceCount())));
    if (display.source->GetWavelengths(fromSource.data()) == SUCCESS) {
      std::copy_n(fromSource.begin(), kGraphMaxTraces, wavelengths.begin());
    }
  }

  const int n = std::clamp(rangeTraces, 0, kGraphMaxTraces);
  for (int i = 0; i < n; ++i) {
    lowest = std::min(lowest, wavelengths[i]);
    highest = std::max(highest, wavelengths[i]);
  }
  // Without a wavelength there is no range to take: the x range stays as it was.
  if (n > 0) {
    // Integer division of the whole nanometres, in doubles so that no wavelength can overflow an int.
    xMin = 10.0 * std::trunc(std::trunc(lowest) / 10.0);
    xMax = 10.0 * std::trunc((std::trunc(highest) + 5.0) / 10.0);
    // A single wavelength (or several within one step of 10 nm) still needs a range to show it in.
    if (!(xMax > xMin)) xMax = xMin + 10.0;
  }

  SetCtrlAttribute(panel, control, ATTR_SMOOTH_UPDATE, 1);
  lastX.fill(0.0);
  ConfigAxes(VAL_MANUAL, VAL_LOCK);
  return SUCCESS;
}

int SpectGraph::Accumulate(Display& display, const SourceLine& line) {
  const int n = std::clamp(std::min(line.count, line.Capacity()), 0, kGraphMaxTraces);
  for (int i = 0; i < n; ++i) {
    if (display.selected[i]) lastX[i] += line.values[i];
  }
  ++display.pendingBins;
  return n;
}

int SpectGraph::Plot(Display& display, const SourceLine& line) {
  const int n = Accumulate(display, line);
  int last = SUCCESS;
  if (display.selectedCount >= 1 && display.pendingBins == display.binsPerUpdate) {
    DeleteGraphPlot(panel, control, -1, 1);
    for (int i = 0; i < n; ++i) {
      if (!display.selected[i]) continue;
      lastX[i] /= display.pendingBins;
      const double x[2] = {wavelengths[i], wavelengths[i]};
      const double y[2] = {0.0, lastX[i]};
      last = PlotXY(panel, control, x, y, 2, VAL_VERTICAL_BAR, VAL_EMPTY_SQUARE, VAL_SOLID, 0,
                    TraceRGB(display.colors[i]));
      lastX[i] = 0.0;
    }
    display.pendingBins = 0;
  }
  return last < 0 ? last : SUCCESS;
}

void SpectGraph::XBounds(double low, double high) {
  yMin = low;
  yMax = high;
  ConfigAxes(VAL_LOCK, VAL_MANUAL);
}

void SpectGraph::XZoom(double factor) {
  if (!(factor >= kMinZoom && factor <= kMaxZoom)) return;
  double centre = (yMin + yMax) / 2.0;
  double height = factor * (yMax - yMin);
  yMin = centre - height / 2.0;
  yMax = centre + height / 2.0;
  ConfigAxes(VAL_LOCK, VAL_MANUAL);
}

void SpectGraph::XMove(double fraction) {
  double shift = fraction * std::fabs(yMax - yMin);
  yMin += shift;
  yMax += shift;
  ConfigAxes(VAL_LOCK, VAL_MANUAL);
}
