/*
 * Checks that the .anc, .raw and .meta files beside a recording share its fate when it is saved,
 * set aside or discarded. The functions under test take the path of the recording and work out the
 * companions' names from it, so most tests create only the companions. A save refuses to replace a
 * file that is already there, while setting aside replaces it. Removing orphans is the one
 * operation here that depends on whether the recording exists and on what the companions contain.
 */
#include "files/recording_companions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/status.h"
#include "files/ancillary_file.h"
#include "files/ancillary_file_writer.h"
#include "files/raw_copy.h"
#include "files/recording_metadata.h"
#include "test_files_util.h"

namespace {

using test_files::ReadText;
using test_files::WriteText;

TEST(RecordingCompanions, FollowTheRecordingAndAreCutWithIt) {
  test_files::ScratchDir scratch("companions-");
  const auto at = [&](const char* name) { return (scratch.path() / name).string(); };
  EXPECT_EQ(ancillary_file::PathFor(at("cruise.dat")), at("cruise.anc"));
  EXPECT_EQ(ancillary_file::PathFor(at("Marsolt.tmp")), at("Marsolt.anc"));
  // A name that already ends in .anc gets a second one, since replacing the extension would give
  // the recording's own path.
  EXPECT_EQ(ancillary_file::PathFor(at("x.anc")), at("x.anc.anc"));

  // Saved: the companion goes beside the new name, never over a file there.
  WriteText(at("Marsolt.anc"), "rows\ncut");
  // Everything after the last line feed goes: "cut" has none behind it, so only the "rows" line
  // remains.
  CutCompanionsToWholeLines(at("Marsolt.tmp"));
  EXPECT_EQ(ReadText(at("Marsolt.anc")), "rows\n");
  ASSERT_EQ(MoveCompanions(at("Marsolt.tmp"), at("cruise.dat")), SUCCESS);
  EXPECT_FALSE(std::filesystem::exists(at("Marsolt.anc")));
  EXPECT_EQ(ReadText(at("cruise.anc")), "rows\n");
  // Takes the names in the same order as the move it undoes, the original one first.
  MoveCompanionsBack(at("Marsolt.tmp"), at("cruise.dat"));
  EXPECT_EQ(ReadText(at("Marsolt.anc")), "rows\n");
  WriteText(at("cruise.anc"), "another recording's\n");
  // The new name is taken, so the move is refused and both files keep their contents.
  EXPECT_EQ(MoveCompanions(at("Marsolt.tmp"), at("cruise.dat")), ERR_CANT_RENAME_FILE);
  EXPECT_EQ(ReadText(at("cruise.anc")), "another recording's\n");
  EXPECT_EQ(ReadText(at("Marsolt.anc")), "rows\n");

  // Set aside: follows, replacing a stale one; discarded: removed.
  WriteText(at("aside.anc"), "stale\n");
  FollowSetAside(at("Marsolt.tmp"), at("aside.tmp"));
  EXPECT_EQ(ReadText(at("aside.anc")), "rows\n");
  // The argument is the recording's name; aside.anc is found from it.
  RemoveCompanions(at("aside.tmp"));
  EXPECT_FALSE(std::filesystem::exists(at("aside.anc")));
}

// The meter's raw bytes follow the recording as the ancillary file does, and are never cut: every
// byte of them is what the meter sent, line feeds or none.
TEST(RecordingCompanions, TheRawBytesFollowTheRecordingWhole) {
  test_files::ScratchDir scratch("companions-");
  const auto at = [&](const char* name) { return (scratch.path() / name).string(); };
  EXPECT_EQ(RawCopy::PathFor(at("cruise.dat")), at("cruise.raw"));
  EXPECT_EQ(RawCopy::PathFor(at("Marsolt.tmp")), at("Marsolt.raw"));
  EXPECT_EQ(RawCopy::PathFor(at("x.raw")), at("x.raw.raw"));
  // The only dot is in the directory name. The extension is looked for in the last path component
  // alone, otherwise this would become "v1.raw".
  EXPECT_EQ(RawCopy::PathFor("v1.2/cast"), "v1.2/cast.raw");

  // The literal is split after \x02 because the f of "frame" would otherwise be read as another
  // hex digit. The zero byte is added as a char, since inside a literal it would end the string
  // early. The bytes also end without a line feed, so a cut to whole lines would show.
  const std::string bytes = std::string(
                                "\x02"
                                "frame\n") +
                            '\0' + "\xff tail";
  WriteText(at("Marsolt.raw"), bytes);
  CutCompanionsToWholeLines(at("Marsolt.tmp"));
  EXPECT_EQ(ReadText(at("Marsolt.raw")), bytes);
  ASSERT_EQ(MoveCompanions(at("Marsolt.tmp"), at("cruise.dat")), SUCCESS);
  EXPECT_FALSE(std::filesystem::exists(at("Marsolt.raw")));
  EXPECT_EQ(ReadText(at("cruise.raw")), bytes);
  // Another recording's copy stays where it is, and so does this one.
  ASSERT_EQ(MoveCompanions(at("cruise.dat"), at("Marsolt.tmp")), SUCCESS);
  // The move back has just freed this name, so another recording's file can take it.
  WriteText(at("cruise.raw"), "another recording's");
  EXPECT_EQ(MoveCompanions(at("Marsolt.tmp"), at("cruise.dat")), ERR_CANT_RENAME_FILE);
  EXPECT_EQ(ReadText(at("cruise.raw")), "another recording's");
  EXPECT_EQ(ReadText(at("Marsolt.raw")), bytes);

  FollowSetAside(at("Marsolt.tmp"), at("aside.tmp"));
  EXPECT_EQ(ReadText(at("aside.raw")), bytes);
  RemoveCompanions(at("aside.tmp"));
  EXPECT_FALSE(std::filesystem::exists(at("aside.raw")));
}

// The metadata file goes with the ancillary file: both or neither.
TEST(RecordingCompanions, TheMetadataFileGoesWithTheAncillaryFile) {
  test_files::ScratchDir scratch("companions-meta-");
  const auto at = [&](const char* name) { return (scratch.path() / name).string(); };
  WriteText(at("Marsolt.anc"), "rows\n");
  WriteText(at("Marsolt.meta"), "start\n");
  // Only the metadata name is taken; cruise.anc is free. The ancillary file could move on its own,
  // so the checks below show that it is held back or not left behind at the new name.
  WriteText(at("cruise.meta"), "another recording's\n");
  EXPECT_EQ(MoveCompanions(at("Marsolt.tmp"), at("cruise.dat")), ERR_CANT_RENAME_FILE);
  EXPECT_EQ(ReadText(at("Marsolt.anc")), "rows\n");
  EXPECT_FALSE(std::filesystem::exists(at("cruise.anc")));
  EXPECT_EQ(ReadText(at("cruise.meta")), "another recording's\n");

  // With the obstacle gone the same call succeeds, so the refusal left nothing behind that blocks
  // another try.
  std::filesystem::remove(at("cruise.meta"));
  ASSERT_EQ(MoveCompanions(at("Marsolt.tmp"), at("cruise.dat")), SUCCESS);
  EXPECT_EQ(ReadText(at("cruise.anc")), "rows\n");
  EXPECT_EQ(ReadText(at("cruise.meta")), "start\n");
  EXPECT_FALSE(std::filesystem::exists(at("Marsolt.meta")));
  RemoveCompanions(at("cruise.dat"));
  EXPECT_FALSE(std::filesystem::exists(at("cruise.anc")));
  EXPECT_FALSE(std::filesystem::exists(at("cruise.meta")));
}

// Companions whose recording is gone belong to none: those that read as ours go, anything else stays,
// and nothing goes while the recording is there.
TEST(RecordingCompanions, OrphansThatReadAsCompanionsAreRemoved) {
  test_files::ScratchDir scratch("companions-orphans-");
  const auto at = [&](const char* name) { return (scratch.path() / name).string(); };
  // Both companions come from the program's own writers, because removal depends on their
  // contents. An ancillary file with a header and no rows is enough to be recognized.
  RecordingMetadata metadata;
  metadata.startUtc = 1700000000;
  ASSERT_EQ(metadata.Write(at("run.meta")), SUCCESS);
  AncillaryFileWriter writer;
  ASSERT_EQ(writer.Open(at("run.anc"), OutputMode::New, AncillaryHeader()), SUCCESS);
  ASSERT_EQ(writer.Close(), SUCCESS);

  // While the recording exists its companions stay, even though they read as genuine ones.
  WriteText(at("run.dat"), "the recording\n");
  RemoveOrphanCompanions(at("run.dat"));
  EXPECT_TRUE(std::filesystem::exists(at("run.meta")));
  EXPECT_TRUE(std::filesystem::exists(at("run.anc")));

  std::filesystem::remove(at("run.dat"));
  RemoveOrphanCompanions(at("run.dat"));
  EXPECT_FALSE(std::filesystem::exists(at("run.meta")));
  EXPECT_FALSE(std::filesystem::exists(at("run.anc")));

  WriteText(at("notes.meta"), "the user's notes\n");
  WriteText(at("notes.anc"), "the user's table\n");
  // There is no notes.dat and both names fit it, so only the contents keep these files from being
  // removed.
  RemoveOrphanCompanions(at("notes.dat"));
  EXPECT_EQ(ReadText(at("notes.meta")), "the user's notes\n");
  EXPECT_EQ(ReadText(at("notes.anc")), "the user's table\n");
}

}  // namespace
