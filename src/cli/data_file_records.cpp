/*
 * Reads on until the source yields a usable record, passing over damaged lines only when that
 * source is a DataFile. Next counts records and skipped lines, and Finish judges the export by
 * those counts, so it belongs after the last Next.
 */
#include "cli/data_file_records.h"

#include <cstdio>

#include "cli/cli_options.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "files/data_file.h"

DataFileRecords::DataFileRecords(Source& file, std::string path) : file_(file), path_(std::move(path)) {}

int DataFileRecords::Next(SourceLine& line) {
  auto* dataFile = dynamic_cast<DataFile*>(&file_);
  for (;;) {
    const int status = file_.Read(line);
    if (status == ERR_NO_DATA) continue;
    if (status == SUCCESS) {
      if (line.status == ERR_RECORD_LOST) continue;
      ++records_;
      return SUCCESS;
    }
    if (status != ERR_READ_FAILED || !dataFile) return status;
    // Taken before the skip and the extra read below, so that the messages name the line that
    // failed.
    const long number = dataFile->LineNumber();
    if (!dataFile->SkipDamagedLine()) {
      // A damaged last line without its line feed ends the file; a stream that failed ends the export.
      int next;
      while ((next = file_.Read(line)) == ERR_NO_DATA) {
      }
      if (next == ERR_UNEXPECTED_EOF) {
        ++skipped_;
        Warn(path_ + ": line " + std::to_string(number) + " is not a record line: skipped");
        return ERR_UNEXPECTED_EOF;
      }
      SayReason(path_, "cannot be read on after line " + std::to_string(number));
      return ERR_READ_FAILED;
    }
    ++skipped_;
    Warn(path_ + ": line " + std::to_string(number) + " is not a record line: skipped");
  }
}

int DataFileRecords::Finish(const std::string& verb) {
  if (skipped_ == 0) return SUCCESS;
  std::fprintf(stderr, "%ld records %s, %ld damaged lines skipped\n", records_, verb.c_str(), skipped_);
  // One good record is enough for success: 0 records with 3 skipped lines fails, 1 record with 3
  // skipped does not.
  if (records_ > 0) return SUCCESS;
  SayReason(path_, "no record line could be read");
  return ERR_READ_FAILED;
}
