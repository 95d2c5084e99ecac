// RawFilPort: replays a raw capture file through the port operations, as if it were the meter's
// serial line.
//
// A raw capture (*.raw) is the meter's serial byte stream stored one byte after the other: no
// header, trailer or record structure of its own, normally a sequence of the meter's binary frames
// with possibly foreign bytes before or between them. The program reads such files, never writes
// them.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "input/dport.h"

class RawFilPort : public DPort {
 public:
  static constexpr int kBufferSize = 4096;
  // What BytesAvail reports while the file is open: more than any frame, so replay never waits.
  static constexpr int kBytesAvailable = 2047;

  // A fresh port with no file in `port`.
  static int New(std::unique_ptr<DPort>& port);
  // Closes a file still open, so that a port released without Close leaks nothing.
  ~RawFilPort() override;

  // Opens the file named by SetName for binary reading; the line speed is ignored.
  int Open(int32_t lineSpeed) override;
  int Close() override;
  int BytesAvail() override;
  // ERR_READ_FAILED on a read error; ERR_UNEXPECTED_EOF when the end came before the line feed.
  int ReadLine(char* buffer) override;
  // Reads and discards one line.
  int Sync() override;
  // Rewinds the file once its end has been reached; otherwise leaves the position alone.
  int Reset() override;
  // Back to where the last Reset left the capture.
  int Restart() override;
  // The capture-file chooser ("*.raw"), starting in and then remembering the startup settings'
  // "DataDirectory". The chosen path goes to *path. 1, ERR_CANCELLED, or ERR_FILE_NOT_FOUND when a
  // name of no existing file was typed (the directory is then not remembered).
  static int PromptForPort(const std::string& description, std::string* path);
  int BufferSize() override;
  // Each byte after the first window is read alone; a read error gives ERR_READ_FAILED and the end
  // of the file ERR_UNEXPECTED_EOF at once.
  int Search(const void* pattern, int length, int maxBytes) override;
  // ERR_READ_FAILED on a read error, ERR_UNEXPECTED_EOF when the end came before `count` bytes.
  int Read(void* buffer, int count) override;
  // Writes nothing: a capture is never written.
  int Write(const void* buffer, int count) override;
  int SetName(const std::string& name) override;
  int GetName(std::string* name) override;
  // One line of raw bytes into `buffer` (room for 256): up to the next line feed (consumed, not
  // stored), the end of the file, a read error or 256 bytes. Returns the number stored.
  int ReadTerm(char* buffer);

 private:
  FILE* file = nullptr;
  long resetAt = 0;  // where the last Reset left the capture
  // The capture's path, at the platform's full length.
  std::string fileName;
};
