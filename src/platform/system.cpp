// Timer, dates, paths, files and the private-profile (INI) functions.
//
// Private-profile file, as read and written here (the Windows layout):
//   [Section]            a section header; text after "]" is ignored; blanks around the name are not part of it
//   Key=Value            a key line; blanks around key and value are not part of them
//   ; anything           comment lines, blank lines, lines without "=" and lines before the first
//                        section are never read as keys, and a write keeps them as they were
// Names match without regard to case; the first section and the first key of a name win. A write
// replaces only the key's line (or inserts one after the section's last non-blank line, or appends
// a new section at the end) and keeps the file's line ending.
#include "platform/system.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
#else
constexpr char kSeparator = '/';
bool IsSeparator(char c) { return c == '/'; }
#endif

std::optional<std::string>& ProjectDirOverride() {
  static std::optional<std::string> dir;
  return dir;
}

std::string StripTrailingSeparators(std::string dir) {
  while (dir.size() > 1 && IsSeparator(dir.back())) dir.pop_back();
  return dir;
}

std::string LocalTimeText(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// ---- private-profile files ----

std::string Trim(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

struct ProfileLine {
  std::string raw;  // as in the file, without its line ending
  enum class Kind { Other, Section, Key } kind = Kind::Other;
  std::string name;   // section or key name, trimmed
  std::string value;  // key value, trimmed
  std::string eol;    // the line's own ending as read ("\n" or "\r\n"); empty for a line made here
};

struct Profile {
  std::vector<ProfileLine> lines;
  std::string eol = "\n";
  bool finalEol = true;  // the last line had a line ending
};

ProfileLine ClassifyLine(const std::string& raw) {
  ProfileLine line;
  line.raw = raw;
  std::string text = Trim(raw);
  if (text.empty() || text[0] == ';') return line;
  if (text[0] == '[') {
    std::size_t close = text.find(']');
    if (close != std::string::npos) {
      line.kind = ProfileLine::Kind::Section;
      line.name = Trim(text.substr(1, close - 1));
    }
    return line;
  }
  std::size_t equals = text.find('=');
  if (equals == std::string::npos) return line;
  line.kind = ProfileLine::Kind::Key;
  line.name = Trim(text.substr(0, equals));
  line.value = Trim(text.substr(equals + 1));
  return line;
}

// Reads the file; a missing file is an empty profile. False only when it exists but cannot be read.
bool LoadProfile(const std::string& path, Profile* profile) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return !ec;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  std::size_t start = 0;
  bool eolChosen = false;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    bool hasEol = end != std::string::npos;
    if (!hasEol) end = text.size();
    std::string raw = text.substr(start, end - start);
    // A carriage return is part of the line ending only in front of a line feed: a last line that
    // ends in one keeps it, so that the file is written back as it was.
    bool crlf = false;
    if (hasEol && !raw.empty() && raw.back() == '\r') {
      raw.pop_back();
      crlf = true;
      if (!eolChosen) profile->eol = "\r\n";
    }
    if (hasEol) eolChosen = true;
    profile->lines.push_back(ClassifyLine(raw));
    // Each line keeps its own ending: in a file of mixed endings a value's last carriage return
    // would otherwise become part of a line ending when the file is written back.
    profile->lines.back().eol = hasEol ? (crlf ? "\r\n" : "\n") : "";
    profile->finalEol = hasEol;
    start = end + 1;
  }
  return true;
}

bool SaveProfile(const std::string& path, const Profile& profile) {
  // Written beside the file and renamed over it, so a failed write never leaves half a file.
  std::string temp = path + ".new";
  FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) return false;
  bool ok = true;
  for (std::size_t i = 0; i < profile.lines.size(); ++i) {
    bool last = i + 1 == profile.lines.size();
    // Written whole: a line holding a NUL byte (a damaged file) must not lose its tail.
    const std::string& raw = profile.lines[i].raw;
    ok = ok && std::fwrite(raw.data(), 1, raw.size(), out) == raw.size();
    const std::string& eol = profile.lines[i].eol.empty() ? profile.eol : profile.lines[i].eol;
    if (!last || profile.finalEol) ok = ok && std::fputs(eol.c_str(), out) >= 0;
  }
  ok = std::fclose(out) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

// Index of the first header of `section`, or -1.
int FindSection(const Profile& profile, const std::string& section) {
  for (std::size_t i = 0; i < profile.lines.size(); ++i) {
    const ProfileLine& line = profile.lines[i];
    if (line.kind == ProfileLine::Kind::Section && SameName(line.name, section)) return static_cast<int>(i);
  }
  return -1;
}

// One past the last line of the section whose header is at `header`.
std::size_t SectionEnd(const Profile& profile, int header) {
  std::size_t i = static_cast<std::size_t>(header) + 1;
  while (i < profile.lines.size() && profile.lines[i].kind != ProfileLine::Kind::Section) ++i;
  return i;
}

