// The self-check of the hyperspectral meter: built as the nine-wavelength meter's (samples straight
// from the record buffer, the newest 30 kept, statistics shown live against the configuration's limits,
// the report at the end) with one more check, nonconformity: how far the spectrum at a wavelength
// departs from the straight line through its neighbours. Only the wavelengths the meter sends (every
// skip-th) are judged.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/status.h"
#include "diagnostics/diag_data.h"
#include "diagnostics/diag_panel.h"
#include "diagnostics/diag_report.h"
#include "diagnostics/diag_run.h"
#include "diagnostics/diag_stats.h"
#include "input/zephyl_meter.h"

namespace {

constexpr double kSilenceSeconds = 3.0;
// The hyperspectral meter has many more wavelengths than the nine-wavelength one: a few equal maxima
// are no sign of saturation yet.
constexpr int kSaturatedCount = 5;

int SkipOf(const ZephylMeterConfig& cfg) { return cfg.skip >= 1 && cfg.skip <= 4 ? cfg.skip : 1; }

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
  DiagSetLimits(d, *cfg);
  return result;
}

int ZephylMeter::RefreshDiagnostics(DiagData& d, int panel, int& slot, int sampleCount) {
  if (!buffer) return ERR_NOT_CONNECTED;
  const ZephylMeterConfig* cfg = GetZephylConfig();
  if (!cfg) return ERR_BAD_ARGUMENT;
  const RefRecord* ref = nullptr;
  const DataRecord* rec = nullptr;
  if (int result = CurrentRecord(ref, rec); result != SUCCESS) return result;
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

int ZephylMeter::Diagnostics() { return DiagRun(*this, buffer != nullptr, kZephylDiagPanel, kSilenceSeconds); }

int ZephylMeter::DiagReport(DiagData& data) {
  return DiagReportSave([&](FILE* file) { WriteDiagReport(file, data); });
}

void ZephylMeter::WriteDiagReport(FILE* file, const DiagData& d) {
  DiagReportHeader(file, *this);
  const ZephylMeterConfig* cfg = GetZephylConfig();
  if (!cfg) return;
  DiagReportLimits(file, {{"maximum A difference = ", cfg->maxADifference},
                          {"maximum C difference = ", cfg->maxCDifference},
                          {"minimum A counts     = ", cfg->minACounts, "%.0lf"},
                          {"minimum C counts     = ", cfg->minCCounts, "%.0lf"},
                          {"minimum Ref counts   = ", cfg->minRCounts, "%.0lf"},
                          {"maximum A nonconform = ", cfg->maxANonConform},
                          {"maximum C nonconform = ", cfg->maxCNonConform},
                          {"maximum A noise      = ", cfg->maxANoise},
                          {"maximum C noise      = ", cfg->maxCNoise},
                          {"maximum Temp Sdev    = ", cfg->maxTempSdev},
                          {"maximum Depth Sdev   = ", cfg->maxDepthSdev}});
  // Only the wavelengths the meter sends are judged.
  DiagReportChecks(file, d,
                   {.inUseOnly = true,
                    .saturatedAtMost = kSaturatedCount,
                    .nonConformity = true,
                    .hasDepth = HasDepth(),
                    .maxTempSdev = cfg->maxTempSdev,
                    .maxDepthSdev = cfg->maxDepthSdev});
}
