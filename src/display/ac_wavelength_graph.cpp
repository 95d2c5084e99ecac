/*
 * Averages the selected traces over several display bins and redraws both channels once enough
 * bins are pending. Between redraws the sums stay in lastX and the number of bins in pendingBins;
 * a redraw uses up both, so they must be cleared together.
 */
#include "display/ac_wavelength_graph.h"

#include <algorithm>

#include "core/source_line.h"
#include "core/status.h"
#include "display/display.h"
#include "platform/platform.h"

namespace {

// Trace-map bits of the two channels.
constexpr int kChannelA = 2;
constexpr int kChannelC = 4;
constexpr int kRed = 0xFF0000;
constexpr int kBlue = 0x0000FF;

}  // namespace

SpectGraph2::SpectGraph2(int panel, int control, int menuItem) : SpectGraph(panel, control, menuItem) {}

int SpectGraph2::GetType() { return GRAPH_SPECT2; }

int SpectGraph2::Plot(Display& display, const SourceLine& line) {
  const int n = Accumulate(display, line);
  int last = SUCCESS;
  if (display.selectedCount >= 1 && display.pendingBins == display.binsPerUpdate) {
    // Clears the old points once, ahead of the loop; inside it, the second series would wipe out
    // the first.
    DeleteGraphPlot(panel, control, -1, 1);
    for (const auto& [bit, rgb] : {std::pair{kChannelA, kRed}, std::pair{kChannelC, kBlue}}) {
      double x[kMaxChannelPoints];
      double y[kMaxChannelPoints];
      int points = 0;
      for (int i = 0; i < n; ++i) {
        if (!display.selected[i] || !(display.traceMap[i] & bit)) continue;
        // Turns the sum into a mean: 1.5 gathered over 3 bins is plotted as 0.5.
        lastX[i] /= display.pendingBins;
        // Traces past the series' room are not drawn, but their bin still ends here.
        if (points < kMaxChannelPoints) {
          x[points] = wavelengths[i];
          y[points] = lastX[i];
          ++points;
        }
        lastX[i] = 0.0;
      }
      if (points > 0) last = PlotXY(panel, control, x, y, points, VAL_SCATTER, VAL_SOLID_CIRCLE, VAL_SOLID, 1, rgb);
    }
    display.pendingBins = 0;
  }
  // PlotXY gives a positive plot handle on success, so only a negative result is passed on as an
  // error.
  return last < 0 ? last : SUCCESS;
}
