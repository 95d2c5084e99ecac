#include "cli/cli_options.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/error.h"
#include "core/status.h"

void SayReason(const std::string& name, const std::string& reason) {
  std::fprintf(stderr, "marsolt-cli: %s: %s\n", name.c_str(), reason.c_str());
}

void SayErrno(const std::string& name, int error) { SayReason(name, std::strerror(error)); }

int CheckWritable(const std::string& path, bool force) {
  std::error_code ignored;
  if (std::filesystem::exists(path, ignored)) {
    if (!force) {
      SayReason(path, "the file exists (--force replaces it)");
      return ERR_CANT_OPEN_FILE;
    }
    if (::access(path.c_str(), W_OK) != 0) {
      SayErrno(path, errno);
      return ERR_CANT_OPEN_FILE;
    }
    return SUCCESS;
  }
  // A new file: its folder must be there and writable (the reason is named before anything starts).
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) parent = ".";
  if (::access(parent.c_str(), W_OK | X_OK) != 0) {
    SayErrno(path, errno);
    return ERR_CANT_OPEN_FILE;
  }
  return SUCCESS;
}

int CheckReadable(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) {
    SayErrno(path, errno);
    return ERR_CANT_OPEN_FILE;
  }
  std::fclose(file);
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    SayErrno(path, EISDIR);
    return ERR_CANT_OPEN_FILE;
  }
  return SUCCESS;
}

int FailWith(int status) {
  std::string message = Error_Text(status);
  for (char& c : message) {
    if (c == '\n') c = ' ';
  }
  std::fprintf(stderr, "marsolt-cli: %s [status %d]\n", message.c_str(), status);
  return EXIT_FAILED;
}

int FailText(const std::string& text) {
  std::fprintf(stderr, "marsolt-cli: %s\n", text.c_str());
  return EXIT_FAILED;
}

void Warn(const std::string& text) { std::fprintf(stderr, "marsolt-cli: warning: %s\n", text.c_str()); }
