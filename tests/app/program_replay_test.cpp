// The program replaying what was recorded: data files and raw captures chosen through the menus,
// the pace control, the menu enabling that follows the source, and a recording a crash left behind.
#include "app/program_session.h"

namespace program_test {
namespace {

using Kind = HeadlessBackend::PopupKind;

class ReplayProgram : public ProgramSession {
 protected:
  void SetUp() override {
    ProgramSession::SetUp();
    device_ = Config("quorl_v2.dev", "quorl_v2.dev");
    raw_ = MakeRaw(device_, "cast.raw", 20);
    data_ = MakeData(device_, raw_, "cast.dat");
    records_ = RecordLines(ReadText(data_)).size();
    ASSERT_GT(records_, 10u);
  }

  // File>Open device with a raw capture: the port chooser's File... button, then the capture.
  void OpenRawSteps(std::vector<Step>& steps) {
    steps.push_back(Do([this] { Menu(MENUBAR_FILE_OPENDEVICE); }));
    steps.push_back(When([this] { return TopPopupOf(PORTPANEL) != 0; },
                         [this] { EXPECT_EQ(ui_->PushControlEvent(TopPopupOf(PORTPANEL), PORTPANEL_FILE), 0); }));
    steps.push_back(When([this] { return Label() == "F1 to start"; }, [this] { Menu(MENUBAR_GRAPH_XY); }));
  }
  void OpenDataSteps(std::vector<Step>& steps) {
    steps.push_back(Do([this] { Menu(MENUBAR_FILE_OPENDATA); }));
    steps.push_back(When([this] { return Label() == "F1 to start"; }, [this] { Menu(MENUBAR_GRAPH_XY); }));
  }

