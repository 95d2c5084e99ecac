// CMeter: the single attenuation meter: 3 attenuation values per record, ten records per
// frame (frame length 139).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/c_file.h"
#include "input/frame_meter.h"

class CMeter : public FrameMeter<CMeter, CFile> {
 public:
  static constexpr const char* kClassName = "CMeter";
  static constexpr int kTraceCount = 3;
  static constexpr int kInTraceCount = 3;
  static constexpr int kSamplesPerRec = 10;
  static constexpr int kRefLineLen = 51;
  static constexpr int kDataLineLen = 28;
  // 3: absorption trace, 5: attenuation trace.
  static constexpr int32_t kTraceMap[kTraceCount] = {5, 5, 5};

  // The owner may be a std::unique_ptr of CMeter, Meter, Device or Source.
  template <class Owner>
  static int New(std::unique_ptr<Owner>& meter, const std::string& filename, const std::string& portname) {
    return Create<CMeter>(meter, filename, portname);
  }

 protected:
  friend class Meter;
  CMeter(const std::string& filename, const std::string& portname);
};
