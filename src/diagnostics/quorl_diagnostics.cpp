// The self-check of the nine-wavelength meter: samples taken straight from the meter's record buffer
// (as ReadData takes them), the newest 30 kept, the statistics shown live against the
// configuration's limits, and the report at the end.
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
#include "input/quorl_meter.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

constexpr double kSilenceSeconds = 2.0;
constexpr double kSecondsPerDay = 86400.0;
// The smallest signal-to-reference ratio taken: a dark detector reads as a large, finite value.
constexpr double kSmallestRatio = 0.0005;

bool IsAttenuation(int32_t entry) { return (entry & 4) != 0; }
bool IsAbsorption(int32_t entry) { return !IsAttenuation(entry) && (entry & 2) != 0; }

}  // namespace

int QuorlMeter::StartDiagnostics(DiagData& d) {
  if (!buffer) return ERR_NOT_CONNECTED;
  const int traces = GetInTraceCount();
  d.n = std::clamp(traces / 2, 0, DiagData::kMaxWavelengths);
  d.samples = 0;
  int result = Reset();
  if (result != SUCCESS && result != ERR_SERIAL_MISMATCH) return result;

  // Each channel's positions take the wavelengths of its own traces, in trace order; the reference
  // values (the first n of a frame) belong to the first n traces.
  double wavelengths[kMaxTraces] = {};
  GetWavelengths(wavelengths);
  int a = 0;
  int c = 0;
  for (int k = 0; k < traces && k < kMaxTraces; ++k) {
    if (IsAttenuation(traceMap[k]) && c < d.n) {
      d.cWavelengths[c] = wavelengths[k];
      d.cMask[c++] = 1;
    } else if (IsAbsorption(traceMap[k]) && a < d.n) {
      d.aWavelengths[a] = wavelengths[k];
      d.aMask[a++] = 1;
    }
  }
  for (int i = 0; i < d.n; ++i) {
    d.refWavelengths[i] = wavelengths[i];
    d.refMask[i] = traceMap[i] != 0 ? 1 : 0;
  }

  const MeterConfig& cfg = *GetConfig();
  for (int i = 0; i < d.n; ++i) {
    d.aNoiseLimit[i] = DiagNoiseFactor(d.aWavelengths, d.n, i) * cfg.maxANoise;
    d.cNoiseLimit[i] = DiagNoiseFactor(d.cWavelengths, d.n, i) * cfg.maxCNoise;
    d.aDiffMax[i] = cfg.maxADifference;
    d.cDiffMax[i] = cfg.maxCDifference;
    d.aDiffMin[i] = -cfg.maxADifference;
    d.cDiffMin[i] = -cfg.maxCDifference;
    d.aCountsLimit[i] = cfg.minACounts;
    d.cCountsLimit[i] = cfg.minCCounts;
    d.refCountsLimit[i] = cfg.minRCounts;
  }
  return result;
}

int QuorlMeter::RefreshDiagnostics(DiagData& d, int panel, int& slot, int sampleCount) {
  if (!buffer) return ERR_NOT_CONNECTED;
  if (lastIndex < nextIndex) {
    int32_t last = lastIndex;
    int result = buffer->ReadRecord(&last);
    if (result != SUCCESS) return result;
    lastIndex = last;
    nextIndex = 0;
  }
  const RefRecord* ref = buffer->GetRefp();
  const DataRecord* rec = buffer->GetDatap(nextIndex);
  depth = config->depthOffset + config->depthScale * ref->depthCounts;
  if (rec->status != SUCCESS) {
    ++nextIndex;
    return ERR_NO_DATA;
  }

  const int traces = std::min(2 * d.n, static_cast<int>(kMaxTraces));
  int a = 0;
  int c = 0;
  for (int k = 0; k < traces; ++k) {
    double r = rec->values[k] / ref->refValues[k];
    if (!(r >= kSmallestRatio) || !std::isfinite(r)) r = kSmallestRatio;
    const double raw = -std::log(r) / config->pathLength;
    if (IsAttenuation(traceMap[k]) && c < d.n) {
      d.cRaw[slot][c] = raw;
      d.cCounts[slot][c++] = rec->values[k];
    } else if (IsAbsorption(traceMap[k]) && a < d.n) {
      d.aRaw[slot][a] = raw;
      d.aCounts[slot][a++] = rec->values[k];
    }
  }
  for (int i = 0; i < d.n; ++i) d.refCounts[slot][i] = ref->refValues[i];

  double values[kMaxTraces] = {};
  ComputeAbsorb(traces, values, rec->values, ref->intTemp, ref->refValues, traceMap);
  a = 0;
  c = 0;
  for (int k = 0; k < traces; ++k) {
    if (IsAttenuation(traceMap[k]) && c < d.n) {
      d.cValues[slot][c++] = values[k];
    } else if (IsAbsorption(traceMap[k]) && a < d.n) {
      d.aValues[slot][a++] = values[k];
    }
  }
  d.temps[slot] = ref->intTemp;
  d.depths[slot] = depth;
  ++nextIndex;

  slot = (slot + 1) % DiagData::kHistory;
  const int kept = std::min(sampleCount, DiagData::kHistory);
  DiagStatistics(d, kept);
  d.samples = sampleCount;
  if (panel > 0) QuorlRedrawDiag(panel, d, HasDepth());
  return SUCCESS;
}

