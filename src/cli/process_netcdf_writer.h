// ProcessNetCdfWriter: the corrected and flagged records as NetCDF-4 in the layout of `export
// --format netcdf` (dimension "time"; variable "time"; one variable per trace named after it with its
// wavelength and channel; "internal_temperature", "external_temperature", "depth"; the recording's
// configuration block, id, serial number and bin size as global attributes), the trace variables
// holding corrected values (NaN, the fill value, where missing). Each trace variable names its flag
// variable "<trace>_qc" in `ancillary_variables`; the flags (bytes) carry `flag_values` 1 2 3 4 9 and
// `flag_meanings` "PASS NOT_EVALUATED SUSPECT FAIL MISSING"; "qc" is the record's summary flag. Every
// parameter of the processing is a global attribute "processing_...".
#pragma once

#include <vector>

#include "cli/processed_writer.h"

class ProcessNetCdfWriter : public ProcessedWriter {
 public:
  ~ProcessNetCdfWriter() override;
  int Begin(const std::string& path, const std::string& shownName, const RecordingInfo& recording,
            const TraceLayout& layout, const std::vector<MetadataEntry>& metadata) override;
  int Write(const ProcessedRecord& record) override;
  int Finish() override;
  bool LibraryBroken() const override { return failure_ != 0; }

 private:
  bool Ok(int result);
  int Fail();
  bool Text(int var, const char* name, const std::string& value);
  bool Flags(int var);
  bool Put();

  std::string shownName_;
  int id_ = -1;
  int failure_ = 0;
  int systemError_ = 0;  // errno at the first failure
  std::size_t traces_ = 0;
  int timeVar_ = -1;
  std::vector<int> valueVars_;  // per trace
  std::vector<int> flagVars_;   // per trace
  int intTempVar_ = -1, extTempVar_ = -1, depthVar_ = -1, summaryVar_ = -1;
  // Records gathered a chunk at a time, column by column.
  std::vector<std::vector<double>> numbers_;     // time, the traces, temperatures, depth
  std::vector<std::vector<signed char>> flags_;  // the traces' flags, then the summary
  std::size_t written_ = 0;
};
