#include "cli/cli_options.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <cstdlib>

#include "cli/usage.h"
#include "core/error.h"
#include "core/status.h"

bool CliOptions::Parse(int argc, char** argv, int first, const std::set<std::string>& valued,
                       const std::set<std::string>& flags, std::string* error) {
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::string name = arg.substr(2);
      if (flags.count(name)) {
        values_[name] = "";
      } else if (valued.count(name)) {
        if (i + 1 >= argc) {
          *error = "option --" + name + " needs a value";
          return false;
        }
        values_[name] = argv[++i];
      } else {
        *error = "unknown option " + arg;
        return false;
      }
    } else {
      positional_.push_back(arg);
    }
  }
  return true;
}

std::optional<std::string> CliOptions::Get(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool CliOptions::GetInt(const std::string& name, long min, std::optional<long>* out, std::string* error) const {
  auto text = Get(name);
  if (!text) return true;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text->c_str(), &end, 10);
  if (text->empty() || *end != '\0' || errno != 0 || value < min) {
    *error = "--" + name + " needs a whole number of at least " + std::to_string(min) + ", not \"" + *text + "\"";
    return false;
  }
  *out = value;
  return true;
}

bool CliOptions::GetDouble(const std::string& name, double min, std::optional<double>* out,
                           std::string* error) const {
  auto text = Get(name);
  if (!text) return true;
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(text->c_str(), &end);
  if (text->empty() || *end != '\0' || errno != 0 || !(value >= min)) {
    *error = "--" + name + " needs a number of at least " + std::to_string(min) + ", not \"" + *text + "\"";
    return false;
  }
  *out = value;
  return true;
}

int CheckWritable(const std::string& path, bool force) {
  std::error_code ignored;
  if (force || !std::filesystem::exists(path, ignored)) return SUCCESS;
  std::fprintf(stderr, "marsolt-cli: %s: the file exists (--force replaces it)\n", path.c_str());
  return ERR_CANT_OPEN_FILE;
}

int CheckReadable(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return ERR_CANT_OPEN_FILE;
  std::fclose(file);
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

int UsageError(const std::string& text) {
  std::fprintf(stderr, "marsolt-cli: %s\n%s", text.c_str(), kUsage);
  return EXIT_USAGE;
}

void Warn(const std::string& text) { std::fprintf(stderr, "marsolt-cli: warning: %s\n", text.c_str()); }
