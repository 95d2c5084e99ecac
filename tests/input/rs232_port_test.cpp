/*
 * Checks the serial port wrapper at three levels. The name tests need no line at all. The line
 * tests map COM1 to a pseudo-terminal, send bytes from its master side and read them through the
 * port, so the order is open, send, wait, read. The dialog tests replace the user interface with a
 * headless backend that queues scripted button presses as the port-selection panel loads, then
 * compare the returned name, the stored data directory and any error boxes.
 */
#include "input/rs232_port.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/main_panel.h"
#include "core/status.h"
#include "input/hw_port.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "platform/serial.h"
#include "platform/system.h"
#include "pty_pair.h"

namespace {

// Built with an explicit length, as the zero bytes would otherwise cut it short.
const std::string kPattern("\xff\x00\xff\x00", 4);

// A new port has number -1. Names match in any case but must match whole, so a trailing space
// fails, and a refused name leaves the earlier number in place. GetName builds the name from the
// number, so "com3" comes back as "COM3".
TEST(RS232PortName, SetNameTakesTheFourPortNamesInAnyCase) {
  RS232Port port;
  EXPECT_EQ(port.portNumber, -1);
  EXPECT_EQ(port.SetName("com3"), SUCCESS);
  EXPECT_EQ(port.portNumber, 3);
  for (const char* bad : {"COM5", "COM0", "COM", "", "/dev/ttyS0", "COM1 "}) {
    EXPECT_EQ(port.SetName(bad), ERR_BAD_PORT_NUMBER) << bad;
    EXPECT_EQ(port.portNumber, 3) << bad;
  }
  std::string name;
  EXPECT_EQ(port.GetName(&name), SUCCESS);
  EXPECT_EQ(name, "COM3");
  EXPECT_EQ(port.SetName("Com1"), SUCCESS);
  EXPECT_EQ(port.GetName(&name), SUCCESS);
  EXPECT_EQ(name, "COM1");
}

// On failure GetName leaves the caller's string as it was. BufferSize does not need a named or
// open port.
TEST(RS232PortName, AnUnnamedPortHasNoNameAndNoBytes) {
  RS232Port port;
  std::string name = "kept";
  EXPECT_EQ(port.GetName(&name), ERR_BAD_PORT_NUMBER);
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(port.BytesAvail(), -10801);
  EXPECT_EQ(port.BufferSize(), 4096);
  // Opening it asks the library for port -1.
  EXPECT_EQ(port.Open(9600), RS232_ERR_INVALID_PORT);
}

TEST(RS232PortName, NewMakesAnUnnamedSerialPort) {
  std::unique_ptr<DPort> port;
  ASSERT_EQ(RS232Port::New(port), SUCCESS);
  ASSERT_NE(dynamic_cast<RS232Port*>(port.get()), nullptr);
  EXPECT_EQ(port->BytesAvail(), -10801);
}

// COM1 is a pseudo-terminal whose master side plays the meter; COM2 leads nowhere.
class RS232PortLine : public ::testing::Test {
 protected:
  // The port map is built from pty_.SlavePath(), so pty_ must stay declared ahead of dir_. The
  // constructor only names the port; each test opens it when it needs to.
  RS232PortLine() : dir_({{"COM1", pty_.SlavePath()}, {"COM2", "/nonexistent/tty-marsolt"}}) {
    port_.SetName("COM1");
  }
  // Many tests end with the port open. Where a test has closed it already, the error code returned
  // here is ignored.
  ~RS232PortLine() override { port_.Close(); }

  int Available() { return port_.BytesAvail(); }
  // Bytes are sent after Open because Open discards whatever is waiting. The wait for the full
  // count keeps later BytesAvail checks from racing the arrival of the bytes.
  void OpenAndFeed(const std::string& bytes) {
    ASSERT_EQ(port_.Open(19200), SUCCESS);
    pty_.Send(bytes);
    ASSERT_EQ(WaitForBytes([this] { return Available(); }, static_cast<int>(bytes.size())),
              static_cast<int>(bytes.size()));
  }
  std::string ReadBytes(int count) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    EXPECT_EQ(port_.Read(bytes.data(), count), SUCCESS);
    return bytes;
  }

