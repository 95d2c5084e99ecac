#include "display/display.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "core/error.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "core/text_utils.h"
#include "display/ac_wavelength_graph.h"
#include "display/depth_graph.h"
#include "display/strip.h"
#include "display/temp_graph.h"
#include "display/wavelength_graph.h"
#include "display/xy_graph.h"
#include "files/data_file.h"
#include "marsolt_uir.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

// Labels of the two move buttons per graph type (backward, forward): the value axis is horizontal on
// the XY-like graphs and vertical on the strip chart and the spectra.
struct MoveLabels {
  const char* backward;
  const char* forward;
};
constexpr MoveLabels kMoveLabels[Display::kGraphs] = {{"Right", "Left"}, {"Up", "Down"}, {"Right", "Left"},
                                                      {"Right", "Left"}, {"Up", "Down"}, {"Up", "Down"}};

void CheckMenu(Graph* graph, int checked) {
  if (graph && MainMenuBarID > 0) SetMenuBarAttribute(MainMenuBarID, graph->GetMenu(), ATTR_CHECKED, checked);
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The settings file of a source: its file name with the extension "RTC".
std::string SettingsPath(Source& source) {
  std::string path;
  source.GetFilename(path);
  changeExt(path, "RTC");
  return path;
}

// "Elapsed hh:mm:ss" of a record time in milliseconds; a time before the first record (a counter or
// clock that went back) shows its sign once, in front of the hours.
void ElapsedText(int milliseconds, char* text, std::size_t size) {
  const long long wide = milliseconds;
  const long long seconds = (wide < 0 ? -wide : wide) / 1000;
  std::snprintf(text, size, "Elapsed %s%02lld:%02lld:%02lld", milliseconds <= -1000 ? "-" : "", seconds / 3600,
                seconds / 60 % 60, seconds % 60);
}

}  // namespace

Display::Display() = default;

Display::~Display() { Detach(); }

int Display::New(std::unique_ptr<Display>& display) {
  display.reset(new (std::nothrow) Display());
  if (!display) return ERR_OUT_OF_MEMORY;
  Display& d = *display;
  const int panel = MainPanelID;
  d.graphs[0] = std::make_unique<XYGraph>(panel, PANEL_GRAPH_XY, MENUBAR_GRAPH_XY);
  d.graphs[1] = std::make_unique<Strip>(panel, PANEL_STRIPCHART, MENUBAR_GRAPH_STRIP);
  d.graphs[2] = std::make_unique<TempGraph>(panel, PANEL_GRAPH_TEMP, MENUBAR_GRAPH_TEMP);
  d.graphs[3] = std::make_unique<DepthGraph>(panel, PANEL_GRAPH_DEPTH, MENUBAR_GRAPH_DEPTH);
  d.graphs[4] = std::make_unique<SpectGraph>(panel, PANEL_GRAPH_SPECT, MENUBAR_GRAPH_SPECT);
  d.graphs[5] = std::make_unique<SpectGraph2>(panel, PANEL_GRAPH_ACSPECT, MENUBAR_GRAPH_ACSPECT);
  d.current = d.graphs[0].get();
  d.HideStopButton();
  for (auto& graph : d.graphs) {
    graph->Hide();
    CheckMenu(graph.get(), 0);
  }
  // Attaching nothing gives every graph its defaults and shows the XY graph with them.
  d.Attach(nullptr);
  DisplayPanel(panel);
  return SUCCESS;
}

Graph* Display::GraphOfType(int type) {
  if (type < GRAPH_XY || type > GRAPH_SPECT2) return nullptr;
  return graphs[static_cast<std::size_t>(type - 1)].get();
}

void Display::Detach() {
  if (current) {
    CheckMenu(current, 0);
    current->DeletePlots();
    current->Hide();
  }
  dataFile.reset();
  if (source) {
    source->Close();
    source.reset();
  }
}

