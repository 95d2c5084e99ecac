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
// The room left between the outermost wavelengths and the frame: a share of the span, and never
// less than a few nanometres (a single wavelength has no span).
constexpr double kMarginShare = 0.025;
constexpr double kMinMarginNm = 2.0;

}  // namespace

SpectGraph::SpectGraph(int panel, int control, int menuItem) : XYGraph(panel, control, menuItem) {}

int SpectGraph::GetType() { return GRAPH_SPECT; }

int SpectGraph::InitPlot(Display& display, int traceCount) {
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

  // The range covers every trace the graph draws, wherever the source lists it (the a/c meters
  // interleave their a and c traces); with none chosen, every trace the source computes.
  const int n = std::clamp(traceCount, 0, kGraphMaxTraces);
  const bool anySelected = std::any_of(display.selected, display.selected + n, [](int s) { return s != 0; });
  double lowest = 0.0, highest = 0.0;
  bool found = false;
  for (int i = 0; i < n; ++i) {
    if (!(anySelected ? display.selected[i] : display.traceMap[i]) || !std::isfinite(wavelengths[i])) continue;
    lowest = found ? std::min(lowest, wavelengths[i]) : wavelengths[i];
    highest = found ? std::max(highest, wavelengths[i]) : wavelengths[i];
    found = true;
  }
  // Without a wavelength there is no range to take: the x range stays as it was.
  if (found) {
    // A margin keeps the first and last stick or mark off the frame; the ends are whole tens.
    const double margin = std::max(kMinMarginNm, kMarginShare * (highest - lowest));
    xMin = 10.0 * std::floor((lowest - margin) / 10.0);
    xMax = 10.0 * std::ceil((highest + margin) / 10.0);
  }

  SetCtrlAttribute(panel, control, ATTR_SMOOTH_UPDATE, 1);
  lastX.fill(0.0);
  ConfigAxes(VAL_MANUAL, VAL_LOCK);
  return SUCCESS;
}

int SpectGraph::Resume() {
  // The running sums of a bin are kept in lastX.
  lastX.fill(0.0);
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
    std::vector<int> traces;
    for (int i = 0; i < n; ++i) {
      if (!display.selected[i]) continue;
      lastX[i] /= display.pendingBins;
      traces.push_back(i);
    }
    for (int i : DrawingOrder(traces)) {
      const double x[2] = {wavelengths[i], wavelengths[i]};
      const double y[2] = {0.0, lastX[i]};
      last = PlotXY(panel, control, x, y, 2, VAL_VERTICAL_BAR, VAL_EMPTY_SQUARE, VAL_SOLID, 0,
                    TraceRGB(display.colors[i]));
    }
    for (int i : traces) lastX[i] = 0.0;
    display.pendingBins = 0;
  }
  return last < 0 ? last : SUCCESS;
}

std::vector<int> SpectGraph::DrawingOrder(const std::vector<int>& traces) const {
  std::vector<int> order;
  order.reserve(traces.size());
  std::vector<bool> placed(traces.size(), false);
  for (std::size_t k = 0; k < traces.size(); ++k) {
    if (placed[k]) continue;
    const std::size_t first = order.size();
    const double wavelength = wavelengths[traces[k]];
    for (std::size_t j = k; j < traces.size(); ++j) {
      if (placed[j] || wavelengths[traces[j]] != wavelength) continue;
      order.push_back(traces[j]);
      placed[j] = true;
    }
    // The sticks of one wavelength all start at zero: the longest goes first, so that each shorter
    // one is drawn in front of it and none is hidden (an a stick under the longer c stick).
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(first), order.end(),
                     [this](int a, int b) { return std::fabs(lastX[a]) > std::fabs(lastX[b]); });
  }
  return order;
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
