#include "cli/short_path.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "core/status.h"

namespace fs = std::filesystem;

ShortPath::~ShortPath() {
  if (scratchDir_.empty()) return;
  std::error_code ignored;
  fs::remove_all(scratchDir_, ignored);
}

int ShortPath::Make(const std::string& path, std::size_t maxLength) {
  if (path.size() <= maxLength) {
    name_ = path;
    return SUCCESS;
  }
  std::error_code ec;
  std::string relative = fs::relative(path, ec).string();
  if (!ec && !relative.empty() && relative.size() <= maxLength) {
    name_ = relative;
    return SUCCESS;
  }
  fs::path target = fs::absolute(path, ec);
  if (ec) return ERR_CANT_OPEN_FILE;
  // The usual scratch directory, or /tmp when TMPDIR itself is long.
  for (fs::path base : {fs::temp_directory_path(ec), fs::path("/tmp")}) {
    std::string pattern = (base / "marsolt-XXXXXX").string();
    if (base.empty() || pattern.size() + 4 > maxLength || !mkdtemp(pattern.data())) continue;
    scratchDir_ = pattern;
    std::string link = pattern + "/raw";
    fs::create_symlink(target, link, ec);
    if (ec) return ERR_CANT_OPEN_FILE;
    name_ = link;
    return SUCCESS;
  }
  return ERR_CANT_OPEN_FILE;
}
