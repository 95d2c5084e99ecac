// AFile: the data file of the single absorption meter: 3 values per record line.
// Its trace map names no trace kinds (all entries 0), unlike the meter itself.
#pragma once

#include <memory>
#include <string>

#include "files/frame_file.h"

class AFile : public FrameFile<AFile> {
 public:
  static constexpr int kTraceCount = 3;
  static constexpr int kInTraceCount = 3;

  // The owner may be a std::unique_ptr of AFile, MeterFile, DataFile or Source.
  template <class Owner>
  static int New(std::unique_ptr<Owner>& file, const std::string& path, const std::string& portname = "") {
    return Create<AFile>(file, path, portname);
  }

 protected:
  friend class MeterFile;
  AFile(const std::string& path, const std::string& portname);
};
