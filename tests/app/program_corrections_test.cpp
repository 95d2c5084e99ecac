// The window's corrected values on the headless backend: Settings > Corrections... and Graph >
// Corrected values over a data file whose values are a known particulate spectrum plus the water's
// temperature-salinity effect (the views and the channel values show the spectrum, and the window says
// so), the recording that stays the meter's calibrated values, the settings kept beside the display
// settings without touching them, and a correction the meter cannot serve.
#include <cmath>
#include <cstdlib>

#include "app/program_session.h"
#include "display/display_correction.h"
#include "ts_effect_util.h"

namespace program_test {
namespace {

using Kind = HeadlessBackend::PopupKind;
using namespace ts_effect;

// Drives the whole program through its menus and dialogs and compares what the views show with
// spectra computed in the test. A test builds a vector of steps, and nothing in them happens until
// Run plays them in order; the steps copy captions, plots and values into locals, which are
// checked after Run returns. The helpers only append steps, so the order of the calls is the order
// of the user's actions: open a source, set the corrections, turn the corrected view on, let the
// data run out, look, exit.
constexpr int kRecords = 12;

class CorrectionsProgram : public ProgramSession {
 protected:
  // The cast is written for all the tests here, though the recording test replays a raw capture
  // instead and the refusal test writes a file of its own.
  void SetUp() override {
    ProgramSession::SetUp();
    data_ = Path("cast.dat");
    WriteDataFile(data_, "quorl_v2.dev", QuorlTraces(), kRecords, false);
  }

  // Appends two steps: the menu command, then the choice of graph once the button is back at "F1
  // to start". The item is captured by value because the step runs long after this call has
  // returned; a reference to the parameter would dangle by then.
  void OpenData(std::vector<Step>& steps, int graphItem) {
    steps.push_back(Do([this] { Menu(MENUBAR_FILE_OPENDATA); }));
    steps.push_back(When([this] { return Label() == "F1 to start"; }, [this, graphItem] { Menu(graphItem); }));
  }

  // Settings > Corrections...: the fields set as a user would (the rings operated, so that the fields
  // they govern come alive), then OK.
  void SetCorrections(std::vector<Step>& steps, int temperatureItem, int methodItem) {
    // Temperature item 1 is the fixed temperature and 2 the meter's own. Method items are 0 none,
    // 1 baseline, 2 fixed fraction and 3 proportional.
    steps.push_back(Do([this] { Menu(MENUBAR_SETTINGS_CORRECTIONS); }));
    steps.push_back(When([this] { return TopPopupOf(CORRPANEL) != 0; },
                         [this, temperatureItem, methodItem] {
                           const int panel = TopPopupOf(CORRPANEL);
                           // The value goes in before the event is pushed, so that whatever
                           // answers the event finds the new item in the ring.
                           SetCtrlVal(panel, CORRPANEL_TSOURCE, temperatureItem);
                           EXPECT_EQ(ui_->PushControlEvent(panel, CORRPANEL_TSOURCE), 0);
                           SetCtrlVal(panel, CORRPANEL_METHOD, methodItem);
                           EXPECT_EQ(ui_->PushControlEvent(panel, CORRPANEL_METHOD), 0);
                         }));
    // The same condition again, as a step of its own, so that the ring events of the step before
    // can take effect before the dimming is read.
    steps.push_back(When([this] { return TopPopupOf(CORRPANEL) != 0; },
                         [this, temperatureItem] {
                           const int panel = TopPopupOf(CORRPANEL);
                           // Starts at -1, which is neither of the expected values, so an
                           // attribute that was not read cannot pass for 0 or 1.
                           int dimmed = -1;
                           GetCtrlAttribute(panel, CORRPANEL_TEMP, ATTR_DIMMED, &dimmed);
                           // A fixed temperature can be typed only when it is the one used.
                           EXPECT_EQ(dimmed, temperatureItem == 1 ? 0 : 1);
                           if (temperatureItem == 1) SetCtrlVal(panel, CORRPANEL_TEMP, kT);
                           SetCtrlVal(panel, CORRPANEL_SALINITY, kS);
                           SetCtrlVal(panel, CORRPANEL_TREF, kTref);
                           EXPECT_EQ(ui_->PushControlEvent(panel, CORRPANEL_OK), 0);
                         }));
    // No action, just a wait: the steps added after this one, often a menu command, must find the
    // dialog closed.
    steps.push_back(When([this] { return TopPopupOf(CORRPANEL) == 0; }));
  }

