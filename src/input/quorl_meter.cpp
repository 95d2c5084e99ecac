#include "input/quorl_meter.h"

#include "files/quorl_file.h"

QuorlMeter::QuorlMeter(const std::string& filename, const std::string& portname) : Meter(filename, portname) {}

int QuorlMeter::NewBuffer(std::unique_ptr<DataBuffer>& buffer, DPort* port) {
  DebugMsg("quorl new buffer", 0);
  int result = MakeBinBuffer(buffer, port, kInTraceCount, kSamplesPerRec);
  DebugMsg("quorl end new buffer", 0);
  return result;
}

void QuorlMeter::DisposeBuffer(std::unique_ptr<DataBuffer>& buffer) { buffer.reset(); }

int QuorlMeter::NewDataFile(std::unique_ptr<DataFile>& file, const std::string& path) {
  return MakeDataFile<QuorlFile>(file, path);
}

int QuorlMeter::GetRefLineLen() { return kRefLineLen; }
int QuorlMeter::GetDataLineLen() { return kDataLineLen; }
int QuorlMeter::GetTraceCount() { return kTraceCount; }
int QuorlMeter::GetInTraceCount() { return kInTraceCount; }
int QuorlMeter::GetSamplesPerRec() { return kSamplesPerRec; }
int QuorlMeter::GetTraceMap(int* map) { return FillTraceMap(map, kTraceMap, kTraceCount); }

int QuorlMeter::HasDiagnostics() { return config->minRCounts > 0.0 ? 1 : 0; }
int QuorlMeter::HasExtTemp() { return (config->auxCaps & 1) ? 1 : 0; }
