// What the commands of marsolt-cli share: their parsed options, the exit codes, and the lines they
// print on standard error.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// Exit codes of marsolt-cli.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// The options and positional arguments of one command, as the command line gave them; every value
// has already been checked against the command's description (command_line.h).
class CliOptions {
 public:
  const std::vector<std::string>& Positional() const { return positional_; }
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  std::optional<std::string> Get(const std::string& name) const;
  // A whole-number or number option's value, or `fallback` when it was not given.
  long Whole(const std::string& name, long fallback) const;
  double Number(const std::string& name, double fallback) const;

  void Set(const std::string& name, const std::string& value) { values_[name] = value; }
  void AddPositional(const std::string& value) { positional_.push_back(value); }

 private:
  std::vector<std::string> positional_;
  std::map<std::string, std::string> values_;
};

// An input file named on the command line: SUCCESS when it can be opened for reading, else the
// system's reason on a line and ERR_CANT_OPEN_FILE. (The source factories call a missing file a bad
// format, which misleads here.)
int CheckReadable(const std::string& path);

// An output file named on the command line: SUCCESS when it does not exist yet or `force` allows
// replacing it and its folder can take it; otherwise a line naming the file and the reason, and
// ERR_CANT_OPEN_FILE (a finished recording is never overwritten by mistake). CheckOutput
// (output_target.h) does the same and also keeps the command's inputs from being the output.
int CheckWritable(const std::string& path, bool force);

// Prints "marsolt-cli: MESSAGE [status CODE]" on standard error and returns EXIT_FAILED. MESSAGE is the
// text the user interface would show for the status, its line breaks replaced by blanks.
int FailWith(int status);
// Prints "marsolt-cli: TEXT" on standard error and returns EXIT_FAILED.
int FailText(const std::string& text);
// Prints "marsolt-cli: TEXT" and the usage of the command being run on standard error and returns
// EXIT_USAGE.
int UsageError(const std::string& text);
// The line before a failure line that names the file or port and the system's reason:
// "marsolt-cli: NAME: REASON"; SayErrno gives the reason of an errno value.
void SayReason(const std::string& name, const std::string& reason);
void SayErrno(const std::string& name, int error);
// Prints a warning line "marsolt-cli: warning: TEXT" on standard error.
void Warn(const std::string& text);
// `text` made fit for one line of standard error: a line break, a tab or another control character
// in a file or port name is shown as a C escape ("\n", "\t", "\x1b"), so that a name cannot split
// the line or end it early. Every line above goes through it.
std::string OneLine(const std::string& text);
