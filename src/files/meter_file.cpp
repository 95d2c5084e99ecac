/*
 * Carries a meter's configuration and record lines to and from a data file. Writing takes the
 * configuration from `writer`, the recording meter, while reading fills the file's own `config`,
 * which NewConfig must have made before. Questions about headings, colours, wavelengths and the ID
 * go to `config` and fall back on DataFile while there is none.
 */
#include "files/meter_file.h"

#include <algorithm>

#include "core/source_line.h"
#include "files/meter_config.h"

MeterFile::MeterFile(const std::string& path, const std::string& portname) : DataFile(path, portname) {}

int MeterFile::GetTraceCount() { return METERFILE_ERR_TRACE_COUNT; }
int MeterFile::GetInTraceCount() { return METERFILE_ERR_IN_TRACE_COUNT; }

int MeterFile::NewConfig() {
  // A class that does not replace the two count methods gets their negative codes here, and
  // MeterConfig::New is not called.
  int traces = GetTraceCount();
  if (traces < 0) return traces;
  int inTraces = GetInTraceCount();
  if (inTraces < 0) return inTraces;
  return MeterConfig::New(config, traces, inTraces);
}

int MeterFile::GetHeading(int index, std::string& text) {
  if (!config) return DataFile::GetHeading(index, text);
  char heading[Config::kHeadingSize] = {};
  int status = config->GetHeading(index, heading);
  text = heading;
  return status;
}

int MeterFile::GetColors(int* colors) { return config ? config->GetColors(colors) : DataFile::GetColors(colors); }

int MeterFile::GetWavelengths(double* wavelengths) {
  return config ? config->GetWavelengths(wavelengths) : DataFile::GetWavelengths(wavelengths);
}

int MeterFile::WriteConfig(FILE* out) {
  // Without a recording meter there is no configuration block to write.
  if (!writer) return ERR_BAD_ARGUMENT;
  int status = writer->WriteConfig(out);
  if (status == SUCCESS) status = DataFile::WriteConfig(out);
  return status;
}

int MeterFile::ReadConfig(FILE* in) {
  if (!config) return ERR_OUT_OF_MEMORY;
  int status = config->ReadConfig(in);
  if (status == SUCCESS) status = DataFile::ReadConfig(in);
  return status;
}

int MeterFile::ReadData(SourceLine& line) {
  // Reading needs a file open for replay.
  if (!stream) return ERR_NOT_CONNECTED;
  int status = SourceLine_Read(reader, line);
  // Both members are copied whatever the status, so after a failed read they show what `line` then
  // holds: look at the status first.
  sampleRate = line.sampleRate;
  depth = line.depth;
  return status;
}

int MeterFile::WriteData(const SourceLine& line) {
  // Tested before the stream, so a lost record counts as success even when no file is open.
  if (line.status == ERR_RECORD_LOST) return SUCCESS;
  if (!stream) return ERR_NOT_CONNECTED;
  return SourceLine_Write(stream, line);
}

uint32_t MeterFile::GetSerialnum() { return config ? config->serialNum : 0; }
double MeterFile::GetSampleRate() { return sampleRate; }
int MeterFile::HasDepth() { return config && config->depthScale != 0.0 ? 1 : 0; }
double MeterFile::GetDepth() { return depth; }

int MeterFile::GetID(std::string& text) {
  if (!config) return DataFile::GetID(text);
  text = config->id;
  return SUCCESS;
}

int MeterFile::GetTraceMap(int* map) {
  std::fill(map, map + kMaxTraces, 0);
  return GetTraceCount();
}

int MeterFile::OpenWrite(Source* source) { return DataFile::OpenWrite(source); }
