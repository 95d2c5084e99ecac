/*
 * Specialises the XY graph for depth: CalcY supplies the y value straight from the record, and
 * ConfigAxes reverses the axis last, so the base configuration cannot override it.
 */
#include "display/depth_graph.h"

#include "core/source_line.h"
#include "platform/platform.h"

DepthGraph::DepthGraph(int panel, int control, int menuItem) : XYGraph(panel, control, menuItem) {}

int DepthGraph::GetType() { return GRAPH_DEPTH; }

void DepthGraph::SetDefaults() {
  XYGraph::SetDefaults();
  yMin = 0.0;
  yMax = 20.0;
}

double DepthGraph::CalcY(Display& /*display*/, const SourceLine& line) { return line.depth; }

void DepthGraph::ConfigAxes(int xMode, int yMode) {
  XYGraph::ConfigAxes(xMode, yMode);
  SetCtrlAttribute(panel, control, ATTR_YREVERSE, 1);
}
