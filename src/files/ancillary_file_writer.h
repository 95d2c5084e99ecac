// AncillaryFileWriter: writes a recording's ancillary file (ancillary_file.h) row by row, with the
// data file's own care: opened through OpenOutputFile (never through a link, never over a file another
// writer holds), each row handed to the system as it is written (Flush) and put on the disk with the
// data file (Sync). After a failed write the file keeps its whole rows only.
#pragma once

#include <cstdio>
#include <string>

#include "files/ancillary_file.h"
#include "platform/output_file.h"

class AncillaryFileWriter {
 public:
  AncillaryFileWriter() = default;
  ~AncillaryFileWriter();
  AncillaryFileWriter(const AncillaryFileWriter&) = delete;
  AncillaryFileWriter& operator=(const AncillaryFileWriter&) = delete;

  // Creates the file at `path` (as `mode` says) and writes the header. SUCCESS; ERR_CANT_OPEN_FILE
  // or ERR_WRITE_FAILED with the reason in Error().
  int Open(const std::string& path, OutputMode mode, const AncillaryHeader& header);
  // One row, handed to the system: SUCCESS or ERR_WRITE_FAILED (ERR_NOT_CONNECTED when not open).
  int Write(const AncillaryRow& row);
  // Puts what was written on the disk itself.
  int Sync();
  // Closes the file; after a failed write, it is cut after its last whole row first.
  int Close();

  bool IsOpen() const { return stream_ != nullptr; }
  const std::string& Path() const { return path_; }
  long Rows() const { return rows_; }
  // The errno of the last failure, 0 when none.
  int Error() const { return error_; }

 private:
  void Fail();

  FILE* stream_ = nullptr;
  std::string path_;
  long rows_ = 0;
  // Bytes of whole lines handed to the system so far.
  long long whole_ = 0;
  int error_ = 0;
  bool failed_ = false;
};
