// FrameFile: the part of a meter's data-file model that its constants decide. `Model` (the class
// deriving from FrameFile<Model>) declares kTraceCount and kInTraceCount, and kTraceMap when its
// record lines name their trace kinds; without kTraceMap the file keeps MeterFile's all-zero map.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>

#include "files/meter_file.h"

template <class Model>
class FrameFile : public MeterFile {
 public:
  int GetTraceCount() override { return Model::kTraceCount; }
  int GetInTraceCount() override { return Model::kInTraceCount; }
  int GetTraceMap(int* map) override {
    int count = MeterFile::GetTraceMap(map);
    if constexpr (requires { Model::kTraceMap; }) {
      std::copy(std::begin(Model::kTraceMap), std::end(Model::kTraceMap), map);
    }
    return count;
  }

 protected:
  FrameFile(const std::string& path, const std::string& portname) : MeterFile(path, portname) {}
};
