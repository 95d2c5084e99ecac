#include "files/c_file.h"

CFile::CFile(const std::string& path, const std::string& portname) : MeterFile(path, portname) {}

int CFile::GetTraceCount() { return kTraceCount; }
int CFile::GetInTraceCount() { return kInTraceCount; }
