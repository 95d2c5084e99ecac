/*
 * Checks how error codes become text and how that text reaches the user. The first tests call
 * Error_Text alone; the ErrorPopups tests run against a headless backend that records message
 * boxes, loaded panels and the popup stack, so they can see what was shown. They cover the "Error"
 * boxes, the single message popup with its show, update and hide steps, and the debug output,
 * which goes to that popup or to the main panel's status line.
 */
#include "core/error.h"

#include <gtest/gtest.h>

#include <string>

#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

TEST(ErrorText, MessagesOfTheTables) {
  // Texts are compared whole, so line breaks and the trailing blank after some messages count.
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {ERR_UNRECOGNIZED_DATA, "Can't recognize data format coming from source.\nIs the baud rate set correctly?"},
      {ERR_BAD_ARGUMENT, "Internal error: bad argument"},
      {ERR_NO_SUCH_HEADING, "Internal error: no such heading"},
      {ERR_READ_FAILED, "Read failed"},
      {ERR_NO_DATA, "Data not available from source"},
      {ERR_CANT_OPEN_SOURCE, "Cant Open Source"},
      {ERR_NOT_CONFIG_FILE, "File does not appear to be a Marsolt configuration file."},
      {ERR_CFG_DEPTH_CAL,
       "Found problem in configuration file: failed while reading the depth calibration information."},
      {ERR_SKIP_MISMATCH, "Configuration file and device don't agree on skip value."},
      {RS232_ERR_UNKNOWN_SYSTEM, "Unknown system error."},
      {RS232_ERR_INVALID_PORT,
       "Invalid port number. Is the port number you chose correctly configured in Windows?\n(See Control Panel, Ports)"},
      {RS232_ERR_UNKNOWN_IO,
       "Unknown I/O error.  Is the port number you chose correctly configured in Windows?\n(See Control Panel, Ports)"},
      {RS232_ERR_CANT_OPEN_PORT, "Cannot open port. Is the port used by some other driver?\nMaybe a printer or a modem?"},
      {RS232_ERR_TIMEOUT, "I/O operation timed out. (Is the device plugged in and turned on?)"},
      {RS232_ERR_INPUT_QUEUE_SIZE, "Requested input queue size must be 0 or greater. "},
      {RS232_ERR_OUTPUT_QUEUE_SIZE, "Requested output queue size must be 0 or greater. "},
      {RS232_ERR_XFER_SEND_RETRIES, "Packet not sent within retry limit. "},
      {RS232_ERR_XFER_CANCELLED, "Transfer was canceled because the CAN character was received."},
      {RS232_ERR_XFER_CRC, "CRC error."},
  };
  for (const auto& test : cases) EXPECT_EQ(Error_Text(test.code), test.text) << test.code;
}

TEST(ErrorText, SilentCodesHaveNoText) {
  EXPECT_EQ(Error_Text(SUCCESS), "");
  EXPECT_EQ(Error_Text(ERR_CANCELLED), "");
}

TEST(ErrorText, CodesWithoutAnEntryGiveTheUnknownErrorText) {
  // 0 is among the unknown codes, so it is not SUCCESS, whose text is empty.
  const int codes[] = {0, 2, -1018, -1023, -1026, -1027, -1049, -9001, -10207, -100015, -11001, -600};
  for (int code : codes) {
    EXPECT_EQ(Error_Text(code), "Internal error: unknown error " + std::to_string(code)) << code;
  }
}

// Of the system's own codes, exactly these four show the unknown-error text (and -1021 nothing).
TEST(ErrorText, EveryOtherOwnCodeHasAMessage) {
  for (int code = -1000; code >= -1048; --code) {
    // rfind with position 0 can match only at the start, which makes this a prefix test. An empty
    // text does not match, so a silent code counts as known here.
    const bool unknown = Error_Text(code).rfind("Internal error: unknown error", 0) == 0;
    const bool expectedUnknown = code == -1018 || code == -1023 || code == -1026 || code == -1027;
    EXPECT_EQ(unknown, expectedUnknown) << code;
  }
}

// Gives each test a headless backend and a loaded main panel. If the panel fails to load, the
// assertion in SetUp keeps the test body from running.
class ErrorPopups : public ::testing::Test {
 protected:
  void SetUp() override {
    ui = HeadlessBackend::InstallHeadless();
    SetProjectDir(MARSOLT_SOURCE_DIR "/resources");
    MainPanelID = LoadPanel(0, "marsolt.uir", PANEL);
    ASSERT_GT(MainPanelID, 0);
  }
  void TearDown() override {
    // Hiding is harmless when no popup is open, so this can follow every test.
    Message_Hide();
    // The flag outlives the fixture; left at 1 by one test, it would break the test that expects
    // DebugMsg to be silent.
    debugflag = 0;
    MainPanelID = 0;
  }
  std::string Text(int panel, int control) {
    std::string text;
    // An ASSERT cannot be used in a function that returns a value, so a failed read is only
    // recorded and the text is still returned.
    EXPECT_GE(GetCtrlVal(panel, control, &text), 0);
    return text;
  }
  HeadlessBackend* ui = nullptr;
};

