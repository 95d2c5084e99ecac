#include "input/a_meter.h"

#include "files/a_file.h"

AMeter::AMeter(const std::string& filename, const std::string& portname) : Meter(filename, portname) {}

int AMeter::NewBuffer(std::unique_ptr<DataBuffer>& buffer, DPort* port) {
  return MakeBinBuffer(buffer, port, kInTraceCount, kSamplesPerRec);
}

void AMeter::DisposeBuffer(std::unique_ptr<DataBuffer>& buffer) { buffer.reset(); }

int AMeter::NewDataFile(std::unique_ptr<DataFile>& file, const std::string& path) {
  return MakeDataFile<AFile>(file, path);
}

int AMeter::GetRefLineLen() { return kRefLineLen; }
int AMeter::GetDataLineLen() { return kDataLineLen; }
int AMeter::GetTraceCount() { return kTraceCount; }
int AMeter::GetInTraceCount() { return kInTraceCount; }
int AMeter::GetSamplesPerRec() { return kSamplesPerRec; }
int AMeter::GetTraceMap(int* map) { return FillTraceMap(map, kTraceMap, kTraceCount); }

int AMeter::Open() { return Meter::Open(); }
int AMeter::ReadData(SourceLine& line) { return Meter::ReadData(line); }
