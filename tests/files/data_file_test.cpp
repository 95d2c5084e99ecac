/*
 * Checks the life of a recording: its header, replay and Reset, the lookup of its device type, and
 * saving, deleting and choosing files. RecordAMeter writes the scratch recording under
 * kDataFileScratchName, and further file objects then open, save or delete it under that name. The
 * fixture moves the project directory into the scratch directory, so a remembered DataDirectory
 * does not pass from one test to another. Popup answers are queued before the call that asks for
 * them; a file popup without an answer counts as cancelled.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/source_line.h"
#include "core/status.h"
#include "data_file_test_util.h"
#include "files/a_file.h"
#include "files/data_file.h"
#include "files/quorl_file.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "platform/system.h"

using namespace data_file_test;

namespace {

const char* const kOverwrite = "This file exists. Do you want to overwrite it?";

// True when `text` has the shape of `pattern`, in which '9' stands for any digit.
bool MatchesShape(const std::string& text, const std::string& pattern) {
  // Equal lengths are settled first, so the loop can use one index for both strings.
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool ok = pattern[i] == '9' ? text[i] >= '0' && text[i] <= '9' : text[i] == pattern[i];
    if (!ok) return false;
  }
  return true;
}

class DataFileTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    // The project directory is shared by the whole process, so the old one is kept for TearDown to
    // put back.
    previousProjectDir_ = GetProjectDir();
    SetProjectDir(dir_.string());
    ui_ = HeadlessBackend::InstallHeadless();
  }

  void TearDown() override {
    SetProjectDir(previousProjectDir_);
    ScratchDirTest::TearDown();
  }

  // The configuration block and bin-size line of a three-trace meter, as a recording writes them.
  std::string AMeterBody(int binsize = 1) {
    // Builds the expected text from the same sample configuration that RecordAMeter records, so a
    // test can compare the whole header. With a binsize of 10 the last line begins with 10 and
    // three tabs.
    RecordingSource meter(SamplePath("ameter_v1.dev"), 3);
    return ConfigText(*meter.config, dir_ / "config.txt") + std::to_string(binsize) +
           "\t\t\t; acquisition binsize\n";
  }

  // Records `times.size()` records of an a meter into "Marsolt.tmp".
  void RecordAMeter(const std::vector<int>& times, int binsize = 1) {
    // A failed ASSERT leaves only this helper, not the test that called it, though the test still
    // counts as failed. An empty `times` gives a recording with a header and no records.
    RecordingSource meter(SamplePath("ameter_v1.dev"), 3);
    std::unique_ptr<MeterFile> output;
    ASSERT_EQ(AFile::New(output, kDataFileScratchName), SUCCESS);
    // Set before OpenWrite, so that the binsize line of the header carries it.
    ASSERT_EQ(output->SetOrigBinsize(binsize), SUCCESS);
    ASSERT_EQ(output->OpenWrite(&meter), SUCCESS);
    for (int time : times) ASSERT_EQ(output->WriteData(*MakeLine(3, time, 0.25)), SUCCESS);
    ASSERT_EQ(output->Close(), SUCCESS);
  }

  std::string DataDirectory() {
    char text[300] = {};
    // The default "(none)" tells a directory that was never stored from one that was stored empty.
    GetPrivateProfileStringA("General", "DataDirectory", "(none)", text, sizeof text, StartupFilePath().c_str());
    return text;
  }

  HeadlessBackend* ui_ = nullptr;

 private:
  std::string previousProjectDir_;
};

// The date and time differ from run to run, so the title line is checked by its shape; the rest of
// the header must match exactly.
TEST_F(DataFileTest, RecordingBeginsWithTheTitleLine) {
  RecordAMeter({});
  std::string text = ReadText(dir_ / kDataFileScratchName);
  std::string first = text.substr(0, text.find('\n') + 1);
  EXPECT_TRUE(MatchesShape(first, "Marsolt ver 5.0a\t99-99-9999\t99:99:99\n")) << first;
  EXPECT_EQ(text.substr(first.size()), AMeterBody());
}

TEST_F(DataFileTest, GetDateGivesTheStampOfTheRecording) {
  std::unique_ptr<MeterFile> output;
  ASSERT_EQ(AFile::New(output, kDataFileScratchName), SUCCESS);
  RecordingSource meter(SamplePath("ameter_v1.dev"), 3);
  ASSERT_EQ(output->OpenWrite(&meter), SUCCESS);
  std::string date, time;
  // Asked before Close, so the stamp must be known while recording. The expected title line is
  // then built from the answer, as the time cannot be foreseen.
  EXPECT_EQ(output->GetDate(date, time), SUCCESS);
  output->Close();
  std::string text = ReadText(dir_ / kDataFileScratchName);
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "Marsolt ver 5.0a\t" + date + "\t" + time + "\n");
}

// A null date marks a title that must be refused; for those the test checks the status alone.
struct TitleCase {
  const char* name;
  std::string titleLine;  // what precedes a valid configuration block; "(empty)" means an empty file
  int status;
  const char* date;
  const char* time;
};

TEST_F(DataFileTest, TitleVariantsOnOpen) {
  const std::vector<TitleCase> cases = {
      {"current", "Marsolt ver 5.0a\t03-03-2004\t14:05:09\n", SUCCESS, "03-03-2004", "14:05:09"},
      {"older version", "Marsolt ver 4.1\t01-02-2003\t04:05:06\n", SUCCESS, "01-02-2003", "04:05:06"},
      {"trailing blanks and CR", "Marsolt ver 5.0a\t03-03-2004\t14:05:09 \t\r\n", SUCCESS, "03-03-2004", "14:05:09"},
      {"other word", "Orvane ver 5.0a\t03-03-2004\t14:05:09\n", ERR_UNRECOGNIZED_DATA, nullptr, nullptr},
      {"word misspelt", "Marsolx ver 5.0a\t03-03-2004\t14:05:09\n", ERR_UNRECOGNIZED_DATA, nullptr, nullptr},
      {"empty title field", "\t03-03-2004\t14:05:09\n", ERR_UNRECOGNIZED_DATA, nullptr, nullptr},
      {"empty file", "(empty)", ERR_UNEXPECTED_EOF, nullptr, nullptr},
  };
  // A valid block follows the title in all cases but the empty file, so a refusal can only come
  // from the title.
  const std::string body = AMeterBody();
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(dir_ / "title.dat", c.titleLine == "(empty)" ? "" : c.titleLine + body);
    std::unique_ptr<MeterFile> file;
    ASSERT_EQ(AFile::New(file, "title.dat"), SUCCESS);
    EXPECT_EQ(file->Open(), c.status);
    if (c.date) {
      std::string date, time;
      file->GetDate(date, time);
      EXPECT_EQ(date, c.date);
      EXPECT_EQ(time, c.time);
      // Proves that reading went on past the title into the configuration block: type code 0x06 in
      // the top byte, unit 0x3A (58) below it.
      EXPECT_EQ(file->GetSerialnum(), 0x0600003Au);
    }
    file->Close();
  }
}

// The title field ends at a tab and not at the end of the line. Without a tab the search runs over
// the newline to the end of the file.
TEST_F(DataFileTest, TitleWithoutTabEndsAtEndOfFile) {
  WriteText(dir_ / "t.dat", "Marsolt ver 5.0a 03-03-2004 14:05:09\n");
  FILE* in = std::fopen((dir_ / "t.dat").c_str(), "r");
  ASSERT_NE(in, nullptr);
  // ReadTitle works on the stream it is given; the object itself is never opened here.
  DataFile file("t.dat");
  EXPECT_EQ(file.ReadTitle(in), ERR_UNEXPECTED_EOF);
  std::fclose(in);
}

TEST_F(DataFileTest, LongTitleFieldsAreCut) {
  // 8 + 80 = 88 characters, of which 63 are kept. The date and the time have 40 each and keep 31.
  std::string title = "Marsolt " + std::string(80, 'x');
  std::string date = std::string(40, '1');
  std::string time = std::string(40, '2');
  WriteText(dir_ / "t.dat", title + "\t" + date + "\t" + time + "\nnext");
  FILE* in = std::fopen((dir_ / "t.dat").c_str(), "r");
  ASSERT_NE(in, nullptr);
  DataFile file("t.dat");
  EXPECT_EQ(file.ReadTitle(in), SUCCESS);
  EXPECT_EQ(std::string(file.GetTitle()), title.substr(0, 63));
  std::string gotDate, gotTime;
  file.GetDate(gotDate, gotTime);
  EXPECT_EQ(gotDate, date.substr(0, 31));
  EXPECT_EQ(gotTime, time.substr(0, 31));
  // The rest of each long field was read up to its delimiter: the next line is untouched.
  char rest[8] = {};
  EXPECT_NE(std::fgets(rest, sizeof rest, in), nullptr);
  EXPECT_EQ(std::string(rest), "next");
  std::fclose(in);
}

// Whether data is available does not depend on the records: the answers repeat yes, yes, yes, no,
// no. The file holds one record and nothing is read, yet ten questions run through the pattern
// twice.
TEST_F(DataFileTest, DataAvailableRhythmFromOpen) {
  RecordAMeter({100});
  std::unique_ptr<MeterFile> file;
  ASSERT_EQ(AFile::New(file, kDataFileScratchName), SUCCESS);
  ASSERT_EQ(file->Open(), SUCCESS);
  std::vector<int> answers;
  for (int i = 0; i < 10; ++i) answers.push_back(file->DataAvailable());
  EXPECT_EQ(answers, (std::vector<int>{1, 1, 1, 0, 0, 1, 1, 1, 0, 0}));

  // CanRead is the same question; Open starts the rhythm again.
  ASSERT_EQ(file->Open(), SUCCESS);
  EXPECT_EQ(file->CanRead(), 1);
  EXPECT_EQ(file->DataAvailable(), 1);
  // CanRead and DataAvailable move the same count on: this is the third question since Open, so
  // the next one gets the first 0.
  EXPECT_EQ(file->CanRead(), 1);
  EXPECT_EQ(file->CanRead(), 0);
  EXPECT_EQ(file->MustRead(), 0);
  EXPECT_EQ(file->BufNearFull(), 0);
  file->Close();
}

// A refused binsize leaves the old one in place. The object is made before the recording exists,
// because New does not open the file; Open later replaces the default of 1 with the 10 found in
// the header.
TEST_F(DataFileTest, OrigBinsize) {
  std::unique_ptr<MeterFile> file;
  ASSERT_EQ(AFile::New(file, kDataFileScratchName), SUCCESS);
  EXPECT_EQ(file->GetOrigBinsize(), 1);
  EXPECT_EQ(file->SetOrigBinsize(0), ERR_BAD_ARGUMENT);
  EXPECT_EQ(file->SetOrigBinsize(-3), ERR_BAD_ARGUMENT);
  EXPECT_EQ(file->GetOrigBinsize(), 1);

  RecordAMeter({100}, 10);
  EXPECT_NE(ReadText(dir_ / kDataFileScratchName).find("\n10\t\t\t; acquisition binsize\n"), std::string::npos);
  ASSERT_EQ(file->Open(), SUCCESS);
  EXPECT_EQ(file->GetOrigBinsize(), 10);
  file->Close();
}

// A file that ends after its configuration block, without a binsize line, still opens. The 7
// differs from the default 1, so it shows that Open leaves the value alone and does not go back to
// the default.
TEST_F(DataFileTest, MissingBinsizeLineKeepsTheBinsize) {
  RecordingSource meter(SamplePath("ameter_v1.dev"), 3);
  WriteText(dir_ / "old.dat", "Marsolt ver 4.1\t01-02-2003\t04:05:06\n" + ConfigText(*meter.config, dir_ / "c.txt"));
  std::unique_ptr<MeterFile> file;
  ASSERT_EQ(AFile::New(file, "old.dat"), SUCCESS);
  ASSERT_EQ(file->SetOrigBinsize(7), SUCCESS);
  EXPECT_EQ(file->Open(), SUCCESS);
  EXPECT_EQ(file->GetOrigBinsize(), 7);
  file->Close();
}

// Reset in the middle of a file must not lose the place; only at the end does it go back to the
// first record, past the header.
TEST_F(DataFileTest, ResetRewindsOnlyAtTheEnd) {
  RecordAMeter({100, 200, 300});
  std::unique_ptr<MeterFile> file;
  ASSERT_EQ(AFile::New(file, kDataFileScratchName), SUCCESS);
  ASSERT_EQ(file->Open(), SUCCESS);
  auto line = SourceLine_New(3);

  ASSERT_EQ(file->ReadData(*line), SUCCESS);
  EXPECT_EQ(line->time, 100);
  EXPECT_EQ(file->Reset(), SUCCESS);  // in the middle: the position stays
  ASSERT_EQ(file->ReadData(*line), SUCCESS);
  EXPECT_EQ(line->time, 200);
  ASSERT_EQ(file->ReadData(*line), SUCCESS);
  EXPECT_EQ(line->time, 300);
  EXPECT_EQ(file->ReadData(*line), ERR_UNEXPECTED_EOF);

  EXPECT_EQ(file->Reset(), SUCCESS);  // at the end: back to the first record
  ASSERT_EQ(file->ReadData(*line), SUCCESS);
  EXPECT_EQ(line->time, 100);
  EXPECT_EQ(file->GetOrigBinsize(), 1);

  // Having read the last record is being at the end too.
  ASSERT_EQ(file->ReadData(*line), SUCCESS);
  ASSERT_EQ(file->ReadData(*line), SUCCESS);
  EXPECT_EQ(line->time, 300);
  EXPECT_EQ(file->Reset(), SUCCESS);
  ASSERT_EQ(file->ReadData(*line), SUCCESS);
  EXPECT_EQ(line->time, 100);
  file->Close();
}

TEST_F(DataFileTest, ResetClearsTheLostCountAndBin) {
  RecordAMeter({100, 200, 300});
  std::unique_ptr<MeterFile> file;
  ASSERT_EQ(AFile::New(file, kDataFileScratchName), SUCCESS);
  ASSERT_EQ(file->Open(), SUCCESS);
  // Two records make one line, which carries the time of the later one: 100 and 200 come out as
  // 200.
  ASSERT_EQ(file->SetBinsize(2), SUCCESS);
  Replay first = ReplayAll(*file, 3);  // one bin of two, then the third record waits in the bin
  EXPECT_EQ(first.end, ERR_UNEXPECTED_EOF);
  ASSERT_EQ(first.lines.size(), 1u);
  EXPECT_EQ(first.lines[0].time, 200);
  ASSERT_EQ(file->Reset(), SUCCESS);
  // Had the record of 300 stayed in the bin, it would have been paired with 100, and the replay
  // would have given two lines, at 100 and at 300.
  Replay second = ReplayAll(*file, 3);  // the half-filled bin was dropped by the reset
  ASSERT_EQ(second.lines.size(), 1u);
  EXPECT_EQ(second.lines[0].time, 200);
  file->Close();
}

// A file never opened and a file already closed answer alike: ERR_NOT_CONNECTED, without harm to a
// later Open.
TEST_F(DataFileTest, CloseTwiceAndOperationsOnAClosedFile) {
  RecordAMeter({100});
  std::unique_ptr<MeterFile> file;
  ASSERT_EQ(AFile::New(file, kDataFileScratchName), SUCCESS);
  EXPECT_EQ(file->Close(), ERR_NOT_CONNECTED);
  EXPECT_EQ(file->Reset(), ERR_NOT_CONNECTED);
  ASSERT_EQ(file->Open(), SUCCESS);
  EXPECT_EQ(file->IsOpen(), 1);
  EXPECT_EQ(file->Close(), SUCCESS);
  EXPECT_EQ(file->IsOpen(), 0);
  EXPECT_EQ(file->Close(), ERR_NOT_CONNECTED);
  EXPECT_EQ(file->Reset(), ERR_NOT_CONNECTED);
}

TEST_F(DataFileTest, OpenOfAMissingFile) {
  std::unique_ptr<MeterFile> file;
  ASSERT_EQ(AFile::New(file, "absent.dat"), SUCCESS);
  EXPECT_EQ(file->Open(), ERR_CANT_OPEN_FILE);
  // A failed Open leaves the object closed, so Close has nothing to do.
  EXPECT_EQ(file->Close(), ERR_NOT_CONNECTED);
}

TEST_F(DataFileTest, RecordingIntoAnUncreatableFile) {
  RecordingSource meter(SamplePath("ameter_v1.dev"), 3);
  std::unique_ptr<MeterFile> file;
  // The parent directory is missing, so the file cannot be created, and OpenWrite has to leave the
  // object closed.
  ASSERT_EQ(AFile::New(file, (dir_ / "no-such-dir" / "x.dat").string()), SUCCESS);
  EXPECT_EQ(file->OpenWrite(&meter), ERR_CANT_OPEN_FILE);
  EXPECT_EQ(file->Close(), ERR_NOT_CONNECTED);
}

// The base class answers operations it cannot carry out with fixed codes, so a caller can tell
// which group of operations a derived class has left out. GetColors, GetWavelengths and
// GetTraceMap share one code.
TEST_F(DataFileTest, BaseOperationsOfAPlainDataFile) {
  std::unique_ptr<DataFile> file;
  ASSERT_EQ(DataFile::New(file, "plain.dat"), SUCCESS);
  auto line = SourceLine_New(3);
  int map[Source::kMaxTraces];
  int colors[4];
  double wavelengths[4];
  std::string text;

  struct Case {
    const char* name;
    int got;
    int expected;
  };
  // The calls run here, while the list is built, from top to bottom; the loop below only compares.
  // Open gives the code of GetTraceCount, as it cannot go on without a trace count.
  const std::vector<Case> cases = {
      {"GetTraceCount", file->GetTraceCount(), -10601},
      {"GetInTraceCount", file->GetInTraceCount(), -10602},
      {"ReadData", file->ReadData(*line), -10603},
      {"WriteData", file->WriteData(*line), -10604},
      {"GetColors", file->GetColors(colors), -10605},
      {"GetWavelengths", file->GetWavelengths(wavelengths), -10605},
      {"GetTraceMap", file->GetTraceMap(map), -10605},
      {"GetID", file->GetID(text), -10606},
      {"Open without trace count", file->Open(), -10601},
      {"GetStatus", file->GetStatus(), 0},
      {"HasDepth", file->HasDepth(), 0},
      {"GetOrigBinsize", file->GetOrigBinsize(), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  file->GetID(text);
  // The text is filled in although GetID returns an error code; GetHeading does the same with
  // "unknown".
  EXPECT_EQ(text, "NoCanDo");
  EXPECT_EQ(file->GetHeading(0, text), ERR_NO_SUCH_HEADING);
  EXPECT_EQ(text, "unknown");
  EXPECT_EQ(file->GetSerialnum(), 0u);
  EXPECT_EQ(file->GetSampleRate(), 0.0);
  EXPECT_EQ(file->GetDepth(), 0.0);
  std::string port;
  file->GetPortname(port);
  EXPECT_EQ(port, "");
}

// Replaying a file produces no recording: NewDataFile succeeds, but hands back no output object
// and creates no file.
TEST_F(DataFileTest, NewDataFileGivesNoOutput) {
  RecordAMeter({100});
  std::unique_ptr<MeterFile> file;
  ASSERT_EQ(AFile::New(file, kDataFileScratchName), SUCCESS);
  ASSERT_EQ(file->Open(), SUCCESS);
  // Moved away while it is open for replay. If the scratch name exists after the call, NewDataFile
  // must have created it.
  std::filesystem::rename(dir_ / kDataFileScratchName, dir_ / "replayed.dat");

  std::unique_ptr<DataFile> output;
  // Starts with an object in place, so the null afterwards shows that the call cleared it.
  ASSERT_EQ(AFile::New(output, "stale.dat"), SUCCESS);
  EXPECT_EQ(file->NewDataFile(output, kDataFileScratchName), SUCCESS);
  EXPECT_EQ(output, nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir_ / kDataFileScratchName));
  file->Close();
}

// The type code and a failure share one return value: a failure gives the low 16 bits of its
// status, far above the type codes.
TEST_F(DataFileTest, DevTypeOfDataFiles) {
  RecordingSource meter(SamplePath("quorl_v2.dev"), 18);
  std::unique_ptr<MeterFile> output;
  ASSERT_EQ(QuorlFile::New(output, "quorl.dat"), SUCCESS);
  ASSERT_EQ(output->OpenWrite(&meter), SUCCESS);
  ASSERT_EQ(output->Close(), SUCCESS);
  WriteText(dir_ / "foreign.dat", "Orvane ver 5.0a\t03-03-2004\t14:05:09\n");
  WriteText(dir_ / "empty.dat", "");
  WriteText(dir_ / "titleonly.dat", "Marsolt ver 5.0a\t03-03-2004\t14:05:09\n");

  struct Case {
    const char* path;
    int expected;
  };
  const std::vector<Case> cases = {
      {"quorl.dat", 12},
      {"absent.dat", ERR_CANT_OPEN_FILE & 0xFFFF},
      {"foreign.dat", ERR_UNRECOGNIZED_DATA & 0xFFFF},
      {"empty.dat", ERR_UNEXPECTED_EOF & 0xFFFF},
      {"titleonly.dat", ERR_CFG_PREMATURE_EOF & 0xFFFF},
  };
  for (const Case& c : cases) {
    std::string id;
    EXPECT_EQ(DataFile::FileDevType(c.path, id), c.expected) << c.path;
  }
  // 65536 - 1002 = 64534, which is what a status of -1002 leaves in its low 16 bits.
  EXPECT_EQ(ERR_CANT_OPEN_FILE & 0xFFFF, 64534);

  // Any data-file object answers for any path, without being opened.
  std::unique_ptr<DataFile> other;
  ASSERT_EQ(DataFile::New(other, "junk"), SUCCESS);
  std::string id;
  EXPECT_EQ(other->GetDevType("quorl.dat", id), 12);
  // The unit comes from the same serial number: 0x4D2 is 1234.
  EXPECT_EQ(id, "Quorl nine-wavelength a/c meter, unit 1234");
  EXPECT_EQ(other->IsOpen(), 0);
}

// The recording is renamed, not copied: the target has the full text and the scratch name is gone.
// Save needs no Open before it.
TEST_F(DataFileTest, SaveRenamesTheRecordingAndRemembersTheDirectory) {
  RecordAMeter({100, 200});
  const std::string recording = ReadText(dir_ / kDataFileScratchName);
  std::filesystem::create_directories(dir_ / "out");
  const std::string target = (dir_ / "out" / "cast1.dat").string();

  std::unique_ptr<MeterFile> file;
  ASSERT_EQ(AFile::New(file, kDataFileScratchName), SUCCESS);
  ui_->QueueFileSelect(target);
  EXPECT_EQ(file->Save(), SUCCESS);
  EXPECT_EQ(ReadText(target), recording);
  EXPECT_FALSE(std::filesystem::exists(dir_ / kDataFileScratchName));
  EXPECT_EQ(DataDirectory(), (dir_ / "out").string() + "/");

  ASSERT_EQ(ui_->Popups().size(), 1u);
  const auto& popup = ui_->Popups()[0];
  EXPECT_EQ(popup.kind, HeadlessBackend::PopupKind::FileSelect);
  EXPECT_EQ(popup.request.title, "Save data in file:");
  EXPECT_EQ(popup.request.pattern, "*.dat");
  EXPECT_EQ(popup.request.typeList, "");
  EXPECT_EQ(popup.request.directory, dir_.string());  // the program's directory by default
  EXPECT_EQ(popup.request.buttonLabel, VAL_OK_BUTTON);
  EXPECT_TRUE(popup.request.allowCancel);
  EXPECT_FALSE(popup.request.restrictDirectory);
  EXPECT_FALSE(popup.request.restrictExtension);
  EXPECT_FALSE(popup.request.allowMakeDirectory);

  // The next choice opens in the remembered directory.
  RecordAMeter({300});
  // Cancels by an explicit answer. The popup still shows where it would have opened, and the new
  // recording stays in place.
  ui_->QueueFileSelect(VAL_NO_FILE_SELECTED, "");
  EXPECT_EQ(file->Save(), ERR_CANCELLED);
  EXPECT_EQ(ui_->Popups().back().request.directory, (dir_ / "out").string() + "/");
  EXPECT_TRUE(std::filesystem::exists(dir_ / kDataFileScratchName));
}

// The old file may only go once the recording can take its place: with no recording to rename,
// even a Yes has to leave the old data as they were.
TEST_F(DataFileTest, SaveOverAnExistingFile) {
  struct Case {
    const char* name;
    bool recording;  // "Marsolt.tmp" exists
    int answer;      // to the overwrite question
    int status;
    const char* targetAfter;
  };
  const std::vector<Case> cases = {
      {"yes", true, 1, SUCCESS, "new recording"},
      {"no", true, 0, ERR_CANCELLED, "old data"},
      {"yes without recording", false, 1, ERR_CANT_RENAME_FILE, "old data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_->ClearPopups();
    // The "no" case leaves its recording behind, so each case starts by removing it.
    std::filesystem::remove(dir_ / kDataFileScratchName);
    if (c.recording) WriteText(dir_ / kDataFileScratchName, "new recording");
    WriteText(dir_ / "kept.dat", "old data");

    std::unique_ptr<DataFile> file;
    ASSERT_EQ(AFile::New(file, kDataFileScratchName), SUCCESS);
    ui_->QueueFileSelect((dir_ / "kept.dat").string());
    ui_->QueueConfirm(c.answer);
    EXPECT_EQ(file->Save(), c.status);
    EXPECT_EQ(ReadText(dir_ / "kept.dat"), c.targetAfter);
    EXPECT_EQ(DataDirectory(), dir_.string() + "/");  // remembered before the question

    ASSERT_EQ(ui_->Popups().size(), 2u);
    EXPECT_EQ(ui_->Popups()[1].kind, HeadlessBackend::PopupKind::Confirm);
    EXPECT_EQ(ui_->Popups()[1].title, "");
    EXPECT_EQ(ui_->Popups()[1].text, kOverwrite);
    // After a No the recording must still be there, so that it can be saved under another name.
    if (c.answer == 0) {
      EXPECT_EQ(ReadText(dir_ / kDataFileScratchName), "new recording");
    }
  }
}

TEST_F(DataFileTest, SaveWithoutRecordingFailsToRename) {
  std::unique_ptr<DataFile> file;
  ASSERT_EQ(AFile::New(file, kDataFileScratchName), SUCCESS);
  ui_->QueueFileSelect((dir_ / "new.dat").string());
  EXPECT_EQ(file->Save(), ERR_CANT_RENAME_FILE);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new.dat"));
  EXPECT_EQ(ui_->Popups().size(), 1u);  // no overwrite question for a new name
}

// Source and target are one file here. Removing the target to make room for the rename would
// destroy the recording.
TEST_F(DataFileTest, SaveOntoTheRecordingItselfKeepsIt) {
  WriteText(dir_ / kDataFileScratchName, "recording");
  std::unique_ptr<DataFile> file;
  ASSERT_EQ(AFile::New(file, kDataFileScratchName), SUCCESS);
  ui_->QueueFileSelect((dir_ / kDataFileScratchName).string());
  ui_->QueueConfirm(1);
  EXPECT_EQ(file->Save(), SUCCESS);
  EXPECT_EQ(ReadText(dir_ / kDataFileScratchName), "recording");
}

// Cancelling the file popup stores no directory, unlike a No to the overwrite question, which
// comes after the directory is stored.
TEST_F(DataFileTest, CancelledSaveWritesNoDirectory) {
  WriteText(dir_ / kDataFileScratchName, "recording");
  std::unique_ptr<DataFile> file;
  ASSERT_EQ(AFile::New(file, kDataFileScratchName), SUCCESS);
  EXPECT_EQ(file->Save(), ERR_CANCELLED);  // no answer queued: the popup is cancelled
  EXPECT_EQ(DataDirectory(), "(none)");
  EXPECT_EQ(ReadText(dir_ / kDataFileScratchName), "recording");
}

TEST_F(DataFileTest, DeleteRemovesTheRecording) {
  WriteText(dir_ / kDataFileScratchName, "recording");
  std::unique_ptr<DataFile> file;
  // Delete removes the scratch recording, whatever name the object was made with. The second call
  // finds nothing left and reports it.
  ASSERT_EQ(AFile::New(file, "elsewhere.dat"), SUCCESS);
  EXPECT_EQ(file->Delete(), SUCCESS);
  EXPECT_FALSE(std::filesystem::exists(dir_ / kDataFileScratchName));
  EXPECT_EQ(file->Delete(), ERR_CANT_DELETE_FILE);
}

// The port text is emptied on every outcome, as a file has no port. The directory is remembered
// only for a file that exists.
TEST_F(DataFileTest, PromptForDescr) {
  WriteText(dir_ / "cast.dat", "x");
  std::filesystem::create_directories(dir_ / "sub");
  WriteText(dir_ / "sub" / "cast2.dat", "x");

  // Cancel: silent, and the port text emptied all the same.
  std::string path = "before", port = "COM1";
  EXPECT_EQ(DataFile::PromptForFile(&path, &port), ERR_CANCELLED);
  EXPECT_EQ(port, "");
  EXPECT_EQ(path, "before");

  // A name that does not exist.
  port = "COM2";
  ui_->QueueFileSelect(VAL_NEW_FILE_SELECTED, (dir_ / "absent.dat").string());
  EXPECT_EQ(DataFile::PromptForFile(&path, &port), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(port, "");
  EXPECT_EQ(DataDirectory(), "(none)");

  // A file that exists, through the operation of any data-file object.
  std::unique_ptr<DataFile> file;
  ASSERT_EQ(DataFile::New(file, "junk"), SUCCESS);
  port = "COM3";
  ui_->QueueFileSelect((dir_ / "sub" / "cast2.dat").string());
  EXPECT_EQ(file->PromptForDescr(&path, &port), SUCCESS);
  EXPECT_EQ(path, (dir_ / "sub" / "cast2.dat").string());
  EXPECT_EQ(port, "");
  EXPECT_EQ(DataDirectory(), (dir_ / "sub").string() + "/");

  ASSERT_EQ(ui_->Popups().size(), 3u);
  // The third request still opens in the program's directory, because neither the cancelled nor
  // the failed choice stored one.
  const auto& request = ui_->Popups()[2].request;
  EXPECT_EQ(request.title, "Data file to read:");
  EXPECT_EQ(request.pattern, "*.dat");
  EXPECT_EQ(request.buttonLabel, VAL_SELECT_BUTTON);
  EXPECT_EQ(request.directory, dir_.string());
  EXPECT_TRUE(request.allowCancel);
  EXPECT_FALSE(request.allowMakeDirectory);

  // A null port text is allowed.
  ui_->QueueFileSelect((dir_ / "cast.dat").string());
  EXPECT_EQ(DataFile::PromptForFile(&path, nullptr), SUCCESS);
  EXPECT_EQ(ui_->Popups()[3].request.directory, (dir_ / "sub").string() + "/");
}

}  // namespace
