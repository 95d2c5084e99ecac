// RecordingMetadata: what a recording knows of itself beyond its data file, kept in a small text file
// beside it (the data file's name with the extension "meta"), written when the recording starts. The
// data file's title line holds the computer's local date and time only; this file says which moment
// that was in UTC, so that exports can give UTC times.
//
// The file is text, one "key = value" per line, every line ending in a line feed; blank lines and lines
// starting with "#" are comments. Keys, in the order they are written:
//   marsolt_recording_metadata  the version of this format: 1
//   start_utc                   the start of the recording in UTC, "YYYY-MM-DDTHH:MM:SSZ" (required)
//   start_local                 the same moment in the computer's local time, "YYYY-MM-DDTHH:MM:SS": the
//                               date and time of the data file's title line
//   utc_offset                  local time minus UTC at the start, "+HH:MM" or "-HH:MM" (required)
//   time_zone                   the computer's name of its zone at the start ("CET", "UTC"), may be empty
//   program, version            the program that recorded and its version
//   computer                    the computer's host name
//   port                        the port the meter was read from
//   configuration               the file name (no folders) of the meter's configuration file
//   configuration_sha256        the SHA-256 of that file's text, 64 lower-case hexadecimal digits
// Values are the rest of the line after "=", without the blanks around them; a control character in
// a value is written as "?" so that every value stays on its line. Unknown keys are skipped on reading,
// so later versions may add keys; a file without start_utc and utc_offset, or with a start_local that
// disagrees with them, is not a recording metadata file.
#pragma once

#include <ctime>
#include <string>

#include "platform/output_file.h"

class RecordingMetadata {
 public:
  // The extension of the file beside the data file.
  static constexpr const char* kExtension = "meta";
  // The largest UTC offset accepted, in minutes (real zones run from -12:00 to +14:00).
  static constexpr int kMaxOffsetMinutes = 14 * 60;

  std::time_t startUtc = 0;  // seconds since 1970-01-01T00:00:00Z
  int utcOffsetMinutes = 0;  // local time minus UTC
  std::string timeZone;
  std::string program = "Marsolt";
  std::string version;
  std::string computer;
  std::string port;
  std::string configuration;
  std::string configurationSha256;

  // The metadata file of the data file at `dataPath`: its name with the extension "meta".
  static std::string PathFor(const std::string& dataPath);

  // What a recording that starts at `start` (as std::time gives it) knows: the UTC time and the
  // computer's zone at that moment, its host name, the program's version, the port, and the name and
  // checksum of the configuration file at `configPath`. ERR_CANT_OPEN_FILE when that file cannot be
  // read (everything else is filled all the same).
  static int AtStart(std::time_t start, const std::string& version, const std::string& port,
                     const std::string& configPath, RecordingMetadata* metadata);

  // The local date and time of the start as the data file's title line writes them: "MM-DD-YYYY" and
  // "HH:MM:SS".
  std::string TitleDate() const;
  std::string TitleTime() const;
  // "YYYY-MM-DDTHH:MM:SS" of the start in local time, and "YYYY-MM-DDTHH:MM:SSZ" in UTC.
  std::string StartLocal() const;
  std::string StartUtc() const;

  // The file's text, and the reverse: SUCCESS, or ERR_UNRECOGNIZED_DATA when `text` is not a recording
  // metadata file (this object is then left as it was).
  std::string Text() const;
  int Parse(const std::string& text);

  // Writes the file at `path` (see output_file.h for `mode`): SUCCESS, ERR_CANT_OPEN_FILE with the
  // errno in *error when it cannot be created, ERR_WRITE_FAILED when writing fails.
  int Write(const std::string& path, OutputMode mode = OutputMode::Replace, int* error = nullptr) const;
  // Reads the file at `path`: SUCCESS, ERR_CANT_OPEN_FILE, or the result of Parse.
  int Read(const std::string& path);
};

// Writes the metadata file of the recording just started at `dataPath`, whose title line shows the local
// `titleDate` ("MM-DD-YYYY") and `titleTime` ("HH:MM:SS"), taken at or after `openedAt`, and puts it on
// the disk. A metadata file left there by an earlier recording under this name is replaced even with
// OutputMode::New (it belongs to no recording now); any other file of that name is not. "" when written,
// else what went wrong, naming the file, for the recording to go on without it.
std::string WriteRecordingMetadata(const std::string& dataPath, const std::string& titleDate,
                                   const std::string& titleTime, std::time_t openedAt, const std::string& version,
                                   const std::string& port, const std::string& configPath, OutputMode mode);

// "+HH:MM" / "-HH:MM" of an offset in minutes, and the reverse (false for anything else, or an offset
// beyond RecordingMetadata::kMaxOffsetMinutes).
std::string FormatUtcOffset(int minutes);
bool ParseUtcOffset(const std::string& text, int* minutes);
