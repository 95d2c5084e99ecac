#include "files/quorl_file.h"

#include <algorithm>

QuorlFile::QuorlFile(const std::string& path, const std::string& portname) : MeterFile(path, portname) {}

int QuorlFile::GetTraceCount() { return kTraceCount; }
int QuorlFile::GetInTraceCount() { return kInTraceCount; }

int QuorlFile::GetTraceMap(int* map) {
  std::fill(map, map + kMaxTraces, 0);
  // Absorption (3) and attenuation (5) in groups of three.
  for (int i = 0; i < kTraceCount; ++i) map[i] = (i / 3) % 2 == 0 ? 3 : 5;
  return kTraceCount;
}
