// The views of the window as the user meets them: a graph chosen from the Graph menu shows the
// ranges of its own settings (saved ones, or its defaults) and never those of another source, the
// main window stays up while a source is attached, a second source keeps its own choice of traces,
// and a replay shows what was recorded.
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>

#include "app/program_session.h"

namespace program_test {
namespace {

// The headless backend, counting how often the main panel is hidden.
class WatchingBackend : public HeadlessBackend {
 public:
  int HidePanel(int panel) override {
    if (panel == MainPanelID) ++mainHides;
    return HeadlessBackend::HidePanel(panel);
  }
  int mainHides = 0;
};

// A display settings file of the nine-wavelength meter: the graph shown, the traces chosen, and a
// range of its own for every graph (XY, strip, temperature, depth, spectrum, a/c spectrum).
std::string Settings(int graph, const std::string& traces) {
  return "Quorl nine-wavelength a/c meter, unit 1234\nc0004d2\n" + std::to_string(graph) +
         "\t\t\t\t; current display\n1\t\t\t\t; collect bin size\n1\t\t\t\t; display bin size\n" + traces +
         "\t; visible traces\n"
         "0.00000\t12.00000\t-0.50000\t2.50000\t0\t0\t1\t1\t5\t5\t; graph state\n"
         "-0.20000\t1.80000\t10\t; strip chart state\n"
         "10.00000\t30.00000\t-0.40000\t2.00000\t0\t0\t1\t1\t5\t5\t; graph state\n"
         "0.00000\t50.00000\t-0.30000\t2.00000\t0\t0\t1\t1\t5\t5\t; graph state\n"
         "-0.10000\t1.50000\t400.00000\t730.00000\t0\t0\t1\t1\t5\t5\t; graph state\n"
         "-0.20000\t1.40000\t390.00000\t740.00000\t0\t0\t1\t1\t5\t5\t; graph state\n";
}

std::string AllTraces() {
  std::string list;
  for (int i = 0; i < kQuorlTraces; ++i) list += std::to_string(i) + "\t";
  return list;
}

struct Range {
  double xmin, xmax, ymin, ymax;
  bool operator==(const Range&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Range& r) {
  return out << "x " << r.xmin << " to " << r.xmax << ", y " << r.ymin << " to " << r.ymax;
}

// Each graph with its menu item and control.
struct View {
  const char* name;
  int item;
  int control;
};
const View kViews[] = {
    {"temperature", MENUBAR_GRAPH_TEMP, PANEL_GRAPH_TEMP},        {"depth", MENUBAR_GRAPH_DEPTH, PANEL_GRAPH_DEPTH},
    {"strip chart", MENUBAR_GRAPH_STRIP, PANEL_STRIPCHART},       {"spectrum", MENUBAR_GRAPH_SPECT, PANEL_GRAPH_SPECT},
    {"a/c spectrum", MENUBAR_GRAPH_ACSPECT, PANEL_GRAPH_ACSPECT}, {"XY", MENUBAR_GRAPH_XY, PANEL_GRAPH_XY},
};

class ViewsProgram : public ProgramSession {
 protected:
  void SetUp() override {
    ProgramSession::SetUp();
    auto backend = std::make_unique<WatchingBackend>();
    watch_ = backend.get();
    SetUiBackend(std::move(backend));
    ui_ = watch_;
    device_ = Config("quorl_v2.dev", "quorl_v2.dev");
    const std::string raw = MakeRaw(device_, "cast.raw", 20);
    cast_ = MakeData(device_, raw, "cast.dat");
    other_ = MakeData(device_, raw, "other.dat");
  }

  // File>Open data file with `path`; done when the window's title names it.
  void Open(std::vector<Step>& steps, const std::string& path, const std::string& titled) {
    steps.push_back(Do([this, path] {
      ui_->QueueFileSelect(path);
      Menu(MENUBAR_FILE_OPENDATA);
    }));
    steps.push_back(When([this, titled] { return Title().find(titled) != std::string::npos; }));
  }

  // Chooses every graph from the menu in turn (the XY graph last) and notes the range it shows.
  void ChooseEveryView(std::vector<Step>& steps, std::map<std::string, Range>& seen) {
    for (const View& view : kViews) {
      steps.push_back(Do([this, view] { Menu(view.item); }));
      steps.push_back(Do([this, view, &seen] {
        const HeadlessBackend::AxisRange* axes = ui_->Axes(MainPanelID, view.control);
        ASSERT_NE(axes, nullptr) << view.name;
        seen[view.name] = {axes->xmin, axes->xmax, axes->ymin, axes->ymax};
        if (view.control == PANEL_GRAPH_DEPTH) GetCtrlAttribute(MainPanelID, view.control, ATTR_YREVERSE, &depthDown_);
        if (view.control == PANEL_STRIPCHART) {
          GetCtrlAttribute(MainPanelID, view.control, ATTR_POINTS_PER_SCREEN, &stripPoints_);
        }
      }));
    }
  }

  int VisibleChannelButtons() const {
    int count = 0;
    for (int control = PANEL_CHAN1; control <= PANEL_CHAN20; ++control) {
      int visible = 0;
      GetCtrlAttribute(MainPanelID, control, ATTR_VISIBLE, &visible);
      count += visible;
    }
    return count;
  }

