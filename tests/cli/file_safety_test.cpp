// Files that marsolt-cli cannot destroy: an output that is one of the inputs, two writers of one file,
// links planted where an output goes, damaged record lines in the middle of a data file, and names
// that hold a line break.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "cli/cli_test.h"
#include "pty_pair.h"

namespace cli_test {
namespace {

// Every file of a folder (links as links) with its content, to see that nothing was touched.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).string();
    if (entry.is_symlink()) {
      files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      files[name] = ReadText(entry.path());
    } else {
      files[name] = "(folder)";
    }
  }
  return files;
}

class FileSafety : public CliTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RecordSimulated(6));
    WriteText(Path("meter.dev"), ReadText(Sample("quorl_v2.dev")));
  }

  std::string Refused(const std::string& output, const std::string& reason) const {
    return "marsolt-cli: " + output + ": " + reason + "\n" + FailureLine("Can't open file", -1002);
  }
};

// export a.dat --output a.dat --force deleted a.dat; convert over its capture or its configuration
// destroyed them. The output is compared with every input as a file: the same name, a hard link, a
// symbolic link, a detour through another folder.
TEST_F(FileSafety, AnOutputIsNeverOneOfTheInputs) {
  std::filesystem::create_directory(Path("sub"));
  std::filesystem::create_hard_link(Path("data.dat"), Path("hard.dat"));
  std::filesystem::create_symlink(Path("capture.raw"), Path("capture-link.raw"));
  WriteText(Path("Marsolt.ini"), "[Ports]\nCOM1=" + Path("no-such-tty") + "\n");
  const std::string dev = Path("meter.dev");
  struct Case {
    std::vector<std::string> args;
    std::string output;
    std::string input;
  };
  const std::vector<Case> cases = {
      {{"export", Path("data.dat"), "--format", "csv", "--output", Path("data.dat"), "--force"},
       Path("data.dat"),
       Path("data.dat")},
      {{"export", Path("data.dat"), "--format", "netcdf", "--output", Path("hard.dat"), "--force"},
       Path("hard.dat"),
       Path("data.dat")},
      {{"convert", "--device", dev, "--raw", Path("capture.raw"), "--output", Path("capture.raw"), "--force"},
       Path("capture.raw"),
       Path("capture.raw")},
      {{"convert", "--device", dev, "--raw", Path("capture.raw"), "--output", Path("capture-link.raw"), "--force"},
       Path("capture-link.raw"),
       Path("capture.raw")},
      {{"convert", "--device", dev, "--raw", Path("capture.raw"), "--output", Path("sub/../meter.dev"), "--force"},
       Path("sub/../meter.dev"),
       dev},
      {{"--home", dir_.string(), "acquire", "--device", dev, "--port", "COM1", "--output", dev, "--force"}, dev, dev},
      // Their outputs replace what is there, but never what they read.
      {{"diagnose", "--device", dev, "--raw", Path("capture.raw"), "--report", Path("capture-link.raw")},
       Path("capture-link.raw"),
       Path("capture.raw")},
      {{"diagnose", "--device", dev, "--raw", Path("capture.raw"), "--report", dev}, dev, dev},
      {{"config", dev, "--write", Path("sub/../meter.dev")}, Path("sub/../meter.dev"), dev},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] == "--home" ? "acquire" : c.args[0] + " " + c.output);
    const auto before = Snapshot(dir_);
    ProcessResult run = Cli(c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              Refused(c.output, "is the same file as the input " + c.input + " (an output never replaces an input)"));
    EXPECT_EQ(Snapshot(dir_), before) << "a file was touched";
  }
}

