// The graph base: the operations the Display calls on whichever of its six graphs is current. Each
// graph kind derives from it (XYGraph and its temperature, depth and spectrum variants; Strip).
//
// A graph never reads a source itself: the Display hands it the records and its plotting state
// (visible traces, colours, display bin size, the pending-bin count and the record time).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

class Display;
struct SourceLine;

// Graph type codes: what GetType returns and what the display settings file stores.
constexpr int GRAPH_NONE = 0;
constexpr int GRAPH_XY = 1;
constexpr int GRAPH_STRIP = 2;
constexpr int GRAPH_TEMP = 3;
constexpr int GRAPH_DEPTH = 4;
constexpr int GRAPH_SPECT = 5;
constexpr int GRAPH_SPECT2 = 6;

// Internal codes of the base operations that a graph kind must provide.
constexpr int GRAPH_ERR_USER_CONFIGURE = -14001;
constexpr int GRAPH_ERR_SET_CONFIG = -14002;
constexpr int GRAPH_ERR_HIDE = -14003;
constexpr int GRAPH_ERR_WRITE_CONFIG = -14004;
constexpr int GRAPH_ERR_READ_CONFIG = -14005;
constexpr int GRAPH_ERR_INIT_PLOT = -14006;
constexpr int GRAPH_ERR_PLOT = -14007;
constexpr int GRAPH_ERR_SHOW = -14008;
constexpr int GRAPH_ERR_DELETE_PLOTS = -14009;
constexpr int GRAPH_ERR_GET_MENU = -14010;

class Graph {
 public:
  virtual ~Graph() = default;

  virtual int GetType();
  // The settings dialog: 1 accepted, ERR_CANCELLED, or ERR_OUT_OF_MEMORY when it cannot be loaded.
  virtual int UserConfigure();
  // Applies both axis ranges with the platform's scaling modes (VAL_NO_CHANGE ... VAL_LOCK).
  virtual void ConfigAxes(int xMode, int yMode);
  // The value axis: its range, zoom (factor) and move (fraction of the width).
  virtual void XBounds(double low, double high);
  virtual void XZoom(double factor);
  virtual void XMove(double fraction);
  virtual int SetConfig(int keepRanges);
  virtual void SetDefaults();
  virtual int Hide();
  virtual int Show();
  virtual int ReadConfig(FILE* stream);
  virtual int WriteConfig(FILE* stream);
  virtual int InitPlot(Display& display, int traceCount);
  virtual int Plot(Display& display, const SourceLine& line);
  virtual int DeletePlots();
  // The graph is shown again in the middle of a run after another one was fed meanwhile: what it drew
  // stays, a display bin it had begun is dropped and its next point starts afresh (no line drawn
  // across the time it was not shown). The base has nothing to drop: 1.
  virtual int Resume();
  virtual int GetMenu();
  // Hides the graph and releases it; the owner's pointer is cleared.
  static void Dispose(std::unique_ptr<Graph>& graph);
};

// The highest number of traces a graph keeps state for (the Display's limit).
constexpr int kGraphMaxTraces = 256;

// The RGB value of a trace's colour number; black for a number outside the colour table.
int TraceRGB(int colorNumber);
// The panel resource file the graphs' dialogs come from: marsolt.uir in the program's directory.
std::string GraphResourceFile();
