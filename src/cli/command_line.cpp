/*
 * Turns the program's arguments into a running command and makes the help texts, the manual page
 * and the bash completion script. RunCommandLine first picks out the global options, then finds
 * the command, has ParseArguments check the rest against that command's OptionSpec list, and calls
 * its run function with the filled CliOptions. The same option tables drive both the parsing and
 * the printed texts, so an option added to a command's list shows up in all of them. Values are
 * checked as text while parsing and turned into numbers only when a command asks for them.
 * UsageError reports a wrong command line, both here and in the commands, and depends on the
 * command RunCommandLine has recorded.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/headless/headless_backend.h"
#include "platform/system.h"

#ifndef MARSOLT_VERSION
// Has to be a string literal, since it is joined to neighbouring literals at compile time.
#define MARSOLT_VERSION "unknown"
#endif

namespace {

// The command whose line is being read, for the usage printed with a usage error.
const CommandSpec* currentCommand = nullptr;

struct GlobalOption {
  const char* name;
  const char* value;
  const char* help;
};

// Read only by ManualPage and BashCompletion. RunCommandLine recognises the global options by its
// own comparisons, so a new entry here needs a branch there too.
const GlobalOption kGlobals[] = {
    {"--home", "DIR", "the program's directory, where the startup settings file Marsolt.ini lies (port names)"},
    {"--help", "", "this help, or a command's help (also -h; exit 0)"},
    {"--version", "", "the version of marsolt-cli (exit 0)"},
    {"--man", "", "the manual page of marsolt-cli, in roff"},
    {"--bash-completion", "", "the bash completion script of marsolt-cli"},
};

// The pointer leads into the list Commands() gives, and RunCommandLine keeps it in currentCommand,
// so that list must outlive the run.
const CommandSpec* FindCommand(const std::string& name) {
  for (const CommandSpec& command : Commands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

const OptionSpec* FindOption(const CommandSpec& command, const std::string& name) {
  for (const OptionSpec& option : command.options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

std::string FormatNumber(double value) {
  char text[48];
  // Whole values are written out in full, because %g would turn 2147483647 into 2.14748e+09. The
  // 1e18 limit keeps the text well within the buffer; larger values fall back to %g.
  if (value == std::floor(value) && std::fabs(value) < 1e18) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else {
    std::snprintf(text, sizeof text, "%g", value);
  }
  return text;
}

// "a whole number from 1 to 2147483647" and the like.
std::string RangeText(const OptionSpec& option) {
  // The first choice follows a space and later ones a comma, which gives "one of a, b, c".
  if (option.kind == ValueKind::kChoice) {
    std::string text = "one of";
    for (std::size_t i = 0; i < option.choices.size(); ++i) text += (i ? ", " : " ") + option.choices[i];
    return text;
  }
  const char* what = option.kind == ValueKind::kWhole ? "a whole number" : "a number";
  return std::string(what) + " from " + FormatNumber(option.min) + " to " + FormatNumber(option.max);
}

// Checks a value against its option's kind and range; an error text, or empty when good.
std::string CheckValue(const OptionSpec& option, const std::string& value) {
  const std::string bad = "--" + option.name + " needs " + RangeText(option) + ", not \"" + value + "\"";
  switch (option.kind) {
    case ValueKind::kWhole: {
      // Decimal digits only: "010" is ten, "0x10" and "1e3" are refused rather than read another way.
      std::size_t start = value.size() > 0 && (value[0] == '-' || value[0] == '+') ? 1 : 0;
      // Catches an empty value (0 == 0) as well as a lone sign (1 == 1); the digit loop would let
      // both through.
      if (start == value.size()) return bad;
      for (std::size_t i = start; i < value.size(); ++i) {
        if (value[i] < '0' || value[i] > '9') return bad;
      }
      // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
      // refuse a good value.
      errno = 0;
      long long number = std::strtoll(value.c_str(), nullptr, 10);
      // The bounds are doubles. Where long has 64 bits, LONG_MAX rounds up to 2^63 as a double, so
      // at that end it is ERANGE that refuses a number too large.
      if (errno == ERANGE || number < option.min || number > option.max) return bad;
      return {};
    }
    case ValueKind::kNumber: {
      char* end = nullptr;
      errno = 0;
      // An empty value never reaches strtod and leaves end null, so the test below must ask
      // value.empty() before it reads *end. Unlike whole numbers, "1e3" is accepted here; "inf"
      // and "nan" parse too, and isfinite refuses them.
      double number = value.empty() ? NAN : std::strtod(value.c_str(), &end);
      if (value.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(number) || number < option.min ||
          number > option.max) {
        return bad;
      }
      return {};
    }
    case ValueKind::kChoice:
      for (const std::string& choice : option.choices) {
        if (choice == value) return {};
      }
      return bad;
    // Other kinds accept any text, including an empty one.
    default:
      return {};
  }
}

int PrintAndSucceed(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  // The text may still sit in the buffer after fputs; flushing here lets a failed write change the
  // exit status.
  return std::fflush(stdout) == 0 ? EXIT_OK : EXIT_FAILED;
}

// Reads the command's arguments into `options`; false with an error text.
bool ParseArguments(const CommandSpec& command, const std::vector<std::string>& args, CliOptions* options,
                    std::string* error) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument and a lone "-" count as positional arguments, as does everything after
    // "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options->AddPositional(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Single-dash options do not exist at this level; RunCommandLine takes -h out beforehand. A
    // stray "-5" is therefore an unknown option, not a positional number.
    if (arg.compare(0, 2, "--") != 0) {
      *error = "unknown option " + arg;
      return false;
    }
    std::string name = arg.substr(2);
    std::optional<std::string> value;
    // Only the first equals sign splits: "--port=a=b" gives port the value "a=b". "--port=" gives
    // an empty value, which is not the same as a missing one.
    if (std::size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    const OptionSpec* option = FindOption(command, name);
    if (!option) {
      *error = "unknown option --" + name + " for " + command.name;
      return false;
    }
    if (option->kind == ValueKind::kFlag) {
      if (value) {
        *error = "option --" + name + " takes no value";
        return false;
      }
      // A flag is stored with an empty value; commands ask whether it is present, not what it
      // holds.
      options->Set(name, "");
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        *error = "option --" + name + " needs a value";
        return false;
      }
      // The next argument is the value whatever it looks like. This is what lets "--drift -0.5"
      // work, and it also means "--output --frames" names a file "--frames".
      value = args[++i];
    }
    if (std::string wrong = CheckValue(*option, *value); !wrong.empty()) {
      *error = wrong;
      return false;
    }
    options->Set(name, *value);
  }
  // Required options can be checked only after the loop, since options may come in any order.
  // Rules between options, such as --step needing --step-at, are left to the command's run
  // function.
  for (const OptionSpec& option : command.options) {
    if (option.required && !options->Has(option.name)) {
      *error = command.name + " needs --" + option.name + " " + option.value;
      return false;
    }
  }
  if (options->Positional().size() != command.positionals.size()) {
    if (command.positionals.empty()) {
      *error = command.name + " takes no argument \"" + options->Positional().front() + "\"";
    } else {
      *error = command.name + " needs " + std::to_string(command.positionals.size()) + " argument(s): ";
      for (const std::string& name : command.positionals) *error += name + " ";
      // Drops the space after the last name; the list is not empty in this branch.
      error->pop_back();
    }
    return false;
  }
  return true;
}

// roff text: backslashes and minus signs escaped, no line starting with a control character.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // In roff, \& is a zero-width mark that keeps a leading dot or quote from starting a request.
  // Callers add macros such as .B outside this function, since their dot would be shielded here as
  // well.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string OptionLabel(const OptionSpec& option) {
  std::string label = "--" + option.name;
  if (option.kind == ValueKind::kChoice) {
    label += " ";
    for (std::size_t i = 0; i < option.choices.size(); ++i) label += (i ? "|" : "") + option.choices[i];
  } else if (!option.value.empty()) {
    label += " " + option.value;
  }
  return label;
}

// Only numeric kinds get their range appended, as in "(a whole number from 1 to 4)". Choices are
// already listed in the label.
std::string OptionHelp(const OptionSpec& option) {
  std::string help = option.help;
  if (option.kind == ValueKind::kWhole || option.kind == ValueKind::kNumber) {
    help += " (" + RangeText(option) + ")";
  }
  return help;
}

}  // namespace

// Leaves kind at OptionSpec's default. Whole, Number, Choice and Flag start from this and then set
// their own kind.
OptionSpec Text(std::string name, std::string value, std::string help, bool required, bool file) {
  OptionSpec option;
  option.name = std::move(name);
  option.value = std::move(value);
  option.help = std::move(help);
  option.required = required;
  option.file = file;
  return option;
}

OptionSpec Whole(std::string name, std::string value, std::string help, long min, long max) {
  OptionSpec option = Text(std::move(name), std::move(value), std::move(help), false, false);
  option.kind = ValueKind::kWhole;
  option.min = static_cast<double>(min);
  option.max = static_cast<double>(max);
  return option;
}

OptionSpec Number(std::string name, std::string value, std::string help, double min, double max) {
  OptionSpec option = Text(std::move(name), std::move(value), std::move(help), false, false);
  option.kind = ValueKind::kNumber;
  option.min = min;
  option.max = max;
  return option;
}

OptionSpec Choice(std::string name, std::string help, std::vector<std::string> choices, bool required) {
  OptionSpec option = Text(std::move(name), "", std::move(help), required, false);
  option.kind = ValueKind::kChoice;
  option.choices = std::move(choices);
  // Joined as "a|b" so that the message about a missing required option can show the choices.
  for (std::size_t i = 0; i < option.choices.size(); ++i) option.value += (i ? "|" : "") + option.choices[i];
  return option;
}

OptionSpec Flag(std::string name, std::string help) {
  OptionSpec option = Text(std::move(name), "", std::move(help), false, false);
  option.kind = ValueKind::kFlag;
  return option;
}

// An option not given yields nullopt, while a given flag yields an empty string, so the two stay
// distinct.
std::optional<std::string> CliOptions::Get(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

// No error check is needed on the text, because CheckValue has passed it before it is stored. Base
// 10 must match the base used there, so that "010" stays ten.
long CliOptions::Whole(const std::string& name, long fallback) const {
  auto text = Get(name);
  return text ? std::strtol(text->c_str(), nullptr, 10) : fallback;
}

// The fallback is not held to the option's range. RunSimulateNmea uses this: it passes -1.0 for
// --step-at, whose range starts at 0, to mean that no step was asked for.
double CliOptions::Number(const std::string& name, double fallback) const {
  auto text = Get(name);
  return text ? std::strtod(text->c_str(), nullptr) : fallback;
}

std::string UsageText() {
  std::string text = "usage: marsolt-cli [--home DIR] COMMAND ...\n";
  for (const CommandSpec& command : Commands()) {
    std::string name = command.name;
    // Pads short names to 8 columns. The max keeps resize from cutting longer ones:
    // "simulate-nmea" has 13 characters and stays whole.
    name.resize(std::max<std::size_t>(name.size(), 8), ' ');
    text += "  marsolt-cli " + name + " " + command.synopsis + "\n";
  }
  text +=
      "  marsolt-cli --version | --man | --bash-completion\n"
      "\n"
      "COMMAND --help tells more of each command. --home, --help and --version are accepted anywhere.\n"
      "Port names COM1 to COM4 map to device paths in section [Ports] of Marsolt.ini beside the program\n"
      "(or in DIR with --home); any other port name is a serial device path (convert: a raw capture).\n"
      "--seconds S: run for S seconds; 0, or no --seconds, runs until stopped (SIGINT or SIGTERM).\n"
      "Exit status: 0 done, 1 failed (the last line of standard error says why), 2 wrong command line.\n";
  return text;
}

std::string CommandHelp(const CommandSpec& command) {
  std::string text = "usage: marsolt-cli " + command.name + " " + command.synopsis + "\n\n" + command.summary + "\n";
  if (!command.options.empty()) text += "\noptions:\n";
  std::size_t width = 0;
  // A first pass finds the widest label, so that the second can pad them all to one help column.
  for (const OptionSpec& option : command.options) width = std::max(width, OptionLabel(option).size());
  for (const OptionSpec& option : command.options) {
    std::string label = OptionLabel(option);
    label.resize(width, ' ');
    text += "  " + label + "  " + OptionHelp(option) + "\n";
  }
  // "--help, -h" is 10 characters wide, so a width of 14 adds 4 spaces. The test keeps the
  // unsigned subtraction from wrapping when the labels are narrower.
  text += "  --help, -h" + std::string(width > 10 ? width - 10 : 0, ' ') + "  this help\n";
  return text;
}

std::string ManualPage() {
  std::string page = ".TH MARSOLT-CLI 1 \"\" \"Marsolt " MARSOLT_VERSION "\" \"User Commands\"\n";
  page += ".SH NAME\nmarsolt\\-cli \\- a/c meter acquisition, conversion and export without a screen\n";
  page += ".SH SYNOPSIS\n";
  for (const CommandSpec& command : Commands()) {
    // The .br request starts a new line for each command; roff would otherwise run the synopses
    // together.
    page += ".B marsolt\\-cli\n" + Roff("[--home DIR] " + command.name + " " + command.synopsis) + "\n.br\n";
  }
  page += ".SH DESCRIPTION\n" +
          Roff(
              "Data goes to standard output, diagnostics to standard error. A failure prints, after a line "
              "that names the file or port and the system's reason where there is one, the line "
              "\"marsolt-cli: MESSAGE [status CODE]\".") +
          "\n.PP\n" + Roff("--seconds S runs for S seconds; 0, or no --seconds, runs until stopped.") + "\n";
  page += ".SH COMMANDS\n";
  for (const CommandSpec& command : Commands()) {
    page += ".SS " + Roff(command.name) + "\n" + Roff(command.summary) + "\n";
    for (const OptionSpec& option : command.options) {
      page += ".TP\n.B " + Roff(OptionLabel(option)) + "\n" + Roff(OptionHelp(option)) + "\n";
    }
  }
  page += ".SH GLOBAL OPTIONS\n";
  for (const GlobalOption& option : kGlobals) {
    page += ".TP\n.B " + Roff(std::string(option.name) + (*option.value ? " " : "") + option.value) + "\n" +
            Roff(option.help) + "\n";
  }
  page += ".SH EXIT STATUS\n0 done, 1 failed, 2 wrong command line.\n";
  return page;
}

std::string BashCompletion() {
  std::string commands;
  for (const CommandSpec& command : Commands()) commands += (commands.empty() ? "" : " ") + command.name;
  std::string globals;
  for (const GlobalOption& option : kGlobals) globals += (globals.empty() ? "" : " ") + std::string(option.name);
  std::string script =
      "# bash completion for marsolt-cli (made by marsolt-cli --bash-completion)\n"
      "_marsolt_cli() {\n"
      "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"\" command=\"\" i\n"
      "  [ \"$COMP_CWORD\" -gt 0 ] && prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case \"${COMP_WORDS[i]}\" in\n"
      "      --home) ((i++)) ;;\n"
      "      -*) ;;\n"
      "      *) [ -z \"$command\" ] && command=\"${COMP_WORDS[i]}\" ;;\n"
      "    esac\n"
      "  done\n"
      "  case \"$prev\" in\n"
      "    --home) COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n";
  // Options whose value is a word from a list, a file, or anything else (nothing offered).
  std::vector<std::string> seen;
  for (const CommandSpec& command : Commands()) {
    for (const OptionSpec& option : command.options) {
      if (option.kind == ValueKind::kFlag) continue;
      std::string key = option.name;
      // The script's case looks only at the word before the cursor, not at the command. An option
      // name shared by several commands thus gets one entry, and the first command declaring it
      // decides what is offered.
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(key);
      std::string reply;
      if (option.kind == ValueKind::kChoice) {
        std::string words;
        for (const std::string& choice : option.choices) words += (words.empty() ? "" : " ") + choice;
        reply = "COMPREPLY=($(compgen -W \"" + words + "\" -- \"$cur\"))";
      } else if (option.file) {
        reply = "COMPREPLY=($(compgen -f -- \"$cur\"))";
      } else {
        reply = "COMPREPLY=()";
      }
      script += "    --" + key + ") " + reply + "; return ;;\n";
    }
  }
  script +=
      "  esac\n"
      "  local options=\"" +
      globals +
      "\"\n"
      "  case \"$command\" in\n"
      "    \"\") [[ \"$cur\" == -* ]] || { COMPREPLY=($(compgen -W \"" +
      commands + "\" -- \"$cur\")); return; } ;;\n";
  for (const CommandSpec& command : Commands()) {
    std::string words;
    // Each name brings its own leading space, so the list can directly follow $options, which
    // already holds the global options.
    for (const OptionSpec& option : command.options) words += " --" + option.name;
    script += "    " + command.name + ") options=\"$options" + words + "\" ;;\n";
  }
  script +=
      "  esac\n"
      "  if [[ \"$cur\" == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      "  else\n"
      "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      "  fi\n"
      "}\n"
      "complete -F _marsolt_cli marsolt-cli\n";
  return script;
}

// Returns the exit status so that callers can write "return UsageError(...)". Once a command is
// recorded only its own synopsis is printed; before that, the usage of the whole program.
int UsageError(const std::string& text) {
  std::fprintf(stderr, "marsolt-cli: %s\n", text.c_str());
  if (currentCommand) {
    std::fprintf(stderr, "usage: marsolt-cli %s %s\n(marsolt-cli %s --help tells more)\n", currentCommand->name.c_str(),
                 currentCommand->synopsis.c_str(), currentCommand->name.c_str());
  } else {
    std::fputs(UsageText().c_str(), stderr);
  }
  return EXIT_USAGE;
}

int RunCommandLine(int argc, char** argv) {
  // The global options first, wherever they are (up to a "--").
  std::vector<std::string> args;
  bool help = false, version = false, man = false, completion = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnded) {
      args.push_back(arg);
      continue;
    }
    // The "--" is also kept in args, because ParseArguments needs to see it again to end the
    // command's own options.
    if (arg == "--") optionsEnded = true;
    // These names are taken out wherever they stand before a "--", even where a command's option
    // expects its value, so no command can use them for options of its own.
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--man") {
      man = true;
    } else if (arg == "--bash-completion") {
      completion = true;
    } else if (arg == "--home" || arg.compare(0, 7, "--home=") == 0) {
      std::string dir;
      if (arg == "--home") {
        if (i + 1 >= argc) return UsageError("option --home needs a value");
        dir = argv[++i];
      } else {
        dir = arg.substr(7);
      }
      // Reached by "--home=" and by an empty argument after --home.
      if (dir.empty()) return UsageError("option --home needs a directory");
      SetProjectDir(dir);
    } else {
      args.push_back(arg);
    }
  }
  // These answers come before the command is looked up, so "--version" succeeds even beside an
  // unknown command. If several are given, the first in this order wins.
  if (version) return PrintAndSucceed("marsolt-cli " MARSOLT_VERSION "\n");
  if (man) return PrintAndSucceed(ManualPage());
  if (completion) return PrintAndSucceed(BashCompletion());

  // "help COMMAND" is "COMMAND --help".
  if (!args.empty() && args[0] == "help") {
    help = true;
    args.erase(args.begin());
  }
  const CommandSpec* command = nullptr;
  if (!args.empty() && args[0] != "--") command = FindCommand(args[0]);
  // Help for an unknown command prints the general usage and still succeeds.
  if (help) return PrintAndSucceed(command ? CommandHelp(*command) : UsageText());
  if (args.empty()) return UsageError("no command given");
  if (!command) {
    // A lone "-" is too short to be an option and is reported as an unknown command.
    if (args[0].size() > 1 && args[0][0] == '-') return UsageError("unknown option " + args[0]);
    return UsageError("unknown command \"" + args[0] + "\"");
  }

  // Recorded before parsing, so that errors from ParseArguments and from the command itself show
  // this command's usage.
  currentCommand = command;
  CliOptions options;
  std::string error;
  if (!ParseArguments(*command, std::vector<std::string>(args.begin() + 1, args.end()), &options, &error)) {
    return UsageError(error);
  }
  // No window ever opens: every popup the shared code might show is answered by the headless backend.
  HeadlessBackend::InstallHeadless();
  return command->run(options);
}
