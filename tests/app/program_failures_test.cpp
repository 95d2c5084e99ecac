// No failure in the window is silent: files typed that do not exist, a file that is not a data file,
// a damaged configuration (which leaves the open source open), a configuration, graph state or
// display settings that cannot be saved or read, another meter on the line at Start; each message
// names the file and the system's reason.
#include <atomic>
#include <thread>

#include "app/program_session.h"

namespace program_test {
namespace {

using Kind = HeadlessBackend::PopupKind;

class FailuresProgram : public ProgramSession {
 protected:
  void SetUp() override {
    ProgramSession::SetUp();
    device_ = Config("quorl_v2.dev", "quorl_v2.dev");
    raw_ = MakeRaw(device_, "cast.raw", 5);
    data_ = MakeData(device_, raw_, "cast.dat");
  }

  void OpenDataSteps(std::vector<Step>& steps) {
    steps.push_back(Do([this] { Menu(MENUBAR_FILE_OPENDATA); }));
    steps.push_back(When([this] { return Label() == "F1 to start"; }));
  }

  std::string device_, raw_, data_;
};

// With a data file open, the user opens something that cannot be opened: the message says which file
// and why, and the data file stays open.
TEST_F(FailuresProgram, WhatCannotBeOpenedIsSaidAndTheOpenSourceStays) {
  // A configuration cut short after its header: its type is known, its body is not there.
  const std::string text = ReadText(device_);
  std::size_t cut = 0;
  for (int line = 0; line < 4; ++line) cut = text.find('\n', cut) + 1;
  WriteText(Path("damaged.dev"), text.substr(0, cut));
  struct Case {
    const char* what;
    int menu;
    std::vector<std::string> files;  // answers of the file dialogs
    bool portChooser;                // the device's port chooser comes up (File... is taken)
    std::string message;
  };
  const Case cases[] = {
      {"a data file typed that does not exist",
       MENUBAR_FILE_OPENDATA,
       {Path("gone.dat")},
       false,
       "File not found\n" + Path("gone.dat") + ": No such file or directory"},
      {"a device typed that does not exist",
       MENUBAR_FILE_OPENDEVICE,
       {Path("gone.dev")},
       false,
       "File not found\n" + Path("gone.dev") + ": No such file or directory"},
      {"a configuration file opened as data",
       MENUBAR_FILE_OPENDATA,
       {device_},
       false,
       "Bad format for configuration file.\n" + device_ +
           ": not a Marsolt data file (its first line does not start with \"Marsolt\")"},
      {"a damaged configuration",
       MENUBAR_FILE_OPENDEVICE,
       {Path("damaged.dev"), raw_},
       true,
       "Unexpected end of file\n" + Path("damaged.dev") + ": the configuration file cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui_->ClearPopups();
    ui_->QueueFileSelect(data_);
    for (const std::string& file : c.files) ui_->QueueFileSelect(file);
    std::string before, after, label;
    std::vector<Step> steps;
    OpenDataSteps(steps);
    steps.push_back(Do([&] {
      before = Title();
      Menu(c.menu);
    }));
    if (c.portChooser) {
      steps.push_back(When([this] { return TopPopupOf(PORTPANEL) != 0; },
                           [this] { EXPECT_EQ(ui_->PushControlEvent(TopPopupOf(PORTPANEL), PORTPANEL_FILE), 0); }));
    }
    steps.push_back(Do([&] {
      after = Title();
      label = Label();
    }));
    steps.push_back(Exit());
    Run(steps);

    const auto messages = Popups(Kind::Message);
    ASSERT_EQ(messages.size(), 1u) << MessageTexts();
    EXPECT_EQ(messages[0].text, c.message);
    EXPECT_NE(before.find("CAST"), std::string::npos) << before;
    EXPECT_EQ(after, before);
    EXPECT_EQ(label, "F1 to start");
    EXPECT_EQ(ui_->PendingAnswers(), 0u);
  }
}

// Edit configuration of a configuration file, saved where it cannot be written: the failure is said
// with the file and the reason, and the edited configuration is offered again to be saved elsewhere.
TEST_F(FailuresProgram, AConfigurationThatCannotBeSavedIsSaidAndOfferedAgain) {
  ui_->QueueFileSelect(device_);                    // "Device to use:"
  ui_->QueueFileSelect(Path("no-folder/new.dev"));  // "Save configuration to file:"
  ui_->QueueConfirm(1);                             // save it to another file
  ui_->QueueFileSelect(Path("new.dev"));
  ui_->SetIdleHook({});
  std::vector<Step> steps;
  steps.push_back(Do([this] { Menu(MENUBAR_FILE_EDITCONFIG); }));
  steps.push_back(When([this] { return TopPopupOf(CONFIGPANEL) != 0; },
                       [this] {
                         const int panel = TopPopupOf(CONFIGPANEL);
                         SetCtrlVal(panel, CONFIGPANEL_ID, "renamed unit");
                         EXPECT_EQ(ui_->PushControlEvent(panel, CONFIGPANEL_OK), 0);
                       }));
  steps.push_back(When([this] { return TopPopupOf(CONFIGPANEL) == 0; }));
  steps.push_back(Exit());
  Run(steps);

  EXPECT_EQ(MessageTexts(), "Can't open file\n" + Path("no-folder/new.dev") + ": No such file or directory\n");
  const auto questions = Popups(Kind::Confirm);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "The configuration was not saved.  Save it to another file?");
  EXPECT_EQ(ReadText(Path("new.dev")).rfind("renamed unit\n", 0), 0u) << ReadText(Path("new.dev"));
  EXPECT_EQ(ui_->PendingAnswers(), 0u);
}

// Graph-state files that cannot be written or read are said, with the file and the reason.
TEST_F(FailuresProgram, GraphStateFilesThatFailAreSaid) {
  WriteText(Path("damaged.gph"), "this is no graph state\n");
  ui_->QueueFileSelect(data_);
  ui_->QueueFileSelect(Path("no-folder/state.gph"));
  ui_->QueueFileSelect(Path("damaged.gph"));
  std::vector<Step> steps;
  OpenDataSteps(steps);
  steps.push_back(Do([this] { Menu(MENUBAR_GRAPH_SAVE); }));
  steps.push_back(Do([this] { Menu(MENUBAR_GRAPH_RECALL); }));
  steps.push_back(Exit());
  Run(steps);

  const auto messages = Popups(Kind::Message);
  ASSERT_EQ(messages.size(), 2u) << MessageTexts();
  EXPECT_EQ(messages[0].text.rfind("Write failed\n" + Path("no-folder/state.gph") + ": ", 0), 0u) << messages[0].text;
  EXPECT_EQ(messages[1].text, "Found problem in configuration file: the graph information is not recognized.\n" +
                                  Path("damaged.gph") + ": damaged, or not a graph-state file of this program");
}

// A bin size no run could fill, in the display settings: the settings are refused and the defaults
// used, so the replay shows and logs its bins.
TEST_F(FailuresProgram, DisplaySettingsWithABinThatNeverFillsAreRefused) {
  WriteText(Path("cast.RTC"),
            "id\n0\n1\t\t\t\t; current display\n2147483647\t\t\t\t; collect bin size\n"
            "1\t\t\t\t; display bin size\n0\t\t; visible traces\n");
  ui_->QueueFileSelect(data_);
  std::size_t plotted = 0;
  std::vector<Step> steps;
  OpenDataSteps(steps);
  RunToEnd(steps);
  steps.push_back(Do([&] { plotted = XYPlots(); }));
  steps.push_back(Exit());
  Run(steps);

  EXPECT_EQ(plotted, RecordLines(ReadText(data_)).size() * kQuorlTraces);
  EXPECT_EQ(MessageTexts(), "");
}

// Window size and place from Marsolt.ini are kept within the screen's free area.
TEST_F(FailuresProgram, TheWindowIsKeptOnTheScreen) {
  ui_->SetScreenArea(30, 0, 1000, 1600);
  struct Case {
    const char* what;
    const char* geometry;
    int top, left, height, width;
  };
  const Case cases[] = {
      {"too large", "Top=55\nLeft=66\nHeight=100000\nWidth=100000\n", 30, 0, 1000, 1600},
      {"off the screen", "Top=99999\nLeft=-5000\nHeight=700\nWidth=1100\n", 330, 0, 700, 1100},
      {"on the screen", "Top=55\nLeft=66\nHeight=800\nWidth=1200\n", 55, 66, 800, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteIni("[General]\nDevice=" + device_ + "\nPort=" + raw_ + "\n[Display]\n" + c.geometry);
    int top = 0, left = 0, height = 0, width = 0;
    Run({Do([&] {
           GetPanelAttribute(MainPanelID, ATTR_TOP, &top);
           GetPanelAttribute(MainPanelID, ATTR_LEFT, &left);
           GetPanelAttribute(MainPanelID, ATTR_HEIGHT, &height);
           GetPanelAttribute(MainPanelID, ATTR_WIDTH, &width);
         }),
         Exit()});
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(width, c.width);
  }
}

// Another unit on the line at Start than the one the meter was opened with: the run asks, as opening
// does, and No records nothing.
TEST_F(FailuresProgram, AnotherMeterOnTheLineAtStartIsAskedAbout) {
  const std::string right = ReadText(MakeRaw(device_, "right.raw", 400));
  const std::string otherDev = Config("quorl_v2.dev", "other.dev", "0C0004D2", "0C0004D3");
  const std::string wrong = ReadText(MakeRaw(otherDev, "wrong.raw", 400));
  PtyPair line;
  WriteIni("[General]\nDevice=" + device_ + "\nPort=COM1\n[Ports]\nCOM1=" + line.SlavePath() + "\n");
  std::atomic<bool> swapped{false}, done{false};
  std::thread meter([&] {
    std::size_t sent = 0;
    bool was = false;
    while (!done) {
      if (swapped && !was) {
        was = true;
        sent = 0;
      }
      const std::string& bytes = swapped ? wrong : right;
      if (sent < bytes.size())
        sent += line.SendSome(bytes.data() + sent, std::min<std::size_t>(640, bytes.size() - sent));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  ui_->QueueConfirm(0);
  std::string title, label;
  Clock::time_point swapTime;
  std::vector<Step> steps;
  steps.push_back(When([this] { return Label() == "F1 to start"; },
                       [&] {
                         title = Title();
                         swapped = true;
                         swapTime = Clock::now();
                       }));
  // The other unit's frames have come by the time the run syncs.
  steps.push_back(When([&] { return Clock::now() - swapTime > std::chrono::milliseconds(1500); },
                       [this] { Push(PANEL_STARTSTOP); }));
  steps.push_back(Do([&] { label = Label(); }));
  steps.push_back(Exit());
  Run(steps, 15.0);
  done = true;
  meter.join();

  EXPECT_NE(title.find("(0C0004D2)"), std::string::npos) << title;
  const auto questions = Popups(Kind::Confirm);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "Wrong serial number (0C0004D3).  Open anyway?");
  EXPECT_EQ(label, "F1 to start");
  EXPECT_EQ(MessageTexts(), "");
  EXPECT_TRUE(Popups(Kind::FileSelect).empty()) << "nothing was recorded, nothing to save";
  EXPECT_FALSE(fs::exists(Path("Marsolt.tmp")));
}

}  // namespace
}  // namespace program_test
