// The whole program on the headless backend: a scratch program directory (resource file, Marsolt.ini,
// and the current directory, where the live recording Marsolt.tmp goes), a script of user steps played
// from the idle hook, and the sample files made with the real marsolt-cli.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "cli/child_process.h"
#include "core/main_panel.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "pty_pair.h"
#include "test_files_util.h"

namespace program_test {

namespace fs = std::filesystem;
using test_files::ReadText;
using test_files::WriteText;

inline const std::string kCli = MARSOLT_BINARY_DIR "/marsolt-cli";
constexpr int kQuorlTraces = 18;  // traces of quorl_v2.dev, all shown by default

// The lines after the "; acquisition binsize" line of a data file.
inline std::vector<std::string> RecordLines(const std::string& text) {
  std::vector<std::string> lines;
  const std::size_t mark = text.find("; acquisition binsize\n");
  if (mark == std::string::npos) return lines;
  std::size_t start = text.find('\n', mark) + 1;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;  // a line cut short is no record
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class ProgramSession : public ::testing::Test {
 protected:
  using Clock = std::chrono::steady_clock;
  // One step of the user: true when done, and the script goes on to the next.
  using Step = std::function<bool()>;

  void SetUp() override {
    ui_ = HeadlessBackend::InstallHeadless();
    fs::copy_file(test_files::SamplePath("marsolt.uir"), Path("marsolt.uir"));
    oldCwd_ = fs::current_path();
    fs::current_path(dir_);
  }

  void TearDown() override {
    fs::current_path(oldCwd_);
    if (meter_.Running()) {
      meter_.Signal(SIGINT);
      meter_.Wait(10.0);
    }
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A copy of a sample configuration in the scratch directory, with `from` replaced by `to` when given.
  std::string Config(const std::string& sample, const std::string& name, const std::string& from = "",
                     const std::string& to = "") {
    std::string text = ReadText(test_files::SamplePath(sample));
    if (!from.empty()) {
      const std::size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    WriteText(Path(name), text);
    return Path(name);
  }

  // A raw capture of `frames` frames of the simulated meter, and the data file converted from one.
  std::string MakeRaw(const std::string& device, const std::string& name, int frames) {
    ProcessResult made = RunProcess({kCli, "simulate", "--device", device, "--output", Path(name), "--frames",
                                     std::to_string(frames), "--seed", "1"});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return Path(name);
  }
  std::string MakeData(const std::string& device, const std::string& raw, const std::string& name) {
    ProcessResult made = RunProcess({kCli, "convert", "--device", device, "--raw", raw, "--output", Path(name)});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return Path(name);
  }

  // The simulated meter on a pseudo-terminal linked at <scratch>/meter-tty.
  void StartMeter(const std::string& device) {
    ASSERT_TRUE(meter_.Start({kCli, "simulate", "--device", device, "--pty", Path("meter-tty"), "--seed", "2"}));
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!fs::exists(Path("meter-tty")) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(Path("meter-tty"))) << "the simulated meter made no terminal";
  }

  void WriteIni(const std::string& text) { WriteText(Path("Marsolt.ini"), text); }

  // Runs the program with `steps` played in turn whenever it looks for the user and finds nothing.
  // Past `seconds` the script gives up: it stops a run, then chooses File>Exit, so no test can hang.
  void Run(std::vector<Step> steps, double seconds = 9.0) {
    std::size_t next = 0;
    bool gaveUp = false;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    ui_->SetIdleHook([&](HeadlessBackend&) {
      if (Clock::now() > deadline) {
        gaveUp = true;
        if (Label() == "F2 to stop") {
          Push(PANEL_STARTSTOP);
        } else {
          Menu(MENUBAR_FILE_EXIT);
        }
        return;
      }
      if (next < steps.size() && steps[next]()) ++next;
    });
    EXPECT_EQ(Program_Run(), 0);
    ui_->SetIdleHook({});
    EXPECT_FALSE(gaveUp) << "the script gave up at step " << next << " of " << steps.size();
  }

  // ---- Steps ----
  static Step Do(std::function<void()> act) {
    return [act] {
      act();
      return true;
    };
  }
  static Step When(std::function<bool()> ready, std::function<void()> act = [] {}) {
    return [ready, act] {
      if (!ready()) return false;
      act();
      return true;
    };
  }
  Step Exit() {
    return Do([this] { Menu(MENUBAR_FILE_EXIT); });
  }
  // Start, wait for the run to end by itself, then `after`.
  void RunToEnd(std::vector<Step>& steps) {
    steps.push_back(Do([this] { Push(PANEL_STARTSTOP); }));
    steps.push_back(When([this] { return Label() == "F2 to stop"; }));
    steps.push_back(When([this] { return Label() == "F1 to start"; }));
  }

  // ---- What the user does and sees ----
  void Push(int control) { EXPECT_EQ(ui_->PushControlEvent(MainPanelID, control), 0) << control; }
  void Menu(int item) { EXPECT_EQ(ui_->PushMenuEvent(MainMenuBarID, item), 0) << item; }
  std::string Label() const {
    std::string label;
    GetCtrlAttribute(MainPanelID, PANEL_STARTSTOP, ATTR_LABEL_TEXT, &label);
    return label;
  }
  std::string Title() const {
    std::string title;
    GetCtrlVal(MainPanelID, PANEL_TITLE, &title);
    return title;
  }
  std::size_t XYPlots() const {
    const auto* plots = ui_->Plots(MainPanelID, PANEL_GRAPH_XY);
    return plots ? plots->size() : 0;
  }
  bool Dimmed(int item) const {
    const HeadlessBackend::MenuItem* entry = ui_->FindMenuItem(MainMenuBarID, item);
    EXPECT_NE(entry, nullptr) << item;
    return entry && entry->dimmed;
  }
  bool PaceDimmed() const {
    int dimmed = -1;
    GetCtrlAttribute(MainPanelID, PANEL_PACE, ATTR_DIMMED, &dimmed);
    return dimmed != 0;
  }
  // The popups of one kind, in order.
  std::vector<HeadlessBackend::PopupRecord> Popups(HeadlessBackend::PopupKind kind) const {
    std::vector<HeadlessBackend::PopupRecord> found;
    for (const auto& popup : ui_->Popups()) {
      if (popup.kind == kind) found.push_back(popup);
    }
    return found;
  }
  std::string MessageTexts() const {
    std::string texts;
    for (const auto& popup : Popups(HeadlessBackend::PopupKind::Message)) texts += popup.text + "\n";
    return texts;
  }
  // The panel of resource `id` installed as the innermost popup, 0 when it is not.
  int TopPopupOf(int id) const {
    const std::vector<int>& stack = ui_->PopupStack();
    return !stack.empty() && ui_->PanelResourceId(stack.back()) == id ? stack.back() : 0;
  }

  HeadlessBackend* ui_ = nullptr;
  ScratchProgramDir home_;
  const fs::path dir_ = home_.Path();
  fs::path oldCwd_;
  ChildProcess meter_;
};

}  // namespace program_test
