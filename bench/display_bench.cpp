// What plotting costs the main view, on the real Qt backend (offscreen unless a display is wanted):
// one hour of the nine-wavelength meter at its full rate (6 records/s: 21,600 bins of 18 traces, so
// 388,800 XY segments) is replayed from a data file
//   1. without plotting (the binning read alone, as marsolt-cli dump reads),
//   2. through Display::Plot into the XY graph, then into the strip chart, with the event poll a run
//      makes per bin (which lets Qt redraw),
// and a full redraw of the XY graph holding the whole hour is timed. Floors measured in the same run:
// a plain loop that parses the data file's lines (fgets and strtod), and QPainter drawing the same
// segments into an image with no plot object around them.
//
// usage: display_bench [--show TYPE SECONDS [--dialog]] [MARSOLT_CLI [RESOURCES_DIR [HOURS]]]
// --show replays the hour into graph TYPE (1 to 6) in a visible window and then goes on adding a bin
// every 100 ms for SECONDS seconds, so the window can be looked at (and photographed) while data flows;
// with --dialog the graph's settings dialog is opened first and the bins follow once it is closed.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/device_types.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "display/display.h"
#include "display/xy_graph.h"
#include "display_bench_qt/redraw.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/qt/qt_platform.h"
#include "platform/system.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The event poll of a run's loop: lets Qt redraw what plotting marked.
void Poll() {
  int panel = 0, control = 0;
  GetUserEvent(0, &panel, &control);
}

std::unique_ptr<Source> OpenFile(const std::string& path) {
  std::unique_ptr<Source> file;
  if (NewSource(file, SOURCE_FILE, path, "") != SUCCESS || file->Open() != SUCCESS) return nullptr;
  return file;
}

// Replays the data file; with a Display each bin goes through Display::Plot. Returns the bins read.
long Replay(Source& source, Display* display) {
  auto line = SourceLine_New(source.GetTraceCount());
  long bins = 0;
  for (;;) {
    const int status = source.Read(*line);
    if (status == ERR_NO_DATA) continue;
    if (status != SUCCESS) break;
    ++bins;
    if (!display) continue;
    display->Plot(line.get());
    Poll();
  }
  return bins;
}

// The floor of the replay: every line read and every number on it parsed, nothing else.
long ParseFloor(const std::string& path, double* seconds) {
  const auto start = Clock::now();
  FILE* in = std::fopen(path.c_str(), "r");
  long numbers = 0;
  if (in) {
    char buffer[4096];
    volatile double sink = 0.0;  // keeps the parsing from being optimised away
    while (std::fgets(buffer, sizeof buffer, in)) {
      char* p = buffer;
      char* end = nullptr;
      for (;;) {
        const double value = std::strtod(p, &end);
        if (end == p) break;
        sink = sink + value;
        ++numbers;
        p = end;
      }
    }
    std::fclose(in);
  }
  *seconds = Since(start);
  return numbers;
}

}  // namespace