  WatchingBackend* watch_ = nullptr;
  std::string device_, cast_, other_;
  int depthDown_ = -1;
  int stripPoints_ = -1;
};

TEST_F(ViewsProgram, EveryGraphChosenFromTheMenuShowsItsSavedRanges) {
  WriteText(Path("cast.RTC"), Settings(1, AllTraces()));
  std::map<std::string, Range> seen;
  int hidesWhileOpening = -1;
  std::vector<Step> steps;
  Open(steps, cast_, "CAST.DAT");
  steps.push_back(Do([&] { hidesWhileOpening = watch_->mainHides; }));
  ChooseEveryView(steps, seen);
  steps.push_back(Exit());
  Run(steps);

  EXPECT_EQ(hidesWhileOpening, 0) << "the main window was hidden while the file was attached";
  EXPECT_EQ(seen["temperature"], (Range{-0.4, 2.0, 10.0, 30.0}));
  EXPECT_EQ(seen["depth"], (Range{-0.3, 2.0, 0.0, 50.0}));
  EXPECT_EQ(depthDown_, 1) << "depth grows downward";
  EXPECT_EQ(seen["strip chart"].ymin, -0.2);
  EXPECT_EQ(seen["strip chart"].ymax, 1.8);
  EXPECT_EQ(stripPoints_, 1000) << "9999 points per screen over a scroll speed of 10";
  EXPECT_EQ(seen["spectrum"], (Range{400.0, 730.0, -0.1, 1.5}));
  EXPECT_EQ(seen["a/c spectrum"], (Range{390.0, 740.0, -0.2, 1.4}));
  EXPECT_EQ(seen["XY"], (Range{-0.5, 2.5, 0.0, 12.0}));
}

TEST_F(ViewsProgram, AGraphShowsItsDefaultsNotTheRangesOfTheFileBefore) {
  WriteText(Path("cast.RTC"), Settings(1, AllTraces()));
  std::map<std::string, Range> first, second;
  std::vector<Step> steps;
  Open(steps, cast_, "CAST.DAT");
  ChooseEveryView(steps, first);
  // other.dat has no settings of its own: every graph gets its defaults.
  Open(steps, other_, "OTHER.DAT");
  ChooseEveryView(steps, second);
  steps.push_back(Exit());
  Run(steps);

  ASSERT_EQ(first["temperature"], (Range{-0.4, 2.0, 10.0, 30.0}));
  EXPECT_EQ(second["temperature"], (Range{0.0, 7.0, 0.0, 35.0}));
  EXPECT_EQ(second["depth"], (Range{0.0, 7.0, 0.0, 20.0}));
  EXPECT_EQ(depthDown_, 1);
  EXPECT_EQ(second["strip chart"].ymin, 0.0);
  EXPECT_EQ(second["strip chart"].ymax, 7.0);
  EXPECT_EQ(stripPoints_, 333);
  EXPECT_EQ(second["spectrum"], (Range{0.0, 7.0, 0.0, 5.0}));
  EXPECT_EQ(second["a/c spectrum"], (Range{0.0, 7.0, 0.0, 5.0}));
  EXPECT_EQ(second["XY"], (Range{0.0, 7.0, 0.0, 5.0}));
  EXPECT_EQ(watch_->mainHides, 0) << "the main window was hidden while a source was attached";
}

TEST_F(ViewsProgram, TheSecondSourceKeepsItsOwnChoiceOfTraces) {
  WriteText(Path("cast.RTC"), Settings(1, AllTraces()));
  WriteText(Path("other.RTC"), Settings(1, "0\t3\t"));
  int buttons = -1;
  std::size_t xyPlots = 0;
  std::vector<Step> steps;
  Open(steps, cast_, "CAST.DAT");
  Open(steps, other_, "OTHER.DAT");
  // Choosing a graph saves the display settings of the file open now.
  steps.push_back(Do([this] { Menu(MENUBAR_GRAPH_XY); }));
  RunToEnd(steps);
  steps.push_back(Do([&] {
    buttons = VisibleChannelButtons();
    xyPlots = XYPlots();
  }));
  steps.push_back(Exit());
  Run(steps);

  const std::string saved = ReadText(Path("other.RTC"));
  EXPECT_NE(saved.find("\n0\t3\t\t; visible traces\n"), std::string::npos) << saved;
  EXPECT_EQ(buttons, 2) << "the channels of traces 0 and 3 only";
  EXPECT_EQ(xyPlots % 2, 0u) << "two traces drawn per bin";
  EXPECT_GT(xyPlots, 0u);
}

TEST_F(ViewsProgram, AReplayShowsTheExternalTemperatureItRecorded) {
  std::string caption, value;
  int visible = 0;
  std::vector<Step> steps;
  Open(steps, cast_, "CAST.DAT");
  RunToEnd(steps);
  steps.push_back(Do([&] {
    GetCtrlVal(MainPanelID, PANEL_EXTTEMPCAPTION, &caption);
    GetCtrlVal(MainPanelID, PANEL_EXTTEMP, &value);
    GetCtrlAttribute(MainPanelID, PANEL_EXTTEMP, ATTR_VISIBLE, &visible);
  }));
  steps.push_back(Exit());
  Run(steps);

  EXPECT_EQ(caption, "Ext. Temp (C)");
  EXPECT_EQ(visible, 1);
  // The simulated meter's water is 12 degrees less a twentieth of a degree per metre of depth.
  double temperature = 0.0;
  ASSERT_EQ(std::sscanf(value.c_str(), "%lf", &temperature), 1) << value;
  EXPECT_GT(temperature, 5.0);
  EXPECT_LE(temperature, 12.0);
}

}  // namespace
}  // namespace program_test
