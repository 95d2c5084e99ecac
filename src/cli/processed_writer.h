// ProcessedWriter: where `marsolt-cli process` puts its corrected and flagged records: a CSV file
// (process_csv_writer.h) or a NetCDF-4 or NCCSV file (process_archive_writer.h), each in the layout of
// `export`, with the flags beside the values and the record's summary flag after them, and the
// processing's parameters as metadata.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/recording_info.h"
#include "processing/trace_layout.h"

struct AncillaryRow;

// One parameter of the processing, as the output's metadata states it.
struct MetadataEntry {
  std::string key;   // a NetCDF attribute name ("processing_scattering_method")
  std::string text;  // its value as text
  bool numeric = false;
  double number = 0.0;  // its value, when `numeric`
};

struct ProcessedRecord {
  int32_t time = 0;      // milliseconds since the recording's first record
  double intTemp = 0.0;  // -100 when there is no reading
  double extTemp = 0.0;
  double depth = 0.0;
  const double* values = nullptr;  // one per trace; NaN is missing
  const int* flags = nullptr;      // one per trace
  int summary = 0;
  const AncillaryRow* ancillary = nullptr;  // the record's row of the recording's ancillary file, if any
};

class ProcessedWriter {
 public:
  virtual ~ProcessedWriter() = default;
  // Starts the file at `path` (the command's work file): SUCCESS, or a status after a reason line
  // that names `shownName`.
  virtual int Begin(const std::string& path, const std::string& shownName, const RecordingInfo& recording,
                    const TraceLayout& layout, const std::vector<MetadataEntry>& metadata) = 0;
  virtual int Write(const ProcessedRecord& record) = 0;
  // Ends the file and closes it: SUCCESS, or a status after a reason line.
  virtual int Finish() = 0;
  // True after a failure that leaves the file's library unable to close it or to end the process
  // normally.
  virtual bool LibraryBroken() const { return false; }
};

// The header name of a trace's column in `export --format csv`: "a412 (1/m)".
std::string TraceColumnName(const std::string& name, TraceChannel channel);
