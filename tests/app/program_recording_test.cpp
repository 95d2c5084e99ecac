// The window keeps every recording: one left unsaved is never written over, a run that fails on a full
// disk still offers what reached it, a save crosses file systems, one program records in a folder at
// a time, a link planted at the recording is refused; and every failure on the way names the file and
// the system's reason.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "app/program_session.h"
#include "platform/output_file.h"

namespace program_test {
namespace {

using Kind = HeadlessBackend::PopupKind;

class RecordingProgram : public ProgramSession {
 protected:
  void SetUp() override {
    ProgramSession::SetUp();
    device_ = Config("quorl_v2.dev", "quorl_v2.dev");
    raw_ = MakeRaw(device_, "cast.raw", 20);
    converted_ = RecordLines(ReadText(MakeData(device_, raw_, "cast.dat")));
    ASSERT_GT(converted_.size(), 10u);
  }

  // File>Open device with the raw capture (its configuration and the capture queued by the caller).
  void OpenRawSteps(std::vector<Step>& steps) {
    steps.push_back(Do([this] { Menu(MENUBAR_FILE_OPENDEVICE); }));
    steps.push_back(When([this] { return TopPopupOf(PORTPANEL) != 0; },
                         [this] { EXPECT_EQ(ui_->PushControlEvent(TopPopupOf(PORTPANEL), PORTPANEL_FILE), 0); }));
    steps.push_back(When([this] { return Label() == "F1 to start"; }));
  }
  void QueueRaw() {
    ui_->QueueFileSelect(device_);
    ui_->QueueFileSelect(raw_);
  }
  void QueueCancel() { ui_->QueueFileSelect(VAL_NO_FILE_SELECTED, ""); }

  std::string device_, raw_;
  std::vector<std::string> converted_;
};

// Stop, Cancel in "Save data in file:", then a new run: the first recording is set aside under a
// name of its own, and the next start-up offers it.
TEST_F(RecordingProgram, AnUnsavedRecordingIsSetAsideAndOfferedAtTheNextStart) {
  struct Case {
    const char* what;
    bool newFirst;  // File>New and the capture opened again before the second run
  };
  const Case cases[] = {{"started again", false}, {"after File>New and opening again", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"Marsolt.tmp", "Marsolt-1.tmp", "rescued.dat"}) fs::remove(Path(name));
    ui_->ClearPopups();
    QueueRaw();
    QueueCancel();
    if (c.newFirst) QueueRaw();
    QueueCancel();
    std::string first, second;
    std::vector<Step> steps;
    OpenRawSteps(steps);
    RunToEnd(steps);
    steps.push_back(Do([&] {
      first = ReadText(Path("Marsolt.tmp"));
      if (c.newFirst) Menu(MENUBAR_FILE_NEW);
    }));
    if (c.newFirst) OpenRawSteps(steps);
    RunToEnd(steps);
    steps.push_back(Do([&] { second = ReadText(Path("Marsolt.tmp")); }));
    steps.push_back(Exit());
    Run(steps);

    EXPECT_EQ(MessageTexts(), "");
    EXPECT_EQ(ui_->PendingAnswers(), 0u);
    ASSERT_FALSE(RecordLines(first).empty());
    ASSERT_FALSE(RecordLines(second).empty());
    EXPECT_EQ(ReadText(Path("Marsolt-1.tmp")), first) << "the first recording was written over";

    // The next start offers both: the last recording, then the one set aside.
    ui_->ClearPopups();
    ui_->QueueConfirm(0);
    ui_->QueueConfirm(1);
    ui_->QueueFileSelect(Path("rescued.dat"));
    Run({Exit()});
    const auto questions = Popups(Kind::Confirm);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_NE(questions[0].text.find("Marsolt.tmp"), std::string::npos) << questions[0].text;
    EXPECT_NE(questions[1].text.find("Marsolt-1.tmp"), std::string::npos) << questions[1].text;
    EXPECT_EQ(ReadText(Path("rescued.dat")), first);
    EXPECT_FALSE(fs::exists(Path("Marsolt.tmp")));
    EXPECT_FALSE(fs::exists(Path("Marsolt-1.tmp")));
    EXPECT_EQ(MessageTexts(), "");
  }
}

// A full disk (here a file-size limit) in the middle of a run: the failure names the recording and
// the system's reason, the last line the disk cut goes, and the rest is offered for saving.
TEST_F(RecordingProgram, AFullDiskEndsTheRunAndOffersWhatReachedTheDisk) {
  const std::string header = ReadText(Path("cast.dat"));
  const std::size_t headerSize = header.find("; acquisition binsize\n") + 22;
  QueueRaw();
  ui_->QueueFileSelect(Path("kept.dat"));
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  std::vector<Step> steps;
  OpenRawSteps(steps);
  steps.push_back(Do([&] {
    // Room for the header and a few records: not a whole line more.
    struct rlimit limit = old;
    limit.rlim_cur = headerSize + 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }));
  RunToEnd(steps);
  steps.push_back(Do([&] { setrlimit(RLIMIT_FSIZE, &old); }));
  steps.push_back(Exit());
  Run(steps);
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(MessageTexts(), "Write failed\n" + Path("Marsolt.tmp") + ": File too large\n");
  ASSERT_EQ(Popups(Kind::FileSelect).size(), 3u) << "no save offered";
  EXPECT_EQ(Popups(Kind::FileSelect)[2].request.title, "Save data in file:");
  const std::string kept = ReadText(Path("kept.dat"));
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), '\n') << "a cut line was kept";
  const std::vector<std::string> saved = RecordLines(kept);
  ASSERT_FALSE(saved.empty());
  ASSERT_LT(saved.size(), converted_.size());
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), converted_.begin()));
  EXPECT_FALSE(fs::exists(Path("Marsolt.tmp")));
}

