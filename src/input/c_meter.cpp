#include "input/c_meter.h"

#include "files/c_file.h"

CMeter::CMeter(const std::string& filename, const std::string& portname) : Meter(filename, portname) {}

int CMeter::NewBuffer(std::unique_ptr<DataBuffer>& buffer, DPort* port) {
  return MakeBinBuffer(buffer, port, kInTraceCount, kSamplesPerRec);
}

void CMeter::DisposeBuffer(std::unique_ptr<DataBuffer>& buffer) { buffer.reset(); }

int CMeter::NewDataFile(std::unique_ptr<DataFile>& file, const std::string& path) {
  return MakeDataFile<CFile>(file, path);
}

int CMeter::GetRefLineLen() { return kRefLineLen; }
int CMeter::GetDataLineLen() { return kDataLineLen; }
int CMeter::GetTraceCount() { return kTraceCount; }
int CMeter::GetInTraceCount() { return kInTraceCount; }
int CMeter::GetSamplesPerRec() { return kSamplesPerRec; }
int CMeter::GetTraceMap(int* map) { return FillTraceMap(map, kTraceMap, kTraceCount); }
