#include "app/print_graph.h"

#include "core/device_types.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "display/display.h"
#include "display/graph.h"
#include "marsolt_uir.h"
#include "platform/platform.h"

namespace {

// The main panel's graph control of a graph type code.
int GraphControl(int type) {
  switch (type) {
    case GRAPH_STRIP:
      return PANEL_STRIPCHART;
    case GRAPH_TEMP:
      return PANEL_GRAPH_TEMP;
    case GRAPH_DEPTH:
      return PANEL_GRAPH_DEPTH;
    case GRAPH_SPECT:
      return PANEL_GRAPH_SPECT;
    case GRAPH_SPECT2:
      return PANEL_GRAPH_ACSPECT;
    default:
      return PANEL_GRAPH_XY;
  }
}

std::string Shown(int control) {
  std::string text;
  GetCtrlVal(MainPanelID, control, &text);
  return text;
}

}  // namespace

std::vector<std::string> PrintHeading(Display& display) {
  std::vector<std::string> heading = {Shown(PANEL_TITLE)};
  if (Source* source = display.source.get()) {
    std::string file;
    source->GetFilename(file);
    std::string port;
    source->GetPortname(port);
    if (IsPortName(port)) file += "  on " + port;
    heading.push_back(file);
  }
  // The date and time of the data as the panel shows them (a recording's own, today's for a meter),
  // and how long the run shown lasted.
  std::string when = Shown(PANEL_DATE);
  const std::string time = Shown(PANEL_TIME);
  if (!time.empty()) when += (when.empty() ? "" : " ") + time;
  const std::string elapsed = Shown(PANEL_ELAPSED);
  if (!elapsed.empty()) when += (when.empty() ? "" : "   ") + elapsed;
  if (!when.empty()) heading.push_back(when);
  return heading;
}

int PrintCurrentGraph(Display& display) {
  const int control = GraphControl(display.current ? display.current->GetType() : GRAPH_XY);
  return PrintGraph(MainPanelID, control, PrintHeading(display));
}