  // Destruction runs in reverse: the port goes first, while its terminal and the directory still
  // exist.
  PtyPair pty_;
  ScratchProgramDir dir_;
  RS232Port port_;
};

TEST_F(RS232PortLine, OpenAtTheConfiguredSpeedThenReadWhatArrives) {
  OpenAndFeed("0123456789");
  EXPECT_EQ(port_.BytesAvail(), 10);
  EXPECT_EQ(ReadBytes(4), "0123");
  EXPECT_EQ(port_.BytesAvail(), 6);
  EXPECT_EQ(ReadBytes(6), "456789");
  EXPECT_EQ(port_.BytesAvail(), 0);
}

// SlaveHasInput is asserted first; without it the old bytes might arrive only after Open, and the
// test would blame the port.
TEST_F(RS232PortLine, OpenEmptiesWhatWaitedBefore) {
  pty_.Send("left over");
  ASSERT_TRUE(pty_.SlaveHasInput());
  ASSERT_EQ(port_.Open(9600), SUCCESS);
  EXPECT_EQ(port_.BytesAvail(), 0);
  pty_.Send("new");
  EXPECT_EQ(ReadBytes(3), "new");
}

TEST_F(RS232PortLine, AShortReadIsTheLinesTimeOut) {
  OpenAndFeed("abc");
  // Shortens the time-out of COM1 to 0.2 seconds so the test does not wait long for the five bytes
  // that never come.
  ASSERT_EQ(SetComTime(1, 0.2), 0);
  char buffer[8];
  EXPECT_EQ(port_.Read(buffer, 8), RS232_ERR_TIMEOUT);
}

// The second string needs its length of 8 because it contains a zero byte. Of those eight bytes,
// "xyz!" remains.
TEST_F(RS232PortLine, ReadLineKeepsPrintableBytesAndTrimsTheEnd) {
  OpenAndFeed(std::string("ab c \r\n") + std::string("x\0y\x80z\xff!\n", 8));
  char line[kLineBufferSize];
  EXPECT_EQ(port_.ReadLine(line), 4);
  EXPECT_STREQ(line, "ab c");
  EXPECT_EQ(port_.ReadLine(line), 4);
  EXPECT_STREQ(line, "xyz!");
}

// A line of 300 letters comes as 256 and then 44. The first piece is terminated too, so the line
// buffer must hold at least 257 characters.
TEST_F(RS232PortLine, ReadLineDeliversALongLineInPiecesOf256) {
  OpenAndFeed(std::string(300, 'a') + "\n");
  char line[kLineBufferSize];
  EXPECT_EQ(port_.ReadLine(line), 256);
  EXPECT_EQ(std::string(line), std::string(256, 'a'));
  EXPECT_EQ(port_.ReadLine(line), 44);
}

TEST_F(RS232PortLine, SyncSkipsPastTheNextLineFeed) {
  OpenAndFeed("half a line\nNEXT");
  EXPECT_EQ(port_.Sync(), SUCCESS);
  EXPECT_EQ(ReadBytes(4), "NEXT");
}

// A 4-byte pattern with an 8-byte limit: found when it ends on the 8th byte read, not on the 9th.
TEST_F(RS232PortLine, SearchFindsThePatternOnlyWithinTheLimit) {
  // The number of foreign bytes ahead of the pattern decides the case: 4 + 4 ends on byte 8 and is
  // found, 5 + 4 ends on byte 9 and is not.
  const struct {
    int foreign;
    int expected;
  } cases[] = {{0, SUCCESS}, {3, SUCCESS}, {4, SUCCESS}, {5, ERR_UNRECOGNIZED_DATA}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.foreign);
    OpenAndFeed(std::string(static_cast<std::size_t>(test.foreign), 'x') + kPattern + "Q");
    EXPECT_EQ(port_.Search(kPattern.data(), 4, 8), test.expected);
    // Found or not, the search stopped right after the pattern: at most maxBytes + 1 bytes consumed.
    EXPECT_EQ(ReadBytes(1), "Q");
    // The next row opens the same port again, so it has to be closed here and not only in the
    // destructor.
    port_.Close();
  }
}

