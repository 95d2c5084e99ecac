// The program with a meter on a serial line: the simulated meter (marsolt-cli simulate --pty) or a
// pseudo-terminal the test feeds itself, reached through the port name that Marsolt.ini maps.
#include <sys/wait.h>

#include <atomic>
#include <thread>

#include "app/program_session.h"

namespace program_test {
namespace {

using Kind = HeadlessBackend::PopupKind;

std::string Setting(const std::string& ini, const char* section, const char* key) {
  char value[300] = {};
  GetPrivateProfileStringA(section, key, "", value, sizeof value, ini.c_str());
  return value;
}

class LiveProgram : public ProgramSession {
 protected:
  std::string LiveIni(const std::string& device, const std::string& tty) const {
    return "[General]\nDevice=" + device + "\nPort=COM1\n[Ports]\nCOM1=" + tty + "\n";
  }
};

TEST_F(LiveProgram, ReopensTheMeterAndSavesEveryPlottedBin) {
  StartMeter(test_files::SamplePath("quorl_v2.dev").string());
  const std::string device = Config("quorl_v2.dev", "quorl_v2.dev");
  // Quotes around a setting are not part of it, as on Windows.
  WriteIni("[General]\nDevice=\"" + device + "\"\nPort='COM1'\n[Ports]\nCOM1=\"" + Path("meter-tty") +
           "\"\n[Display]\nTop=55\nLeft=66\nHeight=800\nWidth=1200\n");
  ui_->QueueFileSelect(Path("live.dat"));

  std::string title, label;
  bool paceDimmed = false;
  int top = 0, left = 0, height = 0, width = 0;
  std::size_t plotted = 0;
  Run({Do([&] {
         title = Title();
         label = Label();
         paceDimmed = PaceDimmed();
         GetPanelAttribute(MainPanelID, ATTR_TOP, &top);
         GetPanelAttribute(MainPanelID, ATTR_LEFT, &left);
         GetPanelAttribute(MainPanelID, ATTR_HEIGHT, &height);
         GetPanelAttribute(MainPanelID, ATTR_WIDTH, &width);
         Menu(MENUBAR_GRAPH_XY);
       }),
       Do([&] { Push(PANEL_STARTSTOP); }),
       // Stop in the middle of a frame: its records arrive together, so some wait unplotted.
       When([&] { return XYPlots() >= 3 * kQuorlTraces; }, [&] { Push(PANEL_STARTSTOP); }),
       When([&] { return Label() == "F1 to start"; },
            [&] {
              plotted = XYPlots();
              // The user moves the window: the new place is what the settings keep.
              SetPanelAttribute(MainPanelID, ATTR_TOP, 77);
            }),
       Exit()},
      15.0);

  EXPECT_NE(title.find("QUORL_V2"), std::string::npos) << title;
  EXPECT_NE(title.find("(0C0004D2)"), std::string::npos) << title;
  EXPECT_EQ(label, "F1 to start");
  EXPECT_TRUE(paceDimmed) << "a live meter cannot be paced";
  EXPECT_EQ(top, 55);
  EXPECT_EQ(left, 66);
  EXPECT_EQ(height, 800);
  EXPECT_EQ(width, 1200);
  EXPECT_EQ(MessageTexts(), "");

  const std::vector<std::string> records = RecordLines(ReadText(Path("live.dat")));
  ASSERT_FALSE(records.empty());
  // One segment per shown trace for every bin, the first one included.
  EXPECT_EQ(plotted, records.size() * kQuorlTraces);
  EXPECT_FALSE(fs::exists(Path("Marsolt.tmp")));

  const std::string ini = Path("Marsolt.ini");
  EXPECT_EQ(Setting(ini, "General", "Device"), device);
  EXPECT_EQ(Setting(ini, "General", "Port"), "COM1");
  EXPECT_EQ(Setting(ini, "Ports", "COM1"), Path("meter-tty"));
  EXPECT_EQ(Setting(ini, "Display", "Top"), "77");
  EXPECT_EQ(Setting(ini, "Display", "Left"), "66");
  EXPECT_EQ(Setting(ini, "Display", "Height"), "800");
  EXPECT_EQ(Setting(ini, "Display", "Width"), "1200");
}

// A meter that falls silent does not end the run: the window says since when nothing came, the
// status lines name the recording, its disk and the last frame, and Stop ends the run as usual.
TEST_F(LiveProgram, AMeterThatFallsSilentIsShownUntilStop) {
  const std::string sample = test_files::SamplePath("quorl_v2.dev").string();
  const std::string bytes = ReadText(MakeRaw(sample, "feed.raw", 300));
  ASSERT_FALSE(bytes.empty());
  PtyPair line;
  WriteIni(LiveIni(Config("quorl_v2.dev", "quorl_v2.dev"), line.SlavePath()));

  // The meter speaks (the handshake of start-up and of Start needs its frames) until told to stop.
  std::atomic<bool> silent{false};
  std::thread meter([&] {
    std::size_t sent = 0;
    while (!silent && sent < bytes.size()) {
      sent += line.SendSome(bytes.data() + sent, std::min<std::size_t>(640, bytes.size() - sent));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });

  const auto text = [](int control) {
    std::string value;
    GetCtrlVal(MainPanelID, control, &value);
    return value;
  };
  const auto visible = [](int control) {
    int shown = 0;
    GetCtrlAttribute(MainPanelID, control, ATTR_VISIBLE, &shown);
    return shown != 0;
  };
  std::string label, banner, recording, disk, lastFrame, labelDuringSilence;
  bool bannerAfterStop = true;
  Run({Do([&] { label = Label(); }), Do([&] { Push(PANEL_STARTSTOP); }),
       When([&] { return XYPlots() > 0; }, [&] { silent = true; }),
       When([&] { return visible(PANEL_NODATA); },
            [&] {
              banner = text(PANEL_NODATA);
              recording = text(PANEL_RECORDING);
              disk = text(PANEL_DISKSPACE);
              labelDuringSilence = Label();
            }),
       When(
           [&] {
             return text(PANEL_LASTFRAME).find(" s ago") != std::string::npos &&
                    text(PANEL_LASTFRAME) != "Last frame 0.0 s ago";
           },
           [&] {
             lastFrame = text(PANEL_LASTFRAME);
             Push(PANEL_STARTSTOP);
           }),
       When([&] { return Label() == "F1 to start"; }, [&] { bannerAfterStop = visible(PANEL_NODATA); }), Exit()},
      20.0);
  silent = true;
  meter.join();

  EXPECT_EQ(label, "F1 to start");
  EXPECT_EQ(labelDuringSilence, "F2 to stop") << "the silence did not end the run";
  EXPECT_EQ(banner.rfind("No data from the meter since ", 0), 0u) << banner;
  EXPECT_EQ(recording.rfind("Marsolt.tmp: ", 0), 0u) << recording;
  EXPECT_NE(recording.find(" bins"), std::string::npos) << recording;
  EXPECT_EQ(disk.rfind("Disk: ", 0), 0u) << disk;
  EXPECT_NE(disk.find(" free"), std::string::npos) << disk;
  EXPECT_EQ(lastFrame.rfind("Last frame ", 0), 0u) << lastFrame;
  EXPECT_FALSE(bannerAfterStop);
  EXPECT_EQ(MessageTexts(), "");
  // What came before the silence is offered for saving.
  EXPECT_EQ(Popups(Kind::FileSelect).size(), 1u);
  EXPECT_FALSE(RecordLines(ReadText(Path("Marsolt.tmp"))).empty());
}

TEST_F(LiveProgram, AWrongSerialNumberIsAskedAbout) {
  StartMeter(test_files::SamplePath("quorl_v2.dev").string());
  // The meter answers with 0C0004D2; this configuration belongs to another unit.
  const std::string device = Config("quorl_v2.dev", "other_unit.dev", "0C0004D2", "0C0004D3");
  struct Case {
    int answer;
    std::string label;
    bool opened;
  };
  const Case cases[] = {{0, "^O to Open", false}, {1, "F1 to start", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? "answered Yes" : "answered No");
    WriteIni(LiveIni(device, Path("meter-tty")));
    ui_->ClearPopups();
    ui_->QueueConfirm(c.answer);
    std::string title, label;
    Run({Do([&] {
           title = Title();
           label = Label();
         }),
         Exit()});

    const auto questions = Popups(Kind::Confirm);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "Wrong serial number (0C0004D2).  Open anyway?");
    EXPECT_EQ(label, c.label);
    if (c.opened) {
      EXPECT_NE(title.find("OTHER_UNIT"), std::string::npos) << title;
    } else {
      EXPECT_EQ(title, "(no source)");
    }
    EXPECT_EQ(MessageTexts(), "");
    EXPECT_EQ(ui_->PendingAnswers(), 0u);
  }
}

// A meter chosen through the menus (its configuration, then its port in the port chooser), run twice.
TEST_F(LiveProgram, AMeterOpenedFromTheMenusRunsTwice) {
  StartMeter(test_files::SamplePath("quorl_v2.dev").string());
  const std::string device = Config("quorl_v2.dev", "quorl_v2.dev");
  WriteIni("[Ports]\nCOM1=" + Path("meter-tty") + "\n");
  ui_->QueueFileSelect(device);
  ui_->QueueFileSelect(Path("first.dat"));
  ui_->QueueFileSelect(Path("second.dat"));

  std::string title;
  std::size_t plotted[2] = {0, 0};
  std::vector<Step> steps;
  steps.push_back(Do([&] { Menu(MENUBAR_FILE_OPENDEVICE); }));
  steps.push_back(When([&] { return TopPopupOf(PORTPANEL) != 0; },
                       [&] { EXPECT_EQ(ui_->PushControlEvent(TopPopupOf(PORTPANEL), PORTPANEL_COM1), 0); }));
  steps.push_back(When([&] { return Label() == "F1 to start"; },
                       [&] {
                         title = Title();
                         Menu(MENUBAR_GRAPH_XY);
                       }));
  for (std::size_t& count : plotted) {
    steps.push_back(Do([&] { Push(PANEL_STARTSTOP); }));
    steps.push_back(When([&] { return XYPlots() >= 2 * kQuorlTraces; }, [&] { Push(PANEL_STARTSTOP); }));
    steps.push_back(When([&] { return Label() == "F1 to start"; }, [&] { count = XYPlots(); }));
  }
  steps.push_back(Exit());
  Run(steps, 20.0);

  EXPECT_NE(title.find("QUORL_V2"), std::string::npos) << title;
  EXPECT_EQ(MessageTexts(), "");
  EXPECT_EQ(ui_->PendingAnswers(), 0u);
  // Each run starts its graph afresh and its recording holds every bin it plotted.
  EXPECT_EQ(plotted[0], RecordLines(ReadText(Path("first.dat"))).size() * kQuorlTraces);
  EXPECT_EQ(plotted[1], RecordLines(ReadText(Path("second.dat"))).size() * kQuorlTraces);
  EXPECT_GT(plotted[1], 0u);
  const std::string ini = Path("Marsolt.ini");
  EXPECT_EQ(Setting(ini, "General", "Device"), device);
  EXPECT_EQ(Setting(ini, "General", "Port"), "COM1");
}

// A run killed outright (as a crash or a power cut would end it) leaves Marsolt.tmp behind; the next
// start offers it before anything can write over it, and saving keeps every whole record.
TEST_F(LiveProgram, ARunKilledMidwayIsRecoveredAtTheNextStart) {
  StartMeter(test_files::SamplePath("quorl_v2.dev").string());
  WriteIni(LiveIni(Config("quorl_v2.dev", "quorl_v2.dev"), Path("meter-tty")));

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The program that crashes: it starts a run and never stops it.
    HeadlessBackend* ui = HeadlessBackend::InstallHeadless();
    bool started = false;
    ui->SetIdleHook([&](HeadlessBackend& self) {
      if (!started && MainPanelID > 0 && Label() == "F1 to start") {
        started = true;
        self.PushControlEvent(MainPanelID, PANEL_STARTSTOP);
      }
    });
    Program_Run();
    _exit(3);  // ending by itself is not what this test wants
  }
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (RecordLines(ReadText(Path("Marsolt.tmp"))).size() < 5 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the program ended by itself: " << status;

  const std::string left = ReadText(Path("Marsolt.tmp"));
  const std::vector<std::string> records = RecordLines(left);
  ASSERT_GE(records.size(), 5u) << "no records before the kill";
  const std::string whole = left.substr(0, left.rfind('\n') + 1);

  ui_->QueueConfirm(1);
  ui_->QueueFileSelect(Path("rescued.dat"));
  Run({Exit()});
  const auto questions = Popups(Kind::Confirm);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].text.find("Marsolt.tmp"), std::string::npos);
  // The device was reopened after the question, but nothing was recorded over the old recording.
  EXPECT_EQ(ReadText(Path("rescued.dat")), whole);
  EXPECT_EQ(RecordLines(ReadText(Path("rescued.dat"))), records);
  EXPECT_FALSE(fs::exists(Path("Marsolt.tmp")));
  EXPECT_EQ(MessageTexts(), "");
}

