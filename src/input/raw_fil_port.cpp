/*
 * Carries out the port operations on a C stdio stream, so the read position and the stream's end
 * and error flags are the state they share. SetName has to come before Open, which uses the stored
 * path. ReadLine and Sync take their bytes through ReadTerm and then ask the flags why it stopped.
 */
#include "input/raw_fil_port.h"

#include <new>

#include "core/status.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

constexpr int kMaxLine = 256;

}  // namespace

int RawFilPort::New(std::unique_ptr<DPort>& port) {
  port.reset(new (std::nothrow) RawFilPort);
  return port ? SUCCESS : ERR_OUT_OF_MEMORY;
}

RawFilPort::~RawFilPort() { Close(); }

int RawFilPort::Open(int32_t) {
  // A stream still open is closed first; its handle would be lost when file is overwritten.
  Close();
  file = std::fopen(fileName.c_str(), "rb");
  resetAt = 0;
  return file ? SUCCESS : ERR_CANT_OPEN_FILE;
}

int RawFilPort::Close() {
  if (file) std::fclose(file);
  // The null pointer turns a second Close into a no-op, which Open and the destructor rely on.
  file = nullptr;
  return SUCCESS;
}

int RawFilPort::BytesAvail() { return file ? kBytesAvailable : PORT_ERR_NOT_OPEN; }

// A longer line comes out in pieces: 300 bytes and a line feed give 256 on the first call and 44
// on the next.
int RawFilPort::ReadTerm(char* buffer) {
  int count = 0;
  if (!file) return count;
  while (!std::ferror(file) && !std::feof(file) && count < kMaxLine) {
    // Kept as int: in a char, a data byte of 0xFF could pass for EOF.
    int byte = std::fgetc(file);
    if (byte == EOF || byte == '\n') break;
    buffer[count++] = static_cast<char>(byte);
  }
  return count;
}

int RawFilPort::ReadLine(char* buffer) {
  if (!file) return ERR_READ_FAILED;
  char raw[kMaxLine];
  int count = ReadTerm(raw);
  if (std::ferror(file)) return ERR_READ_FAILED;
  // The end flag is set only by reading past the last byte, so a last line with its line feed is
  // still delivered, while an unfinished one is dropped.
  if (std::feof(file)) return ERR_UNEXPECTED_EOF;
  return FilterLine(raw, count, buffer);
}

int RawFilPort::Sync() {
  if (!file) return ERR_READ_FAILED;
  char raw[kMaxLine];
  ReadTerm(raw);
  if (std::ferror(file)) return ERR_READ_FAILED;
  if (std::feof(file)) return ERR_UNEXPECTED_EOF;
  return SUCCESS;
}

int RawFilPort::Reset() {
  // rewind also clears the end flag, which would otherwise make the next ReadTerm return 0 at
  // once.
  if (file && std::feof(file)) std::rewind(file);
  if (file) resetAt = std::ftell(file);
  return SUCCESS;
}

int RawFilPort::Restart() {
  // resetAt is negative when ftell failed; there is then no position to go back to.
  if (file && resetAt >= 0) std::fseek(file, resetAt, SEEK_SET);
  return SUCCESS;
}

int RawFilPort::BufferSize() { return kBufferSize; }

int RawFilPort::Search(const void* pattern, int length, int maxBytes) {
  return ScanFor(pattern, length, maxBytes, [this] {
    int byte = file ? std::fgetc(file) : EOF;
    if (byte != EOF) return byte;
    return file && std::feof(file) ? ERR_UNEXPECTED_EOF : ERR_READ_FAILED;
  });
}

int RawFilPort::Read(void* buffer, int count) {
  if (!file || count < 0) return ERR_READ_FAILED;
  std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(count), file);
  if (std::ferror(file)) return ERR_READ_FAILED;
  if (got < static_cast<std::size_t>(count)) return ERR_UNEXPECTED_EOF;
  return SUCCESS;
}

int RawFilPort::Write(const void*, int) { return SUCCESS; }

int RawFilPort::SetName(const std::string& name) {
  fileName = name;
  return SUCCESS;
}

int RawFilPort::GetName(std::string* name) {
  if (name) *name = fileName;
  return SUCCESS;
}

int RawFilPort::PromptForPort(const std::string&, std::string* path) {
  const std::string directory = ReadStartupDirectory("DataDirectory");

  std::string chosen;
  int result = FileSelectPopup(directory.c_str(), "*.raw", "", "Raw data file:", VAL_SELECT_BUTTON, 0, 0, 1, 0, &chosen);
  if (path) *path = chosen;
  if (result == VAL_NO_FILE_SELECTED) return ERR_CANCELLED;
  if (result == VAL_NEW_FILE_SELECTED) return ERR_FILE_NOT_FOUND;
  // A failing popup is no choice: it must not pass for one.
  if (result < 0) return result;

  WriteStartupDirectory("DataDirectory", chosen);
  return SUCCESS;
}