// Two converts started at the same moment on one new file: both passed the existence check and both
// wrote it. The file is created exclusively: exactly one of them writes it, whole.
TEST_F(FileSafety, TwoWritersStartedTogetherNeverShareAFile) {
  ProcessResult sim =
      Cli({"simulate", "--device", Sample("quorl_v2.dev"), "--output", Path("long.raw"), "--frames", "400"});
  ASSERT_EQ(sim.exitCode, 0) << sim.err;
  ProcessResult alone =
      Cli({"convert", "--device", Sample("quorl_v2.dev"), "--raw", Path("long.raw"), "--output", Path("alone.dat")});
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  const std::size_t records = RecordLines(ReadText(Path("alone.dat"))).size();
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::filesystem::remove(Path("both.dat"));
    ChildProcess first, second;
    const std::vector<std::string> args = {kCli,    "convert",        "--device", Sample("quorl_v2.dev"),
                                           "--raw", Path("long.raw"), "--output", Path("both.dat")};
    ASSERT_TRUE(first.Start(args));
    ASSERT_TRUE(second.Start(args));
    const ProcessResult a = first.Wait(60.0);
    const ProcessResult b = second.Wait(60.0);
    const ProcessResult& loser = a.exitCode == 0 ? b : a;
    EXPECT_EQ((a.exitCode == 0) + (b.exitCode == 0), 1) << a.err << b.err;
    EXPECT_EQ(loser.exitCode, 1);
    // Refused as a file that exists, or, while the other one writes it, as a file held.
    EXPECT_TRUE(loser.err == Refused(Path("both.dat"), "the file exists (--force replaces it)") ||
                loser.err == Refused(Path("both.dat"), "held by another program writing it"))
        << loser.err;
    EXPECT_EQ(RecordLines(ReadText(Path("both.dat"))).size(), records);
  }
}

// A dangling link named as the output made the command create the file it points to. No link is
// followed to create an output, --force or not; --force follows a link to an existing file and
// replaces that file (the link stays).
TEST_F(FileSafety, ALinkIsNeverFollowedToCreateAnOutput) {
  std::filesystem::create_symlink(Path("made-through-link"), Path("dangling"));
  WriteText(Path("Marsolt.ini"), "[Ports]\nCOM1=" + Path("no-such-tty") + "\n");
  const std::string dev = Path("meter.dev");
  const std::vector<std::vector<std::string>> commands = {
      {"export", Path("data.dat"), "--format", "csv", "--output", Path("dangling")},
      {"export", Path("data.dat"), "--format", "netcdf", "--output", Path("dangling")},
      {"convert", "--device", dev, "--raw", Path("capture.raw"), "--output", Path("dangling")},
      {"--home", dir_.string(), "acquire", "--device", dev, "--port", "COM1", "--output", Path("dangling")},
  };
  for (const auto& command : commands) {
    for (bool force : {false, true}) {
      std::vector<std::string> args = command;
      if (force) args.push_back("--force");
      SCOPED_TRACE(args[0] + (force ? " --force" : ""));
      ProcessResult run = Cli(args);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err,
                Refused(Path("dangling"), "is a symbolic link to nothing (an output is never created through a link)"));
      EXPECT_FALSE(std::filesystem::exists(Path("made-through-link")));
      EXPECT_TRUE(std::filesystem::is_symlink(Path("dangling")));
    }
  }

  // A link to an existing file: refused as the file would be, replaced with --force.
  WriteText(Path("old.csv"), "an older export\n");
  std::filesystem::create_symlink(Path("old.csv"), Path("link.csv"));
  ProcessResult kept = Cli({"export", Path("data.dat"), "--format", "csv", "--output", Path("link.csv")});
  EXPECT_EQ(kept.exitCode, 1);
  EXPECT_EQ(kept.err, Refused(Path("link.csv"), "the file exists (--force replaces it)"));
  EXPECT_EQ(ReadText(Path("old.csv")), "an older export\n");
  ProcessResult forced = Cli({"export", Path("data.dat"), "--format", "csv", "--output", Path("link.csv"), "--force"});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.csv")));
  EXPECT_EQ(ReadText(Path("old.csv")).compare(0, 5, "time,"), 0);
}