// Saving onto another file system copies, syncs and removes; a save that fails names the file and the
// reason and is offered again.
TEST_F(RecordingProgram, SavesCrossFileSystemsAndAFailedSaveIsOfferedAgain) {
  const fs::path other = fs::path("/dev/shm") / ("marsolt-save-" + std::to_string(getpid()));
  fs::create_directories(other);
  struct stat here {
  }, there{};
  ASSERT_EQ(stat(dir_.c_str(), &here), 0);
  ASSERT_EQ(stat(other.c_str(), &there), 0);
  ASSERT_NE(here.st_dev, there.st_dev) << "the test needs two file systems";
  const std::string target = (other / "cast1.dat").string();
  QueueRaw();
  ui_->QueueFileSelect(Path("no-folder/x.dat"));
  ui_->QueueFileSelect(target);
  std::vector<Step> steps;
  OpenRawSteps(steps);
  steps.push_back(Do([this] { Push(PANEL_STARTSTOP); }));
  steps.push_back(When([this] { return Label() == "F2 to stop"; }));
  steps.push_back(When([this] { return Label() == "F1 to start"; }));
  steps.push_back(Exit());
  Run(steps);

  EXPECT_EQ(MessageTexts(), "Can't rename file\n" + Path("no-folder/x.dat") + ": No such file or directory\n");
  EXPECT_EQ(ui_->PendingAnswers(), 0u);
  const std::vector<std::string> saved = RecordLines(ReadText(target));
  EXPECT_EQ(saved, converted_);
  EXPECT_FALSE(fs::exists(Path("Marsolt.tmp")));
  fs::remove_all(other);
}