// A key given with blanks around it is the key without them, as the file's key names are read.
int FindKey(const Profile& profile, int header, const std::string& given) {
  const std::string key = Trim(given);
  std::size_t end = SectionEnd(profile, header);
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
    const ProfileLine& line = profile.lines[i];
    if (line.kind == ProfileLine::Kind::Key && SameName(line.name, key)) return static_cast<int>(i);
  }
  return -1;
}

// Copies `text` into the caller's buffer: at most size - 1 characters, always terminated.
int CopyOut(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// The names list form (NULL section or key): each name followed by a NUL, the list by another NUL.
// When it does not fit, the list is cut to whole characters, ended by two NULs, and size - 2 is
// returned.
int CopyOutList(const std::vector<std::string>& names, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::string list;
  for (const auto& name : names) {
    list += name;
    list.push_back('\0');
  }
  if (list.size() + 1 <= static_cast<std::size_t>(size)) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<int>(list.size());
  }
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, list.data(), static_cast<std::size_t>(size - 2));
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// As on Windows, one pair of matching quotes (double or single) around a value is not part of it:
// a path written "C:\My Data\meter.dev" reads without them.
bool Quoted(const std::string& value) {
  return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

std::string Unquoted(const std::string& value) { return Quoted(value) ? value.substr(1, value.size() - 2) : value; }

// The text to write for `value` so that it reads back as it is: a value that is itself quoted keeps
// its quotes inside another pair, and one with blanks at either end keeps them inside a pair.
std::string ForWriting(const char* value) {
  const std::string text = value;
  const bool padded = !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' ||
                                        text.back() == '\t');
  return Quoted(text) || padded ? "\"" + text + "\"" : text;
}

bool HasLineBreak(const char* text) { return text && std::strpbrk(text, "\r\n") != nullptr; }

}  // namespace

namespace {
const std::chrono::steady_clock::time_point& TimerStart() {
  static const auto start = std::chrono::steady_clock::now();
  return start;
}
}  // namespace

double Timer() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - TimerStart()).count(); }

double CoarseTimer() {
#ifdef CLOCK_MONOTONIC_COARSE
  // The steady clock is CLOCK_MONOTONIC; its coarse reading needs no read of the processor's counter.
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0) {
    const std::chrono::steady_clock::time_point coarse{std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec))};
    return std::chrono::duration<double>(coarse - TimerStart()).count();
  }
#endif
  return Timer();
}

std::string DateStr() { return LocalTimeText("%m-%d-%Y"); }

std::string TimeStr() { return LocalTimeText("%H:%M:%S"); }

void Delay(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::string GetProjectDir() {
  if (ProjectDirOverride()) return *ProjectDirOverride();
  std::error_code ec;
#ifdef __linux__
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) return StripTrailingSeparators(exe.parent_path().string());
#endif
  // Without a way to name the executable, the working directory stands in for it.
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::string(".") : StripTrailingSeparators(cwd.string());
}

void SetProjectDir(const std::string& dir) {
  if (dir.empty()) {
    ProjectDirOverride().reset();
  } else {
    ProjectDirOverride() = StripTrailingSeparators(dir);
  }
}

std::string MakePathname(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (IsSeparator(dir.back())) return dir + name;
  return dir + kSeparator + name;
}

void SplitPath(const std::string& path, std::string* drive, std::string* directory, std::string* file) {
  std::string rest = path;
  std::string driveText;
#ifdef _WIN32
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    driveText = rest.substr(0, 2);
    rest = rest.substr(2);
  }
#endif
  std::size_t cut = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (IsSeparator(rest[i])) cut = i + 1;
  }
  if (drive) *drive = driveText;
  if (directory) *directory = rest.substr(0, cut);
  if (file) *file = rest.substr(cut);
}

int GetFileInfo(const std::string& path, long* size) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return 0;
    return -1;
  }
  if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) return 0;
  if (size) {
    auto bytes = std::filesystem::is_regular_file(status) ? std::filesystem::file_size(path, ec) : 0;
    *size = ec ? 0 : static_cast<long>(bytes);
  }
  return 1;
}

int GetFreeDiskSpace(const std::string& path, long long* bytes) {
  std::error_code ec;
  std::filesystem::path where = path.empty() ? std::filesystem::path(".") : std::filesystem::path(path);
  if (!std::filesystem::exists(where, ec)) where = where.has_parent_path() ? where.parent_path() : ".";
  const std::filesystem::space_info space = std::filesystem::space(where, ec);
  if (ec || space.available == static_cast<std::uintmax_t>(-1)) return -1;
  if (bytes) *bytes = static_cast<long long>(space.available);
  return 0;
}

int GetFileDate(const std::string& path, int* month, int* day, int* year) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return -1;
  auto written = std::filesystem::last_write_time(path, ec);
  if (ec) return -1;
  auto system = std::chrono::file_clock::to_sys(written);
  std::time_t stamp = std::chrono::system_clock::to_time_t(system);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &stamp);
