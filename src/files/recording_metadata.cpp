/*
 * Writes and reads a small text file of `key = value` lines that fixes when a recording started
 * and with what setup. WriteRecordingMetadata finds the start second, AtStart fills the fields and
 * Write puts out what Text builds; Read hands a file's text to Parse. The start is held as UTC
 * seconds plus an offset in minutes, and the local forms are computed from these two alone. A key
 * changed in Text has to change in Parse too.
 */
#include "files/recording_metadata.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "core/status.h"
#include "files/sha256.h"

namespace {

constexpr const char* kFormatKey = "marsolt_recording_metadata";
constexpr int kFormatVersion = 1;

// "YYYY-MM-DDTHH:MM:SS" of a broken-down time.
std::string IsoOf(const struct tm& when) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1, when.tm_mday,
                when.tm_hour, when.tm_min, when.tm_sec);
  return text;
}

// The broken-down UTC time of `seconds` since the epoch.
struct tm UtcOf(std::time_t seconds) {
  struct tm when {};
  gmtime_r(&seconds, &when);
  return when;
}

// Seconds since the epoch of "YYYY-MM-DDTHH:MM:SS" followed by `suffix` (read as UTC).
bool ParseIso(const std::string& text, const char* suffix, std::time_t* seconds) {
  struct tm when {};
  int consumed = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &when.tm_year, &when.tm_mon, &when.tm_mday, &when.tm_hour,
                  &when.tm_min, &when.tm_sec, &consumed) != 6) {
    return false;
  }
  // For `2024-01-01T00:00:00Z`, %n has set `consumed` to 19 and the rest is `Z`; anything after
  // the suffix makes the comparison fail.
  if (text.substr(static_cast<std::size_t>(consumed)) != suffix) return false;
  if (when.tm_mon < 1 || when.tm_mon > 12 || when.tm_mday < 1 || when.tm_mday > 31 || when.tm_hour > 23 ||
      when.tm_min > 59 || when.tm_sec > 60 || when.tm_hour < 0 || when.tm_min < 0 || when.tm_sec < 0) {
    return false;
  }
  // timegm normalises `when` in place, so the day and month as written are kept here for the
  // comparison at the end.
  const int day = when.tm_mday, month = when.tm_mon;
  when.tm_year -= 1900;
  when.tm_mon -= 1;
  *seconds = timegm(&when);
  // A day that the month does not have (February 30th) comes back normalised into the next month.
  return when.tm_mday == day && when.tm_mon + 1 == month;
}