void Display::Attach(std::unique_ptr<Source> newSource) {
  Detach();
  samplesPlotted = 0;
  infoGraph = nullptr;
  source = std::move(newSource);

  if (source) {
    const int count = std::clamp(source->GetTraceMap(traceMap), 0, kMaxTraces);
    for (int i = 0; i < kMaxTraces; ++i) {
      if (i >= count) traceMap[i] = 0;
      if (traceMap[i] == 0) selected[i] = 0;
    }
    // A recorded file makes no output file: its replay is not recorded again.
    if (source->NewDataFile(dataFile, kDataFileScratchName) != SUCCESS) {
      Error_Report(ERR_CANT_OPEN_FILE);
      dataFile.reset();
      source->Close();
      source.reset();
      // Nothing is attached now: the closed source's title, clock and indicators go with it.
    }
  }

  if (!source) {
    SetDefaults();
    correction.Reset();
    SetCtrlVal(MainPanelID, PANEL_TITLE, "(no source)");
    UpdateTimeDate(*this, nullptr, "", "", "");
    lastStatus = 0;
    SetCtrlVal(MainPanelID, PANEL_STATUS, "");
  } else {
    if (ReadConfig() != SUCCESS) SetDefaults();
    correction.Load(*source);
    source->GetColors(colors);

    std::string path, drive, directory, name, id, date, time;
    source->GetFilename(path);
    SplitPath(path, &drive, &directory, &name);
    source->GetID(id);
    char title[Source::kFilenameSize + 160];
    std::snprintf(title, sizeof title, "%s: %s  (%08lX)", UpperCase(name).c_str(), id.c_str(),
                  static_cast<unsigned long>(source->GetSerialnum()));
    SetCtrlVal(MainPanelID, PANEL_TITLE, title);
    source->GetDate(date, time);
    UpdateTimeDate(*this, nullptr, date.c_str(), time.c_str(), "");
    UpdateStatus(*this, source->GetStatus());
  }

  HideInfo();
  // The graph is shown with this source's settings (ShowGraph applies them), not the last source's.
  ShowGraph(current->GetType());
}

void Display::SetDefaults() {
  for (auto& graph : graphs) {
    if (graph) graph->SetDefaults();
  }
  binsPerUpdate = 1;
  if (!source) {
    std::fill(std::begin(selected), std::end(selected), 0);
    return;
  }
  traceCount = std::clamp(source->GetTraceMap(traceMap), 0, kMaxTraces);
  for (int i = 0; i < kMaxTraces; ++i) selected[i] = i < traceCount ? traceMap[i] : 0;
}

int Display::ShowGraph(int type) {
  Graph* next = GraphOfType(type);
  if (!next) return SUCCESS;
  if (current) {
    current->Hide();
    CheckMenu(current, 0);
  }
  current = next;
  const MoveLabels& labels = kMoveLabels[type - 1];
  SetCtrlAttribute(MainPanelID, PANEL_MOVE1, ATTR_LABEL_TEXT, labels.backward);
  SetCtrlAttribute(MainPanelID, PANEL_MOVE2, ATTR_LABEL_TEXT, labels.forward);
  if (type == GRAPH_SPECT2) std::fill(std::begin(shown), std::end(shown), 0);
  current->Show();
  // The control keeps whatever axes it had (its built-in ones, or another source's): the graph's own
  // settings are applied each time it is shown. Shown first, so that applying them needs no hiding of
  // the main panel.
  current->SetConfig(1);
  CheckMenu(current, 1);
  if (running && infoGraph != current) {
    ResumeView();
  } else if (infoGraph == current) {
    ShowInfo();
  }
  return SUCCESS;
}

void Display::ResumeView() {
  infoGraph = current;
  // The a/c spectrum shows no channel values; every other graph shows those InitPlot chose.
  const bool acSpectrum = current->GetType() == GRAPH_SPECT2;
  for (int i = 0; i < kMaxTraces; ++i) shown[i] = acSpectrum ? 0 : selectedCount == 0 ? 1 : selected[i];
  ShowInfo();
  PutUpLabels(*this);
  // A display bin begun for another graph is not this graph's to finish.
  pendingBins = 0;
  current->Resume();
}

void Display::ApplySetup() {
  if (!source) return;
  selectedCount = 0;
  for (int i = 0; i < kMaxTraces; ++i) {
    if (traceMap[i] == 0) selected[i] = 0;
    if (selected[i]) ++selectedCount;
  }
  const bool acSpectrum = current && current->GetType() == GRAPH_SPECT2;
  for (int i = 0; i < kMaxTraces; ++i) shown[i] = acSpectrum ? 0 : selectedCount == 0 ? 1 : selected[i];
  HideInfo();
  InitInfo();
  SortTraces(*this);
  infoGraph = current;
  ShowInfo();
  const long long samplesPerBin = static_cast<long long>(source->GetBinsize()) * source->GetOrigBinsize();
  const long long perUpdate = std::max(binsPerUpdate, 1);
  UpdateBinsize(samplesPerBin,
                samplesPerBin > 0 && perUpdate > LLONG_MAX / samplesPerBin ? LLONG_MAX : samplesPerBin * perUpdate);
  UpdateLost();
  pendingBins = 0;
  for (auto& graph : graphs) {
    if (graph) graph->InitPlot(*this, traceCount);
  }
  PutUpLabels(*this);
}

