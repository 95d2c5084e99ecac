// The discovery metadata a user gives marsolt-cli export with --metadata FILE: what the recording
// cannot know (who made it, for which project, under which licence, where a fixed station lies).
//
// FILE is text, one "key = value" per line; blank lines and lines starting with "#" are comments. A key
// is a letter or underscore followed by letters, digits and underscores; the value is the rest of the
// line without the blanks around it, and an empty value counts as not given. A key given twice is a
// mistake. One file serves every format: the NetCDF and NCCSV files take the keys as global attributes
// (the ACDD names title, summary, keywords, institution, creator_name, project, license...), SeaBASS
// takes its header keys (investigators, affiliations, contact, experiment, cruise...). A fixed station
// may give latitude and longitude (decimal degrees, north and east positive).
#pragma once

#include <string>
#include <utility>
#include <vector>

class ExportMetadata {
 public:
  // Reads FILE: SUCCESS, or ERR_CANT_OPEN_FILE / ERR_READ_FAILED with a line on standard error
  // naming the file (and the line) and what is wrong.
  int Read(const std::string& path);

  // The value of `key`, empty when it was not given.
  std::string Get(const std::string& key) const;
  bool Has(const std::string& key) const { return !Get(key).empty(); }
  // The number given for `key`: false when it was not given. Read has checked that latitude and
  // longitude, when given, are numbers in their ranges.
  bool Number(const std::string& key, double* value) const;
  // Every key and value, in the file's order.
  const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};
