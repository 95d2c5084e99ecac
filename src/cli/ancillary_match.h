// AncillaryMatch: a recording's ancillary file (ancillary_file.h) read beside its records, so that each
// record meets its own row. Rows are matched by the bin's time, never by their place in the file: a
// file cut short by a crash, or one whose data file lost a damaged record line, leaves the records
// without a row without values, and never hands a record its neighbour's position. The file is read
// as the records are, so memory does not grow with the recording.
#pragma once

#include <cstdint>
#include <string>

#include "files/ancillary_file_reader.h"

class AncillaryMatch {
 public:
  // Opens the file and reads it through once, to learn what it holds: SUCCESS; ERR_CANT_OPEN_FILE
  // (errno says why); ERR_UNRECOGNIZED_DATA when it is not an ancillary file.
  int Open(const std::string& path);

  // Whether any row holds a position, and any a water sample.
  bool AnyPosition() const { return anyPosition_; }
  bool AnyWater() const { return anyWater_; }
  // The title-line date and time of the recording the file was written with ("MM-DD-YYYY HH:MM:SS"),
  // empty when it does not say.
  std::string RecordingStamp() const { return reader_.Header().Get("recording"); }

  // The row of the record at `binTime` (milliseconds, as its line in the data file has it), or null
  // when the file has none. Records are asked for in the data file's order; rows of records that are
  // never asked for (damaged lines the reader skipped) are passed over.
  const AncillaryRow* Match(int64_t binTime);

 private:
  // Reads the next row into pending_: false at the end of the file.
  bool Advance();

  std::string path_;
  AncillaryFileReader reader_;
  AncillaryRow pending_;
  bool havePending_ = false;
  bool ended_ = false;
  bool anyPosition_ = false;
  bool anyWater_ = false;
};
