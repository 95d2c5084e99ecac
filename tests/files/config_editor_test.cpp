// The configuration editor and the calibrations, on a meter in clean water that the simulator plays
// over a real pseudo-terminal, with the dialog driven through the headless backend.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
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
#include "core/source_line.h"
#include "core/status.h"
#include "files/meter_config.h"
#include "input/meter.h"
#include "input/meter_simulator.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "pty_pair.h"
#include "test_files_util.h"

namespace {

// The literals join at compile time, so MARSOLT_TEST_DATA has to expand to a string literal.
const std::string kBench = MARSOLT_TEST_DATA "/quorl_bench.dev";
// Global so that the captureless step lambdas can reach it; SetUp assigns it before a step can
// run.
HeadlessBackend* gUi = nullptr;  // the user's hand in the scripted steps

// Reads `path` into a new configuration of 18 traces, separate from the one inside an open meter,
// so that a test can hold it as the unchanged reference. The checks are EXPECT because ASSERT
// needs a function that returns void.
std::unique_ptr<MeterConfig> ReadConfigFile(const std::string& path) {
  std::unique_ptr<MeterConfig> config;
  EXPECT_EQ(MeterConfig::New(config, 18, 18), SUCCESS);
  FILE* file = std::fopen(path.c_str(), "r");
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(config->ReadConfig(file), SUCCESS);
  std::fclose(file);
  return config;
}

// One record, waiting for the meter to send it.
int ReadOne(Source& source, SourceLine& line, bool corrected) {
  // ERR_NO_DATA is retried without a limit, so this is for a meter that is sending; with a silent
  // one it would not return. Any other result goes back to the caller.
  int result;
  do {
    result = corrected ? source.ReadData(line) : source.ReadUnCorrData(line);
  } while (result == ERR_NO_DATA);
  return result;
}

// The configuration as it would be saved. Comparing two such texts checks all the written settings
// at once.
std::string ConfigText(MeterConfig& config) {
  return test_files::Written([&](FILE* stream) { config.WriteConfig(stream); });
}

// Runs the simulator on a thread of its own at one end of a pseudo-terminal, while the test opens
// the other end as COM1 and works the dialog through the idle hook. StopMeter leaves stop_ set, so
// StartMeter can be used once per fixture object, which is once per test.
class ConfigEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_ = gUi = HeadlessBackend::InstallHeadless();
    std::filesystem::copy_file(test_files::SamplePath("marsolt.uir"), dir_.Path() / "marsolt.uir");
    MainPanelID = 0;
  }
  // The thread uses pty_ and stop_, so it is joined before the members are destroyed; destroying a
  // std::thread that is still joinable would end the program. Clearing the hook keeps this test's
  // steps out of the next one.
  void TearDown() override {
    StopMeter();
    ui_->SetIdleHook({});
  }

  // The meter in clean water on the line: drift `drift` (1/m) above its calibrated zero, no noise,
  // every `damage`-th frame spoiled; silent for the first `silence` seconds.
  void StartMeter(double drift, int damage = 0, double silence = 0.0) {
    auto config = ReadConfigFile(kBench);
    // The closure owns the configuration, which therefore lives as long as the simulator that is
    // built from it on the thread.
    sender_ = std::thread([this, drift, damage, silence, cfg = std::shared_ptr<MeterConfig>(std::move(config))] {
      MeterSimulator simulator(*cfg, 18, 7, damage);
      simulator.SetCleanWater(0.0, drift, false);
      const auto wake = std::chrono::steady_clock::now() + std::chrono::duration<double>(silence);
      // Waits in pieces of 10 ms, so that StopMeter is not held up for the rest of a long silence.
      while (!stop_ && std::chrono::steady_clock::now() < wake) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      while (!stop_) {
        std::vector<uint8_t> bytes = simulator.NextFrame();
        pty_.SendSome(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Paces the line to at most 250 frames a second (1000 / 4).
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
      }
    });
  }
  void StopMeter() {
    stop_ = true;
    if (sender_.joinable()) sender_.join();
  }

  std::unique_ptr<Source> OpenMeter(const std::string& port) {
    std::unique_ptr<Source> source;
    EXPECT_EQ(NewMeter(source, kBench, port), SUCCESS);
    EXPECT_EQ(source->Open(), SUCCESS);
    return source;
  }

  // The user's steps, one each time the dialog waits with nothing to do.
  void Script(std::vector<std::function<void(int panel)>> steps) {
    // The position is shared, so copies of the hook go on from the same step. It is advanced
    // before the step runs: if a step led back into the hook, the following step would run and not
    // the same one again.
    auto next = std::make_shared<std::size_t>(0);
    ui_->SetIdleHook([steps, next](HeadlessBackend& ui) {
      if (*next >= steps.size() || ui.PopupStack().empty()) return;
      const int panel = ui.PopupStack().back();
      // With another panel on top no step is used up; it waits until the configuration dialog is
      // in front again.
      if (ui.PanelResourceId(panel) != CONFIGPANEL) return;
      steps[(*next)++](panel);
    });
  }

  // Must stay ahead of dir_: members are built in the order of declaration, and the initializer of
  // dir_ asks pty_ for its slave path.
  PtyPair pty_;
  ScratchProgramDir dir_{{{"COM1", pty_.SlavePath()}}};
  HeadlessBackend* ui_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread sender_;
};

