// The main panel's channel buttons and the menu commands that act on what is open: the graph menu,
// graph-state files, editing a configuration while a data file is open, and the settings left by
// an exit with a data file.
#include "app/program_session.h"

namespace program_test {
namespace {

using Kind = HeadlessBackend::PopupKind;

class MenuProgram : public ProgramSession {
 protected:
  void SetUp() override {
    ProgramSession::SetUp();
    const std::string device = Config("quorl_v2.dev", "quorl_v2.dev");
    data_ = MakeData(device, MakeRaw(device, "cast.raw", 5), "cast.dat");
  }

  // Opens the data file and replays it once, so that the channel buttons are up.
  void OpenAndReplay(std::vector<Step>& steps) {
    ui_->QueueFileSelect(data_);
    steps.push_back(Do([this] { Menu(MENUBAR_FILE_OPENDATA); }));
    steps.push_back(When([this] { return Label() == "F1 to start"; }));
    RunToEnd(steps);
  }

  // A click on a toggle button: it flips, as on the screen, and the program hears of it.
  void Click(int control) {
    SetCtrlVal(MainPanelID, control, Pressed(control) ? 0 : 1);
    Push(control);
  }

  int Pressed(int control) const {
    int value = -1;
    GetCtrlVal(MainPanelID, control, &value);
    return value;
  }

