/*
 * Turns signal and reference counts into c and a values corrected by offset and temperature, and
 * supplies the general Meter with this meter's configuration, buffer, data file and trace map.
 * Signal and output arrays hold n values of c followed by n of a, while reference and map have one
 * entry per wavelength. The calculations depend on the configuration held by the base class and
 * give zeros when it is absent.
 */
#include "input/zephyl_meter.h"

#include <algorithm>
#include <cmath>

#include "files/zephyl_file.h"
#include "files/zephyl_meter_config.h"
#include "input/zephyl_buffer.h"

ZephylMeter::ZephylMeter(const std::string& filename, const std::string& portname) : Meter(filename, portname) {}

// Null when there is no configuration or it is of another type, so callers must test the result.
ZephylMeterConfig* ZephylMeter::GetZephylConfig() { return dynamic_cast<ZephylMeterConfig*>(config.get()); }

int ZephylMeter::NewConfig() { return ZephylMeterConfig::New(config, kTraceCount, kInTraceCount); }

int ZephylMeter::Reset() {
  int result = Meter::Reset();
  const ZephylMeterConfig* zephyl = GetZephylConfig();
  // A skip mismatch replaces a serial mismatch; any other failure is passed on unchanged.
  if ((result == SUCCESS || result == ERR_SERIAL_MISMATCH) && zephyl && zephyl->skip != configInfo[0])
    result = ERR_SKIP_MISMATCH;
  return result;
}

int ZephylMeter::NewBuffer(std::unique_ptr<DataBuffer>& out, DPort* on) {
  out.reset();
  DebugMsg("Zephyl new buffer", 0);
  int result = ZephylBuffer_New(out, on, GetSamplesPerRec());
  DebugMsg("Zephyl end new buffer", 0);
  return result;
}

void ZephylMeter::DisposeBuffer(std::unique_ptr<DataBuffer>& out) { out.reset(); }

int ZephylMeter::NewDataFile(std::unique_ptr<DataFile>& file, const std::string& path) {
  return MakeDataFile<ZephylFile>(file, path);
}

int ZephylMeter::WriteRefs(const RefRecord&, char*&, const char*) { return 0; }

int ZephylMeter::GetTraceMap(int* map) {
  ZephylTraceMap(configInfo[0], kInTraceCount, map);
  return kTraceCount;
}

void ZephylMeter::ComputeAbsorb(int n, double out[], const double signal[], double T, const double reference[],
                                const int32_t map[]) {
  const ZephylMeterConfig* zephyl = GetZephylConfig();
  // Looked up once, since T is the same for every wavelength. The bin count is capped at kMaxBins.
  const TempBracket bracket =
      zephyl ? FindTempBracket(zephyl->tempBins, std::min<int>(zephyl->tempBinCount, ZephylMeterConfig::kMaxBins), T)
             : TempBracket{};
  for (int k = 0; k < n; ++k) {
    out[k] = 0.0;
    out[n + k] = 0.0;
    // Without calibration for the wavelength, or without a path length, there is no value to give.
    if (map[k] == 0 || !zephyl || !zephyl->traces || k >= zephyl->inTraceCount || zephyl->pathLength == 0.0) continue;
    const ZephylTraceInfo& record = zephyl->traces[k];
    double rc = signal[k] / reference[k];
    double ra = signal[n + k] / reference[k];
    // Written as a negated comparison so that NaN, as from 0 / 0, is also raised to the floor
    // before the logarithm.
    if (!(rc >= kRatioFloor)) rc = kRatioFloor;
    if (!(ra >= kRatioFloor)) ra = kRatioFloor;
    // A ratio of 0.5 over a path length of 0.25 adds about 2.77 to the offset.
    out[k] = record.cOffset - std::log(rc) / zephyl->pathLength;
    out[n + k] = record.aOffset - std::log(ra) / zephyl->pathLength;
    out[k] -= bracket.Correction(record.cTempCorr, T);
    out[n + k] -= bracket.Correction(record.aTempCorr, T);
  }
}

void ZephylMeter::ComputeUnCorrAbsorb(int n, double out[], const double signal[], double T, const double reference[],
                                      const int32_t map[]) {
  // Runs the full calculation and then takes the offsets back out, so the temperature correction
  // remains in the result.
  ComputeAbsorb(n, out, signal, T, reference, map);
  const ZephylMeterConfig* zephyl = GetZephylConfig();
  if (!zephyl || !zephyl->traces) return;
  for (int k = 0; k < n && k < zephyl->inTraceCount; ++k) {
    // ComputeAbsorb left these at 0.0; subtracting an offset would turn them into false readings.
    if (map[k] == 0) continue;
    out[k] -= zephyl->traces[k].cOffset;
    out[n + k] -= zephyl->traces[k].aOffset;
  }
}

int ZephylMeter::HasDiagnostics() {
  const ZephylMeterConfig* zephyl = GetZephylConfig();
  return zephyl && zephyl->minRCounts > 0.0 ? 1 : 0;
}