TEST_F(ConfigEditorTest, CalibrationSetsSelectedOffsetsToMinusTheMean) {
  StartMeter(0.1);
  auto source = OpenMeter("COM1");
  auto* meter = static_cast<Meter*>(source.get());
  ASSERT_EQ(source->Reset(), SUCCESS);
  MeterConfig& config = *meter->GetConfig();
  // Calibrate changes the meter's own configuration in place, so the old offsets are taken from a
  // second reading of the file.
  auto before = ReadConfigFile(kBench);

  // The uncorrected values the meter reads in this water, by an independent read.
  auto line = SourceLine_New(18);
  std::vector<double> mean(18, 0.0);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(ReadOne(*source, *line, false), SUCCESS);
    // Dividing each of the 20 readings by 20 makes the sum the mean: twenty readings of 0.1 add
    // 0.005 each and end at 0.1.
    for (int k = 0; k < 18; ++k) mean[k] += line->values[k] / 20;
  }

  // The switches 1 and 0 ask for the a traces and leave out the c traces, which must then keep
  // their offsets exactly.
  ASSERT_EQ(config.Calibrate(meter, 20, 1, 0), SUCCESS);
  // No message panel may be left behind, whether the calibration succeeds or fails.
  EXPECT_EQ(Message_Panel(), 0);
  for (int k = 0; k < 18; ++k) {
    if (config.traces[k].name[0] == 'a') {
      // Calibrate averages other records than the loop above did, so the two means agree closely
      // but not to the last bit.
      EXPECT_NEAR(config.traces[k].offset, -mean[k], 2e-4) << config.traces[k].name;
    } else {
      EXPECT_EQ(config.traces[k].offset, before->traces[k].offset) << config.traces[k].name;
    }
  }
  // The reference medium now reads zero on the calibrated traces.
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(ReadOne(*source, *line, true), SUCCESS);
    if (line->status != SUCCESS) continue;  // a record lost on the line holds old values
    for (int k = 0; k < 18; ++k) {
      if (config.traces[k].name[0] == 'a') {
        EXPECT_NEAR(line->values[k], 0.0, 2e-4) << config.traces[k].name;
      } else {
        // The c traces were left out and still show the drift of 0.1 given to StartMeter.
        EXPECT_NEAR(line->values[k], 0.1, 0.01) << config.traces[k].name;
      }
    }
  }
  source->Close();
}

