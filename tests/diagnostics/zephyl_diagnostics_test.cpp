// The hyperspectral meter's self-check: nonconformity and its limit, the saturation line, the
// statistics over the newest 30 samples of the wavelengths in use, the reports of passing and failing
// meters against fixtures, the live run with its four graphs, and the runs that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/device_types.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "diagnostics/diag_data.h"
#include "diagnostics/diag_report.h"
#include "diagnostics/diag_stats.h"
#include "files/zephyl_meter_config.h"
#include "input/zephyl_meter.h"
#include "input/zephyl_simulator.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "pty_pair.h"
#include "test_files_util.h"
#include "diag_test_util.h"

namespace {

const std::string kBench = MARSOLT_TEST_DATA "/zephyl_bench.dev";

using diag_test::Timeless;
using diag_test::Water;
using diag_test::Written;

TEST(ZephylNonConformity, StepAgainstChordOfTheNeighbours) {
  struct Case {
    std::vector<double> means;
    double expected;
  };
  const int used[3] = {1, 1, 1};
  for (const Case& c : {Case{{1.0, 2.0, 3.0}, 0.0}, Case{{1.0, 3.0, 1.0}, std::atan(2.0)}}) {
    double out[3] = {9, 9, 9};
    const double limit = DiagNonConformity(c.means.data(), used, 3, 1, out);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_NEAR(out[1], c.expected, 1e-12);
    EXPECT_EQ(out[2], 0.0);
    EXPECT_NEAR(limit, 3.0 * 1 * c.expected / 3, 1e-12);
  }
  EXPECT_NEAR(std::atan(2.0), 1.1071, 1e-4);
}

TEST(ZephylNonConformity, SkipTwoJudgesEveryOtherPositionBelowNinetyEight) {
  double means[100] = {};
  int used[100] = {};
  for (int i = 0; i < 100; i += 2) {
    used[i] = 1;
    means[i] = (i % 4 == 0) ? 0.0 : 0.4;  // a zigzag: every judged position departs from its chord
  }
  double out[100];
  const double limit = DiagNonConformity(means, used, 100, 2, out);
  double sum = 0.0;
  for (int i = 0; i < 100; ++i) {
    const bool judged = i >= 2 && i < 98 && i % 2 == 0;
    if (judged) {
      EXPECT_NEAR(out[i], std::atan(0.2), 1e-12) << i;
    } else {
      EXPECT_EQ(out[i], 0.0) << i;
    }
    sum += out[i];
  }
  EXPECT_NEAR(limit, 3.0 * 2 * sum / 100, 1e-12);
  EXPECT_NEAR(sum, 48 * std::atan(0.2), 1e-9);
}

TEST(ZephylReportPieces, SaturationNeedsMoreThanFiveAtTheMaximum) {
  for (int atMaximum : {5, 6}) {
    std::vector<double> maxima(20, 100.0);
    for (int i = 0; i < atMaximum; ++i) maxima[i] = 65279.0;
    const std::string text = Written([&](FILE* f) { DiagReportSaturation(f, maxima.data(), 20, 5); });
    EXPECT_EQ(text, atMaximum == 6 ? "\tMore than 5 wavelengths are at the maximum value. Is this saturated?\n" : "");
  }
}

class ZephylDiagnosticsTest : public diag_test::DiagnosticsFixture {
 protected:
  ZephylDiagnosticsTest() : DiagnosticsFixture(kBench) {}

