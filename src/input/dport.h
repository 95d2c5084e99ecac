// DPort: the byte stream a record buffer reads from, either a serial line (RS232Port) or a replayed
// raw capture (RawFilPort). The base gives every operation an implementation that only reports that
// the concrete class does not provide it. A port is released by resetting its owner's pointer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Codes of the base operations a concrete port did not provide.
constexpr int DPORT_ERR_RESET = -12001;
constexpr int DPORT_ERR_OPEN = -12002;
constexpr int DPORT_ERR_CLOSE = -12003;
constexpr int DPORT_ERR_READ_LINE = -12004;
constexpr int DPORT_ERR_BYTES_AVAIL = -12005;
constexpr int DPORT_ERR_SYNC = -12006;
constexpr int DPORT_ERR_READ = -12007;
constexpr int DPORT_ERR_PROMPT = -12008;
constexpr int DPORT_ERR_BUFFER_SIZE = -12009;
constexpr int DPORT_ERR_SET_NAME = -12010;
constexpr int DPORT_ERR_GET_NAME = -12011;
constexpr int DPORT_ERR_SEARCH = -12012;
constexpr int DPORT_ERR_WRITE = -12013;
// BytesAvail on a port that is not open (or, for a serial port, not named).
constexpr int PORT_ERR_NOT_OPEN = -10801;

// Longest pattern Search looks for.
constexpr int kSearchWindow = 128;
// Room a ReadLine buffer must have: a line of up to 256 characters and its NUL.
constexpr int kLineBufferSize = 257;

class DPort {
 public:
  DPort() = default;
  virtual ~DPort() = default;
  DPort(const DPort&) = delete;
  DPort& operator=(const DPort&) = delete;

  // Opens the stream; `lineSpeed` (bits per second) is ignored by ports that need none.
  virtual int Open(int32_t lineSpeed);
  virtual int Close();
  // Bytes that can be read now, or a negative status.
  virtual int BytesAvail();
  // One text line into `buffer` (at least kLineBufferSize bytes): only bytes 1 to 127 kept, trailing
  // blanks and carriage returns removed, NUL-terminated. Returns its length or a negative status.
  virtual int ReadLine(char* buffer);
  // Skips to just after the next line feed.
  virtual int Sync();
  virtual int Reset();
  // Goes back to where the last Reset left the stream, so that a Sync taken again finds the frame the
  // last one found: a replayed capture can, a live line cannot and stays where it is (1 either way).
  virtual int Restart();
  // The port-selection dialog. It uses no port's state, so it is a class-level operation: each
  // concrete class has its own under the same name.
  static int PromptForPort(const std::string& description, std::string* name);
  // Size of the port's input buffer in bytes.
  virtual int BufferSize();
  // Consumes bytes until the last `length` (at most kSearchWindow) equal `pattern`; the pattern must
  // end within the first `maxBytes` bytes read, else ERR_UNRECOGNIZED_DATA.
  virtual int Search(const void* pattern, int length, int maxBytes);
  // Exactly `count` bytes into `buffer`.
  virtual int Read(void* buffer, int count);
  virtual int Write(const void* buffer, int count);
  virtual int SetName(const std::string& name);
  virtual int GetName(std::string* name);

 protected:
  // Search's scan, shared by the concrete ports: the first window comes from Read, every further byte
  // from `nextByte` (the byte, or a negative status that ends the scan at once).
  int ScanFor(const void* pattern, int length, int maxBytes, const std::function<int()>& nextByte);
  // ReadLine's filter: copies the bytes 1 to 127 of raw[0..count) to `line`, removes trailing blanks
  // and carriage returns, terminates it and returns its length.
  static int FilterLine(const char* raw, int count, char* line);
};
