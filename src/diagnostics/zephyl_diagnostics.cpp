// The self-check of the hyperspectral meter: built as the nine-wavelength meter's (samples straight
// from the record buffer, the newest 30 kept, statistics shown live against the configuration's limits,
// the report at the end) with one more check, nonconformity: how far the spectrum at a wavelength
// departs from the straight line through its neighbours. Only the wavelengths the meter sends (every
// skip-th) are judged.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "core/error.h"
#include "core/main_panel.h"
#include "core/status.h"
#include "diagnostics/diag_data.h"
#include "diagnostics/diag_panel.h"
#include "diagnostics/diag_report.h"
#include "diagnostics/diag_stats.h"
#include "input/zephyl_meter.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

constexpr double kSilenceSeconds = 3.0;
constexpr double kSecondsPerDay = 86400.0;
// The hyperspectral meter has many more wavelengths than the nine-wavelength one: a few equal maxima
// are no sign of saturation yet.
constexpr int kSaturatedCount = 5;

int SkipOf(const ZephylMeterConfig& cfg) { return cfg.skip >= 1 && cfg.skip <= 4 ? cfg.skip : 1; }

// The entries of the wavelengths in use, packed to the front, so that the shared report sections judge
// those alone.
struct InUse {
  int n = 0;
  double values[DiagData::kMaxWavelengths] = {};
  double limits[DiagData::kMaxWavelengths] = {};
  double wavelengths[DiagData::kMaxWavelengths] = {};

  InUse(const DiagData& d, const double* v, const double* l) {
    for (int i = 0; i < d.n; ++i) {
      if (!d.refMask[i]) continue;
      values[n] = v[i];
      limits[n] = l ? l[i] : 0.0;
      wavelengths[n] = d.refWavelengths[i];
      ++n;
    }
  }
};

void Section(FILE* file, const DiagData& d, const char* heading, const char* intro, const double* limits,
             const double* values, int isMaximum) {
  const InUse used(d, values, limits);
  DiagReportOne(file, heading, intro, "%0.1lf ", used.limits, used.values, used.wavelengths, used.n, isMaximum);
}

void Saturation(FILE* file, const DiagData& d, const double* maxima) {
  const InUse used(d, maxima, nullptr);
  DiagReportSaturation(file, used.values, used.n, kSaturatedCount);
}

}  // namespace

int ZephylMeter::StartDiagnostics(DiagData& d) {
  if (!buffer) return ERR_NOT_CONNECTED;
  const ZephylMeterConfig* cfg = GetZephylConfig();
  if (!cfg) return ERR_BAD_ARGUMENT;
  d.n = std::clamp(GetInTraceCount(), 0, DiagData::kMaxWavelengths);
  d.samples = 0;
  int result = Reset();
  if (result != SUCCESS && result != ERR_SERIAL_MISMATCH) return result;

  // Both channels and the reference share one wavelength per position; the trace map's first half
  // marks the wavelengths the meter sends.
  double wavelengths[kMaxTraces] = {};
  GetWavelengths(wavelengths);
  for (int i = 0; i < d.n; ++i) {
    const int used = traceMap[i] != 0 ? 1 : 0;
    d.aWavelengths[i] = d.cWavelengths[i] = d.refWavelengths[i] = wavelengths[i];
    d.aMask[i] = d.cMask[i] = d.refMask[i] = used;
  }
  for (int i = 0; i < d.n; ++i) {
    const double factor = DiagNoiseFactor(d.refWavelengths, d.n, i);
    d.aNoiseLimit[i] = factor * cfg->maxANoise;
    d.cNoiseLimit[i] = factor * cfg->maxCNoise;
    d.aDiffMax[i] = cfg->maxADifference;
    d.cDiffMax[i] = cfg->maxCDifference;
    d.aDiffMin[i] = -cfg->maxADifference;
    d.cDiffMin[i] = -cfg->maxCDifference;
    d.aCountsLimit[i] = cfg->minACounts;
    d.cCountsLimit[i] = cfg->minCCounts;
    d.refCountsLimit[i] = cfg->minRCounts;
  }
  return result;
}

