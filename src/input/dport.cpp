/*
 * Default answers for a port plus two helpers for concrete ports. An operation that a port does
 * not override reports its own error code, except Restart, which succeeds without doing anything.
 * ScanFor takes its bytes through the virtual Read and a caller's function, while FilterLine
 * touches no port state.
 */
#include "input/dport.h"

#include <cstring>

#include "core/status.h"

int DPort::Open(int32_t) { return DPORT_ERR_OPEN; }
int DPort::Close() { return DPORT_ERR_CLOSE; }
int DPort::BytesAvail() { return DPORT_ERR_BYTES_AVAIL; }
int DPort::ReadLine(char*) { return DPORT_ERR_READ_LINE; }
int DPort::Sync() { return DPORT_ERR_SYNC; }
int DPort::Reset() { return DPORT_ERR_RESET; }
int DPort::Restart() { return SUCCESS; }
int DPort::PromptForPort(const std::string&, std::string*) { return DPORT_ERR_PROMPT; }
int DPort::BufferSize() { return DPORT_ERR_BUFFER_SIZE; }
int DPort::Search(const void*, int, int) { return DPORT_ERR_SEARCH; }
int DPort::Read(void*, int) { return DPORT_ERR_READ; }
int DPort::Write(const void*, int) { return DPORT_ERR_WRITE; }
int DPort::SetName(const std::string&) { return DPORT_ERR_SET_NAME; }
int DPort::GetName(std::string*) { return DPORT_ERR_GET_NAME; }

int DPort::ScanFor(const void* pattern, int length, int maxBytes, const std::function<int()>& nextByte) {
  if (!pattern || length < 1 || length > kSearchWindow) return ERR_BAD_ARGUMENT;
  unsigned char window[kSearchWindow];
  int status = Read(window, length);
  if (status != SUCCESS) return status;
  int count = length;
  // The window slides one byte at a time, so overlapping starts are not missed. With length 4 and
  // maxBytes 10, matches ending at bytes 4 to 10 count; otherwise byte 11 is consumed too before
  // the scan fails.
  while (std::memcmp(window, pattern, static_cast<std::size_t>(length)) != 0 && count <= maxBytes) {
    std::memmove(window, window + 1, static_cast<std::size_t>(length - 1));
    int byte = nextByte();
    if (byte < 0) return byte;
    window[length - 1] = static_cast<unsigned char>(byte);
    ++count;
  }
  return count > maxBytes ? ERR_UNRECOGNIZED_DATA : SUCCESS;
}

int DPort::FilterLine(const char* raw, int count, char* line) {
  int length = 0;
  for (int i = 0; i < count; ++i) {
    unsigned char byte = static_cast<unsigned char>(raw[i]);
    // The unsigned copy keeps bytes above 127 from turning negative where char is signed.
    if (byte >= 1 && byte <= 127) line[length++] = static_cast<char>(byte);
  }
  while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\r')) --length;
  // The terminator may land at line[count], so `line` needs count + 1 bytes.
  line[length] = '\0';
  return length;
}
