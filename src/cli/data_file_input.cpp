#include "cli/data_file_input.h"

#include <cstdio>
#include <cstring>

#include "cli/cli_options.h"
#include "core/device_types.h"
#include "core/source.h"
#include "core/status.h"
#include "files/data_file.h"

namespace {

// Data files start with the product word of their title line; a configuration file or any other text
// does not, and the readers would then complain about a "configuration file", which misleads.
bool LooksLikeDataFile(const std::string& path) {
  FILE* in = std::fopen(path.c_str(), "r");
  if (!in) return false;
  char start[8] = {};
  const std::size_t got = std::fread(start, 1, 7, in);
  std::fclose(in);
  return got == 7 && std::strncmp(start, kDataFileTitle, 7) == 0;
}

}  // namespace

int OpenDataFile(const std::string& path, std::unique_ptr<Source>& file) {
  int status = CheckReadable(path);
  if (status != SUCCESS) return status;
  if (!LooksLikeDataFile(path)) {
    SayReason(path, "not a Marsolt data file (its first line does not start with \"Marsolt\")");
    return ERR_READ_FAILED;
  }
  status = NewSource(file, SOURCE_FILE, path, "");
  if (status == SUCCESS) status = file->Open();
  if (status != SUCCESS) {
    SayReason(path, "the data file's header (its configuration block) cannot be read");
    file.reset();
  }
  return status;
}
