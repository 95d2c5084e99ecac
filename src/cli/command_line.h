// The command line of marsolt-cli, described once: every command with its options, from which the
// parser, the help texts, the manual page and the bash completion are all made.
//
// Adding an option: one line in the command's table (Text, Whole, Number, Choice or Flag), then read
// it with CliOptions::Get, Whole, Number or Has. Adding a command: a file cmd_NAME.cpp with its
// CommandSpec and run function, and its line in Commands() (commands.cpp).
//
// Conventions: options are "--name value" or "--name=value" and may come anywhere after the command
// word, positional arguments too ("--" ends the options); the global options --home, --help/-h and
// --version are accepted anywhere on the line. A number is checked against its range when the line
// is read; anything wrong on the line is a usage error (exit 2).
#pragma once

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

#include "cli/cli_options.h"

enum class ValueKind { kFlag, kText, kWhole, kNumber, kChoice };

struct OptionSpec {
  std::string name;   // without the leading "--"
  std::string value;  // what the value is called in the help ("N", "DEV"); empty for a flag
  std::string help;
  ValueKind kind = ValueKind::kText;
  double min = 0.0;  // numbers: the range accepted, both ends included
  double max = 0.0;
  std::vector<std::string> choices;  // kChoice: the values accepted
  bool required = false;
  bool file = false;  // the value names a file (the completion offers file names)
};

// An option that names a file or another text.
OptionSpec Text(std::string name, std::string value, std::string help, bool required = false, bool file = true);
// A whole number in [min, max].
OptionSpec Whole(std::string name, std::string value, std::string help, long min, long max = INT_MAX);
// A number in [min, max].
OptionSpec Number(std::string name, std::string value, std::string help, double min, double max);
// One word out of `choices`.
OptionSpec Choice(std::string name, std::string help, std::vector<std::string> choices, bool required = false);
// An option without a value.
OptionSpec Flag(std::string name, std::string help);

struct CommandSpec {
  std::string name;
  std::string synopsis;                  // what follows "marsolt-cli NAME" in the usage
  std::string summary;                   // what the command does, a few sentences
  std::vector<std::string> positionals;  // names of the positional arguments, all required
  std::vector<OptionSpec> options;
  int (*run)(const CliOptions& options) = nullptr;
};

// Every command, in the order the help lists them.
const std::vector<CommandSpec>& Commands();

// Runs marsolt-cli's command line: global options, then the command. The process exit code.
int RunCommandLine(int argc, char** argv);

// The general usage: one line per command.
std::string UsageText();
// The help of one command: its usage line, what it does, its options.
std::string CommandHelp(const CommandSpec& command);
// The manual page (roff, section 1) and the bash completion script.
std::string ManualPage();
std::string BashCompletion();