// A program already recording in the folder holds Marsolt.tmp: a second one started there leaves it
// alone (no recovery question that could delete it) and refuses to record, naming the folder.
TEST_F(RecordingProgram, ASecondProgramInTheFolderLeavesTheFirstOnesRecordingAlone) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The first program: a run, its save cancelled, then it waits with the recording unsaved.
    HeadlessBackend* ui = HeadlessBackend::InstallHeadless();
    ui->QueueFileSelect(device_);
    ui->QueueFileSelect(raw_);
    int stage = 0;
    ui->SetIdleHook([&](HeadlessBackend& self) {
      if (MainPanelID <= 0) return;
      if (stage == 0) {
        self.PushMenuEvent(MainMenuBarID, MENUBAR_FILE_OPENDEVICE);
        stage = 1;
      } else if (stage == 1 && !self.PopupStack().empty() &&
                 self.PanelResourceId(self.PopupStack().back()) == PORTPANEL) {
        self.PushControlEvent(self.PopupStack().back(), PORTPANEL_FILE);
        stage = 2;
      } else if (stage == 2 && Label() == "F1 to start") {
        self.PushControlEvent(MainPanelID, PANEL_STARTSTOP);
        stage = 3;
      } else if (stage == 3 && Label() == "F1 to start") {
        WriteText(Path("first-waits"), "");
        stage = 4;
      }
    });
    Program_Run();
    _exit(3);
  }
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!fs::exists(Path("first-waits")) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string recording = ReadText(Path("Marsolt.tmp"));
  const bool waited = fs::exists(Path("first-waits"));

  QueueRaw();
  ui_->QueueConfirm(0);  // would discard the first program's recording if it were asked
  std::vector<Step> steps;
  OpenRawSteps(steps);
  steps.push_back(Do([this] { Push(PANEL_STARTSTOP); }));
  steps.push_back(Exit());
  if (waited) Run(steps);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(waited) << "the first program did not get to wait";

  EXPECT_TRUE(Popups(Kind::Confirm).empty()) << "the recovery asked about the first program's recording";
  EXPECT_EQ(ui_->PendingAnswers(), 1u);
  const auto messages = Popups(Kind::Message);
  ASSERT_EQ(messages.size(), 2u) << MessageTexts();
  EXPECT_NE(messages[0].text.find(dir_.string()), std::string::npos) << messages[0].text;
  EXPECT_EQ(messages[1].text, "Can't open file\n" + Path("Marsolt.tmp") +
                                  ": held by another program recording in this folder (one program records in a "
                                  "folder at a time)");
  ASSERT_FALSE(RecordLines(recording).empty());
  EXPECT_EQ(ReadText(Path("Marsolt.tmp")), recording);
  EXPECT_FALSE(fs::exists(Path("Marsolt-1.tmp")));
}

// A link planted at Marsolt.tmp is refused, naming it; what it points at is left as it was.
TEST_F(RecordingProgram, ALinkPlantedAtTheRecordingIsRefused) {
  WriteText(Path("precious.dat"), "precious");
  fs::create_symlink(Path("precious.dat"), Path("Marsolt.tmp"));
  QueueRaw();
  std::vector<Step> steps;
  OpenRawSteps(steps);
  steps.push_back(Do([this] { Push(PANEL_STARTSTOP); }));
  steps.push_back(Exit());
  Run(steps);

  EXPECT_EQ(MessageTexts(), "Can't open file\n" + Path("Marsolt.tmp") + ": is a symbolic link\n");
  EXPECT_EQ(ReadText(Path("precious.dat")), "precious");
  EXPECT_TRUE(fs::is_symlink(Path("Marsolt.tmp")));
  EXPECT_EQ(Popups(Kind::FileSelect).size(), 2u) << "nothing to save";
}

// The display settings are written whole or not at all: a full disk keeps the old ones and is said
// once, however often the choices change.
TEST_F(RecordingProgram, DisplaySettingsThatCannotBeWrittenAreKeptAndSaidOnce) {
  const std::string data = Path("cast.dat");
  ui_->QueueFileSelect(data);
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  std::string before;
  std::vector<Step> steps;
  steps.push_back(Do([this] { Menu(MENUBAR_FILE_OPENDATA); }));
  steps.push_back(When([this] { return Label() == "F1 to start"; }, [this] { Menu(MENUBAR_GRAPH_STRIP); }));
  steps.push_back(Do([&] {
    before = ReadText(Path("cast.RTC"));
    struct rlimit limit = old;
    limit.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    Menu(MENUBAR_GRAPH_TEMP);
  }));
  steps.push_back(Do([this] { Menu(MENUBAR_GRAPH_XY); }));
  steps.push_back(Do([&] {
    setrlimit(RLIMIT_FSIZE, &old);
    Menu(MENUBAR_FILE_EXIT);
  }));
  Run(steps);
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);

  ASSERT_NE(before.find("2\t\t\t\t; current display\n"), std::string::npos) << before;
  EXPECT_EQ(ReadText(Path("cast.RTC")), before);
  EXPECT_EQ(MessageTexts(), "Can't write configuration file\n" + Path("cast.RTC") + ": File too large\n");
}

}  // namespace
}  // namespace program_test