// A value as it may stand on its line: control characters become "?".
std::string OnOneLine(const std::string& value) {
  std::string out = value;
  for (char& c : out) {
    // A line feed inside a value would start a new line that Parse takes for another key. The cast
    // keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative and turning into `?`.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return out;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string FormatUtcOffset(int minutes) {
  // The sign is taken apart from the hours, because -30 / 60 is 0 and would lose it: -30 gives
  // `-00:30` and -210 gives `-03:30`.
  const int magnitude = minutes < 0 ? -minutes : minutes;
  char text[16];
  std::snprintf(text, sizeof text, "%c%02d:%02d", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

bool ParseUtcOffset(const std::string& text, int* minutes) {
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return false;
  for (std::size_t i : {1, 2, 4, 5}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  const int hours = (text[1] - '0') * 10 + (text[2] - '0');
  const int mins = (text[4] - '0') * 10 + (text[5] - '0');
  if (mins > 59) return false;
  // `-03:30` gives 3 * 60 + 30 = 210, which is held against the limit before the sign makes it
  // -210, so the limit is the same both ways. On failure `*minutes` keeps its value.
  const int total = hours * 60 + mins;
  if (total > RecordingMetadata::kMaxOffsetMinutes) return false;
  *minutes = text[0] == '-' ? -total : total;
  return true;
}

std::string RecordingMetadata::PathFor(const std::string& dataPath) {
  const std::size_t nameStart = dataPath.find_last_of('/') == std::string::npos ? 0 : dataPath.find_last_of('/') + 1;
  const std::size_t dot = dataPath.rfind('.');
  // A dot in a directory name or at the start of the file name is no extension: `run.d/x` and `.x`
  // get theirs appended.
  if (dot != std::string::npos && dot > nameStart) return dataPath.substr(0, dot + 1) + kExtension;
  return dataPath + "." + kExtension;
}

int RecordingMetadata::AtStart(std::time_t start, const std::string& version, const std::string& port,
                               const std::string& configPath, RecordingMetadata* metadata) {
  metadata->startUtc = start;
  struct tm local {};
  localtime_r(&start, &local);
  // The offset is the one in force at `start`, not now, so a start before a change to summer time
  // keeps its own.
  metadata->utcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
  metadata->timeZone = local.tm_zone ? local.tm_zone : "";
  metadata->version = version;
  char host[256] = {};
  metadata->computer = gethostname(host, sizeof host - 1) == 0 ? host : "";
  metadata->port = port;
  const std::size_t slash = configPath.find_last_of('/');
  metadata->configuration = slash == std::string::npos ? configPath : configPath.substr(slash + 1);
  std::ifstream in(configPath, std::ios::binary);
  // The hash is the last field to be filled, so a configuration that cannot be opened leaves the
  // others set and only the hash empty.
  if (!in) {
    metadata->configurationSha256.clear();
    return ERR_CANT_OPEN_FILE;
  }
  Sha256 hash;
  // A short last block makes read fail but still shows in gcount: 5000 bytes are hashed as 4096
  // and then 904.
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) hash.Update(buffer, static_cast<std::size_t>(in.gcount()));
  metadata->configurationSha256 = hash.HexDigest();
  return SUCCESS;
}

std::string RecordingMetadata::StartUtc() const { return IsoOf(UtcOf(startUtc)) + "Z"; }

// The seconds are shifted first and then broken down as UTC, so this computer's own zone plays no
// part: start 0 with offset 330 gives `1970-01-01T05:30:00`.
std::string RecordingMetadata::StartLocal() const { return IsoOf(UtcOf(startUtc + utcOffsetMinutes * 60L)); }

std::string RecordingMetadata::TitleDate() const {
  const struct tm local = UtcOf(startUtc + utcOffsetMinutes * 60L);
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  return text;
}

std::string RecordingMetadata::TitleTime() const {
  const struct tm local = UtcOf(startUtc + utcOffsetMinutes * 60L);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string RecordingMetadata::Text() const {
  std::ostringstream out;
  out << "# Marsolt recording metadata: the start of the recording beside it, in UTC\n";
  out << kFormatKey << " = " << kFormatVersion << "\n";
  out << "start_utc = " << StartUtc() << "\n";
  out << "start_local = " << StartLocal() << "\n";
  out << "utc_offset = " << FormatUtcOffset(utcOffsetMinutes) << "\n";
  out << "time_zone = " << OnOneLine(timeZone) << "\n";
  out << "program = " << OnOneLine(program) << "\n";
  out << "version = " << OnOneLine(version) << "\n";
  out << "computer = " << OnOneLine(computer) << "\n";
  out << "port = " << OnOneLine(port) << "\n";
  out << "configuration = " << OnOneLine(configuration) << "\n";
  out << "configuration_sha256 = " << OnOneLine(configurationSha256) << "\n";
  return out.str();
}

int RecordingMetadata::Parse(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::string content = Trimmed(line);
    if (content.empty() || content[0] == '#') continue;
    // Only the first `=` splits the line, so a value may contain others. A key given twice keeps
    // its last value.
    const std::size_t equals = content.find('=');
    if (equals == std::string::npos) return ERR_UNRECOGNIZED_DATA;
    values[Trimmed(content.substr(0, equals))] = Trimmed(content.substr(equals + 1));
  }
  // An absent key reads as an empty string: that fails the checks of format, start and offset,
  // while the descriptive fields are just left empty.
  if (values[kFormatKey] != std::to_string(kFormatVersion)) return ERR_UNRECOGNIZED_DATA;
  // Filled apart from this object, which changes only once all the checks have passed.
  RecordingMetadata read;
  if (!ParseIso(values["start_utc"], "Z", &read.startUtc)) return ERR_UNRECOGNIZED_DATA;
  if (!ParseUtcOffset(values["utc_offset"], &read.utcOffsetMinutes)) return ERR_UNRECOGNIZED_DATA;
  // The local start may be left out, but if given it must agree: `2024-01-01T00:00:00Z` with
  // `+05:30` demands `2024-01-01T05:30:00`. An edit to just one of the three is thus refused.
  if (values.count("start_local") && values["start_local"] != read.StartLocal()) return ERR_UNRECOGNIZED_DATA;
  read.timeZone = values["time_zone"];
  read.program = values["program"];
  read.version = values["version"];
  read.computer = values["computer"];
  read.port = values["port"];
  read.configuration = values["configuration"];
  read.configurationSha256 = values["configuration_sha256"];
  *this = read;
  return SUCCESS;
}

int RecordingMetadata::Write(const std::string& path, OutputMode mode, int* error) const {
  int reason = 0;
  FILE* out = OpenOutputFile(path, mode, &reason);
  if (error) *error = reason;
  if (!out) return ERR_CANT_OPEN_FILE;
  const std::string text = Text();
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
  // The errno of the first failure is the one kept: fclose runs either way, but its errno counts
  // only after a good write.
  if (!written && error) *error = errno;
  const bool closed = std::fclose(out) == 0;
  if (written && !closed && error) *error = errno;
  return written && closed ? SUCCESS : ERR_WRITE_FAILED;
}

int RecordingMetadata::Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ERR_CANT_OPEN_FILE;
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str());
}

std::string WriteRecordingMetadata(const std::string& dataPath, const std::string& titleDate,
                                   const std::string& titleTime, std::time_t openedAt, const std::string& version,
                                   const std::string& port, const std::string& configPath, OutputMode mode) {
  const std::string path = RecordingMetadata::PathFor(dataPath);
  // The title line took the clock once while the file was opened: the second it shows is the start.
  RecordingMetadata metadata;
  bool found = false;
  // If `openedAt` is 12:00:00 and the title shows 12:00:01, the second pass matches. A clock set
  // back to before `openedAt` allows no pass at all, and nothing is written.
  for (std::time_t t = openedAt; t <= std::time(nullptr) && !found; ++t) {
    RecordingMetadata::AtStart(t, version, port, configPath, &metadata);
    found = metadata.TitleDate() == titleDate && metadata.TitleTime() == titleTime;
  }
  if (!found) return path + " not written: the computer's clock moved while the recording was started";
  RecordingMetadata earlier;
  // A metadata file left at this path is replaced, but one that does not read as metadata leaves
  // the mode at New.
  if (mode == OutputMode::New && earlier.Read(path) == SUCCESS) mode = OutputMode::Replace;
  int error = 0;
  if (metadata.Write(path, mode, &error) != SUCCESS) {
    return path + " not written (" + (error != 0 ? OutputFileReason(error) : std::string("write failed")) +
           "): exports of this recording will need --utc-offset";
  }
  // On the disk with the data file's header, as everything a crash must not take.
  if ((error = SyncPath(path)) != 0) return path + " not put on the disk: " + OutputFileReason(error);
  return "";
}
