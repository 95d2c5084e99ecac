// A recording's ancillary file (written by acquire --gps/--tsg beside the data file) read as the
// commands' other inputs take ancillary data.
#pragma once

#include <ctime>
#include <string>

// True when `text` is an ancillary file (its first line names the format).
bool IsAncillaryFile(const std::string& text);

// The ancillary file at `path` as the "time,temperature,salinity" text the corrections read, one line
// per row (empty values where the row has no water), at its record's own time (`start`, the recording's start as the
// data file's title line gives it, plus the row's bin time), so that each record meets its own row. False with the
// reason in *error.
bool AncillaryFileAsSeriesText(const std::string& path, std::time_t start, std::string* text, std::string* error);
