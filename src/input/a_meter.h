// AMeter: the single absorption meter: 3 absorption values per record, ten records per
// frame (frame length 139).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/a_file.h"
#include "input/frame_meter.h"

class AMeter : public FrameMeter<AMeter, AFile> {
 public:
  static constexpr const char* kClassName = "AMeter";
  static constexpr int kTraceCount = 3;
  static constexpr int kInTraceCount = 3;
  static constexpr int kSamplesPerRec = 10;
  static constexpr int kRefLineLen = 51;
  static constexpr int kDataLineLen = 28;
  // 3: absorption trace, 5: attenuation trace.
  static constexpr int32_t kTraceMap[kTraceCount] = {3, 3, 3};

  // The owner may be a std::unique_ptr of AMeter, Meter, Device or Source.
  template <class Owner>
  static int New(std::unique_ptr<Owner>& meter, const std::string& filename, const std::string& portname) {
    return Create<AMeter>(meter, filename, portname);
  }

 protected:
  friend class Meter;
  AMeter(const std::string& filename, const std::string& portname);
};