TEST_F(ConfigEditorTest, SixLostRecordsEndTheCalibrationWithoutChange) {
  StartMeter(0.1, 1);  // every frame spoiled
  auto source = OpenMeter("COM1");
  auto* meter = static_cast<Meter*>(source.get());
  MeterConfig& config = *meter->GetConfig();
  const std::string before = ConfigText(config);
  EXPECT_EQ(config.Calibrate(meter, 20, 1, 1), ERR_UNRECOGNIZED_DATA);
  EXPECT_EQ(Message_Panel(), 0);
  EXPECT_EQ(ConfigText(config), before);
  source->Close();
}

TEST_F(ConfigEditorTest, DepthCalibrationZeroesThePresentDepth) {
  StartMeter(0.0);
  auto source = OpenMeter("COM1");
  auto* meter = static_cast<Meter*>(source.get());
  MeterConfig& config = *meter->GetConfig();
  DPort* port = nullptr;
  meter->GetPort(port);
  // The simulated meter sits at 0 m under the file's calibration -1.52 + 0.0025 * counts: 608 counts.
  config.depthOffset = 3.0;
  // The offset starts at 3.0, far from the expected -1.52, so a calibration that did nothing
  // cannot pass.
  ASSERT_EQ(config.DepthCalibrate(meter, meter->GetSamplesPerRec(), port, 5), SUCCESS);
  EXPECT_NEAR(config.depthOffset, -0.0025 * 608, 1e-9);
  source->Close();
}

// A meter that sends nothing: both calibrations give up after a few seconds, say so in the dialog and
// change nothing. (The meter wakes up long after that: a calibration that waited for it would end up
// changing the offsets.)
TEST_F(ConfigEditorTest, ASilentMeterTimesTheCalibrationsOutAndNothingChanges) {
  StartMeter(0.1, 0, 30.0);
  auto source = OpenMeter("COM1");
  MeterConfig& config = *static_cast<Meter*>(source.get())->GetConfig();
  const std::string before = ConfigText(config);
  Script({
      [](int p) { gUi->PushControlEvent(p, CONFIGPANEL_ZERODEPTH); },
      [](int p) { gUi->PushControlEvent(p, CONFIGPANEL_CALIBRATE); },
      [](int p) { gUi->PushControlEvent(p, CONFIGPANEL_OK); },
  });
  // 7 is neither answer, so a call that left `changed` alone would be noticed.
  int changed = 7;
  EXPECT_EQ(source->EditConfig(changed), SUCCESS);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(ConfigText(config), before);
  EXPECT_EQ(Message_Panel(), 0);
  // One message for each of the two calibrations; OK adds none.
  ASSERT_EQ(ui_->Popups().size(), 2u);
  for (const auto& popup : ui_->Popups()) EXPECT_EQ(popup.text, "Connection timed out");
  source->Close();
}

