// AncillaryFileReader: reads a recording's ancillary file (ancillary_file.h) back, one row per record
// line of its data file, for the exports and the corrections.
#pragma once

#include <cstdio>
#include <string>

#include "files/ancillary_file.h"

class AncillaryFileReader {
 public:
  AncillaryFileReader() = default;
  ~AncillaryFileReader();
  AncillaryFileReader(const AncillaryFileReader&) = delete;
  AncillaryFileReader& operator=(const AncillaryFileReader&) = delete;

  // Opens the file and reads its header: SUCCESS; ERR_CANT_OPEN_FILE (errno says why);
  // ERR_UNRECOGNIZED_DATA when it is not an ancillary file.
  int Open(const std::string& path);
  // The next row: SUCCESS; ERR_READ_FAILED for a line that is not a row (it still stands for its
  // record: *row holds the record with nothing known); ERR_UNEXPECTED_EOF after the last row.
  int Next(AncillaryRow* row);
  void Close();

  const AncillaryHeader& Header() const { return header_; }
  long BadRows() const { return badRows_; }

 private:
  // One whole line (its line feed seen), without it: false at the end or before a line cut short.
  bool Line(std::string* line);

  FILE* in_ = nullptr;
  AncillaryHeader header_;
  long badRows_ = 0;
};
