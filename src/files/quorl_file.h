// QuorlFile: the data file of the nine-wavelength a/c meter: 18 values per record line.
// Trace map: 3, 3, 3, 5, 5, 5 repeated three times: a group of three absorption traces, then three
// attenuation traces, per wavelength triple.
#pragma once

#include <memory>
#include <string>

#include "files/meter_file.h"

class QuorlFile : public MeterFile {
 public:
  static constexpr int kTraceCount = 18;
  static constexpr int kInTraceCount = 18;

  // The owner may be a std::unique_ptr of QuorlFile, MeterFile, DataFile or Source.
  template <class Owner>
  static int New(std::unique_ptr<Owner>& file, const std::string& path, const std::string& portname = "") {
    return Create<QuorlFile>(file, path, portname);
  }

  int GetTraceCount() override;
  int GetInTraceCount() override;
  int GetTraceMap(int* map) override;

 protected:
  friend class MeterFile;
  QuorlFile(const std::string& path, const std::string& portname);
};
