/*
 * Reuses the XY graph, changing only its type code, its default y range and the value plotted
 * along y.
 */
#include "display/temp_graph.h"

#include "core/source_line.h"

TempGraph::TempGraph(int panel, int control, int menuItem) : XYGraph(panel, control, menuItem) {}

int TempGraph::GetType() { return GRAPH_TEMP; }

void TempGraph::SetDefaults() {
  XYGraph::SetDefaults();
  yMin = 0.0;
  yMax = 35.0;
}

double TempGraph::CalcY(Display& /*display*/, const SourceLine& line) { return line.intTemp; }
