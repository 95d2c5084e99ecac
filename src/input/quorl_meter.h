// QuorlMeter: the nine-wavelength a/c meter: 18 values per record, ten records per frame
// (frame length 634). Its traces come in groups of three absorption then three attenuation traces,
// three times over, in the order of the values in each record and reference set.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/error.h"
#include "files/quorl_file.h"
#include "input/frame_meter.h"

struct DiagData;

class QuorlMeter : public FrameMeter<QuorlMeter, QuorlFile> {
 public:
  static constexpr const char* kClassName = "QuorlMeter";
  static constexpr int kTraceCount = 18;
  static constexpr int kInTraceCount = 18;
  static constexpr int kSamplesPerRec = 10;
  static constexpr int kRefLineLen = 171;
  static constexpr int kDataLineLen = 148;
  // 3: absorption trace, 5: attenuation trace.
  static constexpr int32_t kTraceMap[kTraceCount] = {3, 3, 3, 5, 5, 5, 3, 3, 3, 5, 5, 5, 3, 3, 3, 5, 5, 5};

  // The owner may be a std::unique_ptr of QuorlMeter, Meter, Device or Source.
  template <class Owner>
  static int New(std::unique_ptr<Owner>& meter, const std::string& filename, const std::string& portname) {
    DebugMsg("quorl new", 0);
    int result = Create<QuorlMeter>(meter, filename, portname);
    DebugMsg("quorl new end", 0);
    return result;
  }

  // FrameMeter's buffer, between debug messages.
  int NewBuffer(std::unique_ptr<DataBuffer>& buffer, DPort* port) override;
  // The configuration enables the self-check with a reference-count limit above 0.
  int HasDiagnostics() override;
  // Bit value 1 of the configuration's auxiliary capabilities: an external temperature sensor.
  int HasExtTemp() override;

  // The self-check in clean water (src/diagnostics/quorl_diagnostics.cpp): samples shown live against
  // the configuration's limits until Done or a 2 s silence, then the report.
  int Diagnostics() override;
  // Resets the meter (ERR_SERIAL_MISMATCH lets the check go on) and fills the wavelengths and limits.
  int StartDiagnostics(DiagData& data);
  // One record into history slot `slot` (advanced), the statistics over min(sampleCount, 30) samples
  // and, with a panel, its redraw. 1, ERR_NO_DATA for a skipped record, or the buffer's failure.
  int RefreshDiagnostics(DiagData& data, int panel, int& slot, int sampleCount);
  // Asks for the report file and writes the report into it.
  int DiagReport(DiagData& data);
  // The report's text.
  void WriteDiagReport(FILE* file, const DiagData& data);

 protected:
  friend class Meter;
  QuorlMeter(const std::string& filename, const std::string& portname);
};
