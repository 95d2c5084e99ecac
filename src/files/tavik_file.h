// TavikFile: the data file of the three-wavelength a/c meter: 6 values per record line.
// Trace map: 3, 3, 3, 5, 5, 5: three absorption traces, then three attenuation traces.
#pragma once

#include <memory>
#include <string>

#include "files/meter_file.h"

class TavikFile : public MeterFile {
 public:
  static constexpr int kTraceCount = 6;
  static constexpr int kInTraceCount = 6;

  // The owner may be a std::unique_ptr of TavikFile, MeterFile, DataFile or Source.
  template <class Owner>
  static int New(std::unique_ptr<Owner>& file, const std::string& path, const std::string& portname = "") {
    return Create<TavikFile>(file, path, portname);
  }

  int GetTraceCount() override;
  int GetInTraceCount() override;
  int GetTraceMap(int* map) override;

 protected:
  friend class MeterFile;
  TavikFile(const std::string& path, const std::string& portname);
};