int ZephylMeter::RefreshDiagnostics(DiagData& d, int panel, int& slot, int sampleCount) {
  if (!buffer) return ERR_NOT_CONNECTED;
  const ZephylMeterConfig* cfg = GetZephylConfig();
  if (!cfg) return ERR_BAD_ARGUMENT;
  if (lastIndex < nextIndex) {
    int32_t last = lastIndex;
    int result = buffer->ReadRecord(&last);
    if (result != SUCCESS) return result;
    lastIndex = last;
    nextIndex = 0;
  }
  const RefRecord* ref = buffer->GetRefp();
  const DataRecord* rec = buffer->GetDatap(nextIndex);
  depth = cfg->depthOffset + cfg->depthScale * ref->depthCounts;
  if (rec->status != SUCCESS) {
    ++nextIndex;
    return ERR_NO_DATA;
  }

  const int n = d.n;
  for (int i = 0; i < n; ++i) {
    d.cRaw[slot][i] = 0.0;
    d.aRaw[slot][i] = 0.0;
    if (!d.refMask[i]) continue;
    double rc = rec->values[i] / ref->refValues[i];
    double ra = rec->values[n + i] / ref->refValues[i];
    if (!(rc >= kRatioFloor) || !std::isfinite(rc)) rc = kRatioFloor;
    if (!(ra >= kRatioFloor) || !std::isfinite(ra)) ra = kRatioFloor;
    d.cRaw[slot][i] = -std::log(rc) / cfg->pathLength;
    d.aRaw[slot][i] = -std::log(ra) / cfg->pathLength;
  }
  for (int i = 0; i < n; ++i) {
    d.cCounts[slot][i] = rec->values[i];
    d.aCounts[slot][i] = rec->values[n + i];
    d.refCounts[slot][i] = ref->refValues[i];
  }
  double values[kMaxTraces] = {};
  ComputeAbsorb(n, values, rec->values, ref->intTemp, ref->refValues, traceMap);
  for (int i = 0; i < n; ++i) {
    d.cValues[slot][i] = values[i];
    d.aValues[slot][i] = values[n + i];
  }
  d.temps[slot] = ref->intTemp;
  d.depths[slot] = depth;
  ++nextIndex;

  slot = (slot + 1) % DiagData::kHistory;
  const int kept = std::min(sampleCount, DiagData::kHistory);
  DiagStatistics(d, kept, d.refMask);
  const int skip = SkipOf(*cfg);
  const double aLimit = DiagNonConformity(d.aRawMean, d.refMask, n, skip, d.aNonConf);
  const double cLimit = DiagNonConformity(d.cRawMean, d.refMask, n, skip, d.cNonConf);
  for (int i = 0; i < n; ++i) {
    d.aNonConfLimit[i] = aLimit;
    d.cNonConfLimit[i] = cLimit;
  }
  d.samples = sampleCount;
  if (panel > 0) ZephylRedrawDiag(panel, d, HasDepth());
  return SUCCESS;
}

int ZephylMeter::Diagnostics() {
  std::unique_ptr<DiagData> data = DiagData_New();
  if (!data) return ERR_OUT_OF_MEMORY;
  if (!buffer) return ERR_NOT_CONNECTED;

  Message_Show("\nInitializing diagnostics...");
  int status = StartDiagnostics(*data);
  Message_Hide();
  if (status != SUCCESS && status != ERR_SERIAL_MISMATCH) return status;

  const int panel = LoadPanel(MainPanelID, MakePathname(GetProjectDir(), "marsolt.uir"), ZDIAGPANEL);
  if (panel < 0) return ERR_OUT_OF_MEMORY;
  for (int graph : {ZDIAGPANEL_CALGRAPH, ZDIAGPANEL_COUNTSGRAPH, ZDIAGPANEL_NONCONFGRAPH, ZDIAGPANEL_NOISEGRAPH}) {
    DiagFitWavelengths(panel, graph, *data);
  }
  DiagSetupLegend(panel, ZDIAGPANEL_LEGEND);
  DiagDrawLegend(panel, ZDIAGPANEL_LEGEND, true);
  InstallPopup(panel);

  int slot = 0;
  int samples = 0;
  double lastData = Timer();
  bool done = false;
  while (!done && (status == SUCCESS || status == ERR_SERIAL_MISMATCH || status == ERR_NO_DATA)) {
    int eventPanel = 0;
    int control = 0;
    if (GetUserEvent(0, &eventPanel, &control)) {
      if (eventPanel == panel && control == ZDIAGPANEL_DONE) done = true;
      continue;
    }
    if (CanRead()) {
      status = RefreshDiagnostics(*data, panel, slot, samples + 1);
      if (status == SUCCESS) {
        ++samples;
        lastData = Timer();
      }
    } else {
      double now = Timer();
      if (now < lastData) now += kSecondsPerDay;
      if (now - lastData > kSilenceSeconds) {
        status = ERR_TIMED_OUT;
      } else {
        WaitForEvents(0.02);
      }
    }
  }
  RemovePopup(panel);
  DiscardPanel(panel);
  DiagReport(*data);
  return status;
}

