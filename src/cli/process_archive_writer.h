// ProcessArchiveWriter: the corrected and flagged records in the CF layout of `export --format netcdf`
// (or `nccsv`): a(time, wavelength_a) and c(time, wavelength_c) over their radiation_wavelength
// coordinates, holding corrected values (NaN, the fill value, where missing), the temperatures and
// depth, and the quality flags as CF ancillary variables: "a_qc" and "c_qc" on the same axes as the
// values they flag (and "<trace>_qc" beside any other trace), named in the values'
// ancillary_variables, bytes with flag_values 1 2 3 4 9 and flag_meanings "PASS NOT_EVALUATED SUSPECT
// FAIL MISSING"; "qc" is the record's summary flag. Times are UTC when the recording's metadata file
// says how its clock stood, as in export. Every parameter of the processing is a global attribute
// "processing_..."; the recording's ancillary file, when it gave the water, gives the positions too
// (a trajectory, as export makes one).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/export_recording.h"
#include "cli/export_writer.h"
#include "cli/processed_writer.h"

class ProcessArchiveWriter : public ProcessedWriter {
 public:
  // `format` is "netcdf" or "nccsv"; `recording` is the data file as export describes it; `sources`
  // what the ancillary rows the records come with hold.
  ProcessArchiveWriter(std::string format, Recording recording, ExportSources sources);
  int Begin(const std::string& path, const std::string& shownName, const RecordingInfo& recording,
            const TraceLayout& layout, const std::vector<MetadataEntry>& metadata) override;
  int Write(const ProcessedRecord& record) override;
  int Finish() override;
  bool LibraryBroken() const override { return failed_ && format_ == "netcdf"; }

 private:
  const std::string format_;
  const Recording recording_;
  const ExportSources sources_;
  std::unique_ptr<ExportWriter> writer_;
  bool failed_ = false;
};