  std::string Text(int control) const {
    std::string text;
    GetCtrlVal(MainPanelID, control, &text);
    return text;
  }
  std::string FrameLabel() const {
    std::string label;
    GetCtrlAttribute(MainPanelID, PANEL_CHANFRAME, ATTR_LABEL_TEXT, &label);
    return label;
  }
  bool Visible(int control) const {
    int visible = 0;
    GetCtrlAttribute(MainPanelID, control, ATTR_VISIBLE, &visible);
    return visible != 0;
  }
  bool Checked(int item) const {
    const HeadlessBackend::MenuItem* entry = ui_->FindMenuItem(MainMenuBarID, item);
    // A menu item that is not found counts as unchecked.
    return entry && entry->checked;
  }

  // The path of the data file; the settings files cast.RTC and cast.COR share its base name.
  std::string data_;
};

TEST_F(CorrectionsProgram, TheCorrectedViewShowsTheParticulateSpectrum) {
  ui_->QueueFileSelect(data_);
  const std::vector<Trace> traces = QuorlTraces();
  std::string caption, frame;
  bool captionShown = false, checked = false;
  std::vector<HeadlessBackend::Plot> plots;
  std::vector<std::string> values(traces.size());
  std::vector<Step> steps;
  OpenData(steps, MENUBAR_GRAPH_XY);
  // Looked at before the corrections are set, so that the caption found later is known to come
  // from turning them on.
  steps.push_back(Do([&] { EXPECT_FALSE(Visible(PANEL_CORRECTED)) << "nothing corrected yet"; }));
  SetCorrections(steps, 1, 0);  // a fixed temperature, no scattering correction
  steps.push_back(Do([this] { Menu(MENUBAR_GRAPH_CORRECTED); }));
  RunToEnd(steps);
  steps.push_back(Do([&] {
    caption = Text(PANEL_CORRECTED);
    captionShown = Visible(PANEL_CORRECTED);
    frame = FrameLabel();
    checked = Checked(MENUBAR_GRAPH_CORRECTED);
    // The plots are copied, not pointed to, because they are examined after the program has
    // exited.
    plots = *ui_->Plots(MainPanelID, PANEL_GRAPH_XY);
    // Trace i has channel 19 - i: its value is PANEL_VAL(20 - i).
    for (std::size_t i = 0; i < traces.size(); ++i) values[i] = Text(PANEL_VAL1 + 19 - static_cast<int>(i));
  }));
  steps.push_back(Exit());
  Run(steps);

  EXPECT_EQ(MessageTexts(), "");
  EXPECT_TRUE(checked);
  EXPECT_TRUE(captionShown);
  EXPECT_EQ(caption, "Corrected values");
  EXPECT_EQ(frame, "Channels: corrected values");
  // Each record's segment ends at the corrected value: the particulate spectrum within 1e-5.
  ASSERT_EQ(plots.size(), static_cast<std::size_t>(kRecords) * traces.size());
  // Plots come record by record and, within a record, in trace order. With 18 traces, trace 4 of
  // record 2 is plot 2 * 18 + 4 = 40.
  for (int r = 0; r < kRecords; ++r) {
    for (std::size_t i = 0; i < traces.size(); ++i) {
      const HeadlessBackend::Plot& plot = plots[static_cast<std::size_t>(r) * traces.size() + i];
      ASSERT_EQ(plot.x.size(), 2u);
      EXPECT_NEAR(plot.x[1], Particulate(traces[i].wavelength, traces[i].absorption, r), 1e-5)
          << traces[i].name << " record " << r;
    }
  }
  // The channel values last shown (record 10, at 2.5 s) with their four decimals.
  for (std::size_t i = 0; i < traces.size(); ++i) {
    // Rounding to four decimals can move a value by 5e-5; with the 1e-5 allowed for the plotted
    // values that makes 6e-5.
    EXPECT_NEAR(std::strtod(values[i].c_str(), nullptr), Particulate(traces[i].wavelength, traces[i].absorption, 10),
                6e-5)
        << traces[i].name << ": \"" << values[i] << "\"";
  }
}

// Baseline correction takes the absorption at 715 nm from the a traces and leaves the c traces as
// they are, so the two curves are held to different expectations.
TEST_F(CorrectionsProgram, TheAcSpectrumShowsTheBaselineCorrectedSpectrum) {
  ui_->QueueFileSelect(data_);
  const std::vector<Trace> traces = QuorlTraces();
  std::vector<HeadlessBackend::Plot> plots;
  std::vector<Step> steps;
  OpenData(steps, MENUBAR_GRAPH_ACSPECT);
  SetCorrections(steps, 1, 1);  // a fixed temperature, baseline at 715 nm
  steps.push_back(Do([this] { Menu(MENUBAR_GRAPH_CORRECTED); }));
  RunToEnd(steps);
  // Read after the run has ended, so that the last two plots belong to the final record.
  steps.push_back(Do([&] { plots = *ui_->Plots(MainPanelID, PANEL_GRAPH_ACSPECT); }));
  steps.push_back(Exit());
  Run(steps);

  EXPECT_EQ(MessageTexts(), "");
  // The last update: the a traces in red, then the c traces in blue, in trace order.
  ASSERT_GE(plots.size(), 2u);
  // The size check above must come first: with fewer than two plots this index would wrap round.
  const HeadlessBackend::Plot& a = plots[plots.size() - 2];
  const HeadlessBackend::Plot& c = plots.back();
  ASSERT_EQ(a.x.size(), 9u);
  ASSERT_EQ(c.x.size(), 9u);
  // Two counters, because the traces hold a and c together while either plot holds one kind; a
  // trace's place in its plot is the number of its own kind met before it.
  std::size_t na = 0, nc = 0;
  // Record 11 of 0 to 11. The spectrum is expected to reach the last record, unlike the channel
  // values in the test above, which stop at record 10.
  const int last = kRecords - 1;
  for (const Trace& trace : traces) {
    if (trace.absorption) {
      EXPECT_EQ(a.x[na], trace.wavelength);
      // The temperature-salinity effect is gone from both terms, so what remains is the
      // particulate absorption less its own value at 715 nm.
      EXPECT_NEAR(a.y[na], Particulate(trace.wavelength, true, last) - Particulate(715.0, true, last), 1e-5)
          << trace.name;
      ++na;
    } else {
      EXPECT_NEAR(c.y[nc], Particulate(trace.wavelength, false, last), 1e-5) << trace.name;
      ++nc;
    }
  }
  // The reference has itself subtracted, so it is held to 1e-9 and not to the 1e-5 of the other
  // traces.
  EXPECT_NEAR(a.y[8], 0.0, 1e-9) << "a715, the reference trace";
}

// Replays a raw capture with corrections on and compares the recording with what the command-line
// converter makes of the same capture. The corrections may change the views but not a byte of the
// recorded values.
TEST_F(CorrectionsProgram, TheRecordingKeepsTheMetersCalibratedValues) {
  const std::string device = Config("quorl_v2.dev", "quorl_v2.dev");
  const std::string raw = MakeRaw(device, "cast.raw", 12);
  const std::string expected = MakeData(device, raw, "expected.dat");
  // The selections have to be queued in the order the program asks for them: the device file, the
  // capture, then the name for the recording.
  ui_->QueueFileSelect(device);
  ui_->QueueFileSelect(raw);
  ui_->QueueFileSelect(Path("recorded.dat"));
  std::vector<HeadlessBackend::Plot> plots;
  std::vector<Step> steps;
  steps.push_back(Do([this] { Menu(MENUBAR_FILE_OPENDEVICE); }));
  // The port dialog is answered with its file button, so the data comes from the capture and no
  // meter is needed.
  steps.push_back(When([this] { return TopPopupOf(PORTPANEL) != 0; },
                       [this] { EXPECT_EQ(ui_->PushControlEvent(TopPopupOf(PORTPANEL), PORTPANEL_FILE), 0); }));
  steps.push_back(When([this] { return Label() == "F1 to start"; }, [this] { Menu(MENUBAR_GRAPH_XY); }));
  SetCorrections(steps, 1, 3);  // a fixed temperature and the proportional scattering correction
  steps.push_back(Do([this] { Menu(MENUBAR_GRAPH_CORRECTED); }));
  RunToEnd(steps);
  steps.push_back(Do([&] { plots = *ui_->Plots(MainPanelID, PANEL_GRAPH_XY); }));
  steps.push_back(Exit());
  Run(steps);

  EXPECT_EQ(MessageTexts(), "");
  ASSERT_TRUE(fs::exists(Path("recorded.dat")));
  const std::vector<std::string> recorded = RecordLines(ReadText(Path("recorded.dat")));
  // Also guards recorded[0] below, which an empty recording would not have.
  ASSERT_GT(recorded.size(), 10u);
  // Record for record, the values byte for byte as marsolt-cli convert writes them from the same capture
  // (the program's run starts a frame later, its times 100 ms earlier).
  const auto values = [](const std::string& line) { return line.substr(line.find('\t')); };
  const std::vector<std::string> converted = RecordLines(ReadText(expected));
  // Finds where the recording starts within the converted file by comparing the text from the
  // first tab on, which leaves the time out. If the match is at 6, recorded[0] pairs with
  // converted[6] and the recording must be six records shorter.
  std::size_t offset = 0;
  while (offset < converted.size() && values(converted[offset]) != values(recorded[0])) ++offset;
  ASSERT_LT(offset, converted.size()) << "the first recorded record is not among convert's";
  // Equal counts from the offset on mean that the recording also runs to the end of the capture.
  ASSERT_EQ(recorded.size(), converted.size() - offset);
  for (std::size_t i = 0; i < recorded.size(); ++i) EXPECT_EQ(values(recorded[i]), values(converted[offset + i])) << i;
  // While the views showed something else: a715 at 0 after the proportional correction.
  ASSERT_GE(plots.size(), 18u);
  EXPECT_NEAR(plots[14].x[1], 0.0, 1e-9);
  const double recordedA715 = std::strtod(recorded[0].substr(recorded[0].find('\t')).c_str(), nullptr);
  EXPECT_NE(recordedA715, 0.0);
}

TEST_F(CorrectionsProgram, SettingsAreKeptBesideTheDisplaySettingsWhichStayAsTheyWere) {
  ui_->QueueFileSelect(data_);
  std::string before, after;
  std::vector<Step> steps;
  OpenData(steps, MENUBAR_GRAPH_XY);
  // Choosing the graph in OpenData has written the display settings by now, and no correction has
  // been set yet.
  steps.push_back(Do([&] { before = ReadText(Path("cast.RTC")); }));
  // With item 2 the fixed temperature stays dimmed and untouched, yet it is still expected in the
  // saved file.
  SetCorrections(steps, 2, 2);  // the meter's own temperature, the fixed scattering fraction
  steps.push_back(Do([this] { Menu(MENUBAR_GRAPH_CORRECTED); }));
  steps.push_back(Do([this] { Menu(MENUBAR_GRAPH_XY); }));  // writes the display settings again
  steps.push_back(Do([&] { after = ReadText(Path("cast.RTC")); }));
  steps.push_back(Exit());
  Run(steps);

  EXPECT_EQ(MessageTexts(), "");
  // Without this, two missing or empty files would compare equal and the next check would prove
  // nothing.
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(after, before) << "the display settings file keeps its lines";
  const std::string settings = ReadText(Path("cast.COR"));
  // The line end is part of the text searched for, so "Salinity=35" cannot be satisfied by 350 or
  // 35.5.
  for (const char* line :
       {"[Corrections]\n", "Show=1\n", "Temperature=meter\n", "FixedTemperature=20\n", "Salinity=35\n",
        "ReferenceTemperature=20\n", "Scattering=fixed\n", "ReferenceWavelength=715\n", "FixedFraction=0\n"}) {
    EXPECT_NE(settings.find(line), std::string::npos) << line << "\n" << settings;
  }
}

TEST_F(CorrectionsProgram, SettingsComeBackWithTheSource) {
  // Written before the program starts. The numbers differ from those the test above finds saved
  // (24.5 against 20, 33 against 35, 676 against 715), so values left at those settings would not
  // pass.
  WriteText(Path("cast.COR"),
            "[Corrections]\nShow=1\nTemperature=fixed\nFixedTemperature=24.5\nSalinity=33\n"
            "ReferenceTemperature=21\nScattering=proportional\nReferenceWavelength=676\nFixedFraction=0.2\n");
  ui_->QueueFileSelect(data_);
  bool checked = false, captionShown = false;
  int temperatureItem = -1, methodItem = -1, epsilonDimmed = -1;
  double temperature = 0, salinity = 0, tref = 0, reference = 0;
  std::vector<Step> steps;
  OpenData(steps, MENUBAR_GRAPH_XY);
  // The check mark and the caption are read before the dialog opens, with no correction command
  // given: opening the data file alone must have restored them.
  steps.push_back(Do([&] {
    checked = Checked(MENUBAR_GRAPH_CORRECTED);
    captionShown = Visible(PANEL_CORRECTED);
    Menu(MENUBAR_SETTINGS_CORRECTIONS);
  }));
  steps.push_back(When([this] { return TopPopupOf(CORRPANEL) != 0; },
                       [&] {
                         const int panel = TopPopupOf(CORRPANEL);
                         GetCtrlVal(panel, CORRPANEL_TSOURCE, &temperatureItem);
                         GetCtrlVal(panel, CORRPANEL_METHOD, &methodItem);
                         GetCtrlVal(panel, CORRPANEL_TEMP, &temperature);
                         GetCtrlVal(panel, CORRPANEL_SALINITY, &salinity);
                         GetCtrlVal(panel, CORRPANEL_TREF, &tref);
                         GetCtrlVal(panel, CORRPANEL_REFWL, &reference);
                         GetCtrlAttribute(panel, CORRPANEL_EPSILON, ATTR_DIMMED, &epsilonDimmed);
                         // Cancel closes the dialog without entering anything; the test only reads
                         // what it was filled with.
                         EXPECT_EQ(ui_->PushControlEvent(panel, CORRPANEL_CANCEL), 0);
                       }));
  steps.push_back(When([this] { return TopPopupOf(CORRPANEL) == 0; }));
  steps.push_back(Exit());
  Run(steps);

  EXPECT_TRUE(checked);
  EXPECT_TRUE(captionShown);
  EXPECT_EQ(temperatureItem, 1);
  EXPECT_EQ(methodItem, 3);
  // 24.5, 33, 21 and 676 have exact binary forms, so plain equality holds after the trip through
  // text.
  EXPECT_EQ(temperature, 24.5);
  EXPECT_EQ(salinity, 33.0);
  EXPECT_EQ(tref, 21.0);
  EXPECT_EQ(reference, 676.0);
  EXPECT_EQ(epsilonDimmed, 1) << "the fixed fraction belongs to the fixed method";
}

TEST_F(CorrectionsProgram, ACorrectionTheMeterCannotServeIsRefused) {
  // The third member is the absorption flag, false for all three: there is no a trace from which
  // to take a scattering baseline.
  const std::vector<Trace> cTraces = {
      {"c440", 440.0, false, true}, {"c555", 555.0, false, true}, {"c676", 676.0, false, true}};
  WriteDataFile(Path("c.dat"), "cmeter_v1.dev", cTraces, 4, false);
  ui_->QueueFileSelect(Path("c.dat"));
  // Both start out true, so the false expected at the end has to come from the step that reads
  // them.
  bool checked = true, captionShown = true;
  std::vector<Step> steps;
  OpenData(steps, MENUBAR_GRAPH_XY);
  SetCorrections(steps, 1, 1);  // baseline: the attenuation meter has no a
  steps.push_back(Do([this] { Menu(MENUBAR_GRAPH_CORRECTED); }));
  steps.push_back(Do([&] {
    checked = Checked(MENUBAR_GRAPH_CORRECTED);
    captionShown = Visible(PANEL_CORRECTED);
  }));
  steps.push_back(Exit());
  Run(steps);

  // The whole text is compared, not searched for a fragment, so a further message in the run would
  // fail here too.
  EXPECT_EQ(MessageTexts(),
            "The values cannot be corrected so: this meter measures no absorption (no a traces): no scattering "
            "correction can be made, only the temperature-salinity correction.\n");
  // The refusal covers the whole correction: the message says the temperature-salinity part could
  // be made, but the view is not switched to it on its own.
  EXPECT_FALSE(checked);
  EXPECT_FALSE(captionShown);
}

}  // namespace
}  // namespace program_test
