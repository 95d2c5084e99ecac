// The report's pieces on small arrays: sections, the saturation question, the sensor lines, and the
// statistics they are made from.
#include "diagnostics/diag_report.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/main_panel.h"
#include "core/status.h"
#include "diag_test_util.h"
#include "diagnostics/diag_data.h"
#include "diagnostics/diag_stats.h"
#include "platform/headless/headless_backend.h"
#include "test_files_util.h"

namespace {

using diag_test::Written;

TEST(DiagStatistics, MeanAndDeviationWithDivisorN) {
  const double x[4] = {1, 2, 3, 4};
  double mean = 0;
  EXPECT_NEAR(DiagSdev(x, 4, &mean), 1.1180, 1e-4);
  EXPECT_EQ(mean, 2.5);
  const double same[3] = {0.1, 0.1, 0.1};
  const double spread = DiagSdev(same, 3, nullptr);  // rounding leaves a tiny difference, never NaN
  EXPECT_FALSE(std::isnan(spread));
  EXPECT_NEAR(spread, 0.0, 1e-8);
  double hi = 0, lo = 0;
  DiagMaxMin(x, 4, &hi, &lo);
  EXPECT_EQ(hi, 4);
  EXPECT_EQ(lo, 1);
  const double wavelengths[9] = {412, 440, 488, 510, 532, 555, 650, 676, 715};
  EXPECT_NEAR(DiagNoiseFactor(wavelengths, 9, 0), 2.086, 1e-3);
  EXPECT_EQ(DiagNoiseFactor(wavelengths, 9, 8), 1.0);
}

TEST(DiagReport, SectionsPassOrListTheFailingWavelengthsTenToALine) {
  double wavelengths[12], limits[12], values[12];
  for (int i = 0; i < 12; ++i) {
    wavelengths[i] = 400 + 10 * i + 0.25;
    limits[i] = 1.0;
    values[i] = 2.0;
  }
  const std::string all = Written([&](FILE* f) {
    DiagReportOne(f, "\nNoise - A: ", "\n\tINTRO\n\t", "%0.1lf ", limits, values, wavelengths, 12, 1);
  });
  EXPECT_EQ(all,
            "\nNoise - A: \n\tINTRO\n\t400.2 410.2 420.2 430.2 440.2 450.2 460.2 470.2 480.2 490.2 \n\t"
            "500.2 510.2 \n");
  values[3] = 1.0;  // at the limit: passes either way
  const std::string below = Written([&](FILE* f) {
    DiagReportOne(f, "\nRaw counts - A channel: ", "\n\tINTRO\n\t", "%0.1lf ", limits, values, wavelengths, 12, 0);
  });
  EXPECT_EQ(below, "\nRaw counts - A channel: Passed.\n");
  const double zero[1] = {0.0}, plus[1] = {0.01}, minus[1] = {-0.01};
  EXPECT_EQ(Written([&](FILE* f) { DiagReportOne(f, "H", "I", "%0.1lf ", plus, zero, wavelengths, 1, 1); }),
            "HPassed.\n");
  EXPECT_EQ(Written([&](FILE* f) { DiagReportOne(f, "H", "I", "%0.1lf ", minus, zero, wavelengths, 1, 0); }),
            "HPassed.\n");
}

TEST(DiagReport, SaturationAskedWhenMoreThanThreeShareTheLargestMaximum) {
  const double four[6] = {0.5, 0.9, 0.9, 0.2, 0.9, 0.9};
  const double three[6] = {0.5, 0.9, 0.9, 0.2, 0.9, 0.8};
  EXPECT_EQ(Written([&](FILE* f) { DiagReportSaturation(f, four, 6); }),
            "\tMore than 3 wavelengths are at the maximum value. Is this saturated?\n");
  EXPECT_EQ(Written([&](FILE* f) { DiagReportSaturation(f, three, 6); }), "");
}

TEST(DiagReport, SensorLines) {
  struct Case {
    double tempMean, tempSdev, depthMean, depthSdev;
    int hasDepth;
    const char* text;
  };
  const Case cases[] = {
      {50.0, 0.01, 0.5, 0.01, 1, "\nDepth sensor: Passed.\n\nTemperature sensor: Passed.\n\n"},
      {50.01, 0.01, 0.0, 0.01, 0, "\nTemperature sensor: \n\tThe sensor reads 50.01 degrees C.\n\n"},
      {-0.01, 0.2, 0.0, 0.01, 0,
       "\nTemperature sensor: \n\tThe sensor reads -0.01 degrees C.\n\tThe standard deviation in the reading "
       "exceeds the recommended limit.\n\n"},
      {20.0, 0.01, -0.6, 0.5, 1,
       "\nDepth sensor: \n\tThe sensor reads -0.60 meters at the surface.\n\tThe standard deviation in the "
       "reading exceeds the recommended limit.\n\nTemperature sensor: Passed.\n\n"},
  };
  for (const Case& c : cases) {
    auto data = DiagData_New();
    data->tempMean = c.tempMean;
    data->tempSdev = c.tempSdev;
    data->depthMean = c.depthMean;
    data->depthSdev = c.depthSdev;
    EXPECT_EQ(Written([&](FILE* f) { DiagReportSensors(f, *data, c.hasDepth, 0.05, 0.02); }), c.text);
  }
}

TEST(DiagReport, ChecksWithoutAGoodSampleSayNothingWasChecked) {
  auto data = DiagData_New();
  data->n = 9;
  const DiagChecks checks = {.nonConformity = true, .hasDepth = 1, .maxTempSdev = 0.05, .maxDepthSdev = 0.02};
  EXPECT_EQ(Written([&](FILE* f) { DiagReportChecks(f, *data, checks); }),
            "\nNo sample was taken: nothing was checked.\n\n");
}

}  // namespace

// A report that cannot be written is said, with the file and the reason, and the old report stays as
// it was until a new one is whole; one that can be written replaces it.
TEST(DiagReport, AnOldReportIsReplacedOnlyByAWholeNewOne) {
  HeadlessBackend* ui = HeadlessBackend::InstallHeadless();
  ScratchProgramDir home;
  MainPanelID = 0;
  const std::string path = (home.Path() / "check.rpt").string();
  test_files::WriteText(path, "old report\n");
  struct Case {
    const char* what;
    bool fails;
    std::string after;
  };
  const Case cases[] = {{"the disk is full", true, "old report\n"}, {"it can be written", false, "new report\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui->ClearPopups();
    ui->QueueFileSelect(path);
    ui->QueueConfirm(1);
    const int result = DiagReportSave([&](FILE* file) {
      std::fputs("new ", file);
      // The disk fills up in the middle of the report.
      if (c.fails) {
        std::fflush(file);
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, ::fileno(file));
        ::close(full);
      }
      std::fputs("report\n", file);
    });
    EXPECT_EQ(result, c.fails ? ERR_CANT_OPEN_FILE : SUCCESS);
    EXPECT_EQ(test_files::ReadText(path), c.after);
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    std::string messages;
    for (const auto& popup : ui->Popups()) {
      if (popup.kind == HeadlessBackend::PopupKind::Message) messages += popup.text + "\n";
    }
    EXPECT_EQ(messages, c.fails ? "Can't open file\n" + path + ": No space left on device\n" : "");
  }
}
