// The archive formats of marsolt-cli export (NetCDF, NCCSV, SeaBASS) behind one small interface: a
// writer is made with the recording's layout (export_layout.h), then receives the records one at a
// time, then finishes the file. Each format lives in a file of its own (export_netcdf.cpp,
// export_nccsv.cpp, export_seabass.cpp); none keeps more than a chunk of records in memory.
#pragma once

#include <memory>
#include <string>

#include "cli/export_coverage.h"
#include "cli/export_layout.h"
#include "cli/export_metadata.h"
#include "platform/output_file.h"

struct SourceLine;

class ExportWriter {
 public:
  virtual ~ExportWriter() = default;
  // One record of the data file, with its ancillary row (null when it has none).
  int Add(const SourceLine& record, const AncillaryRow* ancillary = nullptr);
  // One record, as processed records come.
  int Add(const ExportRecord& record);
  // Everything after the last record. The file is complete only when this gives SUCCESS.
  int Finish();

 protected:
  explicit ExportWriter(ExportLayout layout) : layout_(std::move(layout)) {}
  virtual int AddRow(const ExportRow& row) = 0;
  // `coverage` holds what the data cover, for the attributes that say it.
  virtual int Close(const ExportCoverage& coverage) = 0;

  // The file's name in messages: the output's, also while it is written under another (a work file).
  const std::string& Shown(const std::string& path) const {
    return layout_.outputName.empty() ? path : layout_.outputName;
  }

  const ExportLayout layout_;

 private:
  ExportRow row_;
  ExportCoverage coverage_;
};

// Why `format` cannot be written from this layout and metadata (a SeaBASS file needs UTC and its
// required header keys), or an empty text when it can. Checked before any file is made.
std::string ExportRefusal(const std::string& format, const ExportLayout& layout, const ExportMetadata& metadata);

// The writer of `format` ("netcdf", "nccsv" or "seabass"), with `output` made (as `mode` says, see
// output_file.h). SUCCESS, or the status of the failure with a line on standard error naming the file
// and the reason. *made tells whether `output` was made, so that a failed export removes only its own.
int NewExportWriter(const std::string& format, ExportLayout layout, const ExportMetadata& metadata,
                    const std::string& output, OutputMode mode, bool* made, std::unique_ptr<ExportWriter>* writer);
