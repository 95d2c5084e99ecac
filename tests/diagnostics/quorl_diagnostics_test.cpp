// The nine-wavelength meter's self-check on simulated captures (a raw capture read as the line) and
// on a pseudo-terminal: the ring of the newest 30 samples, the reports of passing and failing meters
// against fixtures, the live run with its panel, and the time-out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/device_types.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "diagnostics/diag_data.h"
#include "files/meter_config.h"
#include "input/meter_simulator.h"
#include "input/quorl_meter.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "pty_pair.h"
#include "test_files_util.h"
#include "diag_test_util.h"

namespace {

const std::string kBench = MARSOLT_TEST_DATA "/quorl_bench.dev";

std::unique_ptr<MeterConfig> BenchConfig() {
  std::unique_ptr<MeterConfig> config;
  MeterConfig::New(config, 18, 18);
  FILE* file = std::fopen(kBench.c_str(), "r");
  config->ReadConfig(file);
  std::fclose(file);
  return config;
}

using diag_test::Timeless;
using diag_test::Water;
using diag_test::Written;

class QuorlDiagnosticsTest : public diag_test::DiagnosticsFixture {
 protected:
  QuorlDiagnosticsTest() : DiagnosticsFixture(kBench) {}

  std::string Capture(const Water& water, int frames, int damage = 0) {
    auto config = BenchConfig();
    MeterSimulator simulator(*config, 18, 3, damage);
    simulator.SetCleanWater(water.noise, water.drift, water.saturate);
    return WriteCapture(simulator, frames);
  }
};

TEST_F(QuorlDiagnosticsTest, StatisticsCoverTheNewestThirtySamples) {
  const std::string raw = Capture(Water{0.002, 0.0, false}, 8);
  // The temperatures and first absorption values the meter's own read sees, record after record.
  std::vector<double> temps, a412;
  {
    auto reader = Open(raw);
    ASSERT_EQ(reader->Reset(), SUCCESS);
    auto line = SourceLine_New(18);
    while (temps.size() < 40 && reader->ReadData(*line) == SUCCESS) {
      if (line->status != SUCCESS) continue;
      temps.push_back(line->intTemp);
      a412.push_back(line->values[0]);
    }
    reader->Close();
  }
  ASSERT_GE(temps.size(), 35u);
  for (int samples : {5, 35}) {
    auto source = Open(raw);
    auto* meter = dynamic_cast<QuorlMeter*>(source.get());
    ASSERT_NE(meter, nullptr);
    auto data = Sample(*meter, samples);
    const int from = samples > 30 ? samples - 30 : 0;
    double temp = 0.0, value = 0.0;
    for (int i = from; i < samples; ++i) {
      temp += temps[i];
      value += a412[i];
    }
    const int kept = samples - from;
    EXPECT_NEAR(data->tempMean, temp / kept, 1e-9) << samples;
    EXPECT_NEAR(data->aValueMean[0], value / kept, 1e-9) << samples;
    EXPECT_GT(data->aNoise[0], 0.0);
    source->Close();
  }
}

TEST_F(QuorlDiagnosticsTest, ReportsOfPassingAndFailingMetersMatchTheirFixtures) {
  struct Case {
    const char* fixture;
    Water water;
  };
  const Case cases[] = {
      {"diag_clean.rpt", Water{}},
      {"diag_noisy.rpt", Water{0.02, 0.0, false}},
      {"diag_drifted.rpt", Water{0.0005, 0.1, false}},
      {"diag_saturated.rpt", Water{0.0005, 0.0, true}},
  };
  for (const Case& c : cases) {
    auto source = Open(Capture(c.water, 5));
    auto* meter = dynamic_cast<QuorlMeter*>(source.get());
    auto data = Sample(*meter, 30);
    const std::string report = Written([&](FILE* f) { meter->WriteDiagReport(f, *data); });
    EXPECT_EQ(Timeless(report), test_files::ReadText(MARSOLT_TEST_DATA "/" + std::string(c.fixture))) << c.fixture;
    source->Close();
  }
}

TEST_F(QuorlDiagnosticsTest, LiveRunDrawsThePanelAndWritesTheReportWhenDone) {
  auto source = Open(Capture(Water{}, 40));
  ASSERT_EQ(source->HasDiagnostics(), 1);
  const std::string report = (dir_.Path() / "cast.rpt").string();
  ui_->QueueFileSelect(report);
  int diagPanel = 0;
  int polls = 0;
  std::size_t legend = 0;
  std::vector<std::size_t> plots;
  HeadlessBackend::AxisRange calibrationRange;
  double temperature = 0.0;
  ui_->SetIdleHook([&](HeadlessBackend& ui) {
    if (ui.PopupStack().empty() || ui.PanelResourceId(ui.PopupStack().back()) != DIAGPANEL) return;
    diagPanel = ui.PopupStack().back();
    // Every pass that finds no event takes a sample from the capture: Done after 30 of them.
    if (++polls != 31) return;
    legend = ui.Plots(diagPanel, DIAGPANEL_LEGEND)->size();
    for (int graph : {DIAGPANEL_CALGRAPH, DIAGPANEL_COUNTSGRAPH, DIAGPANEL_NOISEGRAPH}) {
      plots.push_back(ui.Plots(diagPanel, graph)->size());
      EXPECT_FALSE(ui.RedrawHeld(diagPanel, graph));
    }
    // The limits show inside the calibration graph, not on its frame.
    calibrationRange = *ui.Axes(diagPanel, DIAGPANEL_CALGRAPH);
    GetCtrlVal(diagPanel, DIAGPANEL_TEMPMEAN, &temperature);
    ui.PushControlEvent(diagPanel, DIAGPANEL_DONE);
  });
  EXPECT_EQ(source->Diagnostics(), SUCCESS);
  ASSERT_GT(diagPanel, 0);
  EXPECT_TRUE(ui_->LoadedPanels().empty());
  EXPECT_EQ(legend, 4u);
  EXPECT_EQ(plots, (std::vector<std::size_t>{6, 6, 4}));
  EXPECT_LT(calibrationRange.ymin, -0.05);
  EXPECT_GT(calibrationRange.ymax, 0.05);
  EXPECT_LT(calibrationRange.xmin, 412.0);
  EXPECT_GT(calibrationRange.xmax, 715.0);
  EXPECT_NEAR(temperature, 20.0, 0.1);
  const std::string text = test_files::ReadText(report);
  EXPECT_EQ(text.rfind("Marsolt diagnostics report for meter Quorl nine-wavelength a/c meter, unit 1234 on the bench, "
                       "s/n 0C0004D2\n",
                       0),
            0u);
  EXPECT_NE(text.find("\nNoise - A: Passed.\n"), std::string::npos);
  ASSERT_FALSE(ui_->Popups().empty());
  EXPECT_EQ(ui_->Popups().back().request.title, "Save report in file:");
  EXPECT_EQ(ui_->Popups().back().request.pattern, "*.rpt");
}

TEST_F(QuorlDiagnosticsTest, ACaptureThatEndsEndsTheRunAndTheReportIsStillWritten) {
  auto source = Open(Capture(Water{}, 4));
  const std::string report = (dir_.Path() / "short.rpt").string();
  ui_->QueueFileSelect(report);
  int diagPanel = 0;
  ui_->SetIdleHook([&](HeadlessBackend& ui) {
    if (!ui.PopupStack().empty() && ui.PanelResourceId(ui.PopupStack().back()) == DIAGPANEL) {
      diagPanel = ui.PopupStack().back();
    }
  });
  EXPECT_EQ(source->Diagnostics(), ERR_UNEXPECTED_EOF);
  ASSERT_GT(diagPanel, 0);
  const std::string text = test_files::ReadText(report);
  EXPECT_NE(text.find("\nCalibration - C positive: Passed.\n"), std::string::npos);
}

TEST_F(QuorlDiagnosticsTest, NotOfferedBelowStructureVersionTwoAndNotRunWithoutPort) {
  std::unique_ptr<Source> old;
  ASSERT_EQ(NewMeter(old, test_files::SamplePath("quorl_v1.dev").string(), ""), SUCCESS);
  ASSERT_EQ(old->Open(), SUCCESS);
  EXPECT_EQ(old->HasDiagnostics(), 0);
  old->Close();
  auto unconnected = Open("");
  EXPECT_EQ(unconnected->HasDiagnostics(), 1);
  EXPECT_EQ(unconnected->Diagnostics(), ERR_NOT_CONNECTED);
  EXPECT_TRUE(ui_->Popups().empty());
  unconnected->Close();
}

TEST(QuorlDiagnosticsOnLine, DataThatStopsTimesOutAfterTwoSeconds) {
  HeadlessBackend* ui = HeadlessBackend::InstallHeadless();
  PtyPair pty;
  ScratchProgramDir dir({{"COM1", pty.SlavePath()}});
  std::filesystem::copy_file(test_files::SamplePath("marsolt.uir"), dir.Path() / "marsolt.uir");
  std::unique_ptr<Source> source;
  ASSERT_EQ(NewMeter(source, kBench, "COM1"), SUCCESS);
  ASSERT_EQ(source->Open(), SUCCESS);
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    auto config = BenchConfig();
    MeterSimulator simulator(*config, 18, 5, 0);
    simulator.SetCleanWater(0.0005, 0.0, false);
    // Frames for a little while, then silence.
    for (int i = 0; i < 150 && !stop; ++i) {
      std::vector<uint8_t> bytes = simulator.NextFrame();
      pty.SendSome(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  });
  const std::string report = (dir.Path() / "silent.rpt").string();
  ui->QueueFileSelect(report);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(source->Diagnostics(), ERR_TIMED_OUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  stop = true;
  sender.join();
  EXPECT_TRUE(std::filesystem::exists(report));
  source->Close();
}

}  // namespace
