/*
 * Checks the port that plays back a raw capture file as if it were a meter's line, and the dialog
 * that picks such a file. The port tests write small files into a scratch directory, open them
 * through one port object and follow the read position from call to call, since Search, Read,
 * ReadLine, ReadTerm and Sync each continue where the last one stopped. The chooser tests answer
 * the file dialog through a headless backend and read the startup file to see which directory was
 * remembered.
 */
#include "input/raw_fil_port.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/status.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "pty_pair.h"

namespace {

// The length is spelled out because the pattern holds zero bytes; without it the string would end
// after the first byte.
const std::string kPattern("\xff\x00\xff\x00", 4);

// Gives each test one port and a directory of its own. A test may call OpenWith several times, and
// each call makes a new file.
class RawCapture : public ::testing::Test {
 protected:
  // Opens a capture holding `bytes`.
  void OpenWith(const std::string& bytes) {
    // Loops call this again with the previous capture still open. On the first call nothing is
    // open, and Close accepts that.
    port_.Close();
    // The counter is raised before use, so the first file is capture1.raw, a name
    // WriteLeavesTheCaptureAlone relies on.
    const std::string path = (dir_.Path() / ("capture" + std::to_string(++files_) + ".raw")).string();
    std::ofstream(path, std::ios::binary) << bytes;
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(port_.SetName(path), SUCCESS);
    ASSERT_EQ(port_.Open(0), SUCCESS);
  }
  std::string ReadBytes(int count) {
    // The buffer is sized beforehand because Read fills exactly the count asked for and returns a
    // status, not a length.
    std::string bytes(static_cast<std::size_t>(count), '\0');
    EXPECT_EQ(port_.Read(bytes.data(), count), SUCCESS);
    return bytes;
  }

  ScratchProgramDir dir_;
  RawFilPort port_;
  int files_ = 0;
};

// SetName takes a path without looking for the file; the error comes from Open, and the port then
// still counts as closed.
TEST_F(RawCapture, AFileThatCannotBeOpened) {
  ASSERT_EQ(port_.SetName((dir_.Path() / "missing.raw").string()), SUCCESS);
  EXPECT_EQ(port_.Open(9600), ERR_CANT_OPEN_FILE);
  EXPECT_EQ(port_.BytesAvail(), -10801);
}

// The figure does not depend on the file: a capture of two bytes reports 2047. Closing a closed
// port succeeds.
TEST_F(RawCapture, BytesAvailIsFixedWhileOpen) {
  EXPECT_EQ(port_.BytesAvail(), -10801);
  OpenWith("ab");
  EXPECT_EQ(port_.BytesAvail(), 2047);
  EXPECT_EQ(port_.BufferSize(), 4096);
  EXPECT_EQ(port_.Close(), SUCCESS);
  EXPECT_EQ(port_.BytesAvail(), -10801);
  EXPECT_EQ(port_.Close(), SUCCESS);
}

TEST_F(RawCapture, AnEmptyCaptureEndsTheFirstSearch) {
  OpenWith("");
  EXPECT_EQ(port_.Search(kPattern.data(), 4, 8), ERR_UNEXPECTED_EOF);
}

// Three stray bytes plus the four of the pattern make seven, within the limit of eight. The next
// read starts right behind the pattern.
TEST_F(RawCapture, ASearchSkipsAPartialFrameToTheNextPattern) {
  OpenWith("\x12\x34\x56" + kPattern + "rest");
  EXPECT_EQ(port_.Search(kPattern.data(), 4, 8), SUCCESS);
  EXPECT_EQ(ReadBytes(4), "rest");
}

// A 4-byte pattern with an 8-byte limit: found when it ends on the 8th byte, not on the 9th.
TEST_F(RawCapture, SearchFindsThePatternOnlyWithinTheLimit) {
  const struct {
    std::string bytes;
    int expected;
  } cases[] = {
      {kPattern + "Q", SUCCESS},
      {"xxxx" + kPattern + "Q", SUCCESS},
      {"xxxxx" + kPattern + "Q", ERR_UNRECOGNIZED_DATA},
      // The end of the file comes first.
      {"xxx", ERR_UNEXPECTED_EOF},
      {"xxxxxx", ERR_UNEXPECTED_EOF},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.bytes.size());
    OpenWith(test.bytes);
    EXPECT_EQ(port_.Search(kPattern.data(), 4, 8), test.expected);
    // The failing row has consumed nine bytes, one more than the limit, so "Q" is next there as
    // well. After the end of the file nothing is left to read.
    if (test.expected != ERR_UNEXPECTED_EOF) {
      EXPECT_EQ(ReadBytes(1), "Q");
    }
  }
}

