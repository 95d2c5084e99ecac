// The output file of a command, checked before anything is written, so that writing it can destroy
// nothing else: it is never one of the command's inputs (compared as files: the same device and inode,
// through links and hard links), never a file that another program is writing (it holds the file's
// lock), never a folder, and an existing file is replaced only with --force.
//
// Links: a symbolic link named as the output is never followed to create a file (a dangling link is
// refused, naming it). With --force, a link to an existing regular file is followed to that file,
// which is replaced as the file itself would be (the link stays); a link to anything else is refused.
//
// Every writer opens its output through this: the data-file writers with the OutputMode it gives
// (DataFile::SetOutputMode), the others with OpenOutputTarget, which holds the file's lock until
// the stream is closed (a library that writes by name writes to Path() while the lock is held).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/output_file.h"

struct OutputTarget {
  std::string path;                   // the file to write: the name given, or the file a forced link leads to
  OutputMode mode = OutputMode::New;  // New unless --force replaces an existing file
};

// Checks `given` (the output named on the command line) against `inputs` (the command's input files;
// names that are no file, such as "COM1", are passed over). SUCCESS with the target, or
// ERR_CANT_OPEN_FILE after a line that names the output (and the input it is) and the reason.
int CheckOutput(const std::string& given, bool force, const std::vector<std::string>& inputs, OutputTarget* target);

// Opens a checked target for writing under its lock; null after a line naming the file and the
// reason (another program that took it in the meantime is refused as at the check).
FILE* OpenOutputTarget(const OutputTarget& target);

// The reason line for a failed open of the output, from OpenOutputFile's error.
void SayOutputFailure(const std::string& path, int error);