int ZephylMeter::DiagReport(DiagData& data) {
  std::string path;
  int result = DiagReportChooseFile(&path);
  if (result != SUCCESS) return result;
  return DiagReportWriteFile(path, [&](FILE* file) { WriteDiagReport(file, data); });
}

void ZephylMeter::WriteDiagReport(FILE* file, const DiagData& d) {
  std::string id;
  GetID(id);
  std::fprintf(file, "Marsolt diagnostics report for meter %s, s/n %08X\n", id.c_str(),
               static_cast<unsigned>(GetSerialnum()));
  std::fprintf(file, "Diagnostics run at %s on %s\n\n", TimeStr().c_str(), DateStr().c_str());
  const ZephylMeterConfig* cfg = GetZephylConfig();
  if (!cfg) return;
  std::fprintf(file, "The following limits were used:\n");
  DiagReportLimit(file, "maximum A difference = ", cfg->maxADifference);
  DiagReportLimit(file, "maximum C difference = ", cfg->maxCDifference);
  DiagReportLimit(file, "minimum A counts     = ", cfg->minACounts, "%.0lf");
  DiagReportLimit(file, "minimum C counts     = ", cfg->minCCounts, "%.0lf");
  DiagReportLimit(file, "minimum Ref counts   = ", cfg->minRCounts, "%.0lf");
  DiagReportLimit(file, "maximum A nonconform = ", cfg->maxANonConform);
  DiagReportLimit(file, "maximum C nonconform = ", cfg->maxCNonConform);
  DiagReportLimit(file, "maximum A noise      = ", cfg->maxANoise);
  DiagReportLimit(file, "maximum C noise      = ", cfg->maxCNoise);
  DiagReportLimit(file, "maximum Temp Sdev    = ", cfg->maxTempSdev);
  DiagReportLimit(file, "maximum Depth Sdev   = ", cfg->maxDepthSdev);

  // Without a good sample there is nothing to judge: the report says so instead of failing every
  // check on empty statistics.
  if (d.samples < 1) {
    std::fprintf(file, "\nNo sample was taken: nothing was checked.\n\n");
    return;
  }

  const char* counts = "\n\tThe counts for the following wavelengths are below the recommended limit:\n\t";
  const char* nonConf = "\n\tThe following wavelengths exceed the recommended limit for nonconformity:\n\t";
  const char* noise = "\n\tThe following wavelengths exceed the recommended noise limit:\n\t";
  Section(file, d, "\nCalibration - C positive: ",
          "\n\tThe C value for the following wavelengths exceed previous calibration:\n\t", d.cDiffMax, d.cValueMean,
          1);
  Section(file, d, "\nCalibration - A positive: ",
          "\n\tThe A value for the following wavelengths exceed previous calibration:\n\t", d.aDiffMax, d.aValueMean,
          1);
  Section(file, d, "\nCalibration - C negative: ",
          "\n\tThe C value for the following wavelengths exceed (negative) previous calibration:\n\t", d.cDiffMin,
          d.cValueMean, 0);
  Section(file, d, "\nCalibration - A negative: ",
          "\n\tThe A value for the following wavelengths exceed (negative) previous calibration:\n\t", d.aDiffMin,
          d.aValueMean, 0);
  Section(file, d, "\nRaw counts - Reference: ", counts, d.refCountsLimit, d.refCountsMin, 0);
  Saturation(file, d, d.refCountsMax);
  Section(file, d, "\nRaw counts - C channel: ", counts, d.cCountsLimit, d.cCountsMin, 0);
  Saturation(file, d, d.cCountsMax);
  Section(file, d, "\nRaw counts - A channel: ", counts, d.aCountsLimit, d.aCountsMin, 0);
  Saturation(file, d, d.aCountsMax);
  Section(file, d, "\nNoncomformity - C: ", nonConf, d.cNonConfLimit, d.cNonConf, 1);
  Section(file, d, "\nNoncomformity - A: ", nonConf, d.aNonConfLimit, d.aNonConf, 1);
  Section(file, d, "\nNoise - C: ", noise, d.cNoiseLimit, d.cNoise, 1);
  Section(file, d, "\nNoise - A: ", noise, d.aNoiseLimit, d.aNoise, 1);
  DiagReportSensors(file, d, HasDepth(), cfg->maxTempSdev, cfg->maxDepthSdev);
}
