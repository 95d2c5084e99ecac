// The main view: owns the six graphs of the main panel, the current source and that source's output
// data file ("Marsolt.tmp"); shows one graph at a time, prepares and feeds it during a run with the
// run's statistics, drives the main panel's indicators and channel buttons (display_info.cpp), and
// keeps the per-source display choices in a settings file beside the source's own file (".RTC").
//
// Display settings file, written by WriteConfig line by line:
//   1. identification text of the source                      "%s\n"
//   2. serial number, lower-case hex, no padding               "%0lx\n"
//   3. graph type code of the current graph                    "%d\t\t\t\t; current display\n"
//   4. the source's bin size                                   "%d\t\t\t\t; collect bin size\n"
//   5. bins per graph update                                   "%d\t\t\t\t; display bin size\n"
//   6. index of every selected trace, ascending, each "%d\t", then "\t; visible traces\n"
//   7. the six graphs' own lines, in the order of the graph table (XY, strip, temperature, depth,
//      spectrum, a/c spectrum)
#pragma once

#include <array>
#include <memory>
#include <string>

#include "core/record_pace.h"
#include "display/display_correction.h"
#include "display/graph.h"

class DataFile;
class Source;
struct SourceLine;

// Internal codes of the operations that need a source.
constexpr int DISPLAY_ERR_INIT_PLOT = -10101;
constexpr int DISPLAY_ERR_PLOT = -10102;
constexpr int DISPLAY_ERR_WRITE_CONFIG = -10103;
constexpr int DISPLAY_ERR_READ_CONFIG = -10104;

class Display {
 public:
  static constexpr int kMaxTraces = 256;
  static constexpr int kChannels = 20;
  static constexpr int kGraphs = 6;
  // Largest bin size a settings file may hold: the acquisition set-up's own limit.
  static constexpr int kMaxBinsize = 10000;
  // Makes the Display on the main panel (MainPanelID) with its six graphs; 1, or ERR_OUT_OF_MEMORY.
  static int New(std::unique_ptr<Display>& display);
  // A bare Display: no graphs, no source. New makes the real one; tests of a graph or of the
  // indicators alone use this one and fill in what they need.
  Display();
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  void Attach(std::unique_ptr<Source> source);
  void Detach();
  void SetDefaults();
  int ShowGraph(int type);
  int UserConfigure();
  int InitPlot();
  int Plot(const SourceLine* record);
  // During a run, after the acquisition set-up changed the traces shown or the bins per update: the
  // indicators and channel buttons are prepared again and every graph starts afresh with them.
  void ApplySetup();
  // The date and time texts from the source's clock (a meter's is the computer's), so that the clock
  // goes on while no record comes; nothing without a source.
  void TickClock();
  int WriteConfig();
  int ReadConfig();

  // Main-panel indicators and channel buttons.
  void InitInfo();
  void HideInfo();
  void ShowInfo();
  // Bin sizes come from settings and data files, which may hold any int: the products are taken wide.
  void UpdateBinsize(long long samplesPerBin, long long samplesPerUpdate);
  void UpdateRate(double rate);
  void UpdateLost();
  void UpdateTemp(const char* text, const char* extText);
  void UpdateDepth(const char* text);
  void UpdateValue(int channel, double value);
  void UpdateLabel(int channel, const char* text, int rgb);
  void ShowStopButton();
  void HideStopButton();
  void DisableStopButton();

  // The graph of a type code (1 to 6), null for any other code.
  Graph* GraphOfType(int type);

  // ---- State; the graphs read and change the plotting part of it. ----
  std::array<std::unique_ptr<Graph>, kGraphs> graphs;  // in the order of the type codes 1 to 6
  Graph* current = nullptr;
  std::unique_ptr<DataFile> dataFile;
  std::unique_ptr<Source> source;
  int channelSlot[kMaxTraces] = {};
  Graph* infoGraph = nullptr;
  double traceMin[kMaxTraces] = {};
  double traceMax[kMaxTraces] = {};
  double allMin = 0.0, allMax = 0.0;
  int pendingBins = 0;
  long long samplesPlotted = 0;  // bin sizes from files may be large: no int sum would do
  int lastTime = 0;
  double lastValuesTime = 0.0;
  double lastRateTime = 0.0;
  double valuesInterval = 500.0;
  double rateInterval = 1.0;
  int traceCount = 0;
  int selectedCount = 0;
  int selected[kMaxTraces] = {};
  int shown[kMaxTraces] = {};
  int traceMap[kMaxTraces] = {};
  int colors[kMaxTraces] = {};
  int binsPerUpdate = 1;
  int lastStatus = 0;
  // "Corrected values": what Plot shows of each record, with its settings (display_correction.h).
  DisplayCorrection correction;
  // A run is under way (Acquire_Run sets it): a graph chosen now is fed from the next bin on.
  bool running = false;
  // The pace of the run's records, for the rate of a source that reports none.
  RecordPace pace;

 private:
  // A graph chosen during a run takes over the indicators and goes on from the next bin.
  void ResumeView();
};

// Indicator helpers of the main panel.
void UpdateValues(Display& display, int count, const int* shown, const int* channelSlot, const double* values,
                  double intTemp, double extTemp, double depth);
// Texts given as null are left alone; the others are written only when they differ (case ignored).
void UpdateTimeDate(Display& display, const char* title, const char* date, const char* time, const char* elapsed);
void UpdateStatus(Display& display, int status);
void SortTraces(Display& display);
void PutUpLabels(Display& display);
void AutoZoomChannel(Display& display, int channel);
void ZoomGraph(Display& display, double factor);
void MoveGraph(Display& display, double amount);
double RoundToNearest(double x, double step);
