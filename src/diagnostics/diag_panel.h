// Drawing of the self-check panels: one series per call, the legend, and the redraw of a panel's
// graphs and four indicators after every good sample.
#pragma once

#include <vector>

struct DiagData;

// The controls of a self-check panel and how it is drawn.
struct DiagPanelLayout {
  int resource;      // the panel in marsolt.uir
  int calGraph;      // calibration values against their limits
  int countsGraph;   // smallest raw counts against their limits
  int nonConfGraph;  // nonconformity against its limit; 0 on a panel without that graph
  int noiseGraph;    // noise against its limit
  int legend;
  int tempMean, tempSdev, depthMean, depthSdev;  // the indicators
  int done;                                      // the button that ends the run
  // Measurements (and the legend) as solid lines; else as marked points.
  bool lines;
  // Every channel drawn at the reference's wavelengths and positions in use (refWavelengths, refMask);
  // else each channel at its own.
  bool sharedWavelengths;

  // The graphs in drawing order: calibration, counts, nonconformity where there is one, noise.
  std::vector<int> Graphs() const;
};

// The nine-wavelength meter's panel (three graphs, measurements as points) and the hyperspectral
// meter's (four graphs, lines, one wavelength per position for all channels).
extern const DiagPanelLayout kQuorlDiagPanel;
extern const DiagPanelLayout kZephylDiagPanel;

// Channel colours of the graphs.
constexpr int kDiagColorA = 0xFF0000;
constexpr int kDiagColorC = 0x0000FF;
constexpr int kDiagColorRef = 0x008000;

// The pairs (x[i], y[i]) with mask[i] nonzero as one plot: a thin line in `lineStyle` when it is
// nonzero, else marked points only.
void QuorlPlotDiag(int panel, int graph, const double* x, const double* y, int n, int lineStyle, int colour,
                   const int* mask);
// The legend's four series (channel a, channel c, reference, limit) on the legend graph.
void DiagDrawLegend(int panel, int graph, bool lines);
// Axes of the legend graph, once when the panel is loaded.
void DiagSetupLegend(int panel, int graph);
// The x axis of a graph over the wavelengths in use, with a little room on either side.
void DiagFitWavelengths(int panel, int graph, const DiagData& data);
// A panel just loaded: the x axes over the wavelengths in `data`, and the legend.
void DiagPreparePanel(int panel, const DiagPanelLayout& layout, const DiagData& data);
// Rebuilds the Quorl panel from the statistics in `data`.
void QuorlRedrawDiag(int panel, const DiagData& data, int hasDepth);

// The pairs (x[i], y[i]) of the wavelengths in use (mask[i] nonzero) as one thin line in `lineStyle`.
void ZephylPlotDiag(int panel, int graph, const double* x, const double* y, int n, int lineStyle, int colour,
                    const int* mask);
// Rebuilds the hyperspectral meter's panel (four graphs, the legend, four indicators) from `data`.
void ZephylRedrawDiag(int panel, const DiagData& data, int hasDepth);
