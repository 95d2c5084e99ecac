/*
 * Checks the system layer on real files and the real clock: the INI profile calls, date and time
 * texts, timers, path handling and file queries. The profile tests write an exact text, call the
 * read or write function and compare the whole file byte for byte, so that a change to an
 * unrelated line is caught as well. They share a fixture that gives each test its own directory
 * and starts it without an INI file. The remaining tests need no fixture, but the project
 * directory is state of the whole process and is put back after use.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // files.
    dir_ = std::filesystem::temp_directory_path() /
           ("marsolt_system_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same name may have left. Only the directory is made
    // afterwards, so path_ names a file that does not exist yet.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "test.ini").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Binary mode keeps carriage returns as given. The temporary stream is closed at the end of the
  // statement, so the text is on disk before the next call reads it.
  void WriteText(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string ReadText() {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Reads one value and also checks that the returned count is the text's length without its
  // terminator. This holds for single values only; name lists contain NUL bytes and are read
  // directly.
  std::string Get(const char* section, const char* key, const char* fallback = "none") {
    char buffer[300];
    int n = GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, path_.c_str());
    EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));
    return buffer;
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(ProfileTest, MissingFileGivesDefaultsAndWriteCreatesIt) {
  EXPECT_EQ(Get("General", "Device", "dflt"), "dflt");
  EXPECT_EQ(GetPrivateProfileIntA("Display", "Top", 17, path_.c_str()), 17);
  // Reading must not create the file; only the first write does.
  EXPECT_FALSE(std::filesystem::exists(path_));

  EXPECT_NE(WritePrivateProfileStringA("General", "Device", "/data/meter.dev", path_.c_str()), 0);
  EXPECT_NE(WritePrivateProfileStringA("Display", "Top", "-12", path_.c_str()), 0);
  EXPECT_NE(WritePrivateProfileStringA("General", "Port", "COM1", path_.c_str()), 0);
  // Port was written after the Display section existed, yet it stands under Device: a new key
  // joins its own section, not the end of the file.
  EXPECT_EQ(ReadText(), "[General]\nDevice=/data/meter.dev\nPort=COM1\n[Display]\nTop=-12\n");
  EXPECT_EQ(Get("General", "Device"), "/data/meter.dev");
  EXPECT_EQ(GetPrivateProfileIntA("Display", "Top", 0, path_.c_str()), -12);
}

TEST_F(ProfileTest, NamesMatchWithoutRegardToCaseAndValuesAreTrimmed) {
  WriteText("[general]\n  device =  C:\\Meters\\a b.dev  \nPORT=COM2\n");
  EXPECT_EQ(Get("GENERAL", "Device"), "C:\\Meters\\a b.dev");
  EXPECT_EQ(Get("General", "port"), "COM2");
  // The blanks at the end of a default are cut as well, not only those of stored values.
  EXPECT_EQ(Get("General", "Missing", "fallback  "), "fallback");

  EXPECT_NE(WritePrivateProfileStringA("GENERAL", "Port", "COM3", path_.c_str()), 0);
  // The existing line is replaced in place, under the name it had; no second section or key appears.
  EXPECT_EQ(ReadText(), "[general]\n  device =  C:\\Meters\\a b.dev  \nPORT=COM3\n");
}

TEST_F(ProfileTest, UnrelatedLinesAreKeptAsTheyWere) {
  const std::string before =
      "; settings\n"
      "stray line before any section\n"
      "[General]\n"
      "Device=a.dev\n"
      "; a comment inside\n"
      "NotAKey\n"
      "\n"
      "[Display]\n"
      "Top = 40\n"
      "Left=40\n"
      "[Ports]\n"
      "COM1=/dev/ttyUSB0";
  // The last line has no line ending, so adding COM2 later must first end that line, or the two
  // would run together.
  WriteText(before);
  // A line without an equals sign is no key, so the default comes back.
  EXPECT_EQ(Get("General", "NotAKey"), "none");
  EXPECT_EQ(Get("Ports", "COM1"), "/dev/ttyUSB0");

  // Replacing a value rewrites the whole line: "Top = 40" becomes "Top=55", without the blanks
  // around the sign.
  ASSERT_NE(WritePrivateProfileStringA("Display", "Top", "55", path_.c_str()), 0);
  // The new key goes after the section's last line that is not blank, so the empty line still
  // separates it from [Display].
  ASSERT_NE(WritePrivateProfileStringA("General", "Port", "COM4", path_.c_str()), 0);
  ASSERT_NE(WritePrivateProfileStringA("Ports", "COM2", "/dev/pts/3", path_.c_str()), 0);
  EXPECT_EQ(ReadText(),
            "; settings\n"
            "stray line before any section\n"
            "[General]\n"
            "Device=a.dev\n"
            "; a comment inside\n"
            "NotAKey\n"
            "Port=COM4\n"
            "\n"
            "[Display]\n"
            "Top=55\n"
            "Left=40\n"
            "[Ports]\n"
            "COM1=/dev/ttyUSB0\n"
            "COM2=/dev/pts/3\n");
}

TEST_F(ProfileTest, BlanksAroundAKeyArgumentDoNotCount) {
  WriteText("[General]\nPort=COM1\n");
  EXPECT_EQ(Get("General", " Port\t"), "COM1");
  // The padded name finds the existing key, and the file receives names without the blanks;
  // otherwise a second Port line would appear.
  ASSERT_NE(WritePrivateProfileStringA("General", "  Port ", "COM2", path_.c_str()), 0);
  ASSERT_NE(WritePrivateProfileStringA("General", " Device ", "a.dev", path_.c_str()), 0);
  EXPECT_EQ(ReadText(), "[General]\nPort=COM2\nDevice=a.dev\n");
  EXPECT_EQ(Get("General", " Device"), "a.dev");
}

TEST_F(ProfileTest, ALastLineEndingInACarriageReturnAloneIsKept) {
  // The last line ends in a carriage return with no newline after it. Writing Port must neither
  // drop that byte nor complete it to a full line ending.
  WriteText("[General]\r\nPort=COM1\r\nTop=40\r");
  // Compared only with itself after the write, so the test leaves open whether the carriage return
  // counts as part of the value.
  const std::string top = Get("General", "Top");
  ASSERT_NE(WritePrivateProfileStringA("General", "Port", "COM2", path_.c_str()), 0);
  EXPECT_EQ(ReadText(), "[General]\r\nPort=COM2\r\nTop=40\r");
  EXPECT_EQ(Get("General", "Top"), top);
}

TEST_F(ProfileTest, EachLineKeepsItsOwnEnding) {
  // Mixed line endings: a value ending in a carriage return keeps it when another key is written.
  WriteText("[General]\nLeft=40\r\r\nPort=COM1\r\n");
  const std::string left = Get("General", "Left");
  ASSERT_NE(WritePrivateProfileStringA("General", "Port", "COM2", path_.c_str()), 0);
  // Three endings survive side by side: the header's bare newline, the doubled carriage return
  // after Left, and the ordinary pair on the line that was rewritten.
  EXPECT_EQ(ReadText(), "[General]\nLeft=40\r\r\nPort=COM2\r\n");
  EXPECT_EQ(Get("General", "Left"), left);
}

TEST_F(ProfileTest, ALineWithANulByteIsKeptWhole) {
  // Joined from pieces because a plain literal would end at the NUL. Handling lines as C strings
  // would lose the rest of the Port line when Device is written.
  const std::string before = std::string("[General]\nPort='COM") + '\0' + "2'\nDevice=a.dev\n";
  WriteText(before);
  ASSERT_NE(WritePrivateProfileStringA("General", "Device", "b.dev", path_.c_str()), 0);
  EXPECT_EQ(ReadText(), std::string("[General]\nPort='COM") + '\0' + "2'\nDevice=b.dev\n");
}

TEST_F(ProfileTest, WindowsLineEndingsAreKept) {
  WriteText("[General]\r\nDevice=a.dev\r\n");
  EXPECT_EQ(Get("General", "Device"), "a.dev");
  // An added line takes over the carriage return and newline pair that the file uses.
  ASSERT_NE(WritePrivateProfileStringA("General", "Port", "COM1", path_.c_str()), 0);
  EXPECT_EQ(ReadText(), "[General]\r\nDevice=a.dev\r\nPort=COM1\r\n");
}

TEST_F(ProfileTest, NullValueDeletesKeyAndNullKeyDeletesSection) {
  WriteText("[A]\nx=1\ny=2\n; about B\n[B]\nz=3\n; b's note\n[C]\nw=4\n");
  // A null value removes the key's line, and the names match in any case here too.
  ASSERT_NE(WritePrivateProfileStringA("a", "X", nullptr, path_.c_str()), 0);
  EXPECT_EQ(ReadText(), "[A]\ny=2\n; about B\n[B]\nz=3\n; b's note\n[C]\nw=4\n");
  // A null key removes everything from the [B] header up to the next header. The note inside B
  // goes with it, while "; about B" stands before the header, belongs to A and stays.
  ASSERT_NE(WritePrivateProfileStringA("b", nullptr, nullptr, path_.c_str()), 0);
  EXPECT_EQ(ReadText(), "[A]\ny=2\n; about B\n[C]\nw=4\n");
  // Deleting what is not there succeeds and changes nothing.
  EXPECT_NE(WritePrivateProfileStringA("Nowhere", "k", nullptr, path_.c_str()), 0);
  EXPECT_NE(WritePrivateProfileStringA("Nowhere", nullptr, nullptr, path_.c_str()), 0);
  EXPECT_EQ(ReadText(), "[A]\ny=2\n; about B\n[C]\nw=4\n");
}

TEST_F(ProfileTest, FirstSectionAndKeyOfANameWin) {
  WriteText("[S]\nk=first\nk=second\n[s]\nk=third\n");
  EXPECT_EQ(Get("S", "k"), "first");
  // Only the line that a read would find is changed; the second k and the second section of that
  // name stay as they were.
  ASSERT_NE(WritePrivateProfileStringA("S", "K", "new", path_.c_str()), 0);
  EXPECT_EQ(ReadText(), "[S]\nk=new\nk=second\n[s]\nk=third\n");
}

TEST_F(ProfileTest, BufferLimitCutsAndTerminates) {
  WriteText("[General]\nDevice=abcdefghij\n");
  char buffer[8];
  std::memset(buffer, 'X', sizeof buffer);
  // A size of 5 leaves room for four characters and the terminator; the return value counts the
  // four.
  EXPECT_EQ(GetPrivateProfileStringA("General", "Device", "", buffer, 5, path_.c_str()), 4);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(buffer[5], 'X');  // nothing written past the size given
  // A size of 1 holds the terminator alone, so the result is an empty text of length 0.
  EXPECT_EQ(GetPrivateProfileStringA("General", "Device", "", buffer, 1, path_.c_str()), 0);
  EXPECT_STREQ(buffer, "");
  // A default is cut by the same rule as a stored value: three characters fit in a size of 4.
  EXPECT_EQ(GetPrivateProfileStringA("General", "Missing", "defaultvalue", buffer, 4, path_.c_str()), 3);
  EXPECT_STREQ(buffer, "def");
  buffer[0] = 'X';
  // With size 0 not even a terminator is written, so the marker byte set above survives.
  EXPECT_EQ(GetPrivateProfileStringA("General", "Device", "", buffer, 0, path_.c_str()), 0);
  EXPECT_EQ(buffer[0], 'X');
}

TEST_F(ProfileTest, NameListsForNullSectionOrKey) {
  WriteText("[General]\nDevice=a\nPort=b\n[Display]\nTop=1\n");
  char buffer[64];
  // A null section lists the section names, each ended by NUL, with one more NUL closing the list.
  // The count leaves out that last one: 8 + 8 = 16 bytes here, hence n + 1 = 17 compared.
  int n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, path_.c_str());
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n) + 1), std::string("General\0Display\0\0", 17));
  // A null key lists the keys of one section in the same form: 7 + 5 = 12 bytes plus the closing
  // NUL.
  n = GetPrivateProfileStringA("general", nullptr, "", buffer, sizeof buffer, path_.c_str());
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n) + 1), std::string("Device\0Port\0\0", 13));
  // A list that does not fit is cut to the size less two, 6 - 2 = 4, so that it still ends in two
  // NULs.
  n = GetPrivateProfileStringA("general", nullptr, "", buffer, 6, path_.c_str());
  EXPECT_EQ(n, 4);
  EXPECT_EQ(std::string(buffer, 6), std::string("Devi\0\0", 6));
}

TEST_F(ProfileTest, OnePairOfQuotesAroundAValueIsRemoved) {
  WriteText("[General]\n"
            "Device=\"C:\\My Data\\meter.dev\"\n"
            "Port='COM2'\n"
            "Twice=\"\"inner\"\"\n"
            "Unmatched=\"COM3'\n"
            "Open=\"COM4\n"
            "Lone=\"\n"
            "Empty=\"\"\n"
            "Inside=a \"b\" c\n");
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"Device", "C:\\My Data\\meter.dev"}, {"Port", "COM2"}, {"Twice", "\"inner\""}, {"Unmatched", "\"COM3'"},
      {"Open", "\"COM4"}, {"Lone", "\""}, {"Empty", ""}, {"Inside", "a \"b\" c"},
  };
  // Quotes come off only as a matching pair at both ends, and only once: Twice keeps its inner
  // pair, and Lone is a single character that cannot be a pair.
  for (const auto& c : cases) EXPECT_EQ(Get("General", c.key), c.value) << c.key;
}

TEST_F(ProfileTest, QuotedValuesReadBackAsWritten) {
  // Reading strips outer blanks and one pair of quotes, so writing has to protect values such as "
  // padded\t" or "'single'" for them to return unchanged. Each pass overwrites the same key.
  for (const char* value :
       {"\"quoted\"", "'single'", "\"\"", "\"half", "plain", "\"a\" and \"b\"", " padded\t", "\ttab", "end "}) {
    ASSERT_NE(WritePrivateProfileStringA("General", "Value", value, path_.c_str()), 0) << value;
    EXPECT_EQ(Get("General", "Value"), value);
  }
}

TEST_F(ProfileTest, IntegerValues) {
  // Covers a sign with blanks, a hexadecimal value (0x1F is 31), digits followed by letters (12abc
  // gives 12) and text without digits, which gives 0 and not the default.
  WriteText("[N]\na=42\nb=  -7 \nc=0x1F\nd=12abc\ne=abc\nf=\n");
  const char* file = path_.c_str();
  EXPECT_EQ(GetPrivateProfileIntA("N", "a", 5, file), 42);
  EXPECT_EQ(GetPrivateProfileIntA("N", "b", 5, file), -7);
  EXPECT_EQ(GetPrivateProfileIntA("N", "c", 5, file), 31);
  EXPECT_EQ(GetPrivateProfileIntA("N", "d", 5, file), 12);
  EXPECT_EQ(GetPrivateProfileIntA("N", "e", 5, file), 0);
  EXPECT_EQ(GetPrivateProfileIntA("N", "f", 5, file), 5);  // present but empty: the default
  EXPECT_EQ(GetPrivateProfileIntA("N", "g", 5, file), 5);
}

TEST_F(ProfileTest, WritesThatWouldNotReadBackAreRefused) {
  WriteText("[S]\nk=v\n");
  const char* file = path_.c_str();
  // A newline would split the value over two lines, an equals sign would end the key early, a
  // bracket would end the section name early, and a blank key has no name to find. Such writes
  // return 0.
  EXPECT_EQ(WritePrivateProfileStringA("S", "k", "two\nlines", file), 0);
  EXPECT_EQ(WritePrivateProfileStringA("S", "a=b", "v", file), 0);
  EXPECT_EQ(WritePrivateProfileStringA("S]", "k", "v", file), 0);
  EXPECT_EQ(WritePrivateProfileStringA("S", "  ", "v", file), 0);
  // A missing directory is not created for the file; the write fails.
  EXPECT_EQ(WritePrivateProfileStringA("S", "k", "v", (dir_ / "no" / "such.ini").string().c_str()), 0);
  EXPECT_EQ(ReadText(), "[S]\nk=v\n");
}

TEST(SystemTest, DateAndTimeTexts) {
  // Indexes the text without a bounds check, so the size is asserted before each use.
  auto digitsAt = [](const std::string& text, std::initializer_list<int> positions) {
    for (int p : positions) {
      // The cast matters because isdigit is undefined for negative values other than EOF, which a
      // plain char can hold.
      if (!std::isdigit(static_cast<unsigned char>(text[static_cast<std::size_t>(p)]))) return false;
    }
    return true;
  };
  // The form is MM-DD-YYYY, month first, as the substrings below take it apart.
  std::string date = DateStr();
  ASSERT_EQ(date.size(), 10u) << date;
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[5], '-');
  EXPECT_TRUE(digitsAt(date, {0, 1, 3, 4, 6, 7, 8, 9})) << date;
  int month = std::stoi(date.substr(0, 2));
  int day = std::stoi(date.substr(3, 2));
  EXPECT_GE(month, 1);
  EXPECT_LE(month, 12);
  EXPECT_GE(day, 1);
  EXPECT_LE(day, 31);
  EXPECT_GE(std::stoi(date.substr(6)), 2024);

  std::string time = TimeStr();
  ASSERT_EQ(time.size(), 8u) << time;
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
  EXPECT_TRUE(digitsAt(time, {0, 1, 3, 4, 6, 7})) << time;
  EXPECT_LE(std::stoi(time.substr(0, 2)), 23);
}

TEST(SystemTest, TimerNeverGoesBack) {
  double first = Timer();
  Delay(0.001);
  // The delay between the readings is what allows the strict comparison below.
  double second = Timer();
  EXPECT_GE(first, 0.0);
  EXPECT_GT(second, first);
}

// The coarse reading is the same clock: never ahead of Timer, behind it by a tick of the system at most
// (the bound here only allows for a reader that was descheduled between the readings).
TEST(SystemTest, CoarseTimerIsTimerAtALowerResolution) {
  for (int i = 0; i < 1000; ++i) {
    const double before = Timer();
    // Taken between two Timer readings, so it can be held against both: not later than the second,
    // and less than 0.5 behind the first.
    const double coarse = CoarseTimer();
    const double after = Timer();
    ASSERT_LE(coarse, after) << i;
    ASSERT_GT(coarse, before - 0.5) << i;
  }
  const double first = CoarseTimer();
  // Long enough for the coarse clock to move on by at least a tick; without it both readings could
  // be equal.
  Delay(0.05);
  EXPECT_GT(CoarseTimer(), first);
}

TEST(SystemTest, SplitPathTable) {
  struct Case {
    const char* path;
    const char* directory;
    const char* file;
  };
  const Case cases[] = {
      {"/home/user/data/run1.dat", "/home/user/data/", "run1.dat"},
      {"/home/user/data/", "/home/user/data/", ""},
      {"run1.dat", "", "run1.dat"},
      {"/run1.dat", "/", "run1.dat"},
      {"relative/dir/x.dev", "relative/dir/", "x.dev"},
      {"", "", ""},
      {"/a.b/c", "/a.b/", "c"},
  };
  // The directory keeps its trailing slash, so the three parts joined give the path back exactly,
  // as the last check requires for each row.
  for (const auto& c : cases) {
    // The drive starts as "?" to prove that SplitPath overwrites it with an empty text and does
    // not merely leave it alone.
    std::string drive = "?", directory, file;
    SplitPath(c.path, &drive, &directory, &file);
    EXPECT_EQ(drive, "") << c.path;
    EXPECT_EQ(directory, c.directory) << c.path;
    EXPECT_EQ(file, c.file) << c.path;
    EXPECT_EQ(drive + directory + file, c.path);
  }
}

TEST(SystemTest, MakePathnameJoinsWithOneSeparator) {
  EXPECT_EQ(MakePathname("/opt/marsolt", "Marsolt.ini"), "/opt/marsolt/Marsolt.ini");
  EXPECT_EQ(MakePathname("/opt/marsolt/", "Marsolt.ini"), "/opt/marsolt/Marsolt.ini");
  // An empty directory adds no separator, since a leading slash would turn a relative name into an
  // absolute one.
  EXPECT_EQ(MakePathname("", "Marsolt.ini"), "Marsolt.ini");
}

TEST(SystemTest, ProjectDirIsTheExecutablesDirectoryUnlessSet) {
  std::string own = GetProjectDir();
  // canonical resolves symbolic links in the build path, so the comparison expects GetProjectDir
  // to give the resolved form.
  EXPECT_EQ(own, std::filesystem::canonical(std::string(MARSOLT_BINARY_DIR) + "/tests").string());
  EXPECT_EQ(StartupFilePath(), own + "/Marsolt.ini");
  // The trailing slash is dropped on the way in, so the startup file's path has a single
  // separator.
  SetProjectDir("/tmp/elsewhere/");
  EXPECT_EQ(GetProjectDir(), "/tmp/elsewhere");
  EXPECT_EQ(StartupFilePath(), "/tmp/elsewhere/Marsolt.ini");
  // An empty name returns to the executable's directory, which also keeps the setting from
  // reaching later tests in this process.
  SetProjectDir("");
  EXPECT_EQ(GetProjectDir(), own);
}

TEST_F(ProfileTest, FileInfoDateAndDelete) {
  long size = -1;
  EXPECT_EQ(GetFileInfo(path_, &size), 0);
  EXPECT_EQ(GetFileInfo((dir_ / "no" / "such").string(), &size), 0);
  EXPECT_EQ(GetFileInfo(dir_.string(), &size), 0);  // a directory is not a file
  WriteText("12345");
  EXPECT_EQ(GetFileInfo(path_, &size), 1);
  EXPECT_EQ(size, 5);
  // A null size is accepted when only the file's existence matters.
  EXPECT_EQ(GetFileInfo(path_, nullptr), 1);

  int month = 0, day = 0, year = 0;
  EXPECT_EQ(GetFileDate(path_, &month, &day, &year), 0);
  // The file was written a moment ago, so its date has to be today's; this also checks the order
  // of the three output arguments against DateStr.
  std::string today = DateStr();
  EXPECT_EQ(month, std::stoi(today.substr(0, 2)));
  EXPECT_EQ(day, std::stoi(today.substr(3, 2)));
  EXPECT_EQ(year, std::stoi(today.substr(6)));

  EXPECT_EQ(DeleteFile(path_), 0);
  EXPECT_EQ(GetFileInfo(path_, nullptr), 0);
  // Deleting a file that is already gone fails with -1, and asking for its date gives a negative
  // result.
  EXPECT_EQ(DeleteFile(path_), -1);
  EXPECT_LT(GetFileDate(path_, &month, &day, &year), 0);
}

}  // namespace
