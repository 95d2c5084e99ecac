// Drawing of the diagnostics panel: one series per call, the legend, and the redraw of the nine-
// wavelength meter's three graphs and four indicators after every good sample.
#pragma once

struct DiagData;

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
// Rebuilds the Quorl panel from the statistics in `data`.
void QuorlRedrawDiag(int panel, const DiagData& data, int hasDepth);

// The pairs (x[i], y[i]) of the wavelengths in use (mask[i] nonzero) as one thin line in `lineStyle`.
void ZephylPlotDiag(int panel, int graph, const double* x, const double* y, int n, int lineStyle, int colour,
                    const int* mask);
// Rebuilds the hyperspectral meter's panel (four graphs, the legend, four indicators) from `data`.
void ZephylRedrawDiag(int panel, const DiagData& data, int hasDepth);
