// One record of a source: a raw record, a finished bin, or one line of a data file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

struct SourceLine {
  static constexpr int kTextSize = 256;  // the auxiliary text holds at most 255 characters

  int32_t status = 0;  // 1 valid, ERR_RECORD_LOST (-1023) lost, 0 fresh; for a bin, the OR of its records
  int32_t count = 0;   // values in use; never more than Capacity()
  int32_t time = 0;    // milliseconds
  double intTemp = 0.0;
  double extTemp = 0.0;
  double sampleRate = 0.0;
  double depth = 0.0;
  char text[kTextSize] = {};
  std::vector<double> values;  // room fixed at creation

  int Capacity() const { return static_cast<int>(values.size()); }
};

// A record with room for `count` values; null when count is negative or memory is exhausted.
std::unique_ptr<SourceLine> SourceLine_New(int count);
// Copies the header and the values of `from` into `to`, as many as `to` has room for (`to.count`
// becomes the number copied).
void SourceLine_Copy(const SourceLine& from, SourceLine& to);
// The record's data-file line. 1, or ERR_WRITE_FAILED when the file reports a write error.
int SourceLine_Write(FILE* file, const SourceLine& line);
// Reads the next record line into `line` (`line.count` values). 1; ERR_UNEXPECTED_EOF when only
// blanks remain; ERR_READ_FAILED for a damaged line; ERR_BAD_ARGUMENT when `line.count` exceeds its room.
int SourceLine_Read(FILE* file, SourceLine& line);
