// What the commands that write a recording out for other tools (process) need to know of it besides
// its records: the traces, the recording's start, its meter, and its configuration block; and the
// ISO 8601 time of each record.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class Source;

struct RecordingInfo {
  bool dateKnown = false;
  std::time_t start = 0;  // local time of the recording's start
  std::string startIso;   // "YYYY-MM-DDTHH:MM:SS"
  std::string id;
  unsigned long serial = 0;
  int binsize = 1;            // the bin size the recording was made with
  std::string configuration;  // the data file's configuration block, as text
  // The meter's temperature-correction table: its first and last bin (degrees C), when it has one.
  bool haveTempTable = false;
  double tempTableLow = 0.0;
  double tempTableHigh = 0.0;
};

// Fills `info` from the open data file `file` read from `path`. SUCCESS or the source's status.
int DescribeRecording(Source& file, const std::string& path, RecordingInfo* info);

// A record's time as ISO 8601 local time with milliseconds ("2024-05-01T12:00:00.250"), from the
// recording's start. Keeps the last second's text: records come many to a second.
class IsoClock {
 public:
  explicit IsoClock(std::time_t start) : start_(start) {}
  // Writes the text (23 characters, no NUL) at `out`; returns its end.
  char* Write(char* out, int32_t milliseconds);

 private:
  std::time_t start_;
  long long second_ = -1;
  char text_[32] = {};
};
