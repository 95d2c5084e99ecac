// The SeaBASS archive of a recording (NASA's SeaWiFS Bio-optical Archive and Storage System file
// format): a header of "/key=value" lines between /begin_header and /end_header, then one comma-separated
// row per record.
//
// Header: the keys the archive requires, from the user's metadata file (investigators, affiliations,
// contact, experiment, cruise, documents, calibration_files, data_type, water_depth, and
// measurement_depth when the meter records no depth) and from the data (data_file_name, start_date,
// end_date, start_time and end_time in GMT, the bounding latitudes and longitudes of a fixed station,
// missing, delimiter, fields, units). Values hold no blanks: a blank in a user's value becomes "_", as
// the format asks. Rows: date (yyyymmdd) and time (hh:mm:ss.sss, GMT), then the values with five decimals
// (as data files print them), -9999 (the /missing value) where nothing was measured. Fields: apg<nm>
// and cpg<nm>, absorption and attenuation by everything in the water but the water itself (the meter
// reads 0 in pure water), Wt (water temperature) and depth; /fields and /units name every column of
// every row.
#pragma once

#include <memory>
#include <string>

#include "cli/export_metadata.h"
#include "cli/spooled_export.h"

class SeabassExport : public SpooledExport {
 public:
  // The value written for what was not measured.
  static constexpr const char* kMissing = "-9999";

  // The header keys missing from `metadata` for a SeaBASS file of `layout`, and whether its times are
  // UTC: an empty text when a file can be written, else what to give.
  static std::string Refusal(const ExportLayout& layout, const ExportMetadata& metadata);
  static int Create(ExportLayout layout, const ExportMetadata& metadata, const std::string& output, OutputMode mode,
                    bool* made, std::unique_ptr<ExportWriter>* writer);

 protected:
  int AddRow(const ExportRow& row) override;
  int WriteHead(FILE* out, const ExportCoverage& coverage) override;

 private:
  SeabassExport(ExportLayout layout, ExportMetadata metadata, std::string path);
  const ExportMetadata metadata_;
  std::string line_;
};