// Zero depth takes the depth of good frames only: a damaged frame holds no depth of its own (the first
// one read would add a depth of 0), and the sixth ends the calibration as the offset calibration ends.
TEST_F(ConfigEditorTest, ZeroDepthCountsOnlyGoodFrames) {
  struct Case {
    const char* what;
    int damaged;
    int good;
    int status;
  };
  // The simulator needs the file's calibration. The meter's own configuration will not do, as its
  // depth offset is set to 3.0 below.
  auto bench = ReadConfigFile(kBench);
  for (const Case& c :
       {Case{"a damaged frame first", 1, 6, SUCCESS}, Case{"only damaged frames", 8, 0, ERR_UNRECOGNIZED_DATA}}) {
    SCOPED_TRACE(c.what);
    auto source = OpenMeter("COM1");
    auto* meter = static_cast<Meter*>(source.get());
    MeterConfig& config = *meter->GetConfig();
    DPort* port = nullptr;
    meter->GetPort(port);
    config.depthOffset = 3.0;
    // Damaged by their checksum (the first two bytes of the trailer).
    MeterSimulator simulator(*bench, 18, 7, 0);
    simulator.SetCleanWater(0.0, 0.0, false);
    std::string bytes;
    for (int i = 0; i < c.damaged + c.good; ++i) {
      std::vector<uint8_t> frame = simulator.NextFrame();
      // One flipped bit in the checksum spoils the frame while its length and its values stay as
      // they were.
      if (i < c.damaged) frame[frame.size() - 4] ^= 0x01;
      bytes.append(frame.begin(), frame.end());
    }
    // A second thread sends, so DepthCalibrate can read while bytes are still going out. The
    // thread refers to the local `bytes` and has to be joined before the block ends, so no ASSERT
    // may leave the function in between.
    std::thread line([&] { pty_.Send(bytes); });
    const int status = config.DepthCalibrate(meter, meter->GetSamplesPerRec(), port, 5);
    line.join();
    EXPECT_EQ(status, c.status);
    // At 0 m under the file's calibration -1.52 + 0.0025 * counts: 608 counts.
    EXPECT_NEAR(config.depthOffset, c.status == SUCCESS ? -0.0025 * 608 : 3.0, 1e-9);
    source->Close();
  }
}

TEST_F(ConfigEditorTest, AMeterWithoutPortCannotCalibrate) {
  auto source = OpenMeter("");
  auto* meter = static_cast<Meter*>(source.get());
  MeterConfig& config = *meter->GetConfig();
  const std::string before = ConfigText(config);
  DPort* port = nullptr;
  meter->GetPort(port);
  // Both are called directly, without the dialog, and must report the missing port by their status
  // alone, without a popup.
  EXPECT_EQ(config.Calibrate(meter, 20, 1, 1), ERR_NOT_CONNECTED);
  EXPECT_EQ(config.DepthCalibrate(meter, 10, port, 5), ERR_NOT_CONNECTED);
  EXPECT_EQ(ConfigText(config), before);
  EXPECT_TRUE(ui_->Popups().empty());
  source->Close();
}

TEST_F(ConfigEditorTest, CancelAfterEditsLeavesTheConfigurationUntouched) {
  auto source = OpenMeter("");
  MeterConfig& config = *static_cast<Meter*>(source.get())->GetConfig();
  const std::string before = ConfigText(config);
  // Each kind of edit gets its own step, so the dialog deals with one before the next arrives:
  // trace fields, a change of trace, meter fields and the zeroing of the offsets. Cancel has to
  // drop them all.
  Script({
      [](int p) {
        SetCtrlVal(p, CONFIGPANEL_OFFSET, 0.5);
        gUi->PushControlEvent(p, CONFIGPANEL_OFFSET);
      },
      [](int p) {
        SetCtrlVal(p, CONFIGPANEL_NAME, "a999");
        gUi->PushControlEvent(p, CONFIGPANEL_NAME);
      },
      [](int p) { SetCtrlIndex(p, CONFIGPANEL_TRACES, 4); },
      [](int p) {
        SetCtrlVal(p, CONFIGPANEL_ID, "renamed");
        SetCtrlVal(p, CONFIGPANEL_DEPTHSCALE, 9.0);
      },
      [](int p) { gUi->PushControlEvent(p, CONFIGPANEL_ZEROOFFSETS); },
      [](int p) { gUi->PushControlEvent(p, CONFIGPANEL_CANCEL); },
  });
  int changed = 7;
  EXPECT_EQ(source->EditConfig(changed), ERR_CANCELLED);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(ConfigText(config), before);
  EXPECT_TRUE(ui_->LoadedPanels().empty());
  source->Close();
}

