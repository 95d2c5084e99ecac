// A text export whose head depends on the whole recording (the time it covers), written in one pass
// with memory that does not grow: the rows go to an unnamed temporary file beside the output while the
// records arrive; at the end the output gets the head, then the rows copied from the temporary file.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "cli/export_writer.h"

class SpooledExport : public ExportWriter {
 public:
  ~SpooledExport() override;

 protected:
  SpooledExport(ExportLayout layout, std::string path);
  // Makes the output and the temporary file; SUCCESS or ERR_CANT_OPEN_FILE with a reason line. *made
  // tells whether the output was made (and is to be removed if the export fails).
  int Open(OutputMode mode, bool* made);
  // The rows' stream.
  FILE* Rows() const { return rows_; }
  // The head of the file, before the rows, and its tail after them.
  virtual int WriteHead(FILE* out, const ExportCoverage& coverage) = 0;
  virtual int WriteTail(FILE* out);
  int Close(const ExportCoverage& coverage) override;

  const std::string path_;

 private:
  FILE* out_ = nullptr;
  FILE* rows_ = nullptr;
};