#else
  localtime_r(&stamp, &local);
#endif
  if (month) *month = local.tm_mon + 1;
  if (day) *day = local.tm_mday;
  if (year) *year = local.tm_year + 1900;
  return 0;
}

int DeleteFile(const std::string& path) {
  if (std::remove(path.c_str()) == 0) return 0;
  return errno == ENOENT ? -1 : -6;
}

int GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                             int size, const char* file) {
  Profile profile;
  if (file) LoadProfile(file, &profile);
  if (!section) {
    std::vector<std::string> names;
    for (const auto& line : profile.lines) {
      if (line.kind == ProfileLine::Kind::Section) names.push_back(line.name);
    }
    return CopyOutList(names, buffer, size);
  }
  int header = FindSection(profile, section);
  if (!key) {
    std::vector<std::string> names;
    if (header >= 0) {
      std::size_t end = SectionEnd(profile, header);
      for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
        if (profile.lines[i].kind == ProfileLine::Kind::Key) names.push_back(profile.lines[i].name);
      }
    }
    return CopyOutList(names, buffer, size);
  }
  int line = header >= 0 ? FindKey(profile, header, key) : -1;
  if (line >= 0) return CopyOut(Unquoted(profile.lines[static_cast<std::size_t>(line)].value), buffer, size);
  std::string fallback = defaultValue ? defaultValue : "";
  while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t')) fallback.pop_back();
  return CopyOut(fallback, buffer, size);
}

int GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* file) {
  if (!section || !key) return defaultValue;
  char text[256];
  if (GetPrivateProfileStringA(section, key, "", text, sizeof text, file) == 0) return defaultValue;
  // Leading digits only, in decimal or after "0x" in hexadecimal; a value without digits reads as 0.
  const char* p = text;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  unsigned long value = 0;
  for (; *p; ++p) {
    int digit;
    if (std::isdigit(static_cast<unsigned char>(*p))) {
      digit = *p - '0';
    } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(*p))) {
      digit = std::tolower(static_cast<unsigned char>(*p)) - 'a' + 10;
    } else {
      break;
    }
    value = value * base + digit;
    if (value > 0xFFFFFFFFul) value &= 0xFFFFFFFFul;
  }
  auto bits = static_cast<unsigned int>(value);
  if (negative) bits = 0u - bits;
  return static_cast<int>(bits);
}

int WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file) {
  if (!file || !*file) return 0;
  if (!section) return !key && !value;  // nothing to flush: every write goes to the file at once
  // A line break, a "]" in a section name or a "=" in a key would make the file read back differently.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || std::strchr(section, ']')) return 0;
  if (key && (std::strchr(key, '=') || Trim(key).empty())) return 0;

  Profile profile;
  if (!LoadProfile(file, &profile)) return 0;
  int header = FindSection(profile, section);
  auto& lines = profile.lines;

  if (!key) {
    if (header < 0) return 1;
    lines.erase(lines.begin() + header, lines.begin() + static_cast<long>(SectionEnd(profile, header)));
    return SaveProfile(file, profile) ? 1 : 0;
  }
  if (!value) {
    int line = header >= 0 ? FindKey(profile, header, key) : -1;
    if (line < 0) return 1;
    lines.erase(lines.begin() + line);
    return SaveProfile(file, profile) ? 1 : 0;
  }

  if (header < 0) {
    lines.push_back(ClassifyLine("[" + std::string(section) + "]"));
    lines.push_back(ClassifyLine(Trim(key) + "=" + ForWriting(value)));
    profile.finalEol = true;
    return SaveProfile(file, profile) ? 1 : 0;
  }
  int line = FindKey(profile, header, key);
  if (line >= 0) {
    ProfileLine& existing = lines[static_cast<std::size_t>(line)];
    const std::string eol = existing.eol;
    existing = ClassifyLine(existing.name + "=" + ForWriting(value));
    existing.eol = eol;
  } else {
    std::size_t at = SectionEnd(profile, header);
    while (at > static_cast<std::size_t>(header) + 1 && Trim(lines[at - 1].raw).empty()) --at;
    if (at == lines.size()) profile.finalEol = true;
    lines.insert(lines.begin() + static_cast<long>(at), ClassifyLine(Trim(key) + "=" + ForWriting(value)));
  }
  return SaveProfile(file, profile) ? 1 : 0;
}

std::string StartupFilePath() { return MakePathname(GetProjectDir(), "Marsolt.ini"); }

std::string ReadStartupDirectory(const char* key) {
  char directory[261] = {};
  GetPrivateProfileStringA("General", key, GetProjectDir().c_str(), directory, sizeof directory,
                           StartupFilePath().c_str());
  return directory;
}

void WriteStartupDirectory(const char* key, const std::string& chosenPath) {
  std::string drive, folder;
  SplitPath(chosenPath, &drive, &folder, nullptr);
  WritePrivateProfileStringA("General", key, (drive + folder).c_str(), StartupFilePath().c_str());
}
