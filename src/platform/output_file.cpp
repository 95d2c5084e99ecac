#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Takes the lock without waiting; EWOULDBLOCK when another open file holds it.
int TryLock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return errno == EAGAIN ? EWOULDBLOCK : errno;
  }
  return 0;
}

FILE* Fail(int fd, int reason, int* error) {
  if (fd >= 0) ::close(fd);
  if (error) *error = reason;
  return nullptr;
}

}  // namespace

FILE* OpenOutputFile(const std::string& path, OutputMode mode, int* error) {
  if (error) *error = 0;
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  if (mode == OutputMode::New) flags |= O_EXCL;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    const int reason = errno;
    // Without O_EXCL a link is refused with ELOOP; with it, an existing link is EEXIST: say which.
    struct stat link {};
    if (reason == EEXIST && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return Fail(-1, ELOOP, error);
    return Fail(-1, reason, error);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Fail(fd, errno, error);
  if (S_ISDIR(info.st_mode)) return Fail(fd, EISDIR, error);
  if (S_ISREG(info.st_mode)) {
    if (const int locked = TryLock(fd)) return Fail(fd, locked, error);
    if (mode == OutputMode::Replace && info.st_size > 0 && ::ftruncate(fd, 0) != 0) return Fail(fd, errno, error);
  }
  // Writes block as usual; the flag only kept the open of a pipe without a reader from hanging.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* stream = ::fdopen(fd, "wb");
  if (!stream) return Fail(fd, errno, error);
  return stream;
}

int OutputFileHeld(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat info {};
  int held = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) held = TryLock(fd) == EWOULDBLOCK ? 1 : 0;
  ::close(fd);  // also lets go of the lock taken to look
  return held;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string OutputFileReason(int error) {
  switch (error) {
    case EWOULDBLOCK:
      return "held by another program writing it";
    case ELOOP:
      return "is a symbolic link";
    case EEXIST:
      return "exists";
    default:
      return std::strerror(error);
  }
}
