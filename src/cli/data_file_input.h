// Opening a data file named on marsolt-cli's command line as a source to replay, with a line naming
// the file and the reason when it cannot be: missing, unreadable, or not a data file at all.
#pragma once

#include <memory>
#include <string>

class Source;

// SUCCESS with the open source in `file`, or the status of the failure (a reason line printed).
int OpenDataFile(const std::string& path, std::unique_ptr<Source>& file);
