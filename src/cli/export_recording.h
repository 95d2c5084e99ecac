// What marsolt-cli export knows of a recording besides its records: its traces (which are absorption,
// which attenuation, at which wavelength), the meter, and how its times tie to UTC.
//
// Times. A record's time is milliseconds since the start of the run; the data file's title line gives
// the computer's local date and time of that start. UTC comes from the recording's metadata file
// beside it (recording_metadata.h) or, for recordings made before there was one, from --utc-offset
// (local time minus UTC). Without either the times stay local, as the title line gives them; without a
// readable date they are seconds since the first record.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "files/recording_metadata.h"

class Source;

struct ExportTrace {
  std::string name;  // the trace's heading ("a412")
  double wavelength = 0.0;
  char channel = 0;  // 'a' absorption, 'c' beam attenuation, 0 when neither is known
  int index = 0;     // the trace's place in a record's values
  // False for a position a hyperspectral recording that keeps every n-th wavelength does not record
  // (its values are 0 placeholders).
  bool recorded = true;
};

enum class TimeBase {
  kUtc,      // times are known in UTC
  kLocal,    // the computer's local time, its offset from UTC unknown
  kUnknown,  // no date: seconds since the first record
};

struct Recording {
  std::string path;  // the data file
  int traceCount = 0;
  // Every trace of a record, in record order.
  std::vector<ExportTrace> traces;
  std::string id;
  uint32_t serial = 0;
  int binsize = 1;
  bool hasDepth = false;
  std::string configuration;  // the data file's configuration block, as text
  std::string stamp;          // the title line's date and time, "MM-DD-YYYY HH:MM:SS"; empty when unreadable

  TimeBase timeBase = TimeBase::kUnknown;
  // kUtc: the start in seconds since 1970-01-01T00:00:00Z. kLocal: the local start read as if it were
  // UTC (so that calendar arithmetic needs no time zone).
  std::time_t start = 0;
  std::string timeSource;                     // where UTC came from, for the files' history
  std::optional<RecordingMetadata> metadata;  // the metadata file, when one was read and used

  // The serial number as configuration files write it ("0C0004D2").
  std::string SerialText() const;
  // A record's time in seconds: since 1970-01-01T00:00:00Z (kUtc), since the local start (kLocal) or
  // since the first record (kUnknown).
  double Seconds(int32_t milliseconds) const;
  // The units of Seconds as CF and UDUNITS write them.
  std::string TimeUnits() const;
  // ISO 8601 of a time in Seconds' terms, to the millisecond; "Z" at the end for UTC.
  std::string Iso(double seconds) const;
};

// Describes the data file at `path`, open as `file`: traces, meter, and the local start of its title
// line. SUCCESS or the status of the failure.
int DescribeRecording(Source& file, const std::string& path, Recording* recording);

// Ties the recording's times to UTC: from its metadata file when there is one that belongs to it,
// else from `utcOffset` (minutes, local minus UTC) when given. Warnings go to standard error (a
// metadata file that cannot be read or belongs to another recording, an offset that disagrees with
// the metadata).
void TieToUtc(const std::optional<int>& utcOffset, Recording* recording);

// The data file's configuration block: the lines between its title line and its bin-size line, each
// ending in a line feed; empty when the file cannot be read.
std::string ConfigurationBlock(const std::string& path);