// A letter, a NUL or a short line at one record made export write nothing. Each damaged record line
// is skipped with a warning naming the file and the line; the rest is exported and counted.
TEST_F(FileSafety, ExportSkipsDamagedRecordLines) {
  const std::string good = ReadText(Path("data.dat"));
  ProcessResult whole =
      Cli({"export", Path("data.dat"), "--format", "csv", "--output", Path("good.csv"), "--utc-offset", "+00:00"});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  std::vector<std::string> goodRows = Lines(ReadText(Path("good.csv")));
  std::vector<std::string> lines = Lines(good);
  const std::size_t first = static_cast<std::size_t>(
      std::find_if(lines.begin(), lines.end(),
                   [](const std::string& line) { return line.find("; acquisition binsize") != std::string::npos; }) -
      lines.begin() + 1);
  const std::size_t records = lines.size() - first;
  ASSERT_EQ(goodRows.size(), records + 1);
  // Record 12 gets a letter, record 25 a NUL, record 33 is cut short, and the last one is cut without
  // its line feed. (None of them is a frame's first record, whose text gives the temperatures and depth
  // of the records after it.)
  const std::map<std::size_t, std::string> damage = {
      {12, "12x0\t0.1\t0.2"}, {25, std::string("100\t0.1\0\t0.2", 12)}, {33, lines[first + 33].substr(0, 25)}};
  std::set<std::size_t> skipped;
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool damaged = i >= first && damage.count(i - first);
    if (damaged) skipped.insert(i - first);
    text += damaged ? damage.at(i - first) : lines[i];
    if (i + 1 < lines.size()) text += "\n";
  }
  text.resize(text.size() - 30);
  skipped.insert(records - 1);
  WriteText(Path("bad.dat"), text);

  std::string warnings;
  for (std::size_t record : skipped) {
    warnings += "marsolt-cli: warning: " + Path("bad.dat") + ": line " + std::to_string(first + record + 1) +
                " is not a record line: skipped\n";
  }
  for (const std::string format : {"csv", "netcdf"}) {
    SCOPED_TRACE(format);
    // The offset keeps the archive's note about local times out of the way of the warnings counted here.
    ProcessResult run = Cli(
        {"export", Path("bad.dat"), "--format", format, "--output", Path("bad." + format), "--utc-offset", "+00:00"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, warnings + std::to_string(records - skipped.size()) + " records exported, " +
                           std::to_string(skipped.size()) + " damaged lines skipped\n");
  }
  // The rows exported are the good file's rows without the damaged ones.
  std::vector<std::string> expected = {goodRows[0]};
  for (std::size_t r = 0; r < records; ++r) {
    if (!skipped.count(r)) expected.push_back(goodRows[r + 1]);
  }
  EXPECT_EQ(Lines(ReadText(Path("bad.csv"))), expected);

  // A file of which no record line can be read exports nothing and fails.
  WriteText(Path("none.dat"), Joined(lines, 0, first) + "abc\n-\t0.1\n");
  ProcessResult none = Cli({"export", Path("none.dat"), "--format", "csv", "--output", Path("none.csv")});
  EXPECT_EQ(none.exitCode, 1);
  const std::string name = "marsolt-cli: warning: " + Path("none.dat") + ": line ";
  EXPECT_EQ(none.err, name + std::to_string(first + 1) + " is not a record line: skipped\n" + name +
                          std::to_string(first + 2) + " is not a record line: skipped\n" +
                          "0 records exported, 2 damaged lines skipped\n" + "marsolt-cli: " + Path("none.dat") +
                          ": no record line could be read\n" + FailureLine("Read failed", -1014));
  EXPECT_FALSE(std::filesystem::exists(Path("none.csv")));
}

// A line break in a file or port name split the failure line: it is shown escaped, and the failure
// line stays the last line, whole.
TEST_F(FileSafety, ANameHoldingALineBreakKeepsEveryLineWhole) {
  const std::string folder = Path("two\nlines");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"export", Path("data.dat"), "--format", "csv", "--output", folder + "/x.csv"},
       "marsolt-cli: " + Path("two\\nlines/x.csv") + ": No such file or directory\n" +
           FailureLine("Can't open file", -1002)},
      {{"dump", folder},
       "marsolt-cli: " + Path("two\\nlines") + ": No such file or directory\n" + FailureLine("Can't open file", -1002)},
      {{"acquire", "--device", Path("meter.dev"), "--port", Path("tty\n\x1b[2J"), "--output", Path("x.dat")},
       "marsolt-cli: " + Path("tty\\n\\x1b[2J") + ": No such file or directory\n" +
           FailureLine("No serial port found.", -6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ProcessResult run = Cli(c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
}  // namespace cli_test
