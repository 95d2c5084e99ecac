// FrameMeter: the part of a meter model that its constants decide. `Model` (the class deriving from
// FrameMeter<Model, File>) declares kTraceCount, kInTraceCount, kSamplesPerRec, kRefLineLen,
// kDataLineLen and kTraceMap; its recordings are written by the data-file class `File`.
#pragma once

#include <memory>
#include <string>

#include "input/meter.h"

template <class Model, class File>
class FrameMeter : public Meter {
 public:
  int NewBuffer(std::unique_ptr<DataBuffer>& buffer, DPort* port) override {
    return MakeBinBuffer(buffer, port, Model::kInTraceCount, Model::kSamplesPerRec);
  }
  void DisposeBuffer(std::unique_ptr<DataBuffer>& buffer) override { buffer.reset(); }
  // A File for `path` carrying a copy of this meter's configuration.
  int NewDataFile(std::unique_ptr<DataFile>& file, const std::string& path) override {
    return MakeDataFile<File>(file, path);
  }
  int GetRefLineLen() override { return Model::kRefLineLen; }
  int GetDataLineLen() override { return Model::kDataLineLen; }
  int GetTraceCount() override { return Model::kTraceCount; }
  int GetInTraceCount() override { return Model::kInTraceCount; }
  int GetSamplesPerRec() override { return Model::kSamplesPerRec; }
  int GetTraceMap(int* map) override { return FillTraceMap(map, Model::kTraceMap, Model::kTraceCount); }

 protected:
  FrameMeter(const std::string& filename, const std::string& portname) : Meter(filename, portname) {}
};
