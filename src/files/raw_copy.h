// RawCopy: the meter's bytes kept as they came off its serial line, beside the recording, so that a
// recording can be made again from them (marsolt-cli convert, with a corrected configuration).
//
// The copy is a raw capture (raw_fil_port.h): every byte a read of the meter's port took, unchanged
// and in order: frames, damaged frames and the foreign bytes between them alike. Bytes that a reset
// of the meter flushed from the port's queue unread are not in it: the recording skipped them too,
// so that the copy replays into the very bins the recording holds.
//
// The bytes read wait in memory until Commit writes them, so that the one who writes the recording
// decides which file they go to: the recording's writer commits as it writes each bin, and puts the
// copy on the disk (Sync) whenever it puts the recording there.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/output_file.h"

class RawCopy {
 public:
  // The copy kept beside the data file at `dataPath`: its name with the extension "raw" ("x.raw.raw"
  // beside a data file "x.raw").
  static std::string PathFor(const std::string& dataPath);

  RawCopy() = default;
  // Stops the tap, commits what waits and closes the file.
  ~RawCopy();
  RawCopy(const RawCopy&) = delete;
  RawCopy& operator=(const RawCopy&) = delete;

  // Opens `path` as `mode` says (OpenOutputFile: no link followed, under the file's lock). SUCCESS, or
  // ERR_CANT_OPEN_FILE with the errno in *error. Bytes already waiting go to this file.
  int Open(const std::string& path, OutputMode mode, int* error);
  // Keeps every byte read from serial port `port` (1 to 4) from now on, whether a file is open or not.
  void Attach(int port);
  void Detach();
  // Writes the bytes read since the last commit into the file, handed to the system with `flush`.
  // SUCCESS, or ERR_WRITE_FAILED (the errno in Error(); the copy writes and keeps nothing more).
  int Commit(bool flush);
  // Commits, then puts the file on the disk (fsync).
  int Sync();
  // Puts what was committed on the disk and closes the file; bytes read since wait for the next Open.
  // SUCCESS or ERR_WRITE_FAILED.
  int Close();

  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }
  int Error() const { return error_; }
  // Bytes written into the file so far.
  long long Written() const { return written_; }

 private:
  int Fail(int error);

  FILE* file_ = nullptr;
  std::string path_;
  std::vector<char> waiting_;
  int port_ = -1;
  int error_ = 0;
  long long written_ = 0;
};
