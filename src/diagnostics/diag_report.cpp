#include "diagnostics/diag_report.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "core/error.h"
#include "core/source.h"
#include "core/status.h"
#include "diagnostics/diag_data.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

constexpr int kDirectorySize = 261;  // "ReportDirectory": at most 260 characters
constexpr double kSurfaceDepth = 0.5;
constexpr double kLowestTemp = 0.0;
constexpr double kHighestTemp = 50.0;
constexpr const char* kItemFormat = "%0.1lf ";

// The entries of one channel the report judges, packed to the front, so that the sections count ten
// to a line among those alone.
struct Judged {
  int n = 0;
  double values[DiagData::kMaxWavelengths] = {};
  double limits[DiagData::kMaxWavelengths] = {};
  double wavelengths[DiagData::kMaxWavelengths] = {};

  Judged(const DiagData& d, bool inUseOnly, const double* channelWavelengths, const double* v, const double* l) {
    for (int i = 0; i < d.n; ++i) {
      if (inUseOnly && !d.refMask[i]) continue;
      values[n] = v[i];
      limits[n] = l ? l[i] : 0.0;
      wavelengths[n] = inUseOnly ? d.refWavelengths[i] : channelWavelengths[i];
      ++n;
    }
  }
};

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

  // The old report stays until the new one is written in full (DiagReportSave).
  if (GetFileInfo(chosen, nullptr) == 1 && ConfirmPopup("", "This file exists. Do you want to overwrite it?") != 1) {
    return ERR_CANCELLED;
  }
  *path = chosen;
  return SUCCESS;
}

int DiagReportSave(const std::function<void(FILE* file)>& write) {
  std::string path;
  int result = DiagReportChooseFile(&path);
  if (result != SUCCESS) return result;
  // Written beside the old report and put in its place only once whole and on the disk: a report that
  // cannot be written leaves the old one as it was.
  const std::string fresh = path + ".new";
  int error = 0;
  FILE* file = OpenOutputFile(fresh, OutputMode::Replace, &error);
  if (file) {
    errno = 0;
    write(file);
    if (std::fflush(file) != 0 || std::ferror(file)) error = errno != 0 ? errno : EIO;
    if (error == 0 && fsync(fileno(file)) != 0) error = errno;
    if (std::fclose(file) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(fresh.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) std::remove(fresh.c_str());
  }
  if (error == 0) return SUCCESS;
  Error_NoteFileReason(path, OutputFileReason(error));
  Error_ReportFile(ERR_CANT_OPEN_FILE);
  return ERR_CANT_OPEN_FILE;
}

void DiagReportHeader(FILE* file, Source& meter) {
  std::string id;
  meter.GetID(id);
  std::fprintf(file, "Marsolt diagnostics report for meter %s, s/n %08X\n", id.c_str(),
               static_cast<unsigned>(meter.GetSerialnum()));
  std::fprintf(file, "Diagnostics run at %s on %s\n\n", TimeStr().c_str(), DateStr().c_str());
}

void DiagReportLimits(FILE* file, std::initializer_list<DiagLimit> limits) {
  std::fprintf(file, "The following limits were used:\n");
  for (const DiagLimit& limit : limits) DiagReportLimit(file, limit.label, limit.value, limit.format);
}

void DiagReportChecks(FILE* file, const DiagData& d, const DiagChecks& checks) {
  if (d.samples < 1) {
    std::fprintf(file, "\nNo sample was taken: nothing was checked.\n\n");
    return;
  }
  const auto section = [&](const char* heading, const char* intro, const double* wavelengths, const double* limits,
                           const double* values, int isMaximum) {
    const Judged judged(d, checks.inUseOnly, wavelengths, values, limits);
    DiagReportOne(file, heading, intro, kItemFormat, judged.limits, judged.values, judged.wavelengths, judged.n,
                  isMaximum);
  };
  const auto saturation = [&](const double* maxima) {
    const Judged judged(d, checks.inUseOnly, d.refWavelengths, maxima, nullptr);
    DiagReportSaturation(file, judged.values, judged.n, checks.saturatedAtMost);
  };
  const char* counts = "\n\tThe counts for the following wavelengths are below the recommended limit:\n\t";
  const char* nonConf = "\n\tThe following wavelengths exceed the recommended limit for nonconformity:\n\t";
  const char* noise = "\n\tThe following wavelengths exceed the recommended noise limit:\n\t";
  section(
      "\nCalibration - C positive: ", "\n\tThe C value for the following wavelengths exceed previous calibration:\n\t",
      d.cWavelengths, d.cDiffMax, d.cValueMean, 1);
  section(
      "\nCalibration - A positive: ", "\n\tThe A value for the following wavelengths exceed previous calibration:\n\t",
      d.aWavelengths, d.aDiffMax, d.aValueMean, 1);
  section("\nCalibration - C negative: ",
          "\n\tThe C value for the following wavelengths exceed (negative) previous calibration:\n\t", d.cWavelengths,
          d.cDiffMin, d.cValueMean, 0);
  section("\nCalibration - A negative: ",
          "\n\tThe A value for the following wavelengths exceed (negative) previous calibration:\n\t", d.aWavelengths,
          d.aDiffMin, d.aValueMean, 0);
  section("\nRaw counts - Reference: ", counts, d.refWavelengths, d.refCountsLimit, d.refCountsMin, 0);
  saturation(d.refCountsMax);
  section("\nRaw counts - C channel: ", counts, d.cWavelengths, d.cCountsLimit, d.cCountsMin, 0);
  saturation(d.cCountsMax);
  section("\nRaw counts - A channel: ", counts, d.aWavelengths, d.aCountsLimit, d.aCountsMin, 0);
  saturation(d.aCountsMax);
  if (checks.nonConformity) {
    // The headings' spelling is the report's own: logs are compared by it.
    section("\nNoncomformity - C: ", nonConf, d.cWavelengths, d.cNonConfLimit, d.cNonConf, 1);
    section("\nNoncomformity - A: ", nonConf, d.aWavelengths, d.aNonConfLimit, d.aNonConf, 1);
  }
  section("\nNoise - C: ", noise, d.cWavelengths, d.cNoiseLimit, d.cNoise, 1);
  section("\nNoise - A: ", noise, d.aWavelengths, d.aNoiseLimit, d.aNoise, 1);
  DiagReportSensors(file, d, checks.hasDepth, checks.maxTempSdev, checks.maxDepthSdev);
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