void Display::TickClock() {
  if (!source) return;
  std::string date, time;
  source->GetDate(date, time);
  UpdateTimeDate(*this, nullptr, date.c_str(), time.c_str(), nullptr);
}

int Display::UserConfigure() {
  const int result = current->UserConfigure();
  if (result == SUCCESS) current->SetConfig(0);
  return result;
}

int Display::InitPlot() {
  if (!source) return DISPLAY_ERR_INIT_PLOT;
  traceCount = std::clamp(source->GetTraceCount(), 0, kMaxTraces);
  const int binsize = source->GetBinsize();
  const int origBinsize = source->GetOrigBinsize();

  if (dataFile) {
    dataFile->SetOrigBinsize(binsize);
    const int status = dataFile->OpenWrite(source.get());
    if (status != SUCCESS) return status;
    // The header goes to disk now: a recording cut short by a crash is still a readable file.
    dataFile->Flush();
  }

  HideInfo();
  infoGraph = current;

  const int count = std::clamp(source->GetTraceMap(traceMap), 0, kMaxTraces);
  selectedCount = 0;
  for (int i = 0; i < kMaxTraces; ++i) {
    if (i >= count) traceMap[i] = 0;
    if (traceMap[i] == 0) selected[i] = 0;
    if (selected[i]) ++selectedCount;
  }
  for (int i = 0; i < kMaxTraces; ++i) shown[i] = selectedCount == 0 ? 1 : selected[i];

  InitInfo();
  SortTraces(*this);
  ShowInfo();
  // Both bin sizes and the bins per update may be anything a file holds: no int product would do.
  const long long samplesPerBin = static_cast<long long>(binsize) * origBinsize;
  const long long perUpdate = std::max(binsPerUpdate, 1);
  UpdateBinsize(samplesPerBin,
                samplesPerBin > 0 && perUpdate > LLONG_MAX / samplesPerBin ? LLONG_MAX : samplesPerBin * perUpdate);

  std::fill(std::begin(traceMin), std::end(traceMin), 1e10);
  std::fill(std::begin(traceMax), std::end(traceMax), -1e10);
  allMin = 1e10;
  allMax = -1e10;
  pendingBins = 0;
  samplesPlotted = 0;
  lastTime = 0;
  lastValuesTime = 0.0;
  lastRateTime = Timer();
  valuesInterval = 500.0;
  rateInterval = 1.0;
  pace.Clear();

  for (auto& graph : graphs) {
    if (graph) graph->InitPlot(*this, traceCount);
  }
  // A source that cannot be corrected as set shows its calibrated values, and the window says so.
  std::string refused;
  correction.Prepare(*source, &refused);

  source->GetColors(colors);
  PutUpLabels(*this);
  return source->Reset();
}

int Display::Plot(const SourceLine* record) {
  if (!source || !record) return DISPLAY_ERR_PLOT;
  // Read for every bin, and only compared with the once-a-second update below.
  const double now = CoarseTimer();

  if (record->status == SUCCESS) {
    lastTime = record->time;
    pace.Note(record->time, source->GetBinsize());
    // The one place where what is shown may differ from what was recorded.
    const SourceLine& view = correction.Shown(*record);
    const int status = current->Plot(*this, view);
    if (status != SUCCESS) return status;
    const int count = std::min(view.count, kMaxTraces);
    for (int i = 0; i < count; ++i) {
      const double value = view.values[static_cast<std::size_t>(i)];
      if (value > allMax) allMax = value;
      if (value < allMin) allMin = value;
      if (value > traceMax[i]) traceMax[i] = value;
      if (value < traceMin[i]) traceMin[i] = value;
    }
    if (record->time - lastValuesTime >= valuesInterval) {
      UpdateValues(*this, count, shown, channelSlot, view.values.data(), view.intTemp, view.extTemp, view.depth);
      lastValuesTime = record->time;
    }
  }

  samplesPlotted += source->GetBinsize();
  UpdateLost();
  UpdateStatus(*this, source->GetStatus());

  if (now - lastRateTime >= rateInterval) {
    std::string date, time;
    source->GetDate(date, time);
    char elapsed[64];
    ElapsedText(lastTime, elapsed, sizeof elapsed);
    UpdateTimeDate(*this, nullptr, date.c_str(), time.c_str(), elapsed);
    // A meter whose frames carry no sample rate is measured by its records' times.
    const double rate = source->GetSampleRate();
    UpdateRate(rate > 0.0 ? rate : pace.Rate());
    lastRateTime = now;
  }
  return SUCCESS;
}

