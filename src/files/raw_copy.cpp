/*
 * Collects bytes from a serial port's tap in `waiting_` and moves them to a file only when told
 * to. Commit empties the buffer into the file, Sync also forces it to the disk, and Close leaves
 * uncommitted bytes waiting. A failed write or sync goes through Fail, which ends both the tap and
 * the file; `error_` then makes later commits fail until Open clears it.
 */
#include "files/raw_copy.h"

#include <unistd.h>

#include <cerrno>

#include "core/status.h"
#include "platform/serial.h"

std::string RawCopy::PathFor(const std::string& dataPath) {
  const std::size_t slash = dataPath.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = dataPath.rfind('.');
  // The dot must lie after the name's first character: `run.d/x` becomes `run.d/x.raw` and `.x`
  // becomes `.x.raw`.
  std::string path = dot != std::string::npos && dot > nameStart ? dataPath.substr(0, dot) + ".raw" : dataPath + ".raw";
  // A recording named like a copy keeps its own name.
  if (path == dataPath) path += ".raw";
  return path;
}

RawCopy::~RawCopy() {
  // The tap's callback holds `this`, so it has to go before the object does.
  Detach();
  if (file_) {
    Commit(false);
    Close();
  }
}

int RawCopy::Open(const std::string& path, OutputMode mode, int* error) {
  if (file_) Close();
  path_ = path;
  error_ = 0;
  written_ = 0;
  file_ = OpenOutputFile(path, mode, error);
  return file_ ? SUCCESS : ERR_CANT_OPEN_FILE;
}

void RawCopy::Attach(int port) {
  Detach();
  port_ = port;
  SetComTap(port, [this](const char* bytes, int count) { waiting_.insert(waiting_.end(), bytes, bytes + count); });
}

void RawCopy::Detach() {
  if (port_ >= 0) SetComTap(port_, {});
  port_ = -1;
}

int RawCopy::Fail(int error) {
  error_ = error != 0 ? error : EIO;
  // Nothing more is kept: the bytes would only pile up.
  Detach();
  waiting_.clear();
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  return ERR_WRITE_FAILED;
}

int RawCopy::Commit(bool flush) {
  if (error_ != 0) return ERR_WRITE_FAILED;
  if (!file_) return SUCCESS;
  if (!waiting_.empty()) {
    errno = 0;
    if (std::fwrite(waiting_.data(), 1, waiting_.size(), file_) != waiting_.size()) return Fail(errno);
    written_ += static_cast<long long>(waiting_.size());
    waiting_.clear();
  }
  if (flush && std::fflush(file_) != 0) return Fail(errno);
  return SUCCESS;
}

int RawCopy::Sync() {
  if (Commit(true) != SUCCESS) return ERR_WRITE_FAILED;
  if (!file_) return SUCCESS;
  if (::fsync(fileno(file_)) != 0 && errno != EINVAL && errno != EROFS) return Fail(errno);
  return SUCCESS;
}

int RawCopy::Close() {
  if (!file_) return error_ != 0 ? ERR_WRITE_FAILED : SUCCESS;
  errno = 0;
  // What was committed is on the disk before the file is let go, as at every sync.
  if (std::fflush(file_) != 0 || (::fsync(fileno(file_)) != 0 && errno != EINVAL && errno != EROFS)) return Fail(errno);
  // fclose gives up the stream even when it fails, so the pointer is dropped before the result is
  // looked at.
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (closed != 0) {
    error_ = errno != 0 ? errno : EIO;
    return ERR_WRITE_FAILED;
  }
  return SUCCESS;
}
