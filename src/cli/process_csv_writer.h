// ProcessCsvWriter: the corrected and flagged records as CSV. The processing's parameters come first,
// one comment line each ("# processing_temperature_source: ..."); then the header row and the columns
// of `export --format csv` (time, every trace, internal and external temperature, depth) with the trace
// columns holding corrected values (six decimals; empty when missing); then one flag column per trace,
// "<trace>_qc", and "qc", the record's summary flag (1 pass, 2 not evaluated, 3 suspect, 4 fail,
// 9 missing).
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "cli/processed_writer.h"

class ProcessCsvWriter : public ProcessedWriter {
 public:
  ~ProcessCsvWriter() override;
  int Begin(const std::string& path, const std::string& shownName, const RecordingInfo& recording,
            const TraceLayout& layout, const std::vector<MetadataEntry>& metadata) override;
  int Write(const ProcessedRecord& record) override;
  int Finish() override;

 private:
  int Failed();

  struct Reading {
    char* Write(char* out, double value);
    double last = 0.0;
    char text[40] = {};
    std::size_t length = 0;
  };

  FILE* out_ = nullptr;
  std::string shownName_;
  std::unique_ptr<IsoClock> clock_;
  std::size_t traces_ = 0;
  std::vector<char> row_;
  std::vector<char> buffer_;
  Reading readings_[3];  // internal and external temperature, depth
};
