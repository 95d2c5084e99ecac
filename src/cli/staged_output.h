// StagedOutput: an output file that appears whole or not at all. The command writes a work file beside
// the output (".NAME.XXXXXX.part" in the same folder), and only a finished run moves it into place, in
// one step: a failed or interrupted run leaves no partial output, and an existing file that --force
// replaces stays as it was until the new one is complete. Without --force an output that appeared in
// the meantime is not replaced. A device or a pipe (an existing file that is not a regular file) is
// written directly: there is nothing to replace.
#pragma once

#include <string>

class StagedOutput {
 public:
  StagedOutput() = default;
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // Prepares the work file for `path`. SUCCESS, or ERR_CANT_OPEN_FILE after a line naming the file and
  // the reason (it exists and `force` is not given, its folder cannot take it, another program holds it).
  int Open(const std::string& path, bool force);
  // The path to write now (open it with OpenOutputFile, Replace).
  const std::string& WorkPath() const { return work_; }
  // Puts the finished work file in place: SUCCESS, or ERR_CANT_RENAME_FILE after a reason line.
  int Commit();
  // Removes the work file (nothing happens once committed).
  void Discard();

 private:
  std::string path_;
  std::string work_;
  bool force_ = false;
  bool direct_ = false;   // writing the output itself (a device or a pipe)
  bool pending_ = false;  // a work file exists and is not yet in place
};