int Display::WriteConfig() {
  if (!source) return DISPLAY_ERR_WRITE_CONFIG;
  // Written beside the old settings and renamed over them only when whole: a full disk keeps the
  // user's last choices instead of leaving a cut file.
  const std::string path = SettingsPath(*source);
  const std::string fresh = path + ".new";
  int error = 0;
  FILE* out = OpenOutputFile(fresh, OutputMode::Replace, &error);
  if (!out) {
    Error_NoteFileReason(path, OutputFileReason(error));
    return ERR_CANT_WRITE_CONFIG;
  }
  errno = 0;

  std::string id;
  source->GetID(id);
  bool ok = std::fprintf(out, "%s\n", id.c_str()) >= 0;
  ok = ok && std::fprintf(out, "%0lx\n", static_cast<unsigned long>(source->GetSerialnum())) >= 0;
  ok = ok && std::fprintf(out, "%d\t\t\t\t; current display\n", current->GetType()) >= 0;
  ok = ok && std::fprintf(out, "%d\t\t\t\t; collect bin size\n", source->GetBinsize()) >= 0;
  ok = ok && std::fprintf(out, "%d\t\t\t\t; display bin size\n", binsPerUpdate) >= 0;
  for (int i = 0; ok && i < kMaxTraces; ++i) {
    if (selected[i]) ok = std::fprintf(out, "%d\t", i) >= 0;
  }
  ok = ok && std::fprintf(out, "\t; visible traces\n") >= 0;
  for (auto& graph : graphs) {
    if (ok && graph) ok = graph->WriteConfig(out) == SUCCESS;
  }
  // A full disk shows only when the buffered lines are flushed.
  if (std::fflush(out) != 0 || std::ferror(out) || !ok) error = errno != 0 ? errno : EIO;
  if (std::fclose(out) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(fresh.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return SUCCESS;
  std::remove(fresh.c_str());
  Error_NoteFile(path, error);
  return ERR_CANT_WRITE_CONFIG;
}

int Display::ReadConfig() {
  if (!source) return DISPLAY_ERR_READ_CONFIG;
  FILE* in = std::fopen(SettingsPath(*source).c_str(), "r");
  if (!in) return ERR_CANT_OPEN_DISPLAY_CONFIG;

  // The identification and serial number are not compared with the source's: a settings file
  // follows its source file wherever it is copied.
  char id[128];
  fgetline(in, id, sizeof id);
  unsigned long serial = 0;
  if (std::fscanf(in, "%lx", &serial) != 1) serial = 0;

  eatComment(in);
  int type = 0;
  if (std::fscanf(in, "%d", &type) != 1) type = 0;
  eatComment(in);
  if (type == GRAPH_DEPTH && !source->HasDepth()) type = GRAPH_XY;
  Graph* graph = GraphOfType(type);
  if (!graph) {
    std::fclose(in);
    return ERR_CFG_GRAPH_TYPE;
  }
  current = graph;

  int binsize = 0;
  if (std::fscanf(in, "%d", &binsize) == 1) {
    // The set-up popup offers 1 to kMaxBinsize: a bin larger than that (a damaged or hand-made file)
    // would never fill, and the run would log nothing.
    if (binsize < 1 || binsize > kMaxBinsize) {
      std::fclose(in);
      return ERR_CFG_GRAPH_INFO;
    }
    source->SetBinsize(binsize);
  }
  eatComment(in);
  int perUpdate = 0;
  // Fewer than one bin per update would never complete an update: the graphs would stay empty.
  if (std::fscanf(in, "%d", &perUpdate) == 1) binsPerUpdate = std::max(1, perUpdate);
  eatComment(in);

  // The list is this source's whole choice: a trace the last source showed is not shown unless listed.
  std::fill(std::begin(selected), std::end(selected), 0);
  for (int n = 0; n < kMaxTraces; ++n) {
    int index = 0;
    if (std::fscanf(in, "%d", &index) != 1) break;
    if (index >= 0 && index < kMaxTraces) selected[index] = 1;
  }
  eatComment(in);

  for (auto& g : graphs) {
    if (g) g->ReadConfig(in);
  }
  const bool failed = std::ferror(in) && !std::feof(in);
  std::fclose(in);
  return failed ? ERR_CFG_GRAPH_INFO : SUCCESS;
}
