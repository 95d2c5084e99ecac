// Print (Graph menu): the graph shown, alone on a page, as vector graphics under a heading that
// names the source (the title the main panel shows), its file and its date.
#pragma once

#include <string>
#include <vector>

class Display;

// The heading lines printed above the graph.
std::vector<std::string> PrintHeading(Display& display);
// Prints the current graph; 0 when printed or cancelled in the print dialog, negative on failure.
int PrintCurrentGraph(Display& display);
