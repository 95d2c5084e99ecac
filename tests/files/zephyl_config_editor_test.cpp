// The hyperspectral meter's configuration editor, driven through the headless backend: Cancel, OK,
// the per-wavelength fields, and Set parameters answered by the simulated meter over a real
// pseudo-terminal, with the calibration warning that follows a change of the wavelength spacing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/device_types.h"
#include "core/error.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/status.h"
#include "files/zephyl_meter_config.h"
#include "input/meter.h"
#include "input/zephyl_codec.h"
#include "input/zephyl_meter.h"
#include "input/zephyl_simulator.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "pty_pair.h"
#include "test_files_util.h"

namespace {

std::string Bench() { return test_files::SamplePath("zephyl_skip2.dev").string(); }
const char* kQuestion =
    "You are about to change the configuration of the hardware.\nAre you sure you want to do this?\n\nAlso, if you "
    "are using an RS485 connection this action will fail.\n\nDo you want to continue?";
HeadlessBackend* gUi = nullptr;

std::string ConfigText(ZephylMeterConfig& config) {
  return test_files::Written([&](FILE* stream) { config.WriteConfig(stream); });
}

class ZephylConfigEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_ = gUi = HeadlessBackend::InstallHeadless();
    std::filesystem::copy_file(test_files::SamplePath("marsolt.uir"), dir_.Path() / "marsolt.uir");
    MainPanelID = 0;
  }
  void TearDown() override {
    stop_ = true;
    if (meter_.joinable()) meter_.join();
    ui_->SetIdleHook({});
  }

  std::unique_ptr<Source> Open(const std::string& port) {
    std::unique_ptr<Source> source;
    EXPECT_EQ(NewMeter(source, Bench(), port), SUCCESS);
    EXPECT_EQ(source->Open(), SUCCESS);
    return source;
  }
  static ZephylMeterConfig& ConfigOf(Source& source) { return *dynamic_cast<ZephylMeter&>(source).GetZephylConfig(); }

  // The meter's side of the command exchange: every packet answered by the simulator, except that a
  // packet with command code `garbled` gets a reply whose checksum is wrong and is not taken.
  void PlayMeter(ZephylSimulator& simulator, uint16_t garbled = 0) {
    meter_ = std::thread([this, &simulator, garbled] {
      while (!stop_) {
        std::string packet = pty_.Receive(12);
        if (packet.size() != 12) continue;
        if (garbled != 0 && ReadBE16(reinterpret_cast<const uint8_t*>(&packet[4])) == garbled) {
          packet[11] = static_cast<char>(packet[11] ^ 1);
          pty_.Send(packet);
          continue;
        }
        auto reply = simulator.Receive(reinterpret_cast<const uint8_t*>(packet.data()), packet.size(), 0.0);
        pty_.Send(std::string(reply.begin(), reply.end()));
      }
    });
  }

  // A meter that sends one frame `delay` seconds from now and falls silent, then wakes `wake` seconds
  // from now and streams frames of skip 2.
  void SendOneFrameThenWake(double delay, double wake) {
    meter_ = std::thread([this, delay, wake] {
      std::unique_ptr<ZephylMeterConfig> bench;
      ASSERT_EQ(ZephylMeterConfig::New(bench, 200, 100), SUCCESS);
      ZephylSimulator simulator(*bench, 2, 1, 0);
      const auto start = std::chrono::steady_clock::now();
      bool sentOne = false;
      while (!stop_) {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if ((now > delay && !sentOne) || now > wake) {
          std::vector<uint8_t> frame = simulator.NextFrame();
          pty_.Send(std::string(frame.begin(), frame.end()));
          sentOne = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }

  // The user's steps, one each time the dialog waits with nothing to do.
  void Script(std::vector<std::function<void(int panel)>> steps) {
    auto next = std::make_shared<std::size_t>(0);
    ui_->SetIdleHook([steps, next](HeadlessBackend& ui) {
      if (*next >= steps.size() || ui.PopupStack().empty()) return;
      const int panel = ui.PopupStack().back();
      if (ui.PanelResourceId(panel) != ZCONFIGPANEL) return;
      steps[(*next)++](panel);
    });
  }

  PtyPair pty_;
  ScratchProgramDir dir_{{{"COM1", pty_.SlavePath()}}};
  HeadlessBackend* ui_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread meter_;
};

TEST_F(ZephylConfigEditorTest, CancelAfterEditsLeavesTheConfigurationUntouched) {
  auto source = Open("");
  ZephylMeterConfig& config = ConfigOf(*source);
  const std::string before = ConfigText(config);
  Script({
      [](int p) {
        SetCtrlVal(p, ZCONFIGPANEL_COFFSET, 0.5);
        SetCtrlVal(p, ZCONFIGPANEL_NAME, "999.9");
        gUi->PushControlEvent(p, ZCONFIGPANEL_NAME);
      },
      [](int p) { SetCtrlIndex(p, ZCONFIGPANEL_TRACES, 7); },
      [](int p) {
        SetCtrlVal(p, ZCONFIGPANEL_ID, "renamed");
        SetCtrlVal(p, ZCONFIGPANEL_TYPE, 12);
        gUi->PushControlEvent(p, ZCONFIGPANEL_ZEROOFFSETS);
      },
      [](int p) {
        gUi->QueueConfirm(1);
        gUi->PushControlEvent(p, ZCONFIGPANEL_SETPARAMS);
      },
      [](int p) { gUi->PushControlEvent(p, ZCONFIGPANEL_CANCEL); },
  });
  int changed = 7;
  EXPECT_EQ(source->EditConfig(changed), ERR_CANCELLED);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(ConfigText(config), before);
  EXPECT_EQ(config.skip, 2);
  EXPECT_TRUE(ui_->LoadedPanels().empty());
  // Set parameters on a meter without a port asked first, then said so.
  ASSERT_EQ(ui_->Popups().size(), 2u);
  EXPECT_EQ(ui_->Popups()[0].text, kQuestion);
  EXPECT_EQ(ui_->Popups()[0].title, "");
  EXPECT_NE(ui_->Popups()[1].text.find("not connected to a device"), std::string::npos) << ui_->Popups()[1].text;
  source->Close();
}

TEST_F(ZephylConfigEditorTest, OkStoresTheEditsAndReportsWhetherAnythingChanged) {
  auto source = Open("");
  ZephylMeterConfig& config = ConfigOf(*source);
  Script({[](int p) { gUi->PushControlEvent(p, ZCONFIGPANEL_OK); }});
  int changed = 7;
  EXPECT_EQ(source->EditConfig(changed), SUCCESS);
  EXPECT_EQ(changed, 0);

  int listed = 0;
  std::string label;
  Script({
      [&](int p) {
        GetNumListItems(p, ZCONFIGPANEL_TRACES, &listed);
        GetCtrlVal(p, ZCONFIGPANEL_NAME, &label);
        SetCtrlIndex(p, ZCONFIGPANEL_TRACES, 4);
      },
      [](int p) {
        SetCtrlVal(p, ZCONFIGPANEL_NAME, "413.5");
        SetCtrlVal(p, ZCONFIGPANEL_COFFSET, -0.25);
        SetCtrlVal(p, ZCONFIGPANEL_AOFFSET, 0.125);
        SetCtrlVal(p, ZCONFIGPANEL_COLOR, "Red");
        gUi->PushControlEvent(p, ZCONFIGPANEL_COLOR);
      },
      [](int p) {
        SetCtrlVal(p, ZCONFIGPANEL_UNIT, 1234);
        SetCtrlVal(p, ZCONFIGPANEL_TYPE, 10);
        gUi->PushControlEvent(p, ZCONFIGPANEL_OK);
      },
      [](int p) {
        // Type 10 is the nine-wavelength meter: its trace count is refused; type 0xF1 fits.
        SetCtrlVal(p, ZCONFIGPANEL_TYPE, 0xF1);
        gUi->PushControlEvent(p, ZCONFIGPANEL_OK);
      },
  });
  EXPECT_EQ(source->EditConfig(changed), SUCCESS);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(listed, 100);
  EXPECT_EQ(label, "400.0") << "the name without its placeholder";
  EXPECT_STREQ(config.traces[4].name, "x413.5");
  EXPECT_DOUBLE_EQ(config.traces[4].wavelength, 413.5);
  EXPECT_DOUBLE_EQ(config.traces[104].wavelength, 413.5);
  EXPECT_DOUBLE_EQ(config.traces[4].cOffset, -0.25);
  EXPECT_DOUBLE_EQ(config.traces[4].aOffset, 0.125);
  // Red (252): its a trace takes the other shade, LtRed (124), inside the colour table.
  EXPECT_EQ(config.traces[104].color, 124);
  EXPECT_EQ(config.serialNum, 0xF10004D2u);
  bool refused = false;
  for (const auto& popup : ui_->Popups()) refused |= popup.text.find("Trace count is wrong for device type") == 0;
  EXPECT_TRUE(refused);
  source->Close();
}

// Set parameters sends the wavelength count to the meter at once; accepting a spacing that is not a
// multiple of the old one warns that the calibration is in question.
TEST_F(ZephylConfigEditorTest, SetParametersTellsTheMeterAndWarnsWhenCalibrationIsInQuestion) {
  struct Case {
    int wavelengths;
    int skip;
    bool warned;
  };
  std::unique_ptr<ZephylMeterConfig> bench;
  ASSERT_EQ(ZephylMeterConfig::New(bench, 200, 100), SUCCESS);
  ZephylSimulator simulator(*bench, 2, 1, 0);
  PlayMeter(simulator);
  for (const Case& c : {Case{33, 3, true}, Case{25, 4, false}}) {
    SCOPED_TRACE(c.wavelengths);
    ui_->ClearPopups();
    auto source = Open("COM1");
    ZephylMeterConfig& config = ConfigOf(*source);
    int shown = 0;
    Script({
        [&shown, &c](int p) {
          GetCtrlVal(p, ZCONFIGPANEL_WAVELENGTHS, &shown);
          SetCtrlVal(p, ZCONFIGPANEL_WAVELENGTHS, c.wavelengths);
          SetCtrlVal(p, ZCONFIGPANEL_BAUD, 38400);
          gUi->QueueConfirm(1);
          gUi->PushControlEvent(p, ZCONFIGPANEL_SETPARAMS);
        },
        [](int p) { gUi->PushControlEvent(p, ZCONFIGPANEL_OK); },
    });
    int changed = 0;
    EXPECT_EQ(source->EditConfig(changed), SUCCESS);
    EXPECT_EQ(shown, 50) << "the configuration's skip 2 before the meter was reset";
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(config.skip, c.skip);
    EXPECT_EQ(config.baudRate, 38400);
    EXPECT_EQ(simulator.Skip(), c.skip);
    EXPECT_EQ(simulator.LineSpeed(), 38400);
    bool warned = false;
    for (const auto& popup : ui_->Popups()) {
      if (popup.title != "Warning - Calibration in question") continue;
      warned = true;
      EXPECT_EQ(popup.text, "Some traces may be not correctly calibrated.\nYou may want to recalibrate.");
      EXPECT_EQ(popup.buttons, std::vector<std::string>{"OK"});
    }
    EXPECT_EQ(warned, c.warned);
    source->Close();
  }
}

TEST_F(ZephylConfigEditorTest, ASetParametersThatFailsPutsTheOldSkipBack) {
  // Nobody answers on the line: the meter never replies.
  auto source = Open("COM1");
  ZephylMeterConfig& config = ConfigOf(*source);
  Script({
      [](int p) {
        SetCtrlVal(p, ZCONFIGPANEL_WAVELENGTHS, 33);
        gUi->QueueConfirm(1);
        gUi->PushControlEvent(p, ZCONFIGPANEL_SETPARAMS);
      },
      [](int p) { gUi->PushControlEvent(p, ZCONFIGPANEL_OK); },
  });
  int changed = 7;
  EXPECT_EQ(source->EditConfig(changed), SUCCESS);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(config.skip, 2);
  ASSERT_EQ(ui_->Popups().size(), 2u) << "the question and the failure, no calibration warning";
  EXPECT_EQ(ui_->Popups()[0].text, kQuestion);
  EXPECT_NE(ui_->Popups()[1].title, "Warning - Calibration in question");
  source->Close();
}

// Zero depth on a meter that sent one frame and fell silent: it gives up after a few seconds, says so
// and changes nothing. (The meter wakes up long after that: a calibration that waited for it would end
// up changing the depth offset.)
TEST_F(ZephylConfigEditorTest, ZeroDepthOnAMeterThatFellSilentTimesOut) {
  auto source = Open("COM1");
  ZephylMeterConfig& config = ConfigOf(*source);
  const std::string before = ConfigText(config);
  SendOneFrameThenWake(1.0, 30.0);
  Script({
      [](int p) { gUi->PushControlEvent(p, ZCONFIGPANEL_ZERODEPTH); },
      [](int p) { gUi->PushControlEvent(p, ZCONFIGPANEL_OK); },
  });
  int changed = 7;
  EXPECT_EQ(source->EditConfig(changed), SUCCESS);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(ConfigText(config), before);
  ASSERT_EQ(ui_->Popups().size(), 1u);
  EXPECT_EQ(ui_->Popups()[0].text, "Connection timed out");
  source->Close();
}

// A line speed the OK check refuses is not sent either: the meter would run at a speed no file holds.
TEST_F(ZephylConfigEditorTest, SetParametersRefusesALineSpeedNoFileHolds) {
  std::unique_ptr<ZephylMeterConfig> bench;
  ASSERT_EQ(ZephylMeterConfig::New(bench, 200, 100), SUCCESS);
  ZephylSimulator simulator(*bench, 2, 1, 0);
  PlayMeter(simulator);
  auto source = Open("COM1");
  ui_->QueueConfirm(1);
  Script({
      [](int p) {
        SetCtrlVal(p, ZCONFIGPANEL_WAVELENGTHS, 33);
        SetCtrlVal(p, ZCONFIGPANEL_BAUD, 9601);
        gUi->PushControlEvent(p, ZCONFIGPANEL_SETPARAMS);
      },
      [](int p) { gUi->PushControlEvent(p, ZCONFIGPANEL_CANCEL); },
  });
  int changed = 7;
  EXPECT_EQ(source->EditConfig(changed), ERR_CANCELLED);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(simulator.CommandsAnswered(), 0);
  EXPECT_EQ(simulator.Skip(), 2);
  ASSERT_EQ(ui_->Popups().size(), 1u) << "no question: nothing is to be sent";
  EXPECT_EQ(ui_->Popups()[0].text, "Invalid baud rate.");
  source->Close();
}

// Whatever came of Set parameters, the configuration that OK (or Cancel) leaves holds what the meter
// runs at, and after a failure the user is told what that is.
TEST_F(ZephylConfigEditorTest, AfterSetParametersTheConfigurationFollowsTheMeter) {
  struct Case {
    const char* what;
    uint16_t garbled;  // the command whose reply comes back spoiled
    int button;
    int status;
    int skip;
    int baud;
    std::string told;
  };
  const Case cases[] = {
      {"the line speed not acknowledged, then OK", ZEPHYL_CMD_LINE_SPEED, ZCONFIGPANEL_OK, SUCCESS, 3, 115200,
       Error_Text(ERR_UNRECOGNIZED_DATA) + "\n\nThe meter now sends 33 wavelengths at 115200 baud."},
      {"all acknowledged, then Cancel", 0, ZCONFIGPANEL_CANCEL, ERR_CANCELLED, 3, 38400,
       "The meter now sends 33 wavelengths at 38400 baud.\nThe configuration takes these settings; your other "
       "changes are discarded."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui_->ClearPopups();
    std::unique_ptr<ZephylMeterConfig> bench;
    ASSERT_EQ(ZephylMeterConfig::New(bench, 200, 100), SUCCESS);
    ZephylSimulator simulator(*bench, 2, 1, 0);
    stop_ = false;
    PlayMeter(simulator, c.garbled);
    auto source = Open("COM1");
    ZephylMeterConfig& config = ConfigOf(*source);
    const double cOffset = config.traces[0].cOffset;
    ui_->QueueConfirm(1);
    const int button = c.button;
    Script({
        [](int p) {
          SetCtrlVal(p, ZCONFIGPANEL_COFFSET, 0.5);
          SetCtrlVal(p, ZCONFIGPANEL_WAVELENGTHS, 33);
          SetCtrlVal(p, ZCONFIGPANEL_BAUD, 38400);
          gUi->PushControlEvent(p, ZCONFIGPANEL_SETPARAMS);
        },
        [button](int p) { gUi->PushControlEvent(p, button); },
    });
    int changed = 0;
    EXPECT_EQ(source->EditConfig(changed), c.status);
    stop_ = true;
    meter_.join();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(simulator.Skip(), c.skip);
    EXPECT_EQ(config.skip, c.skip);
    EXPECT_EQ(config.baudRate, c.baud);
    std::vector<std::string> texts;
    for (const auto& popup : ui_->Popups()) {
      if (popup.kind != HeadlessBackend::PopupKind::Confirm) texts.push_back(popup.text);
    }
    // A skip of 3 where the file had 2 also puts the calibration in question.
    EXPECT_EQ(texts, (std::vector<std::string>{c.told,
                                               "Some traces may be not correctly calibrated.\nYou may want to "
                                               "recalibrate."}));
    if (c.button == ZCONFIGPANEL_CANCEL) {
      EXPECT_EQ(config.traces[0].cOffset, cOffset) << "the other edits are discarded";
    }
    source->Close();
  }
}

}  // namespace
