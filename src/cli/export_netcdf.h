// The NetCDF-4 archive of a recording: the layout of export_layout.h as dimensions, coordinate
// variables and variables with their CF attributes, and the ACDD discovery attributes, written a chunk
// of records at a time so that memory does not grow with the recording's length.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "cli/export_writer.h"

class NetCdfExport : public ExportWriter {
 public:
  // Records written at a time; also the chunk length of every variable along time.
  static constexpr std::size_t kChunk = 4096;

  ~NetCdfExport() override;
  // Creates `output` (with OutputMode::Replace an existing file is replaced; one that another program
  // holds is refused untouched) and defines the layout's dimensions, variables and attributes. *made
  // tells whether `output` was made (and is to be removed if the export fails).
  static int Create(ExportLayout layout, const std::string& output, OutputMode mode, bool* made,
                    std::unique_ptr<ExportWriter>* writer);

 protected:
  int AddRow(const ExportRow& row) override;
  int Close(const ExportCoverage& coverage) override;

 private:
  NetCdfExport(ExportLayout layout, std::string path);
  bool Ok(int result);
  int Fail();
  bool PutAttributes(int var, const std::vector<ExportAttribute>& attributes);
  int Define();
  bool Flush();

  const std::string path_;
  // The output opened through output_file.h, held open only for its lock: the library writes the file
  // by name, and no other writer may take it meanwhile.
  FILE* lock_ = nullptr;
  int id_ = -1;
  int failure_ = 0;
  int timeVar_ = -1;
  std::vector<int> vars_;                     // per variable of the layout, -1 for none
  std::vector<std::vector<double>> buffers_;  // per variable: the values of the records not yet written
  std::vector<double> times_;
  std::vector<signed char> bytes_;  // a byte variable's values as they are written
  std::size_t written_ = 0;
};
