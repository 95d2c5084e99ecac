// A source keeps its port's name in a field of 63 characters, and a raw capture's port name is the
// capture's path: a longer path would be cut and the capture not found. ShortPath gives such a file a
// name that fits: its path relative to the working directory when that is short enough, otherwise a
// symbolic link in a private scratch directory, which is removed again with this object.
#pragma once

#include <cstddef>
#include <string>

class ShortPath {
 public:
  ShortPath() = default;
  ~ShortPath();
  ShortPath(const ShortPath&) = delete;
  ShortPath& operator=(const ShortPath&) = delete;

  // SUCCESS with Name() set to a name of at most `maxLength` characters for the file at `path`
  // (`path` itself when it is short enough), or ERR_CANT_OPEN_FILE when no such name can be made.
  int Make(const std::string& path, std::size_t maxLength);
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::string scratchDir_;
};
