/*
 * Moves, deletes and trims the files that accompany a recording. CompanionPaths gives their paths
 * in a fixed order, and the move functions pair source and target by index, so both lists must
 * come from it. Only regular files are touched, judged with lstat or on a descriptor opened with
 * O_NOFOLLOW, so links are left alone. MoveCompanions reports a failure; the functions that return
 * nothing pass over it.
 */
#include "files/recording_companions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/error.h"
#include "core/status.h"
#include "files/ancillary_file.h"
#include "files/ancillary_file_reader.h"
#include "files/raw_copy.h"
#include "files/recording_metadata.h"
#include "platform/output_file.h"

namespace {

// Exists as a file (a link counts: it is not followed, but it is in the way).
bool Present(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool RegularFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::vector<std::string> CompanionPaths(const std::string& recording) {
  return {ancillary_file::PathFor(recording), RecordingMetadata::PathFor(recording), RawCopy::PathFor(recording)};
}

void RemoveOrphanCompanions(const std::string& recording) {
  // A link at the recording's path counts as present, even a dangling one, and keeps the
  // companions.
  if (Present(recording)) return;
  const std::string anc = ancillary_file::PathFor(recording);
  AncillaryFileReader reader;
  if (RegularFile(anc) && reader.Open(anc) == SUCCESS) {
    reader.Close();
    ::unlink(anc.c_str());
  }
  const std::string meta = RecordingMetadata::PathFor(recording);
  RecordingMetadata metadata;
  if (RegularFile(meta) && metadata.Read(meta) == SUCCESS) ::unlink(meta.c_str());
}

int MoveCompanions(const std::string& from, const std::string& to) {
  const std::vector<std::string> sources = CompanionPaths(from);
  const std::vector<std::string> targets = CompanionPaths(to);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // Names that differ only in their extension share a companion: `a.tmp` and `a.dat` both have
    // `a.raw`, which would otherwise be found in its own way and end in EEXIST.
    if (!RegularFile(sources[i]) || sources[i] == targets[i]) continue;
    int failed = Present(targets[i]) ? EEXIST : 0;
    if (failed == 0) failed = MoveFileSynced(sources[i], targets[i]);
    if (failed != 0) {
      Error_NoteFile(targets[i], failed);
      // The ones moved before go back, so that the recording stays whole where it was.
      for (std::size_t j = 0; j < i; ++j) {
        if (RegularFile(targets[j]) && !Present(sources[j])) MoveFileSynced(targets[j], sources[j]);
      }
      return ERR_CANT_RENAME_FILE;
    }
  }
  return SUCCESS;
}

// Takes the paths in the order of the MoveCompanions call: `from` is where the companions came
// from, `to` where they are now.
void MoveCompanionsBack(const std::string& from, const std::string& to) {
  const std::vector<std::string> sources = CompanionPaths(from);
  const std::vector<std::string> targets = CompanionPaths(to);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (sources[i] != targets[i] && RegularFile(targets[i]) && !Present(sources[i])) {
      MoveFileSynced(targets[i], sources[i]);
    }
  }
}

void FollowSetAside(const std::string& from, const std::string& to) {
  const std::vector<std::string> sources = CompanionPaths(from);
  const std::vector<std::string> targets = CompanionPaths(to);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (!RegularFile(sources[i]) || sources[i] == targets[i]) continue;
    // rename replaces a file at the target, where MoveCompanions refuses; if it fails, the next
    // companion is still tried.
    if (::rename(sources[i].c_str(), targets[i].c_str()) == 0) SyncPath(targets[i]);
  }
}

void RemoveCompanions(const std::string& recording) {
  for (const std::string& path : CompanionPaths(recording)) {
    if (RegularFile(path)) ::unlink(path.c_str());
  }
}

void CutCompanionsToWholeLines(const std::string& recording) {
  for (const std::string& path : CompanionPaths(recording)) {
    if (path == RawCopy::PathFor(recording)) continue;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    // Tested on the open descriptor, so the answer holds for the very file that is cut.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      // Back from the end to the last line feed.
      off_t whole = info.st_size;
      char byte = 0;
      while (whole > 0 && ::pread(fd, &byte, 1, whole - 1) == 1 && byte != '\n') --whole;
      // In the five bytes `ab`, line feed, `cd` the search stops at 3 and `cd` goes. A file
      // without a line feed is cut to nothing, and one that ends in a line feed is not changed.
      if (whole < info.st_size && ::ftruncate(fd, whole) == 0) ::fsync(fd);
    }
    ::close(fd);
  }
}
