// marsolt-cli's command line: numbers out of range, unknown options, --version, help per command, and
// the manual page and bash completion made from the same description.
#include <fstream>
#include <regex>

#include "cli/cli_test.h"

namespace cli_test {
namespace {

// The project's version, as CMakeLists.txt gives it.
std::string ProjectVersion() {
  std::smatch match;
  // The match holds iterators into this string, so it has to be a named object that lives until
  // the version is copied out.
  const std::string text = ReadText(MARSOLT_SOURCE_DIR "/CMakeLists.txt");
  // The group takes the digits and dots after VERSION. Without a match the "?" makes the
  // comparison in the version test fail visibly.
  if (!std::regex_search(text, match, std::regex(R"(project\(Marsolt VERSION ([0-9.]+))"))) return "?";
  return match[1];
}

TEST_F(CliTest, NumbersOutOfRangeAndUnknownOptionsAreUsageErrors) {
  const std::string dev = Sample("quorl_v2.dev");
  // The upper limit is the largest 32-bit signed int, so 2147483648 is the first value refused.
  const std::string whole = "needs a whole number from 1 to 2147483647, not ";
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  // Each value probes a different way to get past a check: 4294967298 is 2^32 + 2 and would turn
  // into 2 if cut to 32 bits, the 23-digit number fits no 64-bit integer, and nan compares false
  // with both limits. "+14:30" has the right shape but exceeds the limit, while "+2" lacks the
  // shape. --force is an option of convert, yet dump has to refuse it. The files named here are
  // not created, so the complaint about the arguments has to come before any about a file.
  const std::vector<Case> cases = {
      {{"convert", "--device", dev, "--raw", "r", "--output", "d", "--binsize", "4294967298"},
       "--binsize " + whole + "\"4294967298\""},
      {{"dump", "d.dat", "--binsize", "2147483648"}, "--binsize " + whole + "\"2147483648\""},
      {{"dump", "d.dat", "--binsize=-1"}, "--binsize " + whole + "\"-1\""},
      {{"dump", "d.dat", "--binsize", "0x10"}, "--binsize " + whole + "\"0x10\""},
      {{"dump", "d.dat", "--binsize", "99999999999999999999999"}, "--binsize " + whole + "\"99999999999999999999999\""},
      {{"simulate", "--device", dev, "--pty", "t", "--seconds", "-1"},
       "--seconds needs a number from 0 to 1000000000, not \"-1\""},
      {{"simulate", "--device", dev, "--pty", "t", "--seconds", "nan"},
       "--seconds needs a number from 0 to 1000000000, not \"nan\""},
      {{"acquire", "--device", dev, "--port", "COM1", "--output", "d", "--sync", "1e9"},
       "--sync needs a number from 0 to 3600, not \"1e9\""},
      {{"simulate", "--device", dev, "--output", "r", "--frames", "3", "--damage", "2147483648"},
       "--damage needs a whole number from 0 to 2147483647, not \"2147483648\""},
      {{"export", "d.dat", "--format", "xls", "--output", "x"},
       "--format needs one of csv, netcdf, nccsv, seabass, not \"xls\""},
      {{"export", "d.dat", "--format", "netcdf", "--output", "x", "--utc-offset", "+2"},
       "--utc-offset needs +HH:MM or -HH:MM (local time minus UTC, at most 14:00), not \"+2\""},
      {{"export", "d.dat", "--format", "netcdf", "--output", "x", "--utc-offset", "+14:30"},
       "--utc-offset needs +HH:MM or -HH:MM (local time minus UTC, at most 14:00), not \"+14:30\""},
      {{"convert", "-x", "--device", dev}, "unknown option -x"},
      {{"-x", "dump", "d.dat"}, "unknown option -x"},
      {{"dump", "d.dat", "--bogus"}, "unknown option --bogus for dump"},
      {{"dump", "d.dat", "--force"}, "unknown option --force for dump"},
      {{"config", "a.dev", "b.dev"}, "config needs 1 argument(s): DEV"},
      {{"convert", "--device", dev, "--raw", "r", "--output"}, "option --output needs a value"},
      {{"export", "d.dat", "--output", "x"}, "export needs --format csv|netcdf|nccsv|seabass"},
      {{"dump", "d.dat", "--home"}, "option --home needs a value"},
  };
  for (const Case& c : cases) {
    // Names the failing command line in the test's output, as all cases share one loop.
    std::string shown;
    for (const auto& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    ProcessResult run = Cli(c.args);
    // Status 2 is for wrong usage; a command that was understood but failed gives 1, as the config
    // refusals expect.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    // at() throws when nothing was printed, which fails the test instead of reading past the end
    // of an empty vector.
    EXPECT_EQ(Lines(run.err).at(0), "marsolt-cli: " + c.firstLine);
    EXPECT_NE(run.err.find("\nusage: marsolt-cli"), std::string::npos) << run.err;
  }
}

// The second line lacks the options convert requires and the third has --home with its value in
// front; --version has to win in both.
TEST_F(CliTest, VersionAnywhereOnTheLine) {
  const std::string expected = "marsolt-cli " + ProjectVersion() + "\n";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version"}, {"convert", "--version"}, {"--home", "/", "--version"}}) {
    ProcessResult run = Cli(args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
  }
}

// Each command's help names every option it takes, and the manual page does too.
TEST_F(CliTest, HelpAndManualPageDescribeEveryOption) {
  // Written without the leading dashes. An option is checked only if it is listed here, so a new
  // one has to be added to its command.
  const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
      {"convert", {"device", "raw", "output", "binsize", "force"}},
      {"dump", {"binsize"}},
      {"config", {"write"}},
      {"simulate", {"device", "output", "frames", "port", "pty", "seconds", "seed", "damage"}},
      {"acquire", {"device", "port", "output", "binsize", "seconds", "sync", "once", "force"}},
      {"export", {"format", "output", "metadata", "utc-offset", "force"}},
  };
  ProcessResult man = Cli({"--man"});
  ASSERT_EQ(man.exitCode, 0);
  // 17 is the length of the expected title text.
  EXPECT_EQ(man.out.compare(0, 17, ".TH MARSOLT-CLI 1"), 0) << man.out.substr(0, 40);
  for (const auto& [command, options] : commands) {
    SCOPED_TRACE(command);
    ProcessResult help = Cli({command, "-h"});
    EXPECT_EQ(help.exitCode, 0);
    // "usage: marsolt-cli " has 19 characters and the space after the command is one more, so dump
    // compares 24.
    EXPECT_EQ(help.out.compare(0, 20 + command.size(), "usage: marsolt-cli " + command + " "), 0) << help.out;
    EXPECT_NE(man.out.find(".SS " + command + "\n"), std::string::npos);
    for (const std::string& option : options) {
      // The line start and the space after the name keep a longer option with the same beginning,
      // or a mention in running text, from counting.
      EXPECT_NE(help.out.find("\n  --" + option + " "), std::string::npos) << option << "\n" << help.out;
      std::string roff;  // roff writes each "-" as "\\-"
      // For example, utc-offset is searched for as utc\-offset.
      for (char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
      EXPECT_NE(man.out.find(".B \\-\\-" + roff), std::string::npos) << option;
    }
  }
}

// The bash completion, run in bash: commands, a command's options, the words of --format.
TEST_F(CliTest, BashCompletionOffersCommandsAndOptions) {
  ProcessResult script = Cli({"--bash-completion"});
  ASSERT_EQ(script.exitCode, 0);
  WriteText(Path("completion.bash"), script.out);
  struct Case {
    std::string words;  // the line so far, as a bash array
    std::string offered;
  };
  // The last word is the one being completed. The '' stands for an empty word after --format,
  // where every format is offered; a trailing space alone would add no array element and leave
  // --format as the last word.
  const std::vector<Case> cases = {
      {"marsolt-cli ex", "export"},
      {"marsolt-cli --home /tmp du", "dump"},
      {"marsolt-cli acquire --o", "--output --once"},
      {"marsolt-cli export d.dat --format ''", "csv netcdf nccsv seabass"},
      {"marsolt-cli dump d.dat --b", "--bash-completion --binsize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    // Sets the two variables bash fills before it calls a completion function, then calls the
    // function directly. "marsolt-cli --home /tmp du" makes four words, so COMP_CWORD is 3. The
    // [*] joins the replies with spaces into one line, which makes their order part of the check.
    const std::string program = "source " + Path("completion.bash") + "; COMP_WORDS=(" + c.words +
                                "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _marsolt_cli; echo \"${COMPREPLY[*]}\"";
    // The full path is needed because RunProcess does not search PATH.
    ProcessResult run = RunProcess({"/bin/bash", "-c", program});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.offered + "\n");
  }
}

}  // namespace
}  // namespace cli_test