// Start-up that reopens nothing: the window still takes its place from the settings, and a meter
// that cannot be reopened is reported once.
TEST_F(LiveProgram, StartUpWithoutAMeterToReopen) {
  const std::string device = Config("quorl_v2.dev", "quorl_v2.dev");
  const std::string raw = MakeRaw(device, "cast.raw", 3);
  struct Case {
    const char* what;
    std::string ini;  // empty: no Marsolt.ini at all
    int top, left, height, width;
    std::size_t messages;  // error messages shown
    std::string prefix;    // what the message starts with
  };
  const Case cases[] = {
      {"a raw capture as the port",
       "[General]\nDevice=" + device + "\nPort=" + raw + "\n[Display]\nTop=55\nLeft=66\nHeight=800\nWidth=1200\n", 55,
       66, 800, 1200, 0, ""},
      {"no settings file", "", 40, 40, 700, 1100, 0, ""},
      {"a device without a port", "[General]\nDevice=" + device + "\n", 40, 40, 700, 1100, 0, ""},
      {"a port that cannot be opened",
       "[General]\nDevice=" + device + "\nPort=COM2\n[Ports]\nCOM2=" + Path("no-such-tty") + "\n", 40, 40, 700, 1100, 1,
       "Cannot open port."},
      {"a configuration that is gone",
       "[General]\nDevice=" + Path("gone.dev") + "\nPort=COM2\n[Ports]\nCOM2=" + Path("no-such-tty") + "\n", 40, 40,
       700, 1100, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Path("Marsolt.ini"));
    if (!c.ini.empty()) WriteIni(c.ini);
    ui_->ClearPopups();
    std::string title, label;
    int top = 0, left = 0, height = 0, width = 0;
    Run({Do([&] {
           title = Title();
           label = Label();
           GetPanelAttribute(MainPanelID, ATTR_TOP, &top);
           GetPanelAttribute(MainPanelID, ATTR_LEFT, &left);
           GetPanelAttribute(MainPanelID, ATTR_HEIGHT, &height);
           GetPanelAttribute(MainPanelID, ATTR_WIDTH, &width);
         }),
         Exit()});
    EXPECT_EQ(label, "^O to Open");
    EXPECT_EQ(title, "(no source)");
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(width, c.width);
    const auto messages = Popups(Kind::Message);
    EXPECT_EQ(ui_->Popups().size(), messages.size()) << "no question, no file dialog";
    ASSERT_EQ(messages.size(), c.messages) << MessageTexts();
    if (c.messages > 0) {
      EXPECT_EQ(messages[0].text.rfind(c.prefix, 0), 0u) << messages[0].text;
    }
    // With nothing open the settings are left as they were.
    EXPECT_EQ(fs::exists(Path("Marsolt.ini")), !c.ini.empty());
    if (!c.ini.empty()) {
      EXPECT_EQ(ReadText(Path("Marsolt.ini")), c.ini);
    }
  }
}

}  // namespace
}  // namespace program_test