// Nothing is sent, so the refusal comes from the arguments alone; a search that began reading
// would have nothing to read.
TEST_F(RS232PortLine, SearchRefusesAPatternLongerThanItsWindow) {
  ASSERT_EQ(port_.Open(9600), SUCCESS);
  std::string pattern(129, 'p');
  EXPECT_EQ(port_.Search(pattern.data(), 129, 1000), ERR_BAD_ARGUMENT);
}

// Reset drops bytes that have arrived but were not read, and the line stays open for what follows.
TEST_F(RS232PortLine, ResetEmptiesTheInputQueue) {
  OpenAndFeed("stale");
  EXPECT_EQ(port_.Reset(), SUCCESS);
  EXPECT_EQ(port_.BytesAvail(), 0);
  pty_.Send("fresh");
  EXPECT_EQ(ReadBytes(5), "fresh");
}

TEST_F(RS232PortLine, WrittenBytesArriveAtTheFarEnd) {
  ASSERT_EQ(port_.Open(9600), SUCCESS);
  // The literal is split because "\x02c" would be read as a single escape. One control byte, seven
  // letters and a carriage return make the nine bytes.
  EXPECT_EQ(port_.Write("\x02" "command\r", 9), SUCCESS);
  EXPECT_EQ(pty_.Receive(9), "\x02" "command\r");
}

