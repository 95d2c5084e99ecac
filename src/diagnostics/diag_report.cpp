#include "diagnostics/diag_report.h"

#include <cmath>

#include "core/status.h"
#include "diagnostics/diag_data.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

constexpr int kDirectorySize = 261;  // "ReportDirectory": at most 260 characters
constexpr double kSurfaceDepth = 0.5;
constexpr double kLowestTemp = 0.0;
constexpr double kHighestTemp = 50.0;

}  // namespace

static_assert(ERR_CANT_OPEN_FILE == -1002, "DiagReportWriteFile returns it by value");

int DiagReportChooseFile(std::string* path) {
  const std::string settings = StartupFilePath();
  char directory[kDirectorySize] = {};
  GetPrivateProfileStringA("General", "ReportDirectory", GetProjectDir().c_str(), directory, sizeof directory,
                           settings.c_str());
  std::string chosen;
  int result = FileSelectPopup(directory, "*.rpt", "", "Save report in file:", VAL_OK_BUTTON, 0, 0, 1, 0, &chosen);
  if (result <= 0 || chosen.empty()) return ERR_CANCELLED;

  std::string drive, folder, name;
  SplitPath(chosen, &drive, &folder, &name);
  WritePrivateProfileStringA("General", "ReportDirectory", (drive + folder).c_str(), settings.c_str());

  if (GetFileInfo(chosen, nullptr) == 1) {
    if (ConfirmPopup("", "This file exists. Do you want to overwrite it?") != 1) return ERR_CANCELLED;
    if (std::remove(chosen.c_str()) != 0) return ERR_CANT_DELETE_FILE;
  }
  *path = chosen;
  return SUCCESS;
}

void DiagReportOne(FILE* file, const char* heading, const char* intro, const char* itemFormat, const double* limits,
                   const double* values, const double* wavelengths, int n, int isMaximum) {
  std::fprintf(file, "%s", heading);
  int failed = 0;
  for (int i = 0; i < n; ++i) {
    const bool fails = isMaximum ? values[i] > limits[i] : values[i] < limits[i];
    if (!fails) continue;
    if (failed == 0) std::fprintf(file, "%s", intro);
    std::fprintf(file, itemFormat, wavelengths[i]);
    if (++failed % 10 == 0) std::fprintf(file, "\n\t");
  }
  if (failed == 0) std::fprintf(file, "Passed.");
  std::fprintf(file, "\n");
}

void DiagReportSaturation(FILE* file, const double* maxima, int n, int atMost) {
  if (n < 1) return;
  double largest = maxima[0];
  for (int i = 1; i < n; ++i) {
    if (maxima[i] > largest) largest = maxima[i];
  }
  int atLargest = 0;
  for (int i = 0; i < n; ++i) {
    if (maxima[i] == largest) ++atLargest;
  }
  if (atLargest > atMost) {
    std::fprintf(file, "\tMore than %d wavelengths are at the maximum value. Is this saturated?\n", atMost);
  }
}

void DiagReportSensors(FILE* file, const DiagData& d, int hasDepth, double maxTempSdev, double maxDepthSdev) {
  if (hasDepth) {
    std::fprintf(file, "\nDepth sensor: ");
    bool written = false;
    if (std::fabs(d.depthMean) > kSurfaceDepth) {
      std::fprintf(file, "\n\tThe sensor reads %.2lf meters at the surface.", d.depthMean);
      written = true;
    }
    if (d.depthSdev > maxDepthSdev) {
      std::fprintf(file, "\n\tThe standard deviation in the reading exceeds the recommended limit.");
      written = true;
    }
    if (!written) std::fprintf(file, "Passed.");
    std::fprintf(file, "\n");
  }
  std::fprintf(file, "\nTemperature sensor: ");
  bool written = false;
  if (d.tempMean < kLowestTemp || d.tempMean > kHighestTemp) {
    std::fprintf(file, "\n\tThe sensor reads %.2lf degrees C.", d.tempMean);
    written = true;
  }
  if (d.tempSdev > maxTempSdev) {
    std::fprintf(file, "\n\tThe standard deviation in the reading exceeds the recommended limit.");
    written = true;
  }
  if (!written) std::fprintf(file, "Passed.");
  std::fprintf(file, "\n\n");
}

void DiagReportLimit(FILE* file, const char* label, double value, const char* format) {
  std::fprintf(file, "\t%s", label);
  std::fprintf(file, format, value);
  std::fprintf(file, "\n");
}
