#include "input/tavik_meter.h"

#include "files/quorl_file.h"

TavikMeter::TavikMeter(const std::string& filename, const std::string& portname) : Meter(filename, portname) {}

int TavikMeter::NewBuffer(std::unique_ptr<DataBuffer>& buffer, DPort* port) {
  return MakeBinBuffer(buffer, port, kInTraceCount, kSamplesPerRec);
}

void TavikMeter::DisposeBuffer(std::unique_ptr<DataBuffer>& buffer) { buffer.reset(); }

int TavikMeter::NewDataFile(std::unique_ptr<DataFile>& file, const std::string& path) {
  return MakeDataFile<QuorlFile>(file, path);
}

int TavikMeter::GetRefLineLen() { return kRefLineLen; }
int TavikMeter::GetDataLineLen() { return kDataLineLen; }
int TavikMeter::GetTraceCount() { return kTraceCount; }
int TavikMeter::GetInTraceCount() { return kInTraceCount; }
int TavikMeter::GetSamplesPerRec() { return kSamplesPerRec; }
int TavikMeter::GetTraceMap(int* map) { return FillTraceMap(map, kTraceMap, kTraceCount); }