int QuorlMeter::Diagnostics() {
  std::unique_ptr<DiagData> data = DiagData_New();
  if (!data) return ERR_OUT_OF_MEMORY;
  if (!buffer) return ERR_NOT_CONNECTED;

  Message_Show("\nInitializing diagnostics...");
  int status = StartDiagnostics(*data);
  Message_Hide();
  if (status != SUCCESS && status != ERR_SERIAL_MISMATCH) return status;

  const int panel = LoadPanel(MainPanelID, MakePathname(GetProjectDir(), "marsolt.uir"), DIAGPANEL);
  if (panel < 0) return ERR_OUT_OF_MEMORY;
  for (int graph : {DIAGPANEL_CALGRAPH, DIAGPANEL_COUNTSGRAPH, DIAGPANEL_NOISEGRAPH}) {
    DiagFitWavelengths(panel, graph, *data);
  }
  DiagSetupLegend(panel, DIAGPANEL_LEGEND);
  DiagDrawLegend(panel, DIAGPANEL_LEGEND, false);
  InstallPopup(panel);

  int slot = 0;
  int samples = 0;
  double lastData = Timer();
  bool done = false;
  while (!done && (status == SUCCESS || status == ERR_SERIAL_MISMATCH || status == ERR_NO_DATA)) {
    int eventPanel = 0;
    int control = 0;
    if (GetUserEvent(0, &eventPanel, &control)) {
      if (eventPanel == panel && control == DIAGPANEL_DONE) done = true;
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

int QuorlMeter::DiagReport(DiagData& data) {
  std::string path;
  int result = DiagReportChooseFile(&path);
  if (result != SUCCESS) return result;
  return DiagReportWriteFile(path, [&](FILE* file) { WriteDiagReport(file, data); });
}

void QuorlMeter::WriteDiagReport(FILE* file, const DiagData& d) {
  std::string id;
  GetID(id);
  std::fprintf(file, "Marsolt diagnostics report for meter %s, s/n %08X\n", id.c_str(),
               static_cast<unsigned>(GetSerialnum()));
  std::fprintf(file, "Diagnostics run at %s on %s\n\n", TimeStr().c_str(), DateStr().c_str());
  const MeterConfig& cfg = *GetConfig();
  std::fprintf(file, "The following limits were used:\n");
  DiagReportLimit(file, "maximum A difference = ", cfg.maxADifference);
  DiagReportLimit(file, "maximum C difference = ", cfg.maxCDifference);
  DiagReportLimit(file, "minimum A counts     = ", cfg.minACounts);
  DiagReportLimit(file, "minimum C counts     = ", cfg.minCCounts);
  DiagReportLimit(file, "minimum Ref counts   = ", cfg.minRCounts);
  DiagReportLimit(file, "maximum A noise      = ", cfg.maxANoise);
  DiagReportLimit(file, "maximum C noise      = ", cfg.maxCNoise);
  DiagReportLimit(file, "maximum Temp Sdev    = ", cfg.maxTempSdev);
  DiagReportLimit(file, "maximum Depth Sdev   = ", cfg.maxDepthSdev);

  // Without a good sample there is nothing to judge: the report says so instead of failing every
  // check on empty statistics.
  if (d.samples < 1) {
    std::fprintf(file, "\nNo sample was taken: nothing was checked.\n\n");
    return;
  }

  const int n = d.n;
  const char* item = "%0.1lf ";
  const char* counts = "\n\tThe counts for the following wavelengths are below the recommended limit:\n\t";
  const char* noise = "\n\tThe following wavelengths exceed the recommended noise limit:\n\t";
  DiagReportOne(file, "\nCalibration - C positive: ",
                "\n\tThe C value for the following wavelengths exceed previous calibration:\n\t", item, d.cDiffMax,
                d.cValueMean, d.cWavelengths, n, 1);
  DiagReportOne(file, "\nCalibration - A positive: ",
                "\n\tThe A value for the following wavelengths exceed previous calibration:\n\t", item, d.aDiffMax,
                d.aValueMean, d.aWavelengths, n, 1);
  DiagReportOne(file, "\nCalibration - C negative: ",
                "\n\tThe C value for the following wavelengths exceed (negative) previous calibration:\n\t", item,
                d.cDiffMin, d.cValueMean, d.cWavelengths, n, 0);
  DiagReportOne(file, "\nCalibration - A negative: ",
                "\n\tThe A value for the following wavelengths exceed (negative) previous calibration:\n\t", item,
                d.aDiffMin, d.aValueMean, d.aWavelengths, n, 0);
  DiagReportOne(file, "\nRaw counts - Reference: ", counts, item, d.refCountsLimit, d.refCountsMin, d.refWavelengths, n,
                0);
  DiagReportSaturation(file, d.refCountsMax, n);
  DiagReportOne(file, "\nRaw counts - C channel: ", counts, item, d.cCountsLimit, d.cCountsMin, d.cWavelengths, n, 0);
  DiagReportSaturation(file, d.cCountsMax, n);
  DiagReportOne(file, "\nRaw counts - A channel: ", counts, item, d.aCountsLimit, d.aCountsMin, d.aWavelengths, n, 0);
  DiagReportSaturation(file, d.aCountsMax, n);
  DiagReportOne(file, "\nNoise - C: ", noise, item, d.cNoiseLimit, d.cNoise, d.cWavelengths, n, 1);
  DiagReportOne(file, "\nNoise - A: ", noise, item, d.aNoiseLimit, d.aNoise, d.aWavelengths, n, 1);
  DiagReportSensors(file, d, HasDepth(), cfg.maxTempSdev, cfg.maxDepthSdev);
}
