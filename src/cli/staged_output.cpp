#include "cli/staged_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "cli/cli_options.h"
#include "core/status.h"
#include "platform/output_file.h"

StagedOutput::~StagedOutput() { Discard(); }

int StagedOutput::Open(const std::string& path, bool force) {
  Discard();
  path_ = path;
  force_ = force;
  direct_ = false;
  int status = CheckWritable(path, force);
  if (status != SUCCESS) return status;
  if (OutputFileHeld(path)) {
    SayReason(path, OutputFileReason(EWOULDBLOCK));
    return ERR_CANT_OPEN_FILE;
  }
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) {
      SayReason(path, OutputFileReason(EISDIR));
      return ERR_CANT_OPEN_FILE;
    }
    direct_ = true;
    work_ = path;
    return SUCCESS;
  }
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX.part")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemps(name.data(), 5);
  if (fd < 0) {
    SayErrno(path, errno);
    return ERR_CANT_OPEN_FILE;
  }
  // mkstemp makes the file for its owner only; the output gets the usual mode of a new file.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  work_ = name.data();
  pending_ = true;
  return SUCCESS;
}

int StagedOutput::Commit() {
  if (direct_ || !pending_) return SUCCESS;
  if (force_) {
    if (std::rename(work_.c_str(), path_.c_str()) != 0) {
      SayErrno(path_, errno);
      return ERR_CANT_RENAME_FILE;
    }
  } else if (link(work_.c_str(), path_.c_str()) == 0) {
    unlink(work_.c_str());
  } else if (errno == EEXIST) {
    SayReason(path_, "the file appeared while the output was written (--force replaces it)");
    return ERR_CANT_RENAME_FILE;
  } else {
    // A file system without hard links: the check above is as close as it gets.
    std::error_code ec;
    if (std::filesystem::exists(path_, ec) || std::rename(work_.c_str(), path_.c_str()) != 0) {
      SayErrno(path_, std::filesystem::exists(path_, ec) ? EEXIST : errno);
      return ERR_CANT_RENAME_FILE;
    }
  }
  pending_ = false;
  return SUCCESS;
}

void StagedOutput::Discard() {
  if (pending_) unlink(work_.c_str());
  pending_ = false;
}
