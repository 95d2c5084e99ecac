// The self-check of the nine-wavelength meter: samples taken straight from the meter's record buffer
// (as ReadData takes them), the newest 30 kept, the statistics shown live against the
// configuration's limits, and the report at the end.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/status.h"
#include "diagnostics/diag_data.h"
#include "diagnostics/diag_panel.h"
#include "diagnostics/diag_report.h"
#include "diagnostics/diag_run.h"
#include "diagnostics/diag_stats.h"
#include "input/quorl_meter.h"

namespace {

constexpr double kSilenceSeconds = 2.0;
// The smallest signal-to-reference ratio taken: a dark detector reads as a large, finite value.
constexpr double kSmallestRatio = 0.0005;

// The attenuation bit wins: an entry of 6 has both bits set but counts as attenuation only, so a
// trace never lands in both channels.
bool IsAttenuation(int32_t entry) { return (entry & 4) != 0; }
bool IsAbsorption(int32_t entry) { return !IsAttenuation(entry) && (entry & 2) != 0; }

}  // namespace

// Sizes the record, resets the meter and labels each position. A serial mismatch is carried
// through to the return value, so the run goes on but its caller still learns of it.
int QuorlMeter::StartDiagnostics(DiagData& d) {
  if (!buffer) return ERR_NOT_CONNECTED;
  const int traces = GetInTraceCount();
  // Two channels share the traces, so 18 traces give 9 positions; the clamp keeps n within the
  // record's arrays.
  d.n = std::clamp(traces / 2, 0, DiagData::kMaxWavelengths);
  d.samples = 0;
  int result = Reset();
  if (result != SUCCESS && result != ERR_SERIAL_MISMATCH) return result;

  // Each channel's positions take the wavelengths of its own traces, in trace order; the reference
  // values (the first n of a frame) belong to the first n traces.
  double wavelengths[kMaxTraces] = {};
  GetWavelengths(wavelengths);
  // Each channel counts its own positions, so the traces may be interleaved: entries 4, 2, 4 put
  // traces 0 and 2 at attenuation positions 0 and 1, and trace 1 at absorption position 0.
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

  // Has to follow the wavelengths, since the noise limits are computed from them.
  DiagSetLimits(d, *GetConfig());
  return result;
}

// Turns the current record into one history row, then recomputes the statistics and redraws.
// sampleCount already includes this sample; the caller adopts it only on SUCCESS, and slot
// likewise moves only for a good record.
int QuorlMeter::RefreshDiagnostics(DiagData& d, int panel, int& slot, int sampleCount) {
  const RefRecord* ref = nullptr;
  const DataRecord* rec = nullptr;
  if (int result = CurrentRecord(ref, rec); result != SUCCESS) return result;
  depth = config->depthOffset + config->depthScale * ref->depthCounts;
  if (rec->status != SUCCESS) {
    // A record with a bad status is used up too, without touching the history.
    ++nextIndex;
    return ERR_NO_DATA;
  }

  const int traces = std::min(2 * d.n, static_cast<int>(kMaxTraces));
  int a = 0;
  int c = 0;
  for (int k = 0; k < traces; ++k) {
    double r = rec->values[k] / ref->refValues[k];
    // The negated test catches NaN, as from 0/0, and isfinite catches the infinity of a zero
    // reference. The floor bounds the logarithm: -ln(0.0005) is about 7.6, so a path length of
    // 0.25 gives at most about 30.4.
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
  // The counters start over and the same tests are repeated, so that a trace's computed value
  // lands at the same position as its raw value and counts.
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

  // The history is a ring: after slot kHistory - 1 comes 0, overwriting the oldest sample. Until
  // it is full the samples fill slots 0 to kept - 1; afterwards every slot is valid, and their
  // order does not matter to the statistics.
  slot = (slot + 1) % DiagData::kHistory;
  const int kept = std::min(sampleCount, DiagData::kHistory);
  DiagStatistics(d, kept);
  d.samples = sampleCount;
  if (panel > 0) QuorlRedrawDiag(panel, d, HasDepth());
  return SUCCESS;
}

int QuorlMeter::Diagnostics() { return DiagRun(*this, buffer != nullptr, kQuorlDiagPanel, kSilenceSeconds); }

// The report text is produced by WriteDiagReport, which DiagReportSave calls with the open file.
int QuorlMeter::DiagReport(DiagData& data) {
  return DiagReportSave([&](FILE* file) { WriteDiagReport(file, data); });
}

void QuorlMeter::WriteDiagReport(FILE* file, const DiagData& d) {
  DiagReportHeader(file, *this);
  const MeterConfig& cfg = *GetConfig();
  DiagReportLimits(file, {{"maximum A difference = ", cfg.maxADifference},
                          {"maximum C difference = ", cfg.maxCDifference},
                          {"minimum A counts     = ", cfg.minACounts},
                          {"minimum C counts     = ", cfg.minCCounts},
                          {"minimum Ref counts   = ", cfg.minRCounts},
                          {"maximum A noise      = ", cfg.maxANoise},
                          {"maximum C noise      = ", cfg.maxCNoise},
                          {"maximum Temp Sdev    = ", cfg.maxTempSdev},
                          {"maximum Depth Sdev   = ", cfg.maxDepthSdev}});
  // inUseOnly and nonConformity keep their false defaults: all n positions are judged, each
  // channel at its own wavelengths, and the nonconformity sections are left out.
  DiagReportChecks(file, d, {.hasDepth = HasDepth(), .maxTempSdev = cfg.maxTempSdev, .maxDepthSdev = cfg.maxDepthSdev});
}
