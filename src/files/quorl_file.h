// QuorlFile: the data file of the nine-wavelength a/c meter: 18 values per record line.
// Trace map: 3, 3, 3, 5, 5, 5 repeated three times: a group of three absorption traces, then three
// attenuation traces, per wavelength triple.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/frame_file.h"

class QuorlFile : public FrameFile<QuorlFile> {
 public:
  static constexpr int kTraceCount = 18;
  static constexpr int kInTraceCount = 18;
  // 3: absorption trace, 5: attenuation trace.
  static constexpr int32_t kTraceMap[kTraceCount] = {3, 3, 3, 5, 5, 5, 3, 3, 3, 5, 5, 5, 3, 3, 3, 5, 5, 5};

  // The owner may be a std::unique_ptr of QuorlFile, MeterFile, DataFile or Source.
  template <class Owner>
  static int New(std::unique_ptr<Owner>& file, const std::string& path, const std::string& portname = "") {
    return Create<QuorlFile>(file, path, portname);
  }

  // As the recording meter: the external temperature sensor of the recorded configuration's
  // auxiliary capabilities (bit value 1), so that a replay shows the temperature it recorded.
  int HasExtTemp() override;

 protected:
  friend class MeterFile;
  QuorlFile(const std::string& path, const std::string& portname);
};
