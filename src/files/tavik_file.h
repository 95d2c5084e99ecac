// TavikFile: the data file of the three-wavelength a/c meter: 6 values per record line.
// Trace map: 3, 3, 3, 5, 5, 5: three absorption traces, then three attenuation traces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/frame_file.h"

class TavikFile : public FrameFile<TavikFile> {
 public:
  static constexpr int kTraceCount = 6;
  static constexpr int kInTraceCount = 6;
  // 3: absorption trace, 5: attenuation trace.
  static constexpr int32_t kTraceMap[kTraceCount] = {3, 3, 3, 5, 5, 5};

  // The owner may be a std::unique_ptr of TavikFile, MeterFile, DataFile or Source.
  template <class Owner>
  static int New(std::unique_ptr<Owner>& file, const std::string& path, const std::string& portname = "") {
    return Create<TavikFile>(file, path, portname);
  }

 protected:
  friend class MeterFile;
  TavikFile(const std::string& path, const std::string& portname);
};