// The limit of 1000 leaves ample room, so it is the pattern's own length of 129 that is refused.
TEST_F(RawCapture, SearchRefusesAPatternLongerThanItsWindow) {
  OpenWith("anything");
  std::string pattern(129, 'p');
  EXPECT_EQ(port_.Search(pattern.data(), 129, 1000), ERR_BAD_ARGUMENT);
}

// Ten bytes remain after the pattern and sixteen are asked for. The short read is an error, not a
// partial count.
TEST_F(RawCapture, ACaptureEndingInTheMiddleOfAReadGivesUnexpectedEnd) {
  OpenWith(kPattern + "0123456789");
  ASSERT_EQ(port_.Search(kPattern.data(), 4, 8), SUCCESS);
  char frame[16];
  EXPECT_EQ(port_.Read(frame, 16), ERR_UNEXPECTED_EOF);
}

// In mid-file Reset succeeds but keeps the position, so "cd" follows "ab". Only after a read has
// run into the end does it go back to the first byte.
TEST_F(RawCapture, ResetRewindsOnlyAtTheEnd) {
  OpenWith("abcdef");
  EXPECT_EQ(ReadBytes(2), "ab");
  EXPECT_EQ(port_.Reset(), SUCCESS);
  EXPECT_EQ(ReadBytes(2), "cd");

  char rest[4];
  EXPECT_EQ(port_.Read(rest, 4), ERR_UNEXPECTED_EOF);
  EXPECT_EQ(port_.Reset(), SUCCESS);
  EXPECT_EQ(ReadBytes(3), "abc");
}

// Zero bytes and bytes from 0x80 up are dropped, and the space and carriage return at the end are
// cut, while the space inside "ab c" stays. An empty line returns 0, which callers must tell apart
// from the error at the end.
TEST_F(RawCapture, ReadLineFiltersAndTrims) {
  OpenWith(std::string("ab c \r\n") + std::string("x\0y\x80z\xff!\n", 8) + "\n" + "no line feed");
  char line[kLineBufferSize];
  EXPECT_EQ(port_.ReadLine(line), 4);
  EXPECT_STREQ(line, "ab c");
  EXPECT_EQ(port_.ReadLine(line), 4);
  EXPECT_STREQ(line, "xyz!");
  EXPECT_EQ(port_.ReadLine(line), 0);
  EXPECT_STREQ(line, "");
  // A last line without a line feed is not delivered.
  EXPECT_EQ(port_.ReadLine(line), ERR_UNEXPECTED_EOF);
}

// The 300 letters come as 256 + 44. Line feeds are not counted, but carriage returns and zero
// bytes are kept, so the returned count is the only measure of the length. Unlike ReadLine, this
// delivers a last line without a line feed, and then 0.
TEST_F(RawCapture, ReadTermReturnsRawLinesInPiecesOf256) {
  OpenWith(std::string(300, 'a') + std::string("\nab\r\0c\nend", 10));
  char raw[256];
  EXPECT_EQ(port_.ReadTerm(raw), 256);
  EXPECT_EQ(port_.ReadTerm(raw), 44);
  EXPECT_EQ(port_.ReadTerm(raw), 5);
  EXPECT_EQ(std::string(raw, 5), std::string("ab\r\0c", 5));
  EXPECT_EQ(port_.ReadTerm(raw), 3);
  EXPECT_EQ(std::string(raw, 3), "end");
  EXPECT_EQ(port_.ReadTerm(raw), 0);
}

TEST_F(RawCapture, SyncSkipsOneLine) {
  OpenWith("skip me\nDATA");
  EXPECT_EQ(port_.Sync(), SUCCESS);
  EXPECT_EQ(ReadBytes(4), "DATA");
  EXPECT_EQ(port_.Sync(), ERR_UNEXPECTED_EOF);
}

// Write reports success so that code which sends commands to a meter also runs on a capture.
// Neither the file nor the read position changes.
TEST_F(RawCapture, WriteLeavesTheCaptureAlone) {
  OpenWith("abc");
  EXPECT_EQ(port_.Write("xyz", 3), SUCCESS);
  EXPECT_EQ(ReadBytes(3), "abc");
  EXPECT_EQ(std::filesystem::file_size(dir_.Path() / "capture1.raw"), 3u);
}

// ReadTerm returns a count and so gives 0 where the other reads give an error. Reset has nothing
// to rewind and succeeds.
TEST_F(RawCapture, ReadsWithoutAnOpenFileFail) {
  char buffer[kLineBufferSize];
  EXPECT_EQ(port_.Read(buffer, 4), ERR_READ_FAILED);
  EXPECT_EQ(port_.ReadLine(buffer), ERR_READ_FAILED);
  EXPECT_EQ(port_.Sync(), ERR_READ_FAILED);
  EXPECT_EQ(port_.Search(kPattern.data(), 4, 8), ERR_READ_FAILED);
  EXPECT_EQ(port_.ReadTerm(buffer), 0);
  EXPECT_EQ(port_.Reset(), SUCCESS);
}

