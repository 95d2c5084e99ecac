#include "cli/export_metadata.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>

#include "cli/cli_options.h"
#include "core/status.h"

namespace {

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool IsKey(const std::string& key) {
  if (key.empty() || !(std::isalpha(static_cast<unsigned char>(key[0])) || key[0] == '_')) return false;
  for (char c : key) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

bool ParseNumber(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  *value = std::strtod(text.c_str(), &end);
  return errno == 0 && end && *end == '\0' && std::isfinite(*value);
}

}  // namespace

int ExportMetadata::Read(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    SayErrno(path, errno ? errno : ENOENT);
    return ERR_CANT_OPEN_FILE;
  }
  std::map<std::string, int> seen;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = path + ":" + std::to_string(number);
    const std::string content = Trimmed(line);
    if (content.empty() || content[0] == '#') continue;
    const std::size_t equals = content.find('=');
    const std::string key = equals == std::string::npos ? "" : Trimmed(content.substr(0, equals));
    if (!IsKey(key)) {
      SayReason(where, "not a \"key = value\" line (a key is letters, digits and underscores)");
      return ERR_READ_FAILED;
    }
    if (seen.count(key)) {
      SayReason(where, key + " is given twice (first on line " + std::to_string(seen[key]) + ")");
      return ERR_READ_FAILED;
    }
    seen[key] = number;
    const std::string value = Trimmed(content.substr(equals + 1));
    if (value.empty()) continue;
    const double limit = key == "latitude" ? 90.0 : 180.0;
    double parsed = 0.0;
    if ((key == "latitude" || key == "longitude") &&
        (!ParseNumber(value, &parsed) || parsed < -limit || parsed > limit)) {
      SayReason(where, key + " must be decimal degrees from " + std::to_string(static_cast<int>(-limit)) + " to " +
                           std::to_string(static_cast<int>(limit)));
      return ERR_READ_FAILED;
    }
    entries_.emplace_back(key, value);
  }
  return SUCCESS;
}

std::string ExportMetadata::Get(const std::string& key) const {
  for (const auto& [name, value] : entries_) {
    if (name == key) return value;
  }
  return "";
}

bool ExportMetadata::Number(const std::string& key, double* value) const { return ParseNumber(Get(key), value); }