  std::string data_;
};

TEST_F(MenuProgram, ChannelButtonsStayPressedOneAtATimeAndNotOnTheAcSpectrum) {
  std::vector<int> afterTwice, afterOther, afterAll;
  int onAcSpectrum = -1;
  std::vector<Step> steps;
  OpenAndReplay(steps);
  steps.push_back(Do([this] { Click(PANEL_CHAN20); }));
  steps.push_back(Do([this] { Click(PANEL_CHAN20); }));
  steps.push_back(Do([&] {
    afterTwice = {Pressed(PANEL_CHAN20), Pressed(PANEL_CHAN19)};
    Click(PANEL_CHAN19);
  }));
  steps.push_back(Do([&] {
    afterOther = {Pressed(PANEL_CHAN20), Pressed(PANEL_CHAN19)};
    Click(PANEL_ALLCHAN);
  }));
  steps.push_back(Do([&] {
    afterAll = {Pressed(PANEL_CHAN19), Pressed(PANEL_ALLCHAN)};
    Menu(MENUBAR_GRAPH_ACSPECT);
  }));
  steps.push_back(Do([this] { Click(PANEL_CHAN20); }));
  steps.push_back(Do([&] {
    onAcSpectrum = Pressed(PANEL_CHAN20);
    Menu(MENUBAR_FILE_EXIT);
  }));
  Run(steps);

  EXPECT_EQ(afterTwice, (std::vector<int>{1, 0})) << "pressed twice, it stays pressed";
  EXPECT_EQ(afterOther, (std::vector<int>{0, 1})) << "another channel releases the first";
  EXPECT_EQ(afterAll, (std::vector<int>{0, 1}));
  EXPECT_EQ(onAcSpectrum, 0) << "the a/c spectrum has no channel to fit: the button springs back";
}

TEST_F(MenuProgram, GraphMenuMovesTheCheckMarkAndKeepsTheChoice) {
  bool stripChecked = false, xyChecked = true;
  std::vector<Step> steps;
  OpenAndReplay(steps);
  steps.push_back(Do([this] { Menu(MENUBAR_GRAPH_STRIP); }));
  steps.push_back(Do([&] {
    stripChecked = ui_->FindMenuItem(MainMenuBarID, MENUBAR_GRAPH_STRIP)->checked;
    xyChecked = ui_->FindMenuItem(MainMenuBarID, MENUBAR_GRAPH_XY)->checked;
    Menu(MENUBAR_FILE_EXIT);
  }));
  Run(steps);

  EXPECT_TRUE(stripChecked);
  EXPECT_FALSE(xyChecked);
  const std::string settings = ReadText(Path("cast.RTC"));
  EXPECT_EQ(settings.find("2\t\t\t\t; current display\n"), settings.find('\n', settings.find('\n') + 1) + 1)
      << settings;
}

TEST_F(MenuProgram, GraphStateFilesAskBeforeOverwritingAndRefuseAMissingFile) {
  const std::string state = Path("view.gph");
  std::vector<Step> steps;
  OpenAndReplay(steps);
  ui_->QueueFileSelect(VAL_NEW_FILE_SELECTED, state);
  steps.push_back(Do([this] { Menu(MENUBAR_GRAPH_SAVE); }));
  std::string saved;
  steps.push_back(Do([&] {
    saved = ReadText(state);
    // Saving again under the same name asks first; No keeps the file.
    ui_->QueueFileSelect(VAL_EXISTING_FILE_SELECTED, state);
    ui_->QueueConfirm(0);
    Menu(MENUBAR_GRAPH_SAVE);
  }));
  steps.push_back(Do([&] {
    // A name typed for a file that is not there.
    ui_->QueueFileSelect(VAL_NEW_FILE_SELECTED, Path("nothing.gph"));
    Menu(MENUBAR_GRAPH_RECALL);
  }));
  steps.push_back(Do([&] {
    ui_->QueueFileSelect(VAL_EXISTING_FILE_SELECTED, state);
    Menu(MENUBAR_GRAPH_RECALL);
  }));
  bool shownAfterRecall = false;
  steps.push_back(Do([&] {
    shownAfterRecall = ui_->IsPanelVisible(MainPanelID);
    Menu(MENUBAR_FILE_EXIT);
  }));
  Run(steps);

  EXPECT_FALSE(saved.empty()) << "the graph state was written";
  const auto questions = Popups(Kind::Confirm);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "This file exists. Do you want to overwrite it?");
  EXPECT_EQ(MessageTexts(), "That file does not exist.\n");
  EXPECT_FALSE(fs::exists(Path("nothing.gph")));
  EXPECT_EQ(ui_->PendingAnswers(), 0u);
  EXPECT_TRUE(shownAfterRecall) << "the main panel is shown again after a recall";
}

TEST_F(MenuProgram, EditConfigurationWithADataFileOpenAsksForADeviceFile) {
  std::string titleBefore, titleAfter;
  std::vector<Step> steps;
  ui_->QueueFileSelect(data_);
  steps.push_back(Do([this] { Menu(MENUBAR_FILE_OPENDATA); }));
  steps.push_back(When([this] { return Label() == "F1 to start"; }, [&] {
    titleBefore = Title();
    ui_->ClearPopups();
    Menu(MENUBAR_FILE_EDITCONFIG);  // the configuration chooser is left unanswered: cancelled
  }));
  steps.push_back(Do([&] {
    titleAfter = Title();
    Menu(MENUBAR_FILE_EXIT);
  }));
  Run(steps);

  const auto choosers = Popups(Kind::FileSelect);
  ASSERT_EQ(choosers.size(), 1u);
  EXPECT_EQ(choosers[0].request.pattern, "*.dev");
  EXPECT_EQ(titleAfter, titleBefore) << "the data file stays open";
  EXPECT_EQ(MessageTexts(), "");
}

TEST_F(MenuProgram, ExitWithADataFileLeavesTheStartUpSettingsAlone) {
  const std::string ini = "[General]\nDevice=" + Path("quorl_v2.dev") + "\nPort=" + Path("cast.raw") +
                          "\n[Display]\nTop=11\nLeft=12\nHeight=700\nWidth=1100\n";
  WriteIni(ini);
  std::vector<Step> steps;
  OpenAndReplay(steps);
  steps.push_back(Do([] { SetPanelAttribute(MainPanelID, ATTR_TOP, 99); }));
  steps.push_back(Exit());
  Run(steps);

  // The file dialog remembers its directory; the device, its port and the window stay as they were.
  const std::string after = ReadText(Path("Marsolt.ini"));
  EXPECT_NE(after.find("Device=" + Path("quorl_v2.dev") + "\nPort=" + Path("cast.raw") + "\n"), std::string::npos)
      << after;
  EXPECT_NE(after.find("[Display]\nTop=11\nLeft=12\nHeight=700\nWidth=1100\n"), std::string::npos) << after;
}

}  // namespace
}  // namespace program_test
