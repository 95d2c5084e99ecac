/*
 * Gives the graph kinds their fallbacks: most operations with a result return an error code of
 * their own, so the number tells which one a kind left out, while the axis operations and
 * SetDefaults do nothing.
 */
#include "display/graph.h"

#include "core/colors.h"
#include "core/status.h"
#include "platform/system.h"

int Graph::GetType() { return GRAPH_NONE; }
int Graph::UserConfigure() { return GRAPH_ERR_USER_CONFIGURE; }
void Graph::ConfigAxes(int /*xMode*/, int /*yMode*/) {}
void Graph::XBounds(double /*low*/, double /*high*/) {}
void Graph::XZoom(double /*factor*/) {}
void Graph::XMove(double /*fraction*/) {}
int Graph::SetConfig(int /*keepRanges*/) { return GRAPH_ERR_SET_CONFIG; }
void Graph::SetDefaults() {}
int Graph::Hide() { return GRAPH_ERR_HIDE; }
int Graph::Show() { return GRAPH_ERR_SHOW; }
int Graph::ReadConfig(FILE* /*stream*/) { return GRAPH_ERR_READ_CONFIG; }
int Graph::WriteConfig(FILE* /*stream*/) { return GRAPH_ERR_WRITE_CONFIG; }
int Graph::InitPlot(Display& /*display*/, int /*traceCount*/) { return GRAPH_ERR_INIT_PLOT; }
int Graph::Plot(Display& /*display*/, const SourceLine& /*line*/) { return GRAPH_ERR_PLOT; }
int Graph::DeletePlots() { return GRAPH_ERR_DELETE_PLOTS; }
int Graph::Resume() { return SUCCESS; }
int Graph::GetMenu() { return GRAPH_ERR_GET_MENU; }

// Hide is a virtual call, so it must run while the derived object still exists. Its result is
// ignored, and an empty pointer makes the call a no-op.
void Graph::Dispose(std::unique_ptr<Graph>& graph) {
  if (!graph) return;
  graph->Hide();
  graph.reset();
}

int TraceRGB(int colorNumber) {
  // Checked before the lookup, so -1 or 256 never indexes the table.
  if (colorNumber < 0 || colorNumber > 255) return 0x000000;
  return static_cast<int>(OrvaneColorToRGB[colorNumber]);
}

std::string GraphResourceFile() { return MakePathname(GetProjectDir(), "marsolt.uir"); }