  // A capture of the simulated bench meter, as `marsolt-cli simulate --seed 1` makes it.
  std::string Capture(const Water& water, int frames, int skip = 0) {
    auto reader = Open("");
    const ZephylMeterConfig& config = *dynamic_cast<ZephylMeter&>(*reader).GetZephylConfig();
    ZephylSimulator simulator(config, skip > 0 ? skip : config.skip, 1, 0);
    simulator.SetCleanWater(water.noise, water.drift, water.saturate);
    const std::string path = WriteCapture(simulator, frames);
    reader->Close();
    return path;
  }
};

TEST_F(ZephylDiagnosticsTest, StatisticsCoverTheNewestThirtySamplesOfTheWavelengthsInUse) {
  const std::string raw = Capture(Water{0.002, 0.0, false}, 45);
  // What the meter's own read gives, record after record: temperature and the c value at 406.6 nm.
  std::vector<double> temps, c2;
  {
    auto reader = Open(raw);
    ASSERT_EQ(reader->Reset(), SUCCESS);
    auto line = SourceLine_New(200);
    while (temps.size() < 40 && reader->ReadData(*line) == SUCCESS) {
      if (line->status != SUCCESS) continue;
      temps.push_back(line->intTemp);
      c2.push_back(line->values[2]);
    }
    reader->Close();
  }
  ASSERT_GE(temps.size(), 35u);
  for (int samples : {5, 35}) {
    SCOPED_TRACE(samples);
    auto source = Open(raw);
    auto* meter = dynamic_cast<ZephylMeter*>(source.get());
    ASSERT_NE(meter, nullptr);
    auto data = Sample(*meter, samples);
    const int from = samples > 30 ? samples - 30 : 0;
    double temp = 0.0, value = 0.0;
    for (int i = from; i < samples; ++i) {
      temp += temps[i];
      value += c2[i];
    }
    const int kept = samples - from;
    EXPECT_NEAR(data->tempMean, temp / kept, 1e-9);
    EXPECT_NEAR(data->cValueMean[2], value / kept, 1e-9);
    EXPECT_GT(data->cNoise[2], 0.0);
    // Skip 2: the odd wavelengths are not sent, and their statistics are not computed.
    EXPECT_EQ(data->refMask[3], 0);
    EXPECT_EQ(data->cNoise[3], 0.0);
    EXPECT_EQ(data->refCountsMin[3], 0.0);
    EXPECT_GT(data->refCountsMin[2], 29000.0);
    source->Close();
  }
}

TEST_F(ZephylDiagnosticsTest, ReportsOfPassingAndFailingMetersMatchTheirFixtures) {
  struct Case {
    const char* fixture;
    Water water;
  };
  const Case cases[] = {
      {"zdiag_clean.rpt", Water{}},
      {"zdiag_noisy.rpt", Water{0.02, 0.0, false}},
      {"zdiag_drifted.rpt", Water{0.0005, 0.1, false}},
      {"zdiag_saturated.rpt", Water{0.0005, 0.0, true}},
  };
  for (const Case& c : cases) {
    auto source = Open(Capture(c.water, 40));
    auto* meter = dynamic_cast<ZephylMeter*>(source.get());
    auto data = Sample(*meter, 30);
    const std::string report = Written([&](FILE* f) { meter->WriteDiagReport(f, *data); });
    EXPECT_EQ(Timeless(report), test_files::ReadText(MARSOLT_TEST_DATA "/" + std::string(c.fixture))) << c.fixture;
    source->Close();
  }
}

TEST_F(ZephylDiagnosticsTest, LiveRunDrawsFourGraphsAndWritesTheReportWhenDone) {
  auto source = Open(Capture(Water{}, 60));
  ASSERT_EQ(source->HasDiagnostics(), 1);
  const std::string report = (dir_.Path() / "cast.rpt").string();
  ui_->QueueFileSelect(report);
  int diagPanel = 0;
  int polls = 0;
  std::vector<HeadlessBackend::Plot> legend;
  std::vector<std::size_t> plots;
  std::size_t points = 0;
  ui_->SetIdleHook([&](HeadlessBackend& ui) {
    if (ui.PopupStack().empty() || ui.PanelResourceId(ui.PopupStack().back()) != ZDIAGPANEL) return;
    diagPanel = ui.PopupStack().back();
    if (++polls != 31) return;
    legend = *ui.Plots(diagPanel, ZDIAGPANEL_LEGEND);
    for (int graph : {ZDIAGPANEL_CALGRAPH, ZDIAGPANEL_COUNTSGRAPH, ZDIAGPANEL_NONCONFGRAPH, ZDIAGPANEL_NOISEGRAPH}) {
      plots.push_back(ui.Plots(diagPanel, graph)->size());
      EXPECT_FALSE(ui.RedrawHeld(diagPanel, graph));
      for (const auto& plot : *ui.Plots(diagPanel, graph)) {
        EXPECT_EQ(plot.style.plotStyle, VAL_THIN_LINE);
        EXPECT_EQ(plot.style.pointStyle, VAL_NO_POINT);
      }
    }
    points = ui.Plots(diagPanel, ZDIAGPANEL_NOISEGRAPH)->back().x.size();
    ui.PushControlEvent(diagPanel, ZDIAGPANEL_DONE);
  });
  EXPECT_EQ(source->Diagnostics(), SUCCESS);
  ASSERT_GT(diagPanel, 0);
  EXPECT_TRUE(ui_->LoadedPanels().empty());
  EXPECT_EQ(plots, (std::vector<std::size_t>{6, 6, 4, 4}));
  EXPECT_EQ(points, 50u) << "the wavelengths the meter sends with skip 2";
  ASSERT_EQ(legend.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(legend[k].style.plotStyle, VAL_THIN_LINE);
  EXPECT_EQ(legend[0].style.lineStyle, VAL_SOLID);
  EXPECT_EQ(legend[3].style.lineStyle, VAL_DOT);
  const std::string text = test_files::ReadText(report);
  EXPECT_EQ(text.rfind("Marsolt diagnostics report for meter Zephyl hyperspectral a/c meter, unit 546 on the bench, "
                       "s/n F1000222\n",
                       0),
            0u);
  EXPECT_NE(text.find("\nNoncomformity - A: Passed.\n"), std::string::npos);
}

TEST_F(ZephylDiagnosticsTest, RefusedRunsShowNoPanel) {
  // Limits of 0 (a configuration older than structure version 2) do not offer the check.
  std::string old = test_files::ReadText(kBench);
  old.replace(old.find("2\t; structure version"), 1, "1");
  const std::string oldPath = (dir_.Path() / "old.dev").string();
  {
    FILE* file = std::fopen(oldPath.c_str(), "w");
    std::fputs(old.c_str(), file);
    std::fclose(file);
  }
  std::unique_ptr<Source> unlimited;
  ASSERT_EQ(NewMeter(unlimited, oldPath, ""), SUCCESS);
  ASSERT_EQ(unlimited->Open(), SUCCESS);
  EXPECT_EQ(unlimited->HasDiagnostics(), 0);
  unlimited->Close();

  auto unconnected = Open("");
  EXPECT_EQ(unconnected->HasDiagnostics(), 1);
  EXPECT_EQ(unconnected->Diagnostics(), ERR_NOT_CONNECTED);
  unconnected->Close();

  // A meter that sends another skip than its configuration's: the reset says so and the run ends.
  auto mismatched = Open(Capture(Water{}, 5, 4));
  EXPECT_EQ(mismatched->Diagnostics(), ERR_SKIP_MISMATCH);
  mismatched->Close();
  EXPECT_TRUE(ui_->Popups().empty());
  EXPECT_TRUE(ui_->LoadedPanels().empty());
}

}  // namespace
