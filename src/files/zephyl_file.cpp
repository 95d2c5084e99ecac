#include "files/zephyl_file.h"

#include <algorithm>
#include <cstdio>

#include "core/status.h"
#include "core/text_utils.h"
#include "files/zephyl_meter_config.h"

void ZephylTraceMap(int skip, int n, int* map) {
  std::fill(map, map + 2 * n, 0);
  if (skip < 1) return;
  for (int k = 0; k < n; k += skip) {
    map[k] = 5;
    map[n + k] = 3;
  }
  // Wavelength 99 is a multiple of 3 that the meter does not send with skip 3.
  if (skip == 3 && n > 0) {
    map[n - 1] = 0;
    map[2 * n - 1] = 0;
  }
}

ZephylFile::ZephylFile(const std::string& path, const std::string& portname) : MeterFile(path, portname) {}

int ZephylFile::NewConfig() { return ZephylMeterConfig::New(config, GetTraceCount(), GetInTraceCount()); }

ZephylMeterConfig* ZephylFile::GetZephylConfig() { return dynamic_cast<ZephylMeterConfig*>(config.get()); }

int ZephylFile::Skip() {
  const ZephylMeterConfig* zephyl = GetZephylConfig();
  return zephyl ? zephyl->skip : 1;
}

int ZephylFile::GetTraceMap(int* map) {
  std::fill(map, map + kMaxTraces, 0);
  ZephylTraceMap(Skip(), GetInTraceCount(), map);
  return GetTraceCount();
}

int ZephylFile::ReadConfig(FILE* in) {
  int status = MeterFile::ReadConfig(in);
  // The heading line names the columns for people; replay starts at the first record line.
  if (status == SUCCESS) ignore(in, '\n');
  return status;
}

int ZephylFile::WriteData(const SourceLine& line) {
  if (line.status == ERR_RECORD_LOST) return SUCCESS;
  if (!stream) return ERR_NOT_CONNECTED;
  const int skip = Skip();
  if (skip == 1) return SourceLine_Write(stream, line);
  SourceLine_Copy(line, *scratch);
  int map[kMaxTraces];
  const int traces = GetTraceMap(map);
  int kept = 0;
  for (int k = 0; k < traces && k < line.count && k < line.Capacity(); ++k)
    if (map[k] != 0) scratch->values[kept++] = line.values[k];
  scratch->count = kept;
  return SourceLine_Write(stream, *scratch);
}

int ZephylFile::ReadData(SourceLine& line) {
  if (!stream) return ERR_NOT_CONNECTED;
  const int skip = Skip();
  int status;
  if (skip == 1) {
    status = SourceLine_Read(reader, line);
  } else {
    int map[kMaxTraces];
    const int traces = GetTraceMap(map);
    // The values are spread over all the traces: a narrower line would be written past its end.
    if (line.Capacity() < traces) return ERR_BAD_ARGUMENT;
    const int count = line.count;
    const int kept = traces / skip;
    line.count = kept;
    status = SourceLine_Read(reader, line);
    // Walking backwards moves every kept value to its place before anything overwrites it.
    int next = kept - 1;
    int lastKept = -1;
    for (int k = 0, seen = 0; k < traces && seen < kept; ++k)
      if (map[k] != 0) {
        lastKept = k;
        ++seen;
      }
    for (int k = traces - 1; k >= 0; --k) {
      if (k <= lastKept && map[k] != 0 && next >= 0)
        line.values[k] = line.values[next--];
      else
        line.values[k] = 0.0;
    }
    line.count = count;
  }
  sampleRate = line.sampleRate;
  depth = line.depth;
  return status;
}

int ZephylFile::OpenWrite(Source* source) {
  int status = DataFile::OpenWrite(source);
  if (status != SUCCESS) return status;
  // The recording meter copied its configuration into this file when it made it (NewDataFile); the
  // heading line comes from that copy.
  const ZephylMeterConfig* zephyl = GetZephylConfig();
  if (zephyl && zephyl->traces) {
    for (char letter : {'c', 'a'})
      for (int i = 0; i < zephyl->inTraceCount; ++i) std::fprintf(stream, "\t%c%s", letter, zephyl->traces[i].name + 1);
  }
  std::fputc('\n', stream);
  return std::ferror(stream) ? ERR_CANT_OPEN_FILE : SUCCESS;
}
