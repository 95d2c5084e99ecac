// Shared set-up of the graph tests: a headless backend that also records what a graph asks of the
// platform in order (axis ranges with their modes, control attributes, panels shown and hidden, the
// cursor), can make the next plotting calls fail, and plays a scripted user in the graphs' dialogs;
// the real resource file in a scratch program directory; the main panel loaded and shown; a bare
// Display to carry the plotting state.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/source.h"
#include "core/source_line.h"
#include "display/display.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "platform/system.h"
#include "test_files_util.h"

namespace graph_test {

struct AxisCall {
  int control = 0;
  int xMode = 0;
  double xmin = 0, xmax = 0;
  int yMode = 0;
  double ymin = 0, ymax = 0;
};

// One action of the scripted user: optionally put a value into a control, then operate it.
struct UserStep {
  int control = 0;
  std::optional<double> value;
};

class GraphUi : public HeadlessBackend {
 public:
  // ---- recorded ----
  std::vector<AxisCall> axisCalls;
  // What happened, in order: "axes", "attr <attr>=<value>", "display <resource>", "hide <resource>",
  // "discard <resource>", "busy", "cursor".
  std::vector<std::string> log;
  // The dialog the user works in (its handle while loaded), what the dialog showed and which of its
  // controls were dimmed each time the program waited for the user.
  int dialog = 0;
  std::vector<std::map<int, int>> dimmedSeen;
  std::map<int, double> shownAtFirstWait;
  bool dialogWasModal = false;

  // ---- scripted ----
  int dialogResource = 0;  // the panel the script is meant for
  std::deque<UserStep> script;
  std::deque<int> plotFailures;   // codes the next PlotXY calls return instead of plotting
  std::deque<int> stripFailures;  // the same for PlotStripChart

  // The last value a control attribute was set to; -999 when never set.
  int Attribute(int panel, int control, int attr) const {
    auto it = attributes_.find({panel, control, attr});
    return it == attributes_.end() ? -999 : it->second;
  }
  void ClearRecords() {
    axisCalls.clear();
    log.clear();
    attributes_.clear();
  }
  // Whether these entries were logged in this order (with others in between or not).
  bool LoggedInOrder(const std::vector<std::string>& entries) const {
    std::size_t at = 0;
    for (const std::string& entry : log) {
      if (at < entries.size() && entry == entries[at]) ++at;
    }
    return at == entries.size();
  }

  int LoadPanel(int parent, const std::string& file, int id) override {
    int handle = HeadlessBackend::LoadPanel(parent, file, id);
    if (handle > 0 && id == dialogResource) dialog = handle;
    return handle;
  }
  int DisplayPanel(int panel) override {
    log.push_back("display " + std::to_string(PanelResourceId(panel)));
    return HeadlessBackend::DisplayPanel(panel);
  }
  int HidePanel(int panel) override {
    log.push_back("hide " + std::to_string(PanelResourceId(panel)));
    return HeadlessBackend::HidePanel(panel);
  }
  int DiscardPanel(int panel) override {
    log.push_back("discard " + std::to_string(PanelResourceId(panel)));
    return HeadlessBackend::DiscardPanel(panel);
  }
  void SetMouseCursor(Cursor cursor) override {
    log.push_back(cursor == Cursor::Busy ? "busy" : "cursor");
    HeadlessBackend::SetMouseCursor(cursor);
  }
  int SetAxisRange(int panel, int control, int xMode, double xmin, double xmax, int yMode, double ymin,
                   double ymax) override {
    axisCalls.push_back({control, xMode, xmin, xmax, yMode, ymin, ymax});
    log.push_back("axes");
    return HeadlessBackend::SetAxisRange(panel, control, xMode, xmin, xmax, yMode, ymin, ymax);
  }
  int SetCtrlAttribute(int panel, int control, int attr, int value) override {
    attributes_[{panel, control, attr}] = value;
    log.push_back("attr " + std::to_string(attr) + "=" + std::to_string(value));
    return HeadlessBackend::SetCtrlAttribute(panel, control, attr, value);
  }
  int PlotXY(int panel, int control, const double* x, const double* y, int count, const PlotStyle& style,
             int color) override {
    if (!plotFailures.empty()) {
      int code = plotFailures.front();
      plotFailures.pop_front();
      return code;
    }
    return HeadlessBackend::PlotXY(panel, control, x, y, count, style, color);
  }
  int PlotStripChart(int panel, int control, const double* values, int traces) override {
    if (!stripFailures.empty()) {
      int code = stripFailures.front();
      stripFailures.pop_front();
      return code;
    }
    return HeadlessBackend::PlotStripChart(panel, control, values, traces);
  }
  int GetUserEvent(int wait, int* panel, int* control) override {
    if (dialog > 0 && PanelResourceId(dialog) == dialogResource) {
      NoteDialog();
      if (!script.empty()) {
        UserStep step = script.front();
        script.pop_front();
        if (step.value) SetCtrlValNum(dialog, step.control, *step.value);
        *panel = dialog;
        *control = step.control;
        return 1;
      }
    }
    return HeadlessBackend::GetUserEvent(wait, panel, control);
  }