int main(int argc, char** argv) {
  int showType = 0;
  double showSeconds = 0.0;
  std::vector<std::string> args(argv + 1, argv + argc);
  bool showDialog = false;
  if (args.size() >= 3 && args[0] == "--show") {
    showType = std::atoi(args[1].c_str());
    showSeconds = std::atof(args[2].c_str());
    args.erase(args.begin(), args.begin() + 3);
    if (!args.empty() && args[0] == "--dialog") {
      showDialog = true;
      args.erase(args.begin());
    }
  }
  if (!showType) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string cli = args.size() > 0 ? args[0] : MARSOLT_BINARY_DIR "/marsolt-cli";
  const std::string resources = args.size() > 1 ? args[1] : MARSOLT_SOURCE_DIR "/resources";
  const double hours = args.size() > 2 ? std::atof(args[2].c_str()) : 1.0;

  char pattern[] = "/tmp/marsolt_display_bench_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::filesystem::path dir = pattern;
  std::filesystem::current_path(dir);  // the Display's scratch recording goes here
  const std::string device = resources + "/quorl_v2.dev";
  const std::string raw = (dir / "hour.raw").string(), data = (dir / "hour.dat").string();
  const int frames = static_cast<int>(hours * 3600 * 6 / 10);
  const std::string make = Quoted(cli) + " simulate --device " + Quoted(device) + " --output " + Quoted(raw) +
                           " --frames " + std::to_string(frames) + " --seed 7 && " + Quoted(cli) +
                           " convert --device " + Quoted(device) + " --raw " + Quoted(raw) + " --output " +
                           Quoted(data) + " 2>/dev/null";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "display_bench: cannot make the data file with %s\n", cli.c_str());
    return 1;
  }

  int qtArgc = 1;
  QtPlatform platform;
  if (platform.Start(qtArgc, argv, MENUBAR_FILE_EXIT) != 0) {
    std::fprintf(stderr, "display_bench: no display\n");
    return 1;
  }
  // The graphs' dialogs are loaded from the program's directory, where the program keeps marsolt.uir.
  SetProjectDir(resources);
  const std::string uir = resources + "/marsolt.uir";
  MainPanelID = LoadPanel(0, uir, PANEL);
  MainMenuBarID = MainPanelID > 0 ? LoadMenuBar(MainPanelID, uir, MENUBAR) : 0;
  std::unique_ptr<Display> display;
  if (MainPanelID <= 0 || Display::New(display) != SUCCESS) return 1;

  if (showType) {
    display->Attach(OpenFile(data));
    display->ShowGraph(showType);
    display->current->SetConfig(0);
    display->InitPlot();
    Replay(*display->source, display.get());
    // Fit the graph to the data as a user would: the settings dialog's autoscale (of the value axis
    // only on the spectra, whose wavelength axis is set from the meter), else the all-channels button.
    if (auto* xy = dynamic_cast<XYGraph*>(display->current)) {
      const int type = xy->GetType();
      xy->yAutoscale = 1;
      xy->xAutoscale = type == GRAPH_SPECT || type == GRAPH_SPECT2 ? 0 : 1;
      display->current->SetConfig(0);
    } else {
      AutoZoomChannel(*display, -1);
    }
    // The graph's settings dialog over the graph, until the user (or a time-out) closes it.
    if (showDialog) display->UserConfigure();
    // Then a bin every 100 ms from the start of the file again, so the window keeps moving.
    display->source->Reset();
    auto line = SourceLine_New(display->source->GetTraceCount());
    const auto start = Clock::now();
    while (Since(start) < showSeconds) {
      const int status = display->source->Read(*line);
      if (status == SUCCESS) display->Plot(line.get());
      const auto pause = Clock::now();
      while (Since(pause) < 0.1) {
        Poll();
        usleep(10000);
      }
    }
    display.reset();
    std::filesystem::remove_all(dir);
    return 0;
  }

  // 1. The replay alone.
  auto plain = OpenFile(data);
  if (!plain) return 1;
  auto start = Clock::now();
  const long bins = Replay(*plain, nullptr);
  const double plainSeconds = Since(start);
  plain->Close();

  // 2. The same replay plotted into the XY graph; then a full redraw of the hour it holds, fitted
  // to the data so that every segment is on screen.
  double plotted[2] = {0.0, 0.0};
  display->Attach(OpenFile(data));
  display->ShowGraph(GRAPH_XY);
  display->InitPlot();
  start = Clock::now();
  Replay(*display->source, display.get());
  plotted[0] = Since(start);
  SetAxisRange(MainPanelID, PANEL_GRAPH_XY, VAL_AUTOSCALE, 0, 0, VAL_AUTOSCALE, 0, 0);
  const RedrawTimes redraw = TimeFullRedraw(MainPanelID, "PANEL_GRAPH_XY");
  // 3. The same replay plotted into the strip chart.
  display->Attach(OpenFile(data));
  display->ShowGraph(GRAPH_STRIP);
  display->InitPlot();
  start = Clock::now();
  Replay(*display->source, display.get());
  plotted[1] = Since(start);

  double parseSeconds = 0.0;
  const long numbers = ParseFloor(data, &parseSeconds);

  std::printf("one hour of the nine-wavelength meter: %ld bins, %zu XY segments\n", bins, redraw.segments);
  std::printf("replay without plotting: %.3f s, %.2f us/bin (floor: parsing %ld numbers in %.3f s, ratio %.1f)\n",
              plainSeconds, 1e6 * plainSeconds / bins, numbers, parseSeconds, plainSeconds / parseSeconds);
  const char* names[2] = {"XY graph", "strip chart"};
  for (int k = 0; k < 2; ++k) {
    std::printf("replay plotted into the %s: %.3f s, %.2f us/bin; plotting is %.1f%% of the replay\n", names[k],
                plotted[k], 1e6 * plotted[k] / bins, 100.0 * (plotted[k] - plainSeconds) / plotted[k]);
  }
  std::printf("full redraw of the XY graph: %.1f ms (floor: QPainter alone %.1f ms, ratio %.1f)\n",
              1e3 * redraw.seconds, 1e3 * redraw.floorSeconds,
              redraw.floorSeconds > 0 ? redraw.seconds / redraw.floorSeconds : 0.0);
  display.reset();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return 0;
}
