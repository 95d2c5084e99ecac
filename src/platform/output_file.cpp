#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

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

namespace {

// The folder that holds `path`, for syncing its entry.
std::string FolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

int SyncDescriptor(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return errno;
  int failed = ::fsync(fd) == 0 ? 0 : errno;
  // Some file systems cannot sync a folder: that is no failure of the file's data.
  if ((flags & O_DIRECTORY) != 0 && (failed == EINVAL || failed == EBADF)) failed = 0;
  ::close(fd);
  return failed;
}

// Copies `from` into the new file `to` and puts it on the disk: 0, or the errno that failed (the
// partial copy then removed).
int CopySynced(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return errno;
  int error = 0;
  FILE* out = OpenOutputFile(to, OutputMode::New, &error);
  if (!out) {
    ::close(in);
    return error;
  }
  const int fd = ::fileno(out);
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    for (ssize_t done = 0; done < got && error == 0;) {
      const ssize_t put = ::write(fd, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno != EINTR) error = errno;
      if (put > 0) done += put;
    }
    if (error != 0) break;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (std::fclose(out) != 0 && error == 0) error = errno;
  ::close(in);
  if (error != 0) ::unlink(to.c_str());
  return error;
}

}  // namespace

int SyncPath(const std::string& path) {
  const int failed = SyncDescriptor(path, O_RDONLY | O_NOFOLLOW);
  if (failed != 0) return failed;
  return SyncDescriptor(FolderOf(path), O_RDONLY | O_DIRECTORY);
}

int MoveFileSynced(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) {
    // The file is where it belongs now; a folder that cannot be synced does not undo that.
    SyncDescriptor(FolderOf(to), O_RDONLY | O_DIRECTORY);
    return 0;
  }
  if (errno != EXDEV) return errno;
  if (const int failed = CopySynced(from, to)) return failed;
  if (::unlink(from.c_str()) != 0) {
    // Two copies are better than none: the original stays, the copy is whole and on the disk.
    return 0;
  }
  SyncDescriptor(FolderOf(to), O_RDONLY | O_DIRECTORY);
  return 0;
}