// Paths keep the platform's full length, far beyond 127 characters.
TEST_F(RawCapture, LongPathsAreKeptWhole) {
  std::filesystem::path deep = dir_.Path();
  // Six names of 30 letters with their separators make 186 characters, and the file name adds 17
  // more, so the path passes 200 whatever the scratch directory is called.
  for (int i = 0; i < 6; ++i) deep /= std::string(30, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  const std::string path = (deep / "long-capture.raw").string();
  ASSERT_GT(path.size(), 200u);
  std::ofstream(path, std::ios::binary) << "payload";

  ASSERT_EQ(port_.SetName(path), SUCCESS);
  std::string name;
  EXPECT_EQ(port_.GetName(&name), SUCCESS);
  EXPECT_EQ(name, path);
  ASSERT_EQ(port_.Open(0), SUCCESS);
  EXPECT_EQ(ReadBytes(7), "payload");
}

// The name is preset to "x" to show that GetName overwrites it: a port without a file has an empty
// name, not an error.
TEST_F(RawCapture, NewMakesAPortWithoutAFile) {
  std::unique_ptr<DPort> port;
  ASSERT_EQ(RawFilPort::New(port), SUCCESS);
  ASSERT_NE(dynamic_cast<RawFilPort*>(port.get()), nullptr);
  EXPECT_EQ(port->BytesAvail(), -10801);
  std::string name = "x";
  EXPECT_EQ(port->GetName(&name), SUCCESS);
  EXPECT_EQ(name, "");
}

// ---- Choosing a capture file ----

class CaptureChooser : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the scratch program directory is in place before
  // the backend is installed.
  CaptureChooser() : ui_(HeadlessBackend::InstallHeadless()) {}

  // The default "(none)" marks a key that was never written, which an empty value could not do.
  std::string DataDirectory() {
    char value[512];
    GetPrivateProfileStringA("General", "DataDirectory", "(none)", value, sizeof value, StartupFilePath().c_str());
    return value;
  }

  ScratchProgramDir dir_;
  HeadlessBackend* ui_;
};

// With nothing stored yet the dialog opens in the program directory. Afterwards the chosen file's
// directory, with a closing slash, is stored and used for the next dialog.
TEST_F(CaptureChooser, TheDialogStartsInTheProgramDirectoryAndRemembersTheChoice) {
  std::filesystem::create_directory(dir_.Path() / "casts");
  const std::string capture = (dir_.Path() / "casts" / "cast1.raw").string();
  std::ofstream(capture) << "x";
  ui_->QueueFileSelect(capture);

  std::string path;
  EXPECT_EQ(RawFilPort::PromptForPort("ignored", &path), SUCCESS);
  EXPECT_EQ(path, capture);
  EXPECT_EQ(DataDirectory(), (dir_.Path() / "casts").string() + "/");

  ASSERT_EQ(ui_->Popups().size(), 1u);
  const FileSelectRequest& request = ui_->Popups()[0].request;
  EXPECT_EQ(request.directory, dir_.Path().string());
  EXPECT_EQ(request.pattern, "*.raw");
  EXPECT_EQ(request.typeList, "");
  EXPECT_EQ(request.title, "Raw data file:");
  EXPECT_EQ(request.buttonLabel, VAL_SELECT_BUTTON);
  EXPECT_FALSE(request.restrictDirectory);
  EXPECT_FALSE(request.restrictExtension);
  EXPECT_TRUE(request.allowCancel);
  EXPECT_FALSE(request.allowMakeDirectory);

  // The next choice starts where the last one was made.
  ui_->QueueFileSelect(capture);
  EXPECT_EQ(RawFilPort::PromptForPort("ignored", &path), SUCCESS);
  EXPECT_EQ(ui_->Popups()[1].request.directory, (dir_.Path() / "casts").string() + "/");
}

// A directory is stored beforehand so that any overwriting would show. It is handed to the dialog
// as it stands, though the chosen file lies elsewhere.
TEST_F(CaptureChooser, ANameOfNoFileIsNotFoundAndNotRemembered) {
  WritePrivateProfileStringA("General", "DataDirectory", "/somewhere/else/", StartupFilePath().c_str());
  ui_->QueueFileSelect((dir_.Path() / "typo.raw").string());
  std::string path;
  EXPECT_EQ(RawFilPort::PromptForPort("ignored", &path), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(ui_->Popups()[0].request.directory, "/somewhere/else/");
  EXPECT_EQ(DataDirectory(), "/somewhere/else/");
}

// No answer is queued for the dialog, and that counts as a cancel.
TEST_F(CaptureChooser, CancellingChoosesNothing) {
  std::string path;
  EXPECT_EQ(RawFilPort::PromptForPort("ignored", &path), ERR_CANCELLED);
  EXPECT_EQ(DataDirectory(), "(none)");
}

}  // namespace
