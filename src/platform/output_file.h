// Files written so that nothing else is destroyed on the way. An output is opened without following a
// symbolic link, never over a file that another writer holds, and under an exclusive advisory lock
// (flock) for as long as its stream is open: a second logger, converter or window writing the same
// file is refused instead of truncating the first one's work.
#pragma once

#include <cstdio>
#include <string>

enum class OutputMode {
  New,      // the file must not exist: created exclusively, so two writers cannot both pass a check
  Replace,  // created when absent; an existing regular file is cut to nothing only once it is locked
};

// Opens `path` for writing (binary, as "wb") and holds its lock until the stream is closed. Null on
// failure with *error set to the reason: EEXIST (New, the file exists, a dangling link included),
// ELOOP (a symbolic link, never followed), EISDIR (a folder), EWOULDBLOCK (another writer holds the
// file: nothing was cut), or the errno of the call that failed. A device or a pipe given with Replace
// is written as it is (there is nothing to cut or to lock).
FILE* OpenOutputFile(const std::string& path, OutputMode mode, int* error);

// 1 when another writer holds the lock of the file at `path`, 0 when nobody does or there is no such
// file (links are not followed).
int OutputFileHeld(const std::string& path);

// True when both paths lead to one existing file (the same device and inode, through links).
bool SameFile(const std::string& a, const std::string& b);

// The reason for an errno of OpenOutputFile as a user reads it ("held by another program" for
// EWOULDBLOCK, "is a symbolic link" for ELOOP, else the system's text).
std::string OutputFileReason(int error);

// Forces the file at `path` onto the disk, and its folder's entry for it: 0, or the errno that failed.
int SyncPath(const std::string& path);

// Moves the file `from` to `to` (which must not exist): a rename, or, where the rename cannot cross
// from one file system to another, a copy to a new file that is put on the disk before the original
// is removed. The moved file is on the disk when it returns 0; otherwise the errno that failed, with
// `from` left as it was and nothing left at `to`.
int MoveFileSynced(const std::string& from, const std::string& to);