  std::string device_, raw_, data_;
  std::size_t records_ = 0;
};

TEST_F(ReplayProgram, ADataFileReplaysToItsEnd) {
  ui_->QueueFileSelect(data_);
  std::string title;
  bool paceDimmed = true;
  std::size_t plotted = 0;
  std::vector<Step> steps;
  OpenDataSteps(steps);
  steps.push_back(Do([&] {
    title = Title();
    paceDimmed = PaceDimmed();
  }));
  RunToEnd(steps);
  steps.push_back(Do([&] { plotted = XYPlots(); }));
  steps.push_back(Exit());
  Run(steps);

  EXPECT_NE(title.find("CAST"), std::string::npos) << title;
  EXPECT_FALSE(paceDimmed) << "a replay can be paced";
  EXPECT_EQ(MessageTexts(), "");
  EXPECT_EQ(plotted, records_ * kQuorlTraces);
  // A replayed data file is not recorded again: no save is offered.
  EXPECT_EQ(Popups(Kind::FileSelect).size(), 1u);
  EXPECT_FALSE(fs::exists(Path("Marsolt.tmp")));
}

TEST_F(ReplayProgram, ARawCaptureReplaysToItsEndAndIsOfferedForSaving) {
  ui_->QueueFileSelect(device_);
  ui_->QueueFileSelect(raw_);
  ui_->QueueFileSelect(Path("replayed.dat"));
  bool paceDimmed = true;
  std::size_t plotted = 0;
  std::vector<Step> steps;
  OpenRawSteps(steps);
  steps.push_back(Do([&] { paceDimmed = PaceDimmed(); }));
  RunToEnd(steps);
  steps.push_back(Do([&] { plotted = XYPlots(); }));
  steps.push_back(Exit());
  Run(steps);

  EXPECT_FALSE(paceDimmed);
  EXPECT_EQ(MessageTexts(), "");
  EXPECT_EQ(ui_->PendingAnswers(), 0u);
  // The recording of the replay is what converting the capture gives, bin for bin and to the
  // millisecond: the capture's first frames are not lost to the syncs at opening and at Start.
  const std::vector<std::string> saved = RecordLines(ReadText(Path("replayed.dat")));
  const std::vector<std::string> converted = RecordLines(ReadText(data_));
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved, converted);
  EXPECT_EQ(plotted, saved.size() * kQuorlTraces);
  EXPECT_FALSE(fs::exists(Path("Marsolt.tmp")));
}

// File>Save data saves the recording of the last run when the save at its end was cancelled; once the
// recording is saved there is nothing left to save.
TEST_F(ReplayProgram, SaveDataOffersOnlyAnUnsavedRecording) {
  struct Case {
    const char* what;
    bool savedAtEnd;
  };
  const Case cases[] = {{"saved at the end of the run", true}, {"the save at the end cancelled", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Path("end.dat"));
    fs::remove(Path("later.dat"));
    ui_->ClearPopups();
    ui_->QueueFileSelect(device_);
    ui_->QueueFileSelect(raw_);
    if (c.savedAtEnd) {
      ui_->QueueFileSelect(Path("end.dat"));
    } else {
      ui_->QueueFileSelect(VAL_NO_FILE_SELECTED, "");
      ui_->QueueFileSelect(Path("later.dat"));
    }
    bool dimmedAfterRun = false;
    std::string recording;
    std::vector<Step> steps;
    OpenRawSteps(steps);
    RunToEnd(steps);
    steps.push_back(Do([&] {
      dimmedAfterRun = Dimmed(MENUBAR_FILE_SAVEDATA);
      recording = ReadText(Path("Marsolt.tmp"));
      if (!dimmedAfterRun) Menu(MENUBAR_FILE_SAVEDATA);
    }));
    steps.push_back(Exit());
    Run(steps);

    EXPECT_EQ(dimmedAfterRun, c.savedAtEnd);
    EXPECT_EQ(MessageTexts(), "");
    EXPECT_EQ(ui_->PendingAnswers(), 0u);
    if (c.savedAtEnd) {
      EXPECT_FALSE(RecordLines(ReadText(Path("end.dat"))).empty());
    } else {
      ASSERT_FALSE(RecordLines(recording).empty());
      EXPECT_EQ(ReadText(Path("later.dat")), recording);
    }
    EXPECT_FALSE(fs::exists(Path("Marsolt.tmp")));
  }
}

TEST_F(ReplayProgram, CancellingTheOpenDialogKeepsTheSource) {
  ui_->QueueFileSelect(data_);
  ui_->QueueFileSelect(VAL_NO_FILE_SELECTED, "");
  std::string before, after, label;
  std::size_t plotted = 0;
  std::vector<Step> steps;
  OpenDataSteps(steps);
  steps.push_back(Do([&] {
    before = Title();
    Menu(MENUBAR_FILE_OPENDATA);
  }));
  steps.push_back(Do([&] {
    after = Title();
    label = Label();
  }));
  RunToEnd(steps);
  steps.push_back(Do([&] { plotted = XYPlots(); }));
  steps.push_back(Exit());
  Run(steps);

  EXPECT_EQ(Popups(Kind::FileSelect).size(), 2u);
  EXPECT_EQ(after, before);
  EXPECT_NE(after, "(no source)");
  EXPECT_EQ(label, "F1 to start");
  EXPECT_EQ(MessageTexts(), "");
  // The source kept is still whole: it replays every record.
  EXPECT_EQ(plotted, records_ * kQuorlTraces);
}

TEST_F(ReplayProgram, PausedReplayWaitsForThePaceToChange) {
  ui_->QueueFileSelect(data_);
  int waits = 0;
  std::size_t plottedWhilePaused = 1;
  std::size_t plotted = 0;
  std::vector<Step> steps;
  OpenDataSteps(steps);
  steps.push_back(Do([&] {
    EXPECT_EQ(SetCtrlVal(MainPanelID, PANEL_PACE, 1), 0);
    Push(PANEL_STARTSTOP);
  }));
  // The run looks for the user many times while paused; it must show nothing meanwhile.
  steps.push_back(When([&] { return Label() == "F2 to stop" && ++waits >= 200; }));
  steps.push_back(Do([&] {
    plottedWhilePaused = XYPlots();
    SetCtrlVal(MainPanelID, PANEL_PACE, 0);
    Push(PANEL_PACE);
  }));
  steps.push_back(When([&] { return Label() == "F1 to start"; }, [&] { plotted = XYPlots(); }));
  steps.push_back(Exit());
  Run(steps);

  EXPECT_EQ(plottedWhilePaused, 0u);
  EXPECT_EQ(plotted, records_ * kQuorlTraces);
  EXPECT_EQ(MessageTexts(), "");
}

// A replay at the recorded speed, stopped part-way: its recording holds exactly the bins it showed.
TEST_F(ReplayProgram, APacedReplayStoppedPartWaySavesWhatItShowed) {
  ui_->QueueFileSelect(device_);
  ui_->QueueFileSelect(raw_);
  ui_->QueueFileSelect(Path("part.dat"));
  std::size_t plotted = 0;
  std::vector<Step> steps;
  OpenRawSteps(steps);
  steps.push_back(Do([&] {
    EXPECT_EQ(SetCtrlVal(MainPanelID, PANEL_PACE, 2), 0);  // real time
    Push(PANEL_STARTSTOP);
  }));
  steps.push_back(When([&] { return XYPlots() >= 20 * kQuorlTraces; }, [&] { Push(PANEL_STARTSTOP); }));
  steps.push_back(When([&] { return Label() == "F1 to start"; }, [&] { plotted = XYPlots(); }));
  steps.push_back(Exit());
  Run(steps);

  const std::vector<std::string> saved = RecordLines(ReadText(Path("part.dat")));
  EXPECT_EQ(plotted, saved.size() * kQuorlTraces);
  // The stop is taken before the next record is read: the run ends on the bin the user saw last.
  EXPECT_EQ(saved.size(), 20u);
  EXPECT_EQ(MessageTexts(), "");
}

TEST_F(ReplayProgram, MenusFollowTheSource) {
  struct Case {
    const char* what;
    std::string from, to;  // change to the configuration
    bool depth;
  };
  const Case cases[] = {
      {"a meter with a depth sensor", "", "", true},
      {"a meter without one", "-1.520000\t0.002500", "0.000000\t0.000000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string device = Config("quorl_v2.dev", "meter.dev", c.from, c.to);
    ui_->ClearPopups();
    ui_->QueueFileSelect(device);
    ui_->QueueFileSelect(raw_);
    // The recording is left unsaved at the end of the run, so there is something to save.
    ui_->QueueFileSelect(VAL_NO_FILE_SELECTED, "");
    fs::remove(Path("Marsolt.tmp"));

    struct Dims {
      bool settingsGraph, settingsAxes, settingsAcquire, saveData, depth;
    };
    auto read = [this] {
      return Dims{Dimmed(MENUBAR_SETTINGS_GRAPH), Dimmed(MENUBAR_SETTINGS_AXES), Dimmed(MENUBAR_SETTINGS_ACQUIRE),
                  Dimmed(MENUBAR_FILE_SAVEDATA), Dimmed(MENUBAR_GRAPH_DEPTH)};
    };
    Dims none{}, opened{}, ran{}, closed{};
    std::string closedLabel;
    std::vector<int> fileMenu;
    std::vector<Step> steps;
    steps.push_back(Do([&] {
      none = read();
      Push(PANEL_DIAGENABLE);
    }));
    steps.push_back(Do([&] { Push(PANEL_DIAGENABLE); }));
    OpenRawSteps(steps);
    steps.push_back(Do([&] { opened = read(); }));
    RunToEnd(steps);
    steps.push_back(Do([&] {
      ran = read();
      fileMenu = ui_->MenuItemNumbers(MainMenuBarID, MENUBAR_FILE);
      Menu(MENUBAR_FILE_NEW);
    }));
    steps.push_back(Do([&] {
      closed = read();
      closedLabel = Label();
    }));
    steps.push_back(Exit());
    Run(steps);

    // File>New closes the source: back to the rules without one.
    EXPECT_EQ(closedLabel, "^O to Open");
    EXPECT_TRUE(closed.settingsGraph);
    EXPECT_TRUE(closed.settingsAxes);
    EXPECT_TRUE(closed.settingsAcquire);
    EXPECT_TRUE(closed.saveData);

    EXPECT_TRUE(none.settingsGraph);
    EXPECT_TRUE(none.settingsAxes);
    EXPECT_TRUE(none.settingsAcquire);
    EXPECT_TRUE(none.saveData);

    EXPECT_FALSE(opened.settingsGraph);
    EXPECT_FALSE(opened.settingsAxes);
    EXPECT_FALSE(opened.settingsAcquire);
    EXPECT_TRUE(opened.saveData) << "nothing plotted yet";
    EXPECT_EQ(opened.depth, !c.depth);

    EXPECT_FALSE(ran.saveData);
    EXPECT_FALSE(ran.settingsAcquire);
    EXPECT_EQ(ran.depth, !c.depth);

    // Without a source the diagnostics button is dimmed: pressed twice, it added nothing (a meter's
    // self-check and its menu item: program_window_test.cpp).
    const std::vector<int> expected = {MENUBAR_FILE_NEW,      MENUBAR_FILE_OPENDEVICE, MENUBAR_FILE_OPENDATA,
                                       MENUBAR_FILE_SAVEDATA, MENUBAR_FILE_SEP1,       MENUBAR_FILE_EDITCONFIG,
                                       MENUBAR_FILE_SEP2,     MENUBAR_FILE_EXIT};
    EXPECT_EQ(fileMenu, expected);
    EXPECT_EQ(MessageTexts(), "");
  }
}

TEST_F(ReplayProgram, ARecordingLeftByACrashIsOfferedAtStartUp) {
  const std::string whole = ReadText(data_);
  const std::vector<std::string> records = RecordLines(whole);
  const std::string& last = records.back();
  // The crash came in the middle of writing one more record.
  const std::string crashed = whole + last.substr(0, last.size() / 2);
  const std::string headerOnly = whole.substr(0, whole.find("; acquisition binsize\n") + 22);
  ASSERT_NE(headerOnly.find("binsize"), std::string::npos);

  struct Case {
    const char* what;
    std::string left;          // Marsolt.tmp as the crash left it
    std::vector<int> answers;  // to the question, each time it is asked
    std::vector<std::string> files;  // names typed into the save dialogs; "" cancels one
    bool saved;
  };
  const Case cases[] = {
      {"saved under a name", crashed, {1}, {"rescued.dat"}, true},
      {"discarded", crashed, {0}, {}, false},
      {"the save dialog cancelled, then saved", crashed, {1, 1}, {"", "rescued.dat"}, true},
      {"the save dialog cancelled, then discarded", crashed, {1, 0}, {""}, false},
      {"a header without records", headerOnly, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(Path("Marsolt.tmp"), c.left);
    fs::remove(Path("rescued.dat"));
    ui_->ClearPopups();
    for (int answer : c.answers) ui_->QueueConfirm(answer);
    for (const std::string& file : c.files) {
      if (file.empty()) {
        ui_->QueueFileSelect(VAL_NO_FILE_SELECTED, "");
      } else {
        ui_->QueueFileSelect(Path(file));
      }
    }
    std::string label;
    Run({Do([&] { label = Label(); }), Exit()});

    const auto questions = Popups(Kind::Confirm);
    ASSERT_EQ(questions.size(), c.answers.size());
    for (const auto& question : questions) {
      EXPECT_NE(question.text.find("Marsolt.tmp"), std::string::npos) << question.text;
    }
    if (c.answers.empty()) {
      EXPECT_EQ(ReadText(Path("Marsolt.tmp")), c.left);
    } else {
      EXPECT_FALSE(fs::exists(Path("Marsolt.tmp")));
    }
    EXPECT_EQ(fs::exists(Path("rescued.dat")), c.saved);
    // Every whole record kept, the cut one dropped, nothing written over it first.
    if (c.saved) {
      EXPECT_EQ(ReadText(Path("rescued.dat")), whole);
    }
    EXPECT_EQ(label, "^O to Open");
    EXPECT_EQ(ui_->PendingAnswers(), 0u);
    EXPECT_EQ(MessageTexts(), "");
  }
}

}  // namespace
}  // namespace program_test