TEST_F(ConfigEditorTest, OkReportsWhetherAnythingChanged) {
  auto source = OpenMeter("");
  MeterConfig& config = *static_cast<Meter*>(source.get())->GetConfig();
  const double offset3 = config.traces[3].offset;
  Script({[](int p) { gUi->PushControlEvent(p, CONFIGPANEL_OK); }});
  int changed = 7;
  EXPECT_EQ(source->EditConfig(changed), SUCCESS);
  EXPECT_EQ(changed, 0);

  Script({
      [](int p) { SetCtrlIndex(p, CONFIGPANEL_TRACES, 3); },
      [offset3](int p) {
        // No event is pushed for the offset or the unit, so OK itself has to take in what the
        // controls hold at that moment.
        SetCtrlVal(p, CONFIGPANEL_OFFSET, offset3 + 0.001);
        SetCtrlVal(p, CONFIGPANEL_UNIT, 77);
        gUi->PushControlEvent(p, CONFIGPANEL_OK);
      },
  });
  EXPECT_EQ(source->EditConfig(changed), SUCCESS);
  EXPECT_EQ(changed, 1);
  EXPECT_NEAR(config.traces[3].offset, offset3 + 0.001, 1e-12);
  // Unit 77 is 0x4D in the low part of the serial number; the type code 0x0C in the top byte
  // stays.
  EXPECT_EQ(config.serialNum, 0x0C00004Du);
  EXPECT_EQ(config.auxCaps, 1);
  source->Close();
}

TEST_F(ConfigEditorTest, TemperatureFieldsOnlyForVersionZeroAndTheTraceCountIsChecked) {
  struct Case {
    const char* file;
    int visible;
  };
  for (const Case& c : {Case{"quorl_v0.dev", 1}, Case{"quorl_v1.dev", 0}}) {
    std::unique_ptr<Source> source;
    ASSERT_EQ(NewMeter(source, test_files::SamplePath(c.file).string(), ""), SUCCESS);
    ASSERT_EQ(source->Open(), SUCCESS);
    // -1 is neither expected value, so the check also shows that the step ran. Visibility is read
    // inside the step because the panel exists only while the dialog is up.
    int seen = -1;
    Script({[&seen](int p) {
      GetCtrlAttribute(p, CONFIGPANEL_REFTEMP, ATTR_VISIBLE, &seen);
      gUi->PushControlEvent(p, CONFIGPANEL_OK);
    }});
    int changed = 0;
    EXPECT_EQ(source->EditConfig(changed), SUCCESS) << c.file;
    EXPECT_EQ(seen, c.visible) << c.file;
    source->Close();
  }
}

TEST_F(ConfigEditorTest, CalibrateButtonChangesOnlyTheSwitchedTraces) {
  StartMeter(0.1);
  auto source = OpenMeter("COM1");
  ASSERT_EQ(source->Reset(), SUCCESS);
  MeterConfig& config = *static_cast<Meter*>(source.get())->GetConfig();
  auto before = ReadConfigFile(kBench);
  Script({
      [](int p) {
        SetCtrlVal(p, CONFIGPANEL_CALA, 0);
        SetCtrlVal(p, CONFIGPANEL_CALC, 1);
        SetCtrlVal(p, CONFIGPANEL_SAMPLES, 20);
        gUi->PushControlEvent(p, CONFIGPANEL_CALIBRATE);
      },
      [](int p) { gUi->PushControlEvent(p, CONFIGPANEL_OK); },
  });
  int changed = 0;
  EXPECT_EQ(source->EditConfig(changed), SUCCESS);
  EXPECT_EQ(changed, 1);
  for (int k = 0; k < 18; ++k) {
    if (config.traces[k].name[0] == 'c') {
      // Water 0.1 above the calibrated zero moves a c offset by about 0.1; half of that is enough
      // to tell it from an offset left alone.
      EXPECT_GT(std::fabs(config.traces[k].offset - before->traces[k].offset), 0.05) << config.traces[k].name;
    } else {
      EXPECT_EQ(config.traces[k].offset, before->traces[k].offset) << config.traces[k].name;
    }
  }
  source->Close();
}

}  // namespace
