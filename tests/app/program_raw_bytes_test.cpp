// Settings > Keep the meter's raw bytes: a live run's recording keeps every byte read from the meter
// beside it, and the copy follows the recording when it is saved.
#include "app/program_session.h"

namespace program_test {
namespace {

std::string Setting(const std::string& ini, const char* section, const char* key) {
  char value[300] = {};
  GetPrivateProfileStringA(section, key, "", value, sizeof value, ini.c_str());
  return value;
}

std::vector<std::string> DumpLines(const std::string& data) {
  const ProcessResult dump = RunProcess({kCli, "dump", data});
  EXPECT_EQ(dump.exitCode, 0) << dump.err;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < dump.out.size()) {
    const std::size_t end = dump.out.find('\n', start);
    lines.push_back(dump.out.substr(start, end - start));
    start = end == std::string::npos ? dump.out.size() : end + 1;
  }
  return lines;
}

class RawBytesProgram : public ProgramSession {
 protected:
  bool Checked() const {
    const HeadlessBackend::MenuItem* item = ui_->FindMenuItem(MainMenuBarID, MENUBAR_SETTINGS_RAWBYTES);
    EXPECT_NE(item, nullptr);
    return item && item->checked;
  }
};

TEST_F(RawBytesProgram, TheRecordingKeepsTheMetersBytesAndTheySaveWithIt) {
  StartMeter(test_files::SamplePath("quorl_v2.dev").string());
  const std::string device = Config("quorl_v2.dev", "quorl_v2.dev");
  WriteIni("[General]\nDevice=" + device + "\nPort=COM1\n[Ports]\nCOM1=" + Path("meter-tty") + "\n");
  ui_->QueueFileSelect(Path("live.dat"));

  // Off while the settings do not say; turned on, off and on again, each time kept in the settings; out
  // of reach during a run.
  std::vector<bool> checked;
  std::vector<std::string> kept;
  bool dimmedInRun = false;
  const std::string ini = Path("Marsolt.ini");
  const auto note = [&] {
    checked.push_back(Checked());
    kept.push_back(Setting(ini, "Recording", "KeepRawBytes"));
  };
  Run({Do([&] {
         note();
         Menu(MENUBAR_SETTINGS_RAWBYTES);
       }),
       Do([&] {
         note();
         Menu(MENUBAR_SETTINGS_RAWBYTES);
       }),
       Do([&] {
         note();
         Menu(MENUBAR_SETTINGS_RAWBYTES);
       }),
       Do([&] {
         note();
         Menu(MENUBAR_GRAPH_XY);
       }),
       Do([&] { Push(PANEL_STARTSTOP); }),
       When([&] { return XYPlots() >= 3 * kQuorlTraces; },
            [&] {
              dimmedInRun = Dimmed(MENUBAR_SETTINGS_RAWBYTES);
              Push(PANEL_STARTSTOP);
            }),
       When([&] { return Label() == "F1 to start"; }), Exit()},
      15.0);

  EXPECT_EQ(checked, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(kept, (std::vector<std::string>{"", "1", "0", "1"}));
  EXPECT_TRUE(dimmedInRun);
  EXPECT_EQ(MessageTexts(), "");

  // Saved with the recording, none left at the scratch recording's place.
  EXPECT_FALSE(fs::exists(Path("Marsolt.raw")));
  ASSERT_TRUE(fs::exists(Path("live.raw")));
  const ProcessResult rebuilt =
      RunProcess({kCli, "convert", "--device", device, "--raw", Path("live.raw"), "--output", Path("rebuilt.dat")});
  ASSERT_EQ(rebuilt.exitCode, 0) << rebuilt.err;
  // The copy makes the recording's bins again; it may go on with the rest of the frame the Stop cut
  // (ten records a frame, some not yet logged).
  const std::vector<std::string> recorded = DumpLines(Path("live.dat"));
  const std::vector<std::string> again = DumpLines(Path("rebuilt.dat"));
  ASSERT_FALSE(recorded.empty());
  ASSERT_GE(again.size(), recorded.size());
  EXPECT_LT(again.size(), recorded.size() + 10);
  EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + static_cast<long>(recorded.size())), recorded);

  // The program started again shows the setting as it was left.
  bool atStart = false;
  Run({Do([&] {
    atStart = Checked();
    Menu(MENUBAR_FILE_EXIT);
  })});
  EXPECT_TRUE(atStart);
}

}  // namespace
}  // namespace program_test