// COM2 is a valid name, so SetName succeeds and only Open finds that the device is missing. After
// that each call returns the library's own code for a port that is not open, without translation
// into the program's ERR_ codes.
TEST_F(RS232PortLine, TheLibrarysCodesReachTheCallerUnchanged) {
  RS232Port absent;
  ASSERT_EQ(absent.SetName("COM2"), SUCCESS);
  EXPECT_EQ(absent.Open(9600), RS232_ERR_CANT_OPEN_PORT);
  EXPECT_EQ(absent.Close(), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(absent.BytesAvail(), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(absent.Reset(), RS232_ERR_PORT_NOT_OPEN);
  char line[kLineBufferSize];
  EXPECT_EQ(absent.ReadLine(line), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(absent.Sync(), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(absent.Read(line, 4), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(absent.Write("x", 1), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(absent.Search(kPattern.data(), 4, 8), RS232_ERR_PORT_NOT_OPEN);
}

// A second Close is an error here, so callers that may close twice must expect the code.
TEST_F(RS232PortLine, CloseThenCloseAgain) {
  ASSERT_EQ(port_.Open(9600), SUCCESS);
  EXPECT_EQ(port_.Close(), SUCCESS);
  EXPECT_EQ(port_.Close(), RS232_ERR_PORT_NOT_OPEN);
}

// ---- The port-selection dialog, answered by a scripted user ----

// A headless backend whose user operates the given controls of the port-selection panel as soon as
// it is loaded, and which notes what the dialog showed while it waited.
class PortDialogUser : public HeadlessBackend {
 public:
  // Controls to operate, in order; set it before the dialog is started, since LoadPanel reads it.
  std::vector<int> script;
  int dialog = 0;
  std::string shownText;
  // One entry per COM button, from 1 to 4, rebuilt at each wait; the last wait's state is what a
  // test sees.
  std::vector<int> dimmed;
  bool wasModal = false;

  // The presses are queued while the panel loads, so they are already there when the dialog first
  // asks for an event. Other panels, such as the main one, load without any.
  int LoadPanel(int parent, const std::string& file, int id) override {
    int panel = HeadlessBackend::LoadPanel(parent, file, id);
    if (panel > 0 && id == PORTPANEL) {
      dialog = panel;
      for (int control : script) PushControlEvent(panel, control);
    }
    return panel;
  }

  // The panel is inspected before the base class hands out the event, because the dialog may be
  // discarded once it has its answer. The resource id check stops the reading after that.
  int GetUserEvent(int wait, int* panel, int* control) override {
    if (dialog > 0 && PanelResourceId(dialog) == PORTPANEL) {
      GetCtrlValText(dialog, PORTPANEL_TEXT, &shownText);
      dimmed.clear();
      for (int button : {PORTPANEL_COM1, PORTPANEL_COM2, PORTPANEL_COM3, PORTPANEL_COM4}) {
        // Starts at -1 so that an attribute that could not be read differs from both 0 and 1.
        int value = -1;
        GetCtrlAttribute(dialog, button, ATTR_DIMMED, &value);
        dimmed.push_back(value);
      }
      // The dialog counts as modal when it is on top of the popup stack.
      wasModal = !PopupStack().empty() && PopupStack().back() == dialog;
    }
    return HeadlessBackend::GetUserEvent(wait, panel, control);
  }
};

class PortDialog : public ::testing::Test {
 protected:
  PortDialog() {
    // Panels are loaded by bare file name from the program directory, so the resource file has to
    // be there before LoadPanel runs.
    std::filesystem::copy_file(std::filesystem::path(MARSOLT_SOURCE_DIR) / "resources" / "marsolt.uir",
                               dir_.Path() / "marsolt.uir");
    auto backend = std::make_unique<PortDialogUser>();
    // The plain pointer is taken before the move, as SetUiBackend receives the ownership.
    user_ = backend.get();
    SetUiBackend(std::move(backend));
    MainPanelID = LoadPanel(0, "marsolt.uir", PANEL);
    // Ports 1 and 3 present and free, 2 and 4 absent or taken.
    HWPort_SetMap(0xFFFFFFF5u);
  }
  // Both the main panel handle and the port map are global and outlive the fixture, so they are
  // put back for later tests.
  ~PortDialog() override {
    MainPanelID = 0;
    HWPort_SetMap(0xFFFFFFFFu);
  }

  std::string DataDirectory() {
    char value[512];
    GetPrivateProfileStringA("General", "DataDirectory", "(none)", value, sizeof value, StartupFilePath().c_str());
    return value;
  }
  // The popup list also holds the file choosers, so only entries of the message kind are counted.
  int ErrorBoxes() {
    int count = 0;
    for (const auto& popup : user_->Popups()) count += popup.kind == HeadlessBackend::PopupKind::Message;
    return count;
  }

  ScratchProgramDir dir_;
  PortDialogUser* user_ = nullptr;
};

TEST_F(PortDialog, AComButtonChoosesThatPort) {
  user_->script = {PORTPANEL_COM3};
  std::string name;
  EXPECT_EQ(RS232Port::PromptForPort("AC meter 7", &name), SUCCESS);
  EXPECT_EQ(name, "COM3");
  EXPECT_EQ(user_->shownText, "Read data for \"AC meter 7\" from which source?");
  // The fixture's map ends in the bits 0101, lowest bit for port 1: ports 1 and 3 are enabled, 2
  // and 4 dimmed.
  EXPECT_EQ(user_->dimmed, (std::vector<int>{0, 1, 0, 1}));
  EXPECT_TRUE(user_->wasModal);
  // The dialog is gone afterwards.
  EXPECT_EQ(user_->PanelResourceId(user_->dialog), -1);
  EXPECT_TRUE(user_->PopupStack().empty());
}

// Two events that must not count come before the real answer, so a result of COM1 shows that both
// were passed over and the dialog went on waiting.
TEST_F(PortDialog, EventsOfOtherPanelsAndDimmedButtonsAreNotAnswers) {
  ASSERT_EQ(DisplayPanel(MainPanelID), 0);
  ASSERT_EQ(user_->PushControlEvent(MainPanelID, PANEL_ZOOMIN), 0);  // behind the modal dialog
  user_->script = {PORTPANEL_COM2, PORTPANEL_COM1};                  // port 2 is taken: dimmed
  std::string name;
  EXPECT_EQ(RS232Port::PromptForPort("meter", &name), SUCCESS);
  EXPECT_EQ(name, "COM1");
}

TEST_F(PortDialog, CancelLeavesTheNameAlone) {
  user_->script = {PORTPANEL_CANCEL};
  std::string name = "unchanged";
  EXPECT_EQ(RS232Port::PromptForPort("meter", &name), ERR_CANCELLED);
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(ErrorBoxes(), 0);
}

// The File button leads to the capture chooser, and the name returned is then a path instead of a
// COM name. The chosen directory is stored as well.
TEST_F(PortDialog, FileThenAChosenCaptureGivesItsPath) {
  std::filesystem::create_directory(dir_.Path() / "captures");
  const std::string capture = (dir_.Path() / "captures" / "cast3.raw").string();
  std::ofstream(capture) << "bytes";
  user_->script = {PORTPANEL_FILE};
  user_->QueueFileSelect(VAL_EXISTING_FILE_SELECTED, capture);
  std::string name;
  EXPECT_EQ(RS232Port::PromptForPort("meter", &name), SUCCESS);
  EXPECT_EQ(name, capture);
  EXPECT_EQ(DataDirectory(), (dir_.Path() / "captures").string() + "/");
}

// The chooser's error is shown to the user here, and the caller receives only ERR_CANCELLED. It
// need not report the missing file a second time.
TEST_F(PortDialog, FileThenANameOfNoFileIsReportedAndCancels) {
  user_->script = {PORTPANEL_FILE};
  user_->QueueFileSelect(VAL_NEW_FILE_SELECTED, (dir_.Path() / "typo.raw").string());
  std::string name;
  EXPECT_EQ(RS232Port::PromptForPort("meter", &name), ERR_CANCELLED);
  ASSERT_EQ(ErrorBoxes(), 1);
  EXPECT_EQ(user_->Popups().back().title, "Error");
  EXPECT_EQ(user_->Popups().back().text, "File not found");
  EXPECT_EQ(DataDirectory(), "(none)");
}

// Cancelling the chooser ends the whole prompt; it does not return to the port buttons.
TEST_F(PortDialog, FileThenACancelledChooserCancelsQuietly) {
  user_->script = {PORTPANEL_FILE};
  user_->QueueFileSelect(VAL_NO_FILE_SELECTED, "");
  std::string name;
  EXPECT_EQ(RS232Port::PromptForPort("meter", &name), ERR_CANCELLED);
  EXPECT_EQ(ErrorBoxes(), 0);
}

// The script is empty, so the wait finds no event. The dialog must then end and leave the popup
// stack empty instead of waiting forever.
TEST_F(PortDialog, NoUserToAnswerCountsAsCancelled) {
  std::string name;
  EXPECT_EQ(RS232Port::PromptForPort("meter", &name), ERR_CANCELLED);
  EXPECT_TRUE(user_->PopupStack().empty());
}

TEST_F(PortDialog, WithoutTheResourceFileTheDialogCannotLoad) {
  std::filesystem::create_directory(dir_.Path() / "bare");
  // Done after the fixture has loaded the main panel, so only the dialog's own load fails. The
  // caller sees that failure as ERR_OUT_OF_MEMORY.
  SetProjectDir((dir_.Path() / "bare").string());
  std::string name;
  EXPECT_EQ(RS232Port::PromptForPort("meter", &name), ERR_OUT_OF_MEMORY);
}

}  // namespace
