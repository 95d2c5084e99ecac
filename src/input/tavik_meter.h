// TavikMeter: the three-wavelength a/c meter: 6 values per record (three absorption, then
// three attenuation traces), ten records per frame (frame length 238). Its recordings are written by
// the nine-wavelength file class with the meter's own six-trace configuration.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/quorl_file.h"
#include "input/frame_meter.h"

class TavikMeter : public FrameMeter<TavikMeter, QuorlFile> {
 public:
  static constexpr const char* kClassName = "TavikMeter";
  static constexpr int kTraceCount = 6;
  static constexpr int kInTraceCount = 6;
  static constexpr int kSamplesPerRec = 10;
  static constexpr int kRefLineLen = 171;
  static constexpr int kDataLineLen = 148;
  // 3: absorption trace, 5: attenuation trace.
  static constexpr int32_t kTraceMap[kTraceCount] = {3, 3, 3, 5, 5, 5};

  // The owner may be a std::unique_ptr of TavikMeter, Meter, Device or Source.
  template <class Owner>
  static int New(std::unique_ptr<Owner>& meter, const std::string& filename, const std::string& portname) {
    return Create<TavikMeter>(meter, filename, portname);
  }

 protected:
  friend class Meter;
  TavikMeter(const std::string& filename, const std::string& portname);
};
