// The hyperspectral meter's live self-check on a meter that falls silent with exactly one frame's
// length of bytes left waiting (a frame cut short by a pulled cable): the run ends on the silence, with
// the report, instead of asking the meter for that frame again and again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/device_types.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/status.h"
#include "files/zephyl_meter_config.h"
#include "input/dport.h"
#include "input/zephyl_meter.h"
#include "input/zephyl_simulator.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "pty_pair.h"
#include "test_files_util.h"

namespace {

const std::string kBench = MARSOLT_TEST_DATA "/zephyl_bench.dev";

class ZephylDiagSilence : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_ = HeadlessBackend::InstallHeadless();
    std::filesystem::copy_file(test_files::SamplePath("marsolt.uir"), dir_.Path() / "marsolt.uir");
    MainPanelID = 0;
  }
  void TearDown() override {
    quiet_ = true;
    if (sender_.joinable()) sender_.join();
    ui_->SetIdleHook({});
  }

  PtyPair pty_;
  ScratchProgramDir dir_{{{"COM1", pty_.SlavePath()}}};
  HeadlessBackend* ui_ = nullptr;
  std::atomic<bool> quiet_{false};
  std::thread sender_;
};

TEST_F(ZephylDiagSilence, OneFramesLengthOfBytesLeftWaitingEndsTheRunOnTheSilence) {
  std::unique_ptr<Source> source;
  ASSERT_EQ(NewMeter(source, kBench, "COM1"), SUCCESS);
  ASSERT_EQ(source->Open(), SUCCESS);
  auto& meter = dynamic_cast<ZephylMeter&>(*source);
  const ZephylMeterConfig& config = *meter.GetZephylConfig();
  DPort* port = nullptr;
  meter.GetPort(port);
  ASSERT_NE(port, nullptr);
  // Skip 2: frames of 332 bytes and their checksum.
  const int frameLength = 332;

  // The meter streams until the test falls silent.
  sender_ = std::thread([this, &config] {
    ZephylSimulator simulator(config, config.skip, 1, 0);
    simulator.SetCleanWater(0.0005, 0.0, false);
    while (!quiet_) {
      std::vector<uint8_t> frame = simulator.NextFrame();
      pty_.Send(std::string(frame.begin(), frame.end()));
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
  });

  const std::string report = (dir_.Path() / "silence.rpt").string();
  ui_->QueueFileSelect(report);
  enum class Step { Sampling, Quiet, Filled };
  Step step = Step::Sampling;
  int waiting = -1;
  auto since = std::chrono::steady_clock::now();
  const auto elapsed = [&since] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  };
  ui_->SetIdleHook([&](HeadlessBackend& ui) {
    if (ui.PopupStack().empty() || ui.PanelResourceId(ui.PopupStack().back()) != ZDIAGPANEL) return;
    const int panel = ui.PopupStack().back();
    switch (step) {
      case Step::Sampling:
        // A few samples, then the meter stops after the frame it is sending.
        if (elapsed() < 1.0) return;
        quiet_ = true;
        sender_.join();
        since = std::chrono::steady_clock::now();
        step = Step::Quiet;
        return;
      case Step::Quiet:
        // Once the last bytes have arrived and the run has taken every whole frame, bytes that complete
        // exactly one frame's length (but not the frame) stay waiting.
        if (elapsed() < 0.3) return;
        waiting = port->BytesAvail();
        if (waiting < 0 || waiting > frameLength) return;
        pty_.Send(std::string(static_cast<std::size_t>(frameLength - waiting), '\x01'));
        WaitForBytes([port] { return port->BytesAvail(); }, frameLength);
        waiting = port->BytesAvail();
        since = std::chrono::steady_clock::now();
        step = Step::Filled;
        return;
      case Step::Filled:
        // A run that never notices the silence is ended by the user, long after it should have ended.
        if (elapsed() > 20.0) ui.PushControlEvent(panel, ZDIAGPANEL_DONE);
        return;
    }
  });
  EXPECT_EQ(source->Diagnostics(), ERR_TIMED_OUT);
  EXPECT_EQ(step, Step::Filled);
  EXPECT_EQ(waiting, frameLength);
  EXPECT_LT(elapsed(), 20.0);
  EXPECT_TRUE(ui_->LoadedPanels().empty());
  EXPECT_EQ(test_files::ReadText(report).rfind("Marsolt diagnostics report for meter ", 0), 0u);
  source->Close();
}

}  // namespace
