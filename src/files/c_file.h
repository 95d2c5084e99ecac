// CFile: the data file of the single attenuation meter: 3 values per record line.
// Its trace map names no trace kinds (all entries 0), unlike the meter itself.
#pragma once

#include <memory>
#include <string>

#include "files/frame_file.h"

class CFile : public FrameFile<CFile> {
 public:
  static constexpr int kTraceCount = 3;
  static constexpr int kInTraceCount = 3;

  // The owner may be a std::unique_ptr of CFile, MeterFile, DataFile or Source.
  template <class Owner>
  static int New(std::unique_ptr<Owner>& file, const std::string& path, const std::string& portname = "") {
    return Create<CFile>(file, path, portname);
  }

 protected:
  friend class MeterFile;
  CFile(const std::string& path, const std::string& portname);
};
