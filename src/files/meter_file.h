// MeterFile: the data file of a meter. It owns a configuration of the meter's kind, writes the
// recording meter's configuration as the file's configuration block, reads that block back on
// replay, and reads and writes the record lines. The model classes (QuorlFile, TavikFile, AFile,
// CFile) fix the trace counts and the trace map.
//
// Configuration block: the ".dev" text of meter_config.h, written by the recording meter (the
// writer) and read by the file's own configuration; it is followed by DataFile's bin-size line.
#pragma once

#include <memory>
#include <new>
#include <string>

#include "core/status.h"
#include "files/config.h"
#include "files/data_file.h"

// Internal codes of the operations that every model class provides.
constexpr int METERFILE_ERR_TRACE_COUNT = -10701;
constexpr int METERFILE_ERR_IN_TRACE_COUNT = -10702;

class MeterFile : public DataFile {
 public:
  int GetTraceCount() override;
  int GetInTraceCount() override;
  int GetHeading(int index, std::string& text) override;
  int GetColors(int* colors) override;
  int GetWavelengths(double* wavelengths) override;
  // Makes the empty configuration of the model (with the object's own trace counts) into `config`.
  virtual int NewConfig();
  // The writer's configuration, then the bin-size line.
  int WriteConfig(FILE* stream) override;
  // The configuration block into `config`, then the bin-size line.
  int ReadConfig(FILE* stream) override;
  // The next record line; sampleRate and depth follow the line read.
  int ReadData(SourceLine& line) override;
  // A lost record (status ERR_RECORD_LOST) is not written.
  int WriteData(const SourceLine& line) override;
  uint32_t GetSerialnum() override;
  double GetSampleRate() override;
  int HasDepth() override;
  double GetDepth() override;
  int GetID(std::string& text) override;
  // All kMaxTraces entries 0; returns the trace count.
  int GetTraceMap(int* map) override;
  int OpenWrite(Source* writer) override;

  // The recorded configuration: filled by the recording meter's CopyConfig, or by ReadConfig.
  Config* GetConfig() { return config.get(); }

 protected:
  MeterFile(const std::string& path, const std::string& portname);

  // Makes a model's data file with its configuration: the pattern of every model's New.
  template <class File, class Owner>
  static int Create(std::unique_ptr<Owner>& file, const std::string& path, const std::string& portname);

  std::unique_ptr<Config> config;
  double sampleRate = 0.0;
  double depth = 0.0;
};

template <class File, class Owner>
int MeterFile::Create(std::unique_ptr<Owner>& file, const std::string& path, const std::string& portname) {
  file.reset();
  std::unique_ptr<File> made(new (std::nothrow) File(path, portname));
  if (!made) return ERR_OUT_OF_MEMORY;
  // The configuration needs the model's trace counts, which the constructor cannot ask for.
  int status = made->NewConfig();
  if (status != SUCCESS) return status;
  file = std::move(made);
  return SUCCESS;
}
