// The records of a data file for the writers of export: every record line in turn, one record per
// line (bin size 1). A damaged record line (letters, a NUL, too few values) does not hide the rest of
// the file: it is skipped with a warning that names the file and the line, and counted.
#pragma once

#include <string>

class Source;
struct SourceLine;

class DataFileRecords {
 public:
  // `file` is the data file opened as a source (data_file_input.h), `path` its name for the warnings.
  DataFileRecords(Source& file, std::string path);

  // SUCCESS with the next record in `line`; ERR_UNEXPECTED_EOF after the last one; another status
  // when the file cannot be read on (a line naming the file and the reason printed).
  int Next(SourceLine& line);
  // Records handed out, and damaged record lines skipped, so far.
  long Records() const { return records_; }
  long Skipped() const { return skipped_; }
  // At the end of an export: the summary line when damaged lines were skipped (nothing otherwise),
  // and the status of the export as a whole: a file of which nothing could be read is a failure.
  int Finish(const std::string& verb);

 private:
  Source& file_;
  const std::string path_;
  long records_ = 0;
  long skipped_ = 0;
};
