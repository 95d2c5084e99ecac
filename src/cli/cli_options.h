// Command-line parsing for marsolt-cli: one command word, then positional arguments and "--name value"
// options (a few options are flags without a value).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Exit codes of marsolt-cli.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

class CliOptions {
 public:
  // Parses argv[first..argc). `valued` names the options that take a value, `flags` those that do
  // not. Returns false with a reason in *error on an unknown option or a missing value.
  bool Parse(int argc, char** argv, int first, const std::set<std::string>& valued,
             const std::set<std::string>& flags, std::string* error);

  const std::vector<std::string>& Positional() const { return positional_; }
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  std::optional<std::string> Get(const std::string& name) const;
  // An option's value as a whole number of at least `min`: nullopt when absent; false on a bad value.
  bool GetInt(const std::string& name, long min, std::optional<long>* out, std::string* error) const;
  bool GetDouble(const std::string& name, double min, std::optional<double>* out, std::string* error) const;

 private:
  std::vector<std::string> positional_;
  std::map<std::string, std::string> values_;
};

// An input file named on the command line: SUCCESS when it can be opened for reading, else
// ERR_CANT_OPEN_FILE. (The source factories call a missing file a bad format, which misleads here.)
int CheckReadable(const std::string& path);

// An output file named on the command line: SUCCESS when it does not exist yet or `force` allows
// replacing it; otherwise a line naming the file, and ERR_CANT_OPEN_FILE (a finished recording is
// never overwritten by mistake).
int CheckWritable(const std::string& path, bool force);

// Prints "marsolt-cli: MESSAGE [status CODE]" on standard error and returns EXIT_FAILED. MESSAGE is the
// text the user interface would show for the status, its line breaks replaced by blanks.
int FailWith(int status);
// Prints "marsolt-cli: TEXT" on standard error and returns EXIT_FAILED.
int FailText(const std::string& text);
// Prints "marsolt-cli: TEXT" and the usage on standard error and returns EXIT_USAGE.
int UsageError(const std::string& text);
// Prints a warning line "marsolt-cli: warning: TEXT" on standard error.
void Warn(const std::string& text);
