#include "files/a_file.h"

AFile::AFile(const std::string& path, const std::string& portname) : MeterFile(path, portname) {}

int AFile::GetTraceCount() { return kTraceCount; }
int AFile::GetInTraceCount() { return kInTraceCount; }
