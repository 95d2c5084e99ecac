/*
 * Checks the files named on the command line and prints the program's messages on standard error.
 * Names and message texts pass through OneLine before printing, so each call yields one line. The
 * Fail functions also return the exit code, letting a command report and return in one statement.
 */
#include "cli/cli_options.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cli/output_target.h"
#include "core/error.h"
#include "core/status.h"

std::string OneLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, compare above 0x20 and are kept
    // unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\t') {
      line += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      line += escaped;
    } else {
      line += c;
    }
  }
  return line;
}

void SayReason(const std::string& name, const std::string& reason) {
  std::fprintf(stderr, "marsolt-cli: %s: %s\n", OneLine(name).c_str(), OneLine(reason).c_str());
}

void SayErrno(const std::string& name, int error) { SayReason(name, std::strerror(error)); }

int CheckWritable(const std::string& path, bool force) {
  OutputTarget target;
  // The empty list means no input files are compared with the output here.
  return CheckOutput(path, force, {}, &target);
}

int CheckReadable(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) {
    SayErrno(path, errno);
    return ERR_CANT_OPEN_FILE;
  }
  std::fclose(file);
  std::error_code ec;
  // On POSIX systems fopen can open a directory for reading, so a directory needs its own test.
  if (std::filesystem::is_directory(path, ec)) {
    SayErrno(path, EISDIR);
    return ERR_CANT_OPEN_FILE;
  }
  return SUCCESS;
}

int FailWith(int status) {
  std::string message = Error_Text(status);
  for (char& c : message) {
    // Done before OneLine, which would otherwise show each line break as a visible "\n".
    if (c == '\n') c = ' ';
  }
  std::fprintf(stderr, "marsolt-cli: %s [status %d]\n", OneLine(message).c_str(), status);
  return EXIT_FAILED;
}

int FailText(const std::string& text) {
  std::fprintf(stderr, "marsolt-cli: %s\n", OneLine(text).c_str());
  return EXIT_FAILED;
}

void Warn(const std::string& text) { std::fprintf(stderr, "marsolt-cli: warning: %s\n", OneLine(text).c_str()); }
