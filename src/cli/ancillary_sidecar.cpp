/*
 * Recognises an ancillary file by its first line and rewrites its rows as comma-separated text
 * with absolute UTC times. Rows are streamed through AncillaryFileReader one by one, but the
 * resulting text is held whole in memory.
 */
#include "cli/ancillary_sidecar.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/status.h"
#include "files/ancillary_file.h"
#include "files/ancillary_file_reader.h"

// The format line must be followed by a line break or the end of the text, so a longer first line
// that merely begins alike is refused.
bool IsAncillaryFile(const std::string& text) {
  const std::string first = ancillary_file::kFirstLine;
  return text.compare(0, first.size(), first) == 0 && (text.size() == first.size() || text[first.size()] == '\n');
}

bool AncillaryFileAsSeriesText(const std::string& path, std::time_t start, std::string* text, std::string* error) {
  AncillaryFileReader reader;
  const int opened = reader.Open(path);
  if (opened != SUCCESS) {
    *error = path + ": " + (opened == ERR_CANT_OPEN_FILE ? std::strerror(errno) : "not an ancillary file");
    return false;
  }
  *text = "time,temperature,salinity\n";
  AncillaryRow row;
  int status;
  while ((status = reader.Next(&row)) == SUCCESS || status == ERR_READ_FAILED) {
    if (status != SUCCESS) continue;
    char line[128];
    // Bin times are milliseconds: 2500 lands 2.5 s after start.
    const double when = static_cast<double>(start) + static_cast<double>(row.binTime) / 1000.0;
    // A record whose water was not known stays without it, rather than take a neighbour's.
    if (row.HasWater()) {
      std::snprintf(line, sizeof line, "%s,%.5f,%.5f\n", UtcText(when).c_str(), row.temperature, row.salinity);
    } else {
      std::snprintf(line, sizeof line, "%s,,\n", UtcText(when).c_str());
    }
    *text += line;
  }
  return true;
}
