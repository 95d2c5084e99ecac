// The NCCSV archive of a recording (NCCSV 1.2, the NetCDF-compatible CSV that ERDDAP data servers
// read): the NetCDF file's content as a table. Its metadata section holds the same global and variable
// attributes with their types; a and c, which are two-dimensional in the NetCDF file, become one column
// per wavelength ("a_412"), each with the variable's attributes and its radiation_wavelength. Numbers
// are written as the shortest text that reads back as the same double, so every value equals the
// NetCDF file's to the bit.
#pragma once

#include <memory>
#include <string>

#include "cli/spooled_export.h"

class NccsvExport : public SpooledExport {
 public:
  static int Create(ExportLayout layout, const std::string& output, OutputMode mode, bool* made,
                    std::unique_ptr<ExportWriter>* writer);

 protected:
  int AddRow(const ExportRow& row) override;
  int WriteHead(FILE* out, const ExportCoverage& coverage) override;
  int WriteTail(FILE* out) override;

 private:
  using SpooledExport::SpooledExport;
  std::string line_;
};
