#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "test_files_util.h"

namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  test_files::ScratchDir scratch{"marsolt-output-"};
  fs::path dir = scratch.path();
  std::string Path(const char* name) const { return (dir / name).string(); }
};

TEST_F(OutputFileTest, NewCreatesOnlyWhatIsNotThere) {
  int error = -1;
  FILE* out = OpenOutputFile(Path("a.dat"), OutputMode::New, &error);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(error, 0);
  std::fputs("first\n", out);
  std::fclose(out);

  EXPECT_EQ(OpenOutputFile(Path("a.dat"), OutputMode::New, &error), nullptr);
  EXPECT_EQ(error, EEXIST);
  EXPECT_EQ(test_files::ReadText(Path("a.dat")), "first\n");
}

TEST_F(OutputFileTest, LinksAreNeverFollowed) {
  test_files::WriteText(Path("target.dat"), "keep me\n");
  fs::create_symlink(Path("target.dat"), Path("link.dat"));
  fs::create_symlink(Path("nowhere.dat"), Path("dangling.dat"));
  for (OutputMode mode : {OutputMode::New, OutputMode::Replace}) {
    int error = 0;
    EXPECT_EQ(OpenOutputFile(Path("link.dat"), mode, &error), nullptr);
    EXPECT_EQ(error, ELOOP);
    EXPECT_EQ(OpenOutputFile(Path("dangling.dat"), mode, &error), nullptr);
    EXPECT_EQ(error, ELOOP);
  }
  EXPECT_EQ(test_files::ReadText(Path("target.dat")), "keep me\n");
  EXPECT_FALSE(fs::exists(Path("nowhere.dat")));
}

TEST_F(OutputFileTest, ReplaceCutsARegularFileAndRefusesAFolder) {
  test_files::WriteText(Path("old.dat"), "old contents\n");
  int error = 0;
  FILE* out = OpenOutputFile(Path("old.dat"), OutputMode::Replace, &error);
  ASSERT_NE(out, nullptr);
  std::fputs("new\n", out);
  std::fclose(out);
  EXPECT_EQ(test_files::ReadText(Path("old.dat")), "new\n");

  fs::create_directory(Path("folder"));
  EXPECT_EQ(OpenOutputFile(Path("folder"), OutputMode::Replace, &error), nullptr);
  EXPECT_EQ(error, EISDIR);
}

TEST_F(OutputFileTest, ASecondWriterIsRefusedAndCutsNothing) {
  int error = 0;
  FILE* first = OpenOutputFile(Path("live.dat"), OutputMode::New, &error);
  ASSERT_NE(first, nullptr);
  std::fputs("bins so far\n", first);
  std::fflush(first);
  EXPECT_EQ(OutputFileHeld(Path("live.dat")), 1);

  EXPECT_EQ(OpenOutputFile(Path("live.dat"), OutputMode::Replace, &error), nullptr);
  EXPECT_EQ(error, EWOULDBLOCK);
  EXPECT_EQ(test_files::ReadText(Path("live.dat")), "bins so far\n");
  EXPECT_EQ(OutputFileReason(error), "held by another program writing it");

  std::fclose(first);
  EXPECT_EQ(OutputFileHeld(Path("live.dat")), 0);
  FILE* second = OpenOutputFile(Path("live.dat"), OutputMode::Replace, &error);
  ASSERT_NE(second, nullptr);
  std::fclose(second);
  EXPECT_EQ(OutputFileHeld(Path("absent.dat")), 0);
}

TEST_F(OutputFileTest, SameFileSeesThroughLinksAndNames) {
  test_files::WriteText(Path("a.dat"), "x\n");
  test_files::WriteText(Path("b.dat"), "x\n");
  fs::create_hard_link(Path("a.dat"), Path("hard.dat"));
  fs::create_symlink(Path("a.dat"), Path("soft.dat"));
  EXPECT_TRUE(SameFile(Path("a.dat"), Path("hard.dat")));
  EXPECT_TRUE(SameFile(Path("soft.dat"), (dir / "." / "a.dat").string()));
  EXPECT_FALSE(SameFile(Path("a.dat"), Path("b.dat")));
  EXPECT_FALSE(SameFile(Path("a.dat"), Path("missing.dat")));
}

}  // namespace
