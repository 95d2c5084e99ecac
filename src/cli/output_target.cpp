#include "cli/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "cli/cli_options.h"
#include "core/status.h"

namespace {

constexpr const char* kExists = "the file exists (--force replaces it)";
constexpr const char* kNotThroughLink = "is a symbolic link to nothing (an output is never created through a link)";

int Refuse(const std::string& path, const std::string& reason) {
  SayReason(path, reason);
  return ERR_CANT_OPEN_FILE;
}

// The folder that would hold a new file at `path` must be there and take it.
int CheckFolder(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) parent = ".";
  if (::access(parent.c_str(), W_OK | X_OK) != 0) {
    SayErrno(path, errno);
    return ERR_CANT_OPEN_FILE;
  }
  return SUCCESS;
}

}  // namespace

void SayOutputFailure(const std::string& path, int error) {
  switch (error) {
    case EEXIST:
      SayReason(path, kExists);
      break;
    case ELOOP:
      SayReason(path, "is a symbolic link (an output is never created through a link)");
      break;
    default:
      SayReason(path, OutputFileReason(error));
  }
}

int CheckOutput(const std::string& given, bool force, const std::vector<std::string>& inputs, OutputTarget* target) {
  target->path = given;
  target->mode = OutputMode::New;
  // An input, however it is named: the output would destroy it before it is read.
  for (const std::string& input : inputs) {
    if (!input.empty() && SameFile(given, input)) {
      return Refuse(given, "is the same file as the input " + input + " (an output never replaces an input)");
    }
  }
  struct stat link {};
  if (::lstat(given.c_str(), &link) != 0) {
    if (errno != ENOENT) {
      SayErrno(given, errno);
      return ERR_CANT_OPEN_FILE;
    }
    return CheckFolder(given);
  }
  std::string path = given;
  if (S_ISLNK(link.st_mode)) {
    struct stat pointed {};
    if (::stat(given.c_str(), &pointed) != 0) return Refuse(given, kNotThroughLink);
    if (!S_ISREG(pointed.st_mode)) return Refuse(given, "is a symbolic link to something that is not a file");
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(given, ec);
    if (ec) return Refuse(given, kNotThroughLink);
    path = resolved.string();
  } else if (S_ISDIR(link.st_mode)) {
    SayErrno(given, EISDIR);
    return ERR_CANT_OPEN_FILE;
  }
  // Another program writing the file keeps it, --force or not.
  if (OutputFileHeld(path)) return Refuse(given, OutputFileReason(EWOULDBLOCK));
  if (!force) return Refuse(given, kExists);
  if (::access(path.c_str(), W_OK) != 0) {
    SayErrno(given, errno);
    return ERR_CANT_OPEN_FILE;
  }
  target->path = path;
  target->mode = OutputMode::Replace;
  return SUCCESS;
}

FILE* OpenOutputTarget(const OutputTarget& target) {
  int error = 0;
  FILE* stream = OpenOutputFile(target.path, target.mode, &error);
  if (!stream) SayOutputFailure(target.path, error);
  return stream;
}