TEST_F(ErrorPopups, ReportShowsTheMessageInABoxTitledError) {
  Error_Report(ERR_UNRECOGNIZED_DATA);
  ASSERT_EQ(ui->Popups().size(), 1u);
  const auto& popup = ui->Popups()[0];
  EXPECT_EQ(popup.kind, HeadlessBackend::PopupKind::Message);
  EXPECT_EQ(popup.title, "Error");
  EXPECT_EQ(popup.text, "Can't recognize data format coming from source.\nIs the baud rate set correctly?");

  Error_Report(-10207);
  // Earlier boxes stay in the record, so the second report is entry 1.
  ASSERT_EQ(ui->Popups().size(), 2u);
  EXPECT_EQ(ui->Popups()[1].text, "Internal error: unknown error -10207");
}

TEST_F(ErrorPopups, SilentCodesShowNothing) {
  Error_Report(SUCCESS);
  Error_Report(ERR_CANCELLED);
  EXPECT_TRUE(ui->Popups().empty());
}

TEST_F(ErrorPopups, ErrorMessageShowsItsOwnText) {
  Error_Message("The port is gone.");
  ASSERT_EQ(ui->Popups().size(), 1u);
  EXPECT_EQ(ui->Popups()[0].title, "Error");
  EXPECT_EQ(ui->Popups()[0].text, "The port is gone.");
}

TEST_F(ErrorPopups, MessagePopupShowsUpdatesAndHides) {
  const auto before = ui->LoadedPanels();
  ASSERT_EQ(Message_Show("Opening source, please wait..."), SUCCESS);
  const int panel = Message_Panel();
  ASSERT_GT(panel, 0);
  EXPECT_EQ(ui->PanelResourceId(panel), MSGPANEL);
  ASSERT_FALSE(ui->PopupStack().empty());
  EXPECT_EQ(ui->PopupStack().back(), panel);
  EXPECT_EQ(Text(panel, MSGPANEL_TEXT), "Opening source, please wait...");

  Message_Update("Calibrating...");
  EXPECT_EQ(Text(panel, MSGPANEL_TEXT), "Calibrating...");

  Message_Hide();
  EXPECT_EQ(Message_Panel(), 0);
  EXPECT_TRUE(ui->PopupStack().empty());
  // Equal panel lists show that hiding also discards the panel, beyond taking it off the popup
  // stack.
  EXPECT_EQ(ui->LoadedPanels(), before);
}

TEST_F(ErrorPopups, UpdateAndHideWithoutAPopupChangeNothing) {
  const auto before = ui->LoadedPanels();
  Message_Update("nobody sees this");
  Message_Hide();
  EXPECT_EQ(ui->LoadedPanels(), before);
  EXPECT_TRUE(ui->PopupStack().empty());
  EXPECT_TRUE(ui->Popups().empty());
}

TEST_F(ErrorPopups, MessageTextIsCutAt1023Characters) {
  ASSERT_EQ(Message_Show(std::string(1500, 'w').c_str()), SUCCESS);
  EXPECT_EQ(Text(Message_Panel(), MSGPANEL_TEXT), std::string(1023, 'w'));
}

TEST_F(ErrorPopups, ShowingASecondPopupReplacesTheFirst) {
  ASSERT_EQ(Message_Show("first"), SUCCESS);
  const int first = Message_Panel();
  ASSERT_EQ(Message_Show("second"), SUCCESS);
  // The old panel number must no longer resolve, so the first popup is unloaded and not just
  // covered by the second.
  EXPECT_EQ(ui->PanelResourceId(first), -1);
  EXPECT_EQ(ui->PopupStack().size(), 1u);
  Message_Hide();
  EXPECT_TRUE(ui->PopupStack().empty());
}

TEST_F(ErrorPopups, MissingResourceFileGivesCantLoadPanel) {
  // SetUp has already loaded the main panel from the real directory, so only the popup's load
  // fails. The next SetUp sets the directory again.
  SetProjectDir(::testing::TempDir() + "no_such_directory");
  EXPECT_EQ(Message_Show("please wait"), ERR_CANT_LOAD_PANEL);
  EXPECT_EQ(Message_Panel(), 0);
  EXPECT_TRUE(ui->PopupStack().empty());
}

TEST_F(ErrorPopups, DebugMsgIsSilentWhenSwitchedOff) {
  // A known text goes in first, so that an unwanted write would show.
  ASSERT_GE(SetCtrlVal(MainPanelID, PANEL_STATUS, "ready"), 0);
  DebugMsg("bytes %d", 12);
  EXPECT_EQ(Text(MainPanelID, PANEL_STATUS), "ready");
}

TEST_F(ErrorPopups, DebugMsgWritesToTheStatusLineOrThePopup) {
  debugflag = 1;
  DebugMsg("bytes %d", 12);
  EXPECT_EQ(Text(MainPanelID, PANEL_STATUS), "bytes 12");

  // While a popup is open the debug text goes there alone, and the status line keeps "bytes 12".
  ASSERT_EQ(Message_Show("waiting"), SUCCESS);
  DebugMsg("frame %04x", 0x2a);
  EXPECT_EQ(Text(Message_Panel(), MSGPANEL_TEXT), "frame 002a");
  EXPECT_EQ(Text(MainPanelID, PANEL_STATUS), "bytes 12");

  Message_Hide();
  // The formatted text has 201 characters, 200 letters and the digit 1. Only the first 127 arrive,
  // so the digit is lost.
  DebugMsg((std::string(200, 'd') + "%d").c_str(), 1);
  EXPECT_EQ(Text(MainPanelID, PANEL_STATUS), std::string(127, 'd'));
}

}  // namespace
