// The main window as a whole: closing it (during a run and outside one), the Diagnostics button, the
// window's smallest size, and what Print hands to the printer.
#include "app/program_session.h"
#include "platform/uir.h"

namespace program_test {
namespace {

using Kind = HeadlessBackend::PopupKind;

class WindowProgram : public ProgramSession {
 protected:
  void SetUp() override {
    ProgramSession::SetUp();
    // As the program's main sets up the Qt backend: closing the window chooses File > Exit.
    ui_->SetCloseMenuItem(MENUBAR_FILE_EXIT);
  }

  // The simulated meter of `sample` on a pseudo-terminal, reopened at start-up from Marsolt.ini.
  void OpenMeterAtStart(const std::string& sample) {
    if (meter_.Running()) {
      meter_.Signal(SIGINT);
      meter_.Wait(10.0);
    }
    StartMeter(test_files::SamplePath(sample).string());
    WriteIni("[General]\nDevice=" + Config(sample, sample) + "\nPort=COM1\n[Ports]\nCOM1=" + Path("meter-tty") + "\n");
  }

  int Dimmed(int control) const {
    int dimmed = -1;
    GetCtrlAttribute(MainPanelID, control, ATTR_DIMMED, &dimmed);
    return dimmed;
  }
};

TEST_F(WindowProgram, ClosingTheWindowDuringARunAsksWhetherToStopIt) {
  struct Case {
    const char* what;
    int answer;  // to "Stop it and exit?"
  };
  const Case cases[] = {{"answered No: the run goes on", 0}, {"answered Yes: the run stops and the program ends", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenMeterAtStart("quorl_v2.dev");
    ui_->ClearPopups();
    fs::remove(Path("run.dat"));
    ui_->QueueConfirm(c.answer);
    ui_->QueueFileSelect(Path("run.dat"));

    std::size_t atClose = 0, afterAnswer = 0;
    std::vector<Step> steps = {
        Do([&] { Menu(MENUBAR_GRAPH_XY); }),
        Do([&] { Push(PANEL_STARTSTOP); }),
        When([&] { return XYPlots() >= 2 * kQuorlTraces; },
             [&] {
               atClose = XYPlots();
               EXPECT_EQ(ui_->PushCloseEvent(MainPanelID), 0);
             }),
    };
    if (c.answer == 0) {
      // The run keeps logging after the question; the user stops it later and leaves by the menu.
      steps.push_back(When([&] { return XYPlots() >= atClose + 2 * kQuorlTraces; },
                           [&] {
                             afterAnswer = XYPlots();
                             Push(PANEL_STARTSTOP);
                           }));
      steps.push_back(When([&] { return Label() == "F1 to start"; }));
      steps.push_back(Exit());
    }
    // With Yes nothing more is scripted: the program must end by itself.
    Run(steps, 20.0);

    const auto questions = Popups(Kind::Confirm);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "A run is in progress.  Stop it and exit?");
    // The usual offer to save the recording came after the question, once the run stopped.
    ASSERT_EQ(ui_->Popups().size(), 2u);
    EXPECT_EQ(ui_->Popups()[1].kind, Kind::FileSelect);
    EXPECT_EQ(ui_->PendingAnswers(), 0u);
    EXPECT_EQ(MessageTexts(), "");
    const std::size_t saved = RecordLines(ReadText(Path("run.dat"))).size();
    if (c.answer == 0) {
      EXPECT_GT(afterAnswer, atClose);
      EXPECT_GE(saved * kQuorlTraces, afterAnswer);
    } else {
      EXPECT_GE(saved * kQuorlTraces, atClose);
    }
    EXPECT_FALSE(fs::exists(Path("Marsolt.tmp")));
  }
}

TEST_F(WindowProgram, ClosingTheWindowOutsideARunEndsTheProgram) {
  OpenMeterAtStart("quorl_v2.dev");
  std::string label;
  Run({Do([&] {
    label = Label();
    EXPECT_EQ(ui_->PushCloseEvent(MainPanelID), 0);
  })});
  EXPECT_EQ(label, "F1 to start");
  EXPECT_TRUE(ui_->Popups().empty()) << "nothing to ask outside a run";
}

TEST_F(WindowProgram, TheDiagnosticsButtonStartsTheSelfCheckOfAMeterThatHasOne) {
  struct Case {
    const char* what;
    const char* sample;  // empty: no source
    bool selfCheck;
  };
  const Case cases[] = {
      {"the nine-wavelength meter", "quorl_v2.dev", true},
      {"the three-wavelength meter has none", "tavik_v2.dev", false},
      {"no meter open", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (*c.sample) {
      OpenMeterAtStart(c.sample);
    } else {
      fs::remove(Path("Marsolt.ini"));
    }
    ui_->ClearPopups();
    int dimmed = -1;
    int checksShown = 0;
    std::vector<int> fileMenu;
    std::vector<std::string> labels;
    std::vector<Step> steps;
    // The button pressed twice: each press starts the self-check (left with Done), or does nothing.
    for (int press = 0; press < 2; ++press) {
      steps.push_back(Do([&] {
        dimmed = Dimmed(PANEL_DIAGENABLE);
        Push(PANEL_DIAGENABLE);
      }));
      steps.push_back([&] {
        if (const int panel = TopPopupOf(DIAGPANEL)) {
          ++checksShown;
          EXPECT_EQ(ui_->PushControlEvent(panel, DIAGPANEL_DONE), 0);
          return true;
        }
        return !c.selfCheck;
      });
      steps.push_back(When([&] { return ui_->PopupStack().empty(); }));
    }
    steps.push_back(Do([&] {
      fileMenu = ui_->MenuItemNumbers(MainMenuBarID, MENUBAR_FILE);
      for (int item : fileMenu) labels.push_back(ui_->FindMenuItem(MainMenuBarID, item)->label);
      Menu(MENUBAR_FILE_EXIT);
    }));
    Run(steps, 20.0);

    EXPECT_EQ(dimmed, c.selfCheck ? 0 : 1);
    EXPECT_EQ(checksShown, c.selfCheck ? 2 : 0);
    std::vector<int> expected = {MENUBAR_FILE_NEW,      MENUBAR_FILE_OPENDEVICE, MENUBAR_FILE_OPENDATA,
                                 MENUBAR_FILE_SAVEDATA, MENUBAR_FILE_SEP1,       MENUBAR_FILE_EDITCONFIG,
                                 MENUBAR_FILE_SEP2,     MENUBAR_FILE_EXIT};
    if (c.selfCheck) {
      // Pressed twice, the button put one "Diagnostics..." item in the File menu, just above the
      // separator before Exit; and each Done offered the report for saving (left unanswered: cancelled).
      ASSERT_EQ(fileMenu.size(), expected.size() + 1);
      const int added = fileMenu[expected.size() - 2];
      EXPECT_GT(added, MENUBAR_SETTINGS_ACQUIRE);
      EXPECT_EQ(labels[expected.size() - 2], "Diagnostics...");
      expected.insert(expected.end() - 2, added);
      EXPECT_EQ(Popups(Kind::FileSelect).size(), 2u);
      EXPECT_EQ(MessageTexts(), "");
    } else {
      EXPECT_TRUE(ui_->Popups().empty());
    }
    EXPECT_EQ(fileMenu, expected);
  }
}

TEST_F(WindowProgram, TheWindowCannotBeMadeSmallerThanItsLayout) {
  // Settings from a smaller screen ask for less than the layout needs (a capture as the port: the
  // window takes its place, and nothing is reopened).
  const std::string device = Config("quorl_v2.dev", "quorl_v2.dev");
  WriteIni("[General]\nDevice=" + device + "\nPort=" + MakeRaw(device, "cast.raw", 2) +
           "\n[Display]\nTop=10\nLeft=10\nHeight=500\nWidth=800\n");
  int height = 0, width = 0, minHeight = 0, minWidth = 0, laterHeight = 0, laterWidth = 0;
  std::vector<std::string> cutOff;
  Run({Do([&] {
         GetPanelAttribute(MainPanelID, ATTR_HEIGHT, &height);
         GetPanelAttribute(MainPanelID, ATTR_WIDTH, &width);
         GetPanelAttribute(MainPanelID, ATTR_MIN_HEIGHT, &minHeight);
         GetPanelAttribute(MainPanelID, ATTR_MIN_WIDTH, &minWidth);
         // The user drags the window smaller.
         SetPanelAttribute(MainPanelID, ATTR_WIDTH, 600);
         SetPanelAttribute(MainPanelID, ATTR_HEIGHT, 400);
       }),
       Do([&] {
         GetPanelAttribute(MainPanelID, ATTR_HEIGHT, &laterHeight);
         GetPanelAttribute(MainPanelID, ATTR_WIDTH, &laterWidth);
         // Every control lies inside the window (the focus keeper hides outside it on purpose).
         for (const UirControl& control : CachedUirFile(Path("marsolt.uir"))->FindPanel(PANEL)->controls) {
           if (control.number == PANEL_FOCUS) continue;
           int top = 0, left = 0, h = 0, w = 0;
           GetCtrlAttribute(MainPanelID, control.number, ATTR_TOP, &top);
           GetCtrlAttribute(MainPanelID, control.number, ATTR_LEFT, &left);
           GetCtrlAttribute(MainPanelID, control.number, ATTR_HEIGHT, &h);
           GetCtrlAttribute(MainPanelID, control.number, ATTR_WIDTH, &w);
           if (top < 0 || left < 0 || top + h > laterHeight || left + w > laterWidth) cutOff.push_back(control.name);
         }
       }),
       Exit()});
  EXPECT_EQ(minHeight, 700);
  EXPECT_EQ(minWidth, 1100);
  EXPECT_EQ(height, 700);
  EXPECT_EQ(width, 1100);
  EXPECT_EQ(laterHeight, 700);
  EXPECT_EQ(laterWidth, 1100);
  EXPECT_TRUE(cutOff.empty()) << cutOff.front() << " and " << cutOff.size() - 1 << " more are cut off";
}

TEST_F(WindowProgram, PrintHandsTheGraphShownToThePrinterWithItsHeading) {
  const std::string device = Config("quorl_v2.dev", "quorl_v2.dev");
  const std::string data = MakeData(device, MakeRaw(device, "cast.raw", 5), "cast.dat");
  ui_->QueueFileSelect(data);
  int panel = 0;
  std::string title, date, time, elapsed;
  std::vector<Step> steps = {Do([&] { Menu(MENUBAR_FILE_OPENDATA); }),
                             When([&] { return Label() == "F1 to start"; }, [&] { Menu(MENUBAR_GRAPH_STRIP); })};
  RunToEnd(steps);
  steps.push_back(Do([&] {
    panel = MainPanelID;
    title = Title();
    GetCtrlVal(MainPanelID, PANEL_DATE, &date);
    GetCtrlVal(MainPanelID, PANEL_TIME, &time);
    GetCtrlVal(MainPanelID, PANEL_ELAPSED, &elapsed);
    Menu(MENUBAR_GRAPH_PRINT);
  }));
  steps.push_back(Exit());
  Run(steps);

  EXPECT_TRUE(ui_->Printed().empty()) << "no picture of the whole window";
  const auto& printed = ui_->PrintedGraphs();
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].panel, panel);
  EXPECT_EQ(printed[0].control, PANEL_STRIPCHART);
  ASSERT_FALSE(date.empty());
  const std::vector<std::string> heading = {title, data, date + " " + time + (elapsed.empty() ? "" : "   " + elapsed)};
  EXPECT_EQ(printed[0].heading, heading);
  EXPECT_NE(title.find("(0C0004D2)"), std::string::npos) << title;
  EXPECT_EQ(MessageTexts(), "");
}

}  // namespace
}  // namespace program_test