 private:
  void NoteDialog() {
    std::map<int, int> dimmed;
    for (int c = 1; c <= 20; ++c) {
      int value = 0;
      if (GetCtrlAttribute(dialog, c, ATTR_DIMMED, &value) == 0) dimmed[c] = value;
    }
    dimmedSeen.push_back(dimmed);
    if (dimmedSeen.size() == 1) {
      for (int c = 1; c <= 20; ++c) {
        double value = 0;
        if (GetCtrlValNum(dialog, c, &value) == 0) shownAtFirstWait[c] = value;
      }
      dialogWasModal = !PopupStack().empty() && PopupStack().back() == dialog;
    }
  }

  std::map<std::tuple<int, int, int>, int> attributes_;
};

// A source that knows only its wavelengths.
class WavelengthSource : public Source {
 public:
  explicit WavelengthSource(std::vector<double> wavelengths)
      : Source("spectrum.dev", "COM1"), wavelengths_(std::move(wavelengths)) {}
  int GetTraceCount() override { return static_cast<int>(wavelengths_.size()); }
  int GetWavelengths(double* out) override {
    std::copy(wavelengths_.begin(), wavelengths_.end(), out);
    return 1;
  }

 private:
  std::vector<double> wavelengths_;
};

class GraphTest : public ::testing::Test {
 protected:
  GraphTest() {
    std::filesystem::copy_file(test_files::SamplePath("marsolt.uir"), dir_.path() / "marsolt.uir");
    SetProjectDir(dir_.path().string());
    auto backend = std::make_unique<GraphUi>();
    ui_ = backend.get();
    SetUiBackend(std::move(backend));
    panel_ = LoadPanel(0, "marsolt.uir", PANEL);
    EXPECT_GT(panel_, 0);
    DisplayPanel(panel_);
    ui_->ClearRecords();
  }
  ~GraphTest() override {
    SetUiBackend(nullptr);
    SetProjectDir("");
  }

  // Makes exactly these traces visible.
  void Select(const std::vector<int>& traces) {
    std::fill(std::begin(display_.selected), std::end(display_.selected), 0);
    for (int i : traces) display_.selected[i] = 1;
    display_.selectedCount = static_cast<int>(traces.size());
  }
  static SourceLine Line(const std::vector<double>& values) {
    SourceLine line;
    line.status = 1;
    line.values = values;
    line.count = static_cast<int>(values.size());
    return line;
  }
  // Program directory without the resource file: no dialog or notice panel can be loaded.
  void LoseResourceFile() { std::filesystem::remove(dir_.path() / "marsolt.uir"); }

  const std::vector<HeadlessBackend::Plot>& Plots(int control) const { return *ui_->Plots(panel_, control); }

  // What the graph's WriteConfig writes, with its result in *status.
  std::string Written(Graph& graph, int* status) {
    const auto path = dir_.path() / "written.RTC";
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return "(cannot open)";
    *status = graph.WriteConfig(file);
    std::fclose(file);
    return test_files::ReadText(path);
  }
  // The graph's ReadConfig on a stream holding `text`; what the stream still holds goes to *rest.
  int ReadFrom(Graph& graph, const std::string& text, std::string* rest = nullptr) {
    const auto path = dir_.path() / "read.RTC";
    test_files::WriteText(path, text);
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return -999;
    int status = graph.ReadConfig(file);
    std::string left;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) left += static_cast<char>(c);
    std::fclose(file);
    if (rest) *rest = left;
    return status;
  }
  // ReadConfig on a stream that reports an error at once (opened for writing only), and WriteConfig
  // on one that refuses to write (opened for reading only).
  int ReadFromBrokenStream(Graph& graph) {
    FILE* file = std::fopen((dir_.path() / "broken.RTC").c_str(), "w");
    if (!file) return -999;
    int status = graph.ReadConfig(file);
    std::fclose(file);
    return status;
  }
  int WriteToBrokenStream(Graph& graph) {
    const auto path = dir_.path() / "readonly.RTC";
    test_files::WriteText(path, "");
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return -999;
    int status = graph.WriteConfig(file);
    std::fclose(file);
    return status;
  }

  test_files::ScratchDir dir_{"marsolt-graphs-"};
  GraphUi* ui_ = nullptr;
  int panel_ = 0;
  Display display_;
};

}  // namespace graph_test
