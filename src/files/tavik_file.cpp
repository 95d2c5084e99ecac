#include "files/tavik_file.h"

#include <algorithm>

TavikFile::TavikFile(const std::string& path, const std::string& portname) : MeterFile(path, portname) {}

int TavikFile::GetTraceCount() { return kTraceCount; }
int TavikFile::GetInTraceCount() { return kInTraceCount; }

int TavikFile::GetTraceMap(int* map) {
  std::fill(map, map + kMaxTraces, 0);
  // Absorption (3) and attenuation (5) in groups of three.
  for (int i = 0; i < kTraceCount; ++i) map[i] = (i / 3) % 2 == 0 ? 3 : 5;
  return kTraceCount;
}
