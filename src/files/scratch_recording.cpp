/*
 * Keeps an unsaved recording from being lost when the next run needs its file name.
 * ClearScratchRecording checks the scratch file for a link, then for another holder, then for
 * records, and either moves it with SetRecordingAside or deletes it. The numbered names given
 * there are the ones RecordingsSetAside looks for in the current folder. Companion files are
 * moved, cut or removed after the recording itself.
 */
#include "files/scratch_recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/error.h"
#include "core/status.h"
#include "files/data_file.h"
#include "files/recording_companions.h"
#include "platform/output_file.h"

namespace {

constexpr const char* kBinsizeMark = "; acquisition binsize";
constexpr const char* kAsidePrefix = "Marsolt-";
constexpr const char* kAsideSuffix = ".tmp";
constexpr int kMaxAside = 9999;

bool IsLink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The number N of "Marsolt-N.tmp", 0 for any other name.
int AsideNumber(const std::string& name) {
  const std::string prefix = kAsidePrefix;
  const std::string suffix = kAsideSuffix;
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return 0;
  }
  // In "Marsolt-12.tmp" the 8 characters of the prefix and 4 of the suffix leave "12". The length
  // test above leaves at least one character here, so digits[0] exists.
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Four digits reach kMaxAside. A leading zero is refused, so a number has one spelling, the one
  // SetRecordingAside writes.
  if (digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0') return 0;
  return std::atoi(digits.c_str());
}

}  // namespace

std::string ScratchRecordingPath() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string(kDataFileScratchName) : (folder / kDataFileScratchName).string();
}

bool RecordingHoldsRecords(const std::string& path, long long* wholeLength) {
  if (wholeLength) *wholeLength = 0;
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  FILE* in = ::fdopen(fd, "rb");
  if (!in) {
    ::close(fd);
    return false;
  }
  bool headerDone = false;
  bool records = false;
  long long offset = 0;
  std::string line;
  for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    // The 1 is the line feed. A file "ab\ncd" gives 2 + 1 = 3: "cd" has no line feed and never
    // gets here.
    offset += static_cast<long long>(line.size()) + 1;
    if (wholeLength) *wholeLength = offset;
    // The marked line closes the header and is no record itself; without it no line counts as a
    // record, while the length still grows.
    if (!headerDone) {
      headerDone = line.find(kBinsizeMark) != std::string::npos;
    } else if (line.find_first_not_of(" \t\r") != std::string::npos) {
      records = true;
    }
    line.clear();
  }
  std::fclose(in);
  return records;
}

int CutToWholeLines(const std::string& path) {
  long long whole = 0;
  RecordingHoldsRecords(path, &whole);
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    Error_NoteFile(path, errno);
    return ERR_WRITE_FAILED;
  }
  struct stat info {};
  int failed = ::fstat(fd, &info) == 0 ? 0 : errno;
  // The size test matters because ftruncate would lengthen a shorter file with zero bytes.
  if (failed == 0 && info.st_size > whole && ::ftruncate(fd, static_cast<off_t>(whole)) != 0) failed = errno;
  if (failed == 0 && ::fsync(fd) != 0) failed = errno;
  ::close(fd);
  CutCompanionsToWholeLines(path);
  if (failed != 0) {
    Error_NoteFile(path, failed);
    return ERR_WRITE_FAILED;
  }
  return SUCCESS;
}

int SetRecordingAside(const std::string& path, std::string* aside) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  for (int n = 1; n <= kMaxAside; ++n) {
    const std::string name = (folder / (kAsidePrefix + std::to_string(n) + kAsideSuffix)).string();
    // A hard link takes the new name only when it is free, so nothing is ever replaced.
    if (::link(path.c_str(), name.c_str()) != 0) {
      if (errno == EEXIST) continue;
      Error_NoteFile(path, errno);
      return ERR_CANT_RENAME_FILE;
    }
    // Until this succeeds the recording has both names. On failure the new name is dropped again,
    // so it keeps just the old one; errno is saved first because that second unlink may change it.
    if (::unlink(path.c_str()) != 0) {
      const int failed = errno;
      ::unlink(name.c_str());
      Error_NoteFile(path, failed);
      return ERR_CANT_RENAME_FILE;
    }
    SyncPath(name);
    FollowSetAside(path, name);
    if (aside) *aside = name;
    return SUCCESS;
  }
  Error_NoteFile(path, EEXIST);
  return ERR_CANT_RENAME_FILE;
}

std::vector<std::string> RecordingsSetAside() {
  std::vector<std::pair<int, std::string>> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    const std::string name = entry.path().filename().string();
    const int number = AsideNumber(name);
    if (number > 0 && entry.is_regular_file(error) && !entry.is_symlink(error)) found.emplace_back(number, name);
  }
  // Sorted by number, since by name "Marsolt-10.tmp" would come before "Marsolt-2.tmp".
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (const auto& [number, name] : found) names.push_back(name);
  return names;
}

int ClearScratchRecording(bool ownLock, std::string* aside) {
  const std::string path = kDataFileScratchName;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // Files of a recording that is gone would be taken for the next one's.
    RemoveCompanions(path);
    return SUCCESS;
  }
  if (IsLink(path)) return SUCCESS;
  // Checked before the file is read or moved, as a recording still being written may hold no whole
  // record line yet and would be deleted as empty.
  if (!ownLock && OutputFileHeld(path)) {
    Error_NoteFileReason(ScratchRecordingPath(),
                         "held by another program recording in this folder (one program records in a folder at "
                         "a time)");
    return ERR_CANT_OPEN_FILE;
  }
  if (RecordingHoldsRecords(path, nullptr)) return SetRecordingAside(path, aside);
  // ENOENT counts as success: the file vanished since lstat and the name is free, which is all the
  // caller needs.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    Error_NoteFile(ScratchRecordingPath(), errno);
    return ERR_CANT_DELETE_FILE;
  }
  RemoveCompanions(path);
  return SUCCESS;
}
