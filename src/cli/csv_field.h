// One field of a CSV row (RFC 4180), as export's and process's CSV files write their header rows.
#pragma once

#include <string>

// `text` as a field: quoted, with its quotes doubled, when it holds a comma, a quote or a line break.
inline std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}
