// ZephylMeter: the hyperspectral a/c meter, up to 100 wavelengths per channel (an attenuation and an
// absorption channel: 200 traces from 100 input channels). One data record per frame, read through a
// ZephylBuffer and calibrated with a ZephylMeterConfig. Trace k (k < 100) of a line is the c value of
// wavelength index k, trace 100 + k its a value; the meter measures only every skip-th wavelength,
// which the trace map follows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/error.h"
#include "files/zephyl_meter_config.h"
#include "input/meter.h"

struct DiagData;

class ZephylMeter : public Meter {
 public:
  static constexpr const char* kClassName = "ZephylMeter";
  using ConfigClass = ZephylMeterConfig;
  static constexpr int kTraceCount = 200;
  static constexpr int kInTraceCount = 100;
  static constexpr int kSamplesPerRec = 1;
  static constexpr int kRefLineLen = 51;
  static constexpr int kDataLineLen = 28;
  // Each c and a ratio is held at or above this, so that a count of 0 gives a bounded value.
  static constexpr double kRatioFloor = 0.0005;
  // The time counter wraps at 2^32 milliseconds: 2^32 / 10 counter units, rounded up.
  static constexpr int64_t kCounterPeriod = 429496730;

  // The owner may be a std::unique_ptr of ZephylMeter, Meter, Device or Source.
  template <class Owner>
  static int New(std::unique_ptr<Owner>& meter, const std::string& filename, const std::string& portname) {
    DebugMsg("Zephyl new", 0);
    int result = Create<ZephylMeter>(meter, filename, portname);
    DebugMsg("Zephyl new end", 0);
    return result;
  }

  // Meter's reset; then a configuration skip that differs from the meter's turns a success or a serial
  // mismatch into ERR_SKIP_MISMATCH (the meter stays open).
  int Reset() override;
  int NewBuffer(std::unique_ptr<DataBuffer>& buffer, DPort* port) override;
  void DisposeBuffer(std::unique_ptr<DataBuffer>& buffer) override;
  // A ZephylFile for `path` carrying a copy of this meter's configuration.
  int NewDataFile(std::unique_ptr<DataFile>& file, const std::string& path) override;
  int GetRefLineLen() override { return kRefLineLen; }
  int GetDataLineLen() override { return kDataLineLen; }
  int GetTraceCount() override { return kTraceCount; }
  int GetInTraceCount() override { return kInTraceCount; }
  int GetSamplesPerRec() override { return kSamplesPerRec; }
  int NewConfig() override;
  // Writes nothing: a line's text carries only temperatures, sample rate and depth.
  int WriteRefs(const RefRecord& ref, char*& cursor, const char* end) override;
  // n wavelengths in, 2n values out (c values, then a values), both channels over one reference.
  void ComputeAbsorb(int n, double out[], const double signal[], double T, const double reference[],
                     const int32_t map[]) override;
  void ComputeUnCorrAbsorb(int n, double out[], const double signal[], double T, const double reference[],
                           const int32_t map[]) override;
  int HasDepth() override { return 1; }
  // 5 at every skip-th c trace, 3 at every skip-th a trace (skip: the meter's, from the last Reset),
  // 0 elsewhere; with skip 3 traces 99 and 199 are 0 too. Entries past 199 are left alone. 200.
  int GetTraceMap(int* map) override;

  ZephylMeterConfig* GetZephylConfig();

  // The configuration enables the self-check with a reference-count limit above 0.
  int HasDiagnostics() override;
  // The self-check in clean water (src/diagnostics/zephyl_diagnostics.cpp): samples shown live against
  // the configuration's limits until Done or a 3 s silence, then the report.
  int Diagnostics() override;
  // Resets the meter (ERR_SERIAL_MISMATCH lets the check go on; ERR_SKIP_MISMATCH does not) and fills
  // the wavelengths in use and the limits.
  int StartDiagnostics(DiagData& data);
  // One record into history slot `slot` (advanced), the statistics and nonconformity over
  // min(sampleCount, 30) samples and, with a panel, its redraw. 1, ERR_NO_DATA for a skipped record, or
  // the buffer's failure.
  int RefreshDiagnostics(DiagData& data, int panel, int& slot, int sampleCount);
  // Asks for the report file and writes the report into it.
  int DiagReport(DiagData& data);
  // The report's text.
  void WriteDiagReport(FILE* file, const DiagData& data);

 protected:
  friend class Meter;
  ZephylMeter(const std::string& filename, const std::string& portname);
  int64_t CounterPeriod() const override { return kCounterPeriod; }

 public:
  // The counter is the meter's clock in units of 10 ms.
  double CounterRate() override { return 100.0; }
};
