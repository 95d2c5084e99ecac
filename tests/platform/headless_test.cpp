/*
 * These tests call the user interface functions, such as LoadPanel, SetCtrlVal and GetUserEvent,
 * against a backend that needs no screen. The fixture gives each test its own directory, a small
 * resource file written from text and a newly installed backend. A test loads a panel, works on it
 * through the public functions and checks both the return codes and the state that the backend
 * shows through ui_. Clicks and popup answers are queued in advance, because no user is there to
 * give them. A panel must therefore be loaded before it is used, and an answer queued before the
 * popup that takes it.
 */
#include "platform/headless/headless_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "marsolt_uir.h"
#include "platform/system.h"

namespace {

// Only the first test reads the program's real resource file. The others use kTestUir, so edits to
// the real panels do not disturb them.
const std::string kResourceFile = std::string(MARSOLT_SOURCE_DIR) + "/resources/marsolt.uir";

// The numbers of the test resource file below.
constexpr int TP_NUM = 1, TP_TOGGLE = 2, TP_TEXT = 3, TP_MSG = 4, TP_RING = 5, TP_LIST = 6, TP_GRAPH = 7,
              TP_STRIP = 8, TP_BUTTON = 9, TP_LED = 10, TP_DECOR = 11, TP_BOX = 12;
// These numbers must agree with the menubar block of kTestUir. TB_FILE_EXIT has to stay the
// largest of them, because the menu test expects a new item to get the number TB_FILE_EXIT + 1.
constexpr int TB_FILE = 2, TB_FILE_OPEN = 3, TB_FILE_SEP = 4, TB_FILE_EXIT = 5;

// A panel with one control of every kind, a second panel and a menu bar.
const char* const kTestUir = R"(
panel TP 5 "Test panel" top=10 left=20 height=300 width=400
  control TP_NUM 1 numeric top=1 left=1 height=20 width=60 value=1.5 precision=3
  control TP_TOGGLE 2 toggle top=1 left=1 height=20 width=60 oncolor=0xFF0000
  control TP_TEXT 3 string top=1 left=1 height=20 width=60 value="start"
  control TP_MSG 4 textmsg top=1 left=1 height=20 width=60 label="Hello"
  control TP_RING 5 ring top=1 left=1 height=20 width=60 items="a|b|c" value=1
  control TP_LIST 6 checklist top=1 left=1 height=20 width=60 items="x|y"
  control TP_GRAPH 7 graph top=40 left=10 height=200 width=300 xname="Time"
  control TP_STRIP 8 stripchart top=40 left=10 height=200 width=300 traces=3 points=50
  control TP_BUTTON 9 command top=1 left=1 height=20 width=60 label="F1 to start" shortcut="F1"
  control TP_LED 10 led top=1 left=1 height=20 width=60 color=0x123456 dimmed=1 visible=0
  control TP_DECOR 11 decoration top=1 left=1 height=20 width=60
  control TP_BOX 12 textbox top=1 left=1 height=20 width=60
end
panel TP2 6 "Other" top=0 left=0 height=100 width=100
  control TP2_TEXT 1 string top=1 left=1 height=20 width=60
end
menubar TB 1
  menu TB_FILE 2 "&File"
    item TB_FILE_OPEN 3 "&Open" shortcut="Ctrl+O"
    separator TB_FILE_SEP 4
    item TB_FILE_EXIT 5 "E&xit" checked=1 dimmed=1
  end
end
)";

// Fixture of all the tests here. The backend and the project directory are shared by the whole
// process, so SetUp and TearDown must set and reset them around each test.
class HeadlessTest : public ::testing::Test {
 protected:
  // Prepares the directory and the file first and installs the backend last. The process id and
  // the test name in the directory name keep test programs that run at the same time out of each
  // other's files.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("marsolt_headless_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that broke off may have left a directory of the same name behind. Its files would
    // spoil tests that count on a file being absent.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    uir_ = (dir_ / "test.uir").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test loads it.
    std::ofstream(uir_) << kTestUir;
    // The fixture keeps this pointer to look into the backend and never deletes it.
    ui_ = HeadlessBackend::InstallHeadless();
  }
  void TearDown() override {
    SetUiBackend(nullptr);
    // The directory lookup test points the project directory at dir_, which is removed just below,
    // so the setting is replaced here before the next test runs.
    SetProjectDir("");
    std::filesystem::remove_all(dir_);
  }
  // Loads panel 5 (TP) of the test file as a top-level panel and returns its handle. It uses
  // EXPECT because the ASSERT macros work only in functions that return void, so after a failed
  // load the caller carries on with a handle that is not positive.
  int LoadTestPanel() {
    int panel = LoadPanel(0, uir_, 5);
    EXPECT_GT(panel, 0);
    return panel;
  }

  std::filesystem::path dir_;
  // Full path of the file that holds kTestUir.
  std::string uir_;
  HeadlessBackend* ui_ = nullptr;
};

TEST_F(HeadlessTest, LoadsTheRealMainPanelMessagePanelAndMenuBar) {
  int mainPanel = LoadPanel(0, kResourceFile, PANEL);
  ASSERT_GT(mainPanel, 0);
  int message = LoadPanel(0, kResourceFile, MSGPANEL);
  ASSERT_GT(message, 0);
  // A handle is given out by the load and is not the number in the resource file. PanelResourceId
  // leads from the handle back to that number.
  EXPECT_NE(mainPanel, message);
  EXPECT_EQ(ui_->PanelResourceId(mainPanel), PANEL);
  EXPECT_EQ(ui_->PanelResourceId(message), MSGPANEL);
  EXPECT_FALSE(ui_->IsPanelVisible(mainPanel));  // panels start hidden

  // The controls start as the resource file describes them.
  UirFile resources;
  // The file is also parsed directly, without the backend, so the expected label and item numbers
  // come from the file itself and stay right when the resource file is edited.
  ASSERT_EQ(ReadUirFile(kResourceFile, &resources, nullptr), 0);
  const std::string title = resources.FindPanel(PANEL)->Find(PANEL_TITLE)->Option("label");
  std::string text;
  EXPECT_EQ(GetCtrlAttribute(mainPanel, PANEL_TITLE, ATTR_LABEL_TEXT, &text), 0);
  EXPECT_EQ(text, title);
  EXPECT_EQ(SetCtrlVal(message, MSGPANEL_TEXT, "Please wait..."), 0);
  EXPECT_EQ(GetCtrlVal(message, MSGPANEL_TEXT, &text), 0);
  EXPECT_EQ(text, "Please wait...");

  int bar = LoadMenuBar(mainPanel, kResourceFile, MENUBAR);
  ASSERT_GT(bar, 0);
  // GetUserEvent reports a panel or a menu bar through the same variable, so their handles must
  // never be equal.
  EXPECT_NE(bar, mainPanel);
  EXPECT_NE(bar, message);
  EXPECT_EQ(ui_->MenuBarOf(mainPanel), bar);
  const auto* exit = ui_->FindMenuItem(bar, MENUBAR_FILE_EXIT);
  // This must be an ASSERT, since the next line dereferences the pointer.
  ASSERT_NE(exit, nullptr);
  EXPECT_FALSE(exit->label.empty());
  EXPECT_TRUE(ui_->FindMenuItem(bar, MENUBAR_FILE_SEP1)->separator);
  // Comparing whole vectors checks the order of the items in each menu as well as their number.
  for (const UirMenu& menu : resources.FindMenuBar(MENUBAR)->menus) {
    std::vector<int> numbers;
    for (const UirMenuItem& item : menu.items) numbers.push_back(item.number);
    EXPECT_EQ(ui_->MenuItemNumbers(bar, menu.number), numbers) << menu.name;
  }

  // Each load is a fresh copy: changing one leaves the other as loaded.
  int again = LoadPanel(0, kResourceFile, PANEL);
  ASSERT_GT(again, 0);
  EXPECT_NE(again, mainPanel);
  EXPECT_EQ(SetCtrlAttribute(mainPanel, PANEL_TITLE, ATTR_LABEL_TEXT, "Changed"), 0);
  EXPECT_EQ(GetCtrlAttribute(again, PANEL_TITLE, ATTR_LABEL_TEXT, &text), 0);
  EXPECT_EQ(text, title);
}

// Each kind of mistake has its own code: a missing file or resource number, a handle that is not
// loaded, a control number the panel lacks, and an attribute that does not fit.
TEST_F(HeadlessTest, MissingResourcesAndBadHandles) {
  EXPECT_EQ(LoadPanel(0, (dir_ / "absent.uir").string(), 5), UIE_NO_RESOURCE);
  EXPECT_EQ(LoadPanel(0, uir_, 99), UIE_NO_RESOURCE);
  // The file and the panel number are valid here, so only the parent handle 12345 can cause the
  // failure. The 0 used elsewhere means no parent.
  EXPECT_EQ(LoadPanel(12345, uir_, 5), UIE_BAD_HANDLE);
  int panel = LoadTestPanel();
  EXPECT_EQ(LoadMenuBar(panel, uir_, 99), UIE_NO_RESOURCE);
  EXPECT_EQ(LoadMenuBar(panel, (dir_ / "absent.uir").string(), 1), UIE_NO_RESOURCE);
  // No load in this test gave out a handle as large as panel + 100, so it stands for an unknown
  // one here and in the tests below.
  EXPECT_EQ(LoadMenuBar(panel + 100, uir_, 1), UIE_BAD_HANDLE);

  // The panel line has no matching end line, so the file can be opened but not parsed.
  std::ofstream((dir_ / "broken.uir").string()) << "panel P 1 \"T\" top=0 left=0 height=1 width=1\n";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadPanel(0, (dir_ / "broken.uir").string(), 1), UIE_NO_RESOURCE);
  // The caller gets the same code as for an absent file. Only the message on stderr tells the line
  // and the reason.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("line 1: panel not closed"), std::string::npos);

  double number = 0;
  EXPECT_EQ(SetCtrlVal(panel + 100, 1, 2.0), UIE_BAD_HANDLE);
  EXPECT_EQ(SetCtrlVal(panel, 99, 2.0), UIE_BAD_CONTROL);
  EXPECT_EQ(GetCtrlVal(panel, 99, &number), UIE_BAD_CONTROL);
  EXPECT_EQ(DisplayPanel(panel + 100), UIE_BAD_HANDLE);
  // Control 1 exists, but it is a numeric and has no traces, so the attribute is refused and not
  // the control.
  EXPECT_EQ(SetCtrlAttribute(panel, 1, ATTR_TRACE_COLOR, 1), UIE_BAD_ATTRIBUTE);
  EXPECT_EQ(SetPanelAttribute(panel, ATTR_CHECKED, 1), UIE_BAD_ATTRIBUTE);
  EXPECT_EQ(DiscardPanel(panel), 0);
  // The handle is dead once the panel is discarded, both for its controls and for a second
  // discard.
  EXPECT_EQ(SetCtrlVal(panel, 1, 2.0), UIE_BAD_HANDLE);
  EXPECT_EQ(DiscardPanel(panel), UIE_BAD_HANDLE);
}

TEST_F(HeadlessTest, ResourceFileNameWithoutDirectoryIsLookedUpInTheProgramDirectory) {
  SetProjectDir(dir_.string());
  EXPECT_GT(LoadPanel(0, "test.uir", 5), 0);
  SetProjectDir(MARSOLT_SOURCE_DIR);
  // The same bare name now fails, because test.uir is in dir_ and not in the source directory. The
  // lookup follows the latest SetProjectDir.
  EXPECT_EQ(LoadPanel(0, "test.uir", 5), UIE_NO_RESOURCE);
}

// Each control takes the type of value that its kind holds. The other type is refused with
// UIE_BAD_CONTROL, as if the control were not there.
TEST_F(HeadlessTest, ValuesFollowTheKindOfControl) {
  int panel = LoadTestPanel();
  double number = 0;
  std::string text;
  EXPECT_EQ(GetCtrlVal(panel, TP_NUM, &number), 0);
  // Exact comparison works, since 1.5 and 2.25 have exact binary forms.
  EXPECT_EQ(number, 1.5);
  EXPECT_EQ(SetCtrlVal(panel, TP_NUM, 2.25), 0);
  EXPECT_EQ(GetCtrlVal(panel, TP_NUM, &number), 0);
  EXPECT_EQ(number, 2.25);

  int on = 0;
  // A toggle stores only on or off, so 7 is read back as 1.
  EXPECT_EQ(SetCtrlVal(panel, TP_TOGGLE, 7), 0);
  EXPECT_EQ(GetCtrlVal(panel, TP_TOGGLE, &on), 0);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(SetCtrlVal(panel, TP_LED, 0), 0);
  EXPECT_EQ(GetCtrlVal(panel, TP_LED, &on), 0);
  EXPECT_EQ(on, 0);

  EXPECT_EQ(GetCtrlVal(panel, TP_TEXT, &text), 0);
  EXPECT_EQ(text, "start");
  EXPECT_EQ(SetCtrlVal(panel, TP_TEXT, "typed"), 0);
  char small[4];
  // The buffer has four bytes, so "typed" is cut to three characters and the closing NUL still
  // fits.
  EXPECT_EQ(GetCtrlVal(panel, TP_TEXT, small, sizeof small), 0);
  EXPECT_STREQ(small, "typ");

  // A text message's value and label are one text.
  EXPECT_EQ(GetCtrlVal(panel, TP_MSG, &text), 0);
  EXPECT_EQ(text, "Hello");
  EXPECT_EQ(SetCtrlVal(panel, TP_MSG, "Bye"), 0);
  EXPECT_EQ(GetCtrlAttribute(panel, TP_MSG, ATTR_LABEL_TEXT, &text), 0);
  EXPECT_EQ(text, "Bye");
  EXPECT_EQ(SetCtrlAttribute(panel, TP_MSG, ATTR_LABEL_TEXT, "Label"), 0);
  EXPECT_EQ(GetCtrlVal(panel, TP_MSG, &text), 0);
  EXPECT_EQ(text, "Label");
  EXPECT_EQ(SetCtrlVal(panel, TP_BOX, "line 1\nline 2"), 0);
  EXPECT_EQ(GetCtrlVal(panel, TP_BOX, &text), 0);
  EXPECT_EQ(text, "line 1\nline 2");

  // A control paired with the type of value it must refuse: a string if text is true, otherwise a
  // number.
  struct WrongKind {
    int control;
    bool text;
  };
  for (WrongKind w : {WrongKind{TP_NUM, true}, WrongKind{TP_TEXT, false}, WrongKind{TP_GRAPH, false},
                      WrongKind{TP_BUTTON, false}, WrongKind{TP_DECOR, true}, WrongKind{TP_STRIP, false}}) {
    if (w.text) {
      EXPECT_EQ(SetCtrlVal(panel, w.control, "x"), UIE_BAD_CONTROL) << w.control;
      EXPECT_EQ(GetCtrlVal(panel, w.control, &text), UIE_BAD_CONTROL) << w.control;
    } else {
      EXPECT_EQ(SetCtrlVal(panel, w.control, 1.0), UIE_BAD_CONTROL) << w.control;
      EXPECT_EQ(GetCtrlVal(panel, w.control, &number), UIE_BAD_CONTROL) << w.control;
    }
  }
}

// First checks that options of the resource file arrive as attributes, then that attributes can be
// set and read back, and last the panel's own attributes and the calls that act on them.
TEST_F(HeadlessTest, ControlAndPanelAttributes) {
  int panel = LoadTestPanel();
  int value = -1;
  std::string text;
  EXPECT_EQ(GetCtrlAttribute(panel, TP_LED, ATTR_VISIBLE, &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(GetCtrlAttribute(panel, TP_LED, ATTR_DIMMED, &value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(GetCtrlAttribute(panel, TP_LED, ATTR_TEXT_COLOR, &value), 0);
  EXPECT_EQ(value, 0x123456);
  // For a toggle, the oncolor option of the resource file is read as the frame colour, while the
  // LED's color option above is read as the text colour.
  EXPECT_EQ(GetCtrlAttribute(panel, TP_TOGGLE, ATTR_FRAME_COLOR, &value), 0);
  EXPECT_EQ(value, 0xFF0000);
  EXPECT_EQ(GetCtrlAttribute(panel, TP_BUTTON, ATTR_SHORTCUT_KEY, &text), 0);
  EXPECT_EQ(text, "F1");
  EXPECT_EQ(GetCtrlAttribute(panel, TP_NUM, ATTR_PRECISION, &value), 0);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(GetCtrlAttribute(panel, TP_GRAPH, ATTR_WIDTH, &value), 0);
  EXPECT_EQ(value, 300);
  EXPECT_EQ(GetCtrlAttribute(panel, TP_STRIP, ATTR_POINTS_PER_SCREEN, &value), 0);
  EXPECT_EQ(value, 50);

  struct Case {
    int attr;
    int value;
  };
  // Each expected value differs from the one before it, starting from the 50 read above, so a
  // getter that returned 0 without writing to value would be noticed. The top of -40 shows that a
  // position may be negative.
  for (Case c : {Case{ATTR_VISIBLE, 1}, Case{ATTR_DIMMED, 0}, Case{ATTR_TEXT_COLOR, 0xABCDEF},
                 Case{ATTR_FRAME_COLOR, 0x00FF00}, Case{ATTR_TOP, -40}, Case{ATTR_LEFT, 77}, Case{ATTR_HEIGHT, 33},
                 Case{ATTR_WIDTH, 44}}) {
    EXPECT_EQ(SetCtrlAttribute(panel, TP_BUTTON, c.attr, c.value), 0) << c.attr;
    EXPECT_EQ(GetCtrlAttribute(panel, TP_BUTTON, c.attr, &value), 0) << c.attr;
    EXPECT_EQ(value, c.value) << c.attr;
  }
  EXPECT_EQ(SetCtrlAttribute(panel, TP_BUTTON, ATTR_LABEL_TEXT, "F2 to stop"), 0);
  EXPECT_EQ(SetCtrlAttribute(panel, TP_BUTTON, ATTR_SHORTCUT_KEY, "F2"), 0);
  EXPECT_EQ(GetCtrlAttribute(panel, TP_BUTTON, ATTR_LABEL_TEXT, &text), 0);
  EXPECT_EQ(text, "F2 to stop");
  EXPECT_EQ(GetCtrlAttribute(panel, TP_BUTTON, ATTR_SHORTCUT_KEY, &text), 0);
  EXPECT_EQ(text, "F2");
  EXPECT_EQ(SetCtrlAttribute(panel, TP_GRAPH, ATTR_PLOT_AREA_WIDTH, 280), 0);
  EXPECT_EQ(GetCtrlAttribute(panel, TP_GRAPH, ATTR_PLOT_AREA_WIDTH, &value), 0);
  EXPECT_EQ(value, 280);
  // Both attributes exist, but for other owners: the precision is read from a numeric above and
  // the title is set on a panel below.
  EXPECT_EQ(SetCtrlAttribute(panel, TP_BUTTON, ATTR_PRECISION, 2), UIE_BAD_ATTRIBUTE);
  EXPECT_EQ(SetCtrlAttribute(panel, TP_BUTTON, ATTR_TITLE, "x"), UIE_BAD_ATTRIBUTE);

  EXPECT_EQ(GetPanelAttribute(panel, ATTR_WIDTH, &value), 0);
  EXPECT_EQ(value, 400);
  EXPECT_EQ(SetPanelAttribute(panel, ATTR_HEIGHT, 500), 0);
  EXPECT_EQ(GetPanelAttribute(panel, ATTR_HEIGHT, &value), 0);
  EXPECT_EQ(value, 500);
  EXPECT_EQ(SetPanelAttribute(panel, ATTR_TITLE, "Marsolt - meter.dev"), 0);
  // Setting this attribute shows the panel just as a call of DisplayPanel would, and the backend's
  // visible state follows it.
  EXPECT_EQ(SetPanelAttribute(panel, ATTR_VISIBLE, 1), 0);
  EXPECT_TRUE(ui_->IsPanelVisible(panel));

  EXPECT_EQ(SetActiveCtrl(panel, TP_TEXT), 0);
  EXPECT_EQ(ui_->ActiveCtrl(panel), TP_TEXT);
  // DefaultCtrl puts back the value the resource file gives.
  EXPECT_EQ(SetCtrlVal(panel, TP_NUM, 9.0), 0);
  EXPECT_EQ(DefaultCtrl(panel, TP_NUM), 0);
  double number = 0;
  EXPECT_EQ(GetCtrlVal(panel, TP_NUM, &number), 0);
  EXPECT_EQ(number, 1.5);
  // A button holds no value to put back, yet the call succeeds.
  EXPECT_EQ(DefaultCtrl(panel, TP_BUTTON), 0);
  EXPECT_EQ(SetActiveCtrl(panel, 99), UIE_BAD_CONTROL);

  // The input mode is the reverse of dimmed: mode 0 dims the control and mode 1 enables it. The
  // menu tests use the same call with a menu bar handle.
  EXPECT_EQ(SetInputMode(panel, TP_NUM, 0), 0);
  EXPECT_EQ(GetCtrlAttribute(panel, TP_NUM, ATTR_DIMMED, &value), 0);
  EXPECT_EQ(value, 1);
}

// An item has both an index, counted from 0, and a value. The two are equal for the ring as
// loaded, so the test gives items other values to tell them apart.
TEST_F(HeadlessTest, RingsAndCheckLists) {
  int panel = LoadTestPanel();
  int index = -5, count = 0, value = 0, checked = -1;
  EXPECT_EQ(GetCtrlIndex(panel, TP_RING, &index), 0);
  EXPECT_EQ(index, 1);  // value=1 in the resource file
  EXPECT_EQ(GetCtrlVal(panel, TP_RING, &value), 0);
  EXPECT_EQ(value, 1);
  // Gives the item at index 2 the value 30, so that the selection below cannot succeed by taking
  // the value for an index.
  EXPECT_EQ(ReplaceListItem(panel, TP_RING, 2, "c'", 30), 0);
  EXPECT_EQ(SetCtrlVal(panel, TP_RING, 30), 0);  // selects by item value
  EXPECT_EQ(GetCtrlIndex(panel, TP_RING, &index), 0);
  EXPECT_EQ(index, 2);
  // No item has the value 31, and with three items the largest index is 2, so both calls fail.
  EXPECT_EQ(SetCtrlVal(panel, TP_RING, 31), UIE_BAD_INDEX);
  EXPECT_EQ(SetCtrlIndex(panel, TP_RING, 3), UIE_BAD_INDEX);
  // The index is valid, but a ring has no check marks, so the control is refused.
  EXPECT_EQ(CheckListItem(panel, TP_RING, 0, 1), UIE_BAD_CONTROL);

  EXPECT_EQ(GetNumListItems(panel, TP_LIST, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ClearListCtrl(panel, TP_LIST), 0);
  EXPECT_EQ(GetCtrlIndex(panel, TP_LIST, &index), 0);
  // An empty list has no current item, which shows as index -1 with a return code of 0. Reading
  // its value fails instead, as there is no item to take it from.
  EXPECT_EQ(index, -1);
  EXPECT_EQ(GetCtrlVal(panel, TP_LIST, &value), UIE_BAD_INDEX);
  // Position -1 appends. As the first item of an empty list, this one also becomes the current
  // item.
  EXPECT_EQ(InsertListItem(panel, TP_LIST, -1, "412 nm", 10), 0);
  EXPECT_EQ(InsertListItem(panel, TP_LIST, -1, "440 nm", 11), 0);
  // Inserting at 0 gives the values 9, 10, 11 and moves the current index from 0 to 1, so that it
  // still names the item with value 10.
  EXPECT_EQ(InsertListItem(panel, TP_LIST, 0, "400 nm", 9), 0);
  EXPECT_EQ(InsertListItem(panel, TP_LIST, 5, "bad", 0), UIE_BAD_INDEX);
  EXPECT_EQ(GetCtrlVal(panel, TP_LIST, &value), 0);
  EXPECT_EQ(value, 10);  // the current item stays current when one is inserted in front
  EXPECT_EQ(CheckListItem(panel, TP_LIST, 2, 1), 0);
  EXPECT_EQ(IsListItemChecked(panel, TP_LIST, 2, &checked), 0);
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(IsListItemChecked(panel, TP_LIST, 0, &checked), 0);
  EXPECT_EQ(checked, 0);
  EXPECT_EQ(IsListItemChecked(panel, TP_LIST, 3, &checked), UIE_BAD_INDEX);
  const auto* items = ui_->ListItems(panel, TP_LIST);
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0].label, "400 nm");
  EXPECT_EQ((*items)[2].label, "440 nm");
  EXPECT_TRUE((*items)[2].checked);
  EXPECT_EQ(GetNumListItems(panel, TP_TEXT, &count), UIE_BAD_CONTROL);
}

// Impossible clicks are refused when they are pushed. Accepted ones wait in one queue for panels
// and menu bars together, and are tested once more when GetUserEvent takes them out.
TEST_F(HeadlessTest, PushedEventsComeBackInOrder) {
  int panel = LoadTestPanel();
  int bar = LoadMenuBar(panel, uir_, 1);
  ASSERT_GT(bar, 0);
  // The panel is shown and the Exit item enabled before the clicks are taken, since GetUserEvent
  // drops a click that the user could not make.
  ASSERT_EQ(DisplayPanel(panel), 0);
  ASSERT_EQ(SetInputMode(bar, TB_FILE_EXIT, 1), 0);  // dimmed in the resource file
  EXPECT_EQ(ui_->PushControlEvent(panel, TP_BUTTON), 0);
  EXPECT_EQ(ui_->PushMenuEvent(bar, TB_FILE_EXIT), 0);
  EXPECT_EQ(ui_->PushControlEvent(panel, TP_NUM), 0);
  EXPECT_EQ(ui_->PushControlEvent(panel, 99), UIE_BAD_CONTROL);
  EXPECT_EQ(ui_->PushControlEvent(panel + 100, 1), UIE_BAD_HANDLE);
  EXPECT_EQ(ui_->PushMenuEvent(bar, TB_FILE_SEP), UIE_BAD_CONTROL);
  EXPECT_EQ(ui_->PushMenuEvent(bar, TB_FILE), UIE_BAD_CONTROL);  // a menu's title is no choice
  // The item number is right, but a panel's handle does not name a menu bar.
  EXPECT_EQ(ui_->PushMenuEvent(panel, TB_FILE_EXIT), UIE_BAD_HANDLE);
  // Controls that only show something take no clicks.
  for (int shown : {TP_MSG, TP_BOX, TP_LED, TP_DECOR, TP_GRAPH, TP_STRIP}) {
    EXPECT_EQ(ui_->PushControlEvent(panel, shown), UIE_BAD_CONTROL) << shown;
  }
  // Only the three accepted clicks are counted; the refused ones leave nothing in the queue.
  EXPECT_EQ(ui_->PendingEvents(), 3u);

  int p = 0, c = 0;
  // The first argument tells whether to wait. The result is not zero when an event was taken, and
  // zero when there was none.
  ASSERT_NE(GetUserEvent(0, &p, &c), 0);
  EXPECT_EQ(p, panel);
  EXPECT_EQ(c, TP_BUTTON);
  // Waiting makes no difference while an event is queued.
  ASSERT_NE(GetUserEvent(1, &p, &c), 0);
  EXPECT_EQ(p, bar);
  EXPECT_EQ(c, TB_FILE_EXIT);
  ASSERT_NE(GetUserEvent(0, &p, &c), 0);
  EXPECT_EQ(c, TP_NUM);
  EXPECT_EQ(GetUserEvent(0, &p, &c), 0);

  ::testing::internal::CaptureStderr();
  // Nobody could end this wait, so the call returns 0 at once and reports it on stderr, where a
  // test would otherwise hang.
  EXPECT_EQ(GetUserEvent(1, &p, &c), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "headless: GetUserEvent would wait forever: no user event queued\n");

  // A click the user could not have made by the time the program looks is dropped, and said so.
  EXPECT_EQ(ui_->PushControlEvent(panel, TP_BUTTON), 0);
  EXPECT_EQ(ui_->PushControlEvent(panel, TP_NUM), 0);
  // The button was enabled when its click was pushed and is dimmed only now. The click is
  // therefore dropped on being taken, and the same call goes on to the click on TP_NUM.
  EXPECT_EQ(SetInputMode(panel, TP_BUTTON, 0), 0);
  ::testing::internal::CaptureStderr();
  ASSERT_NE(GetUserEvent(0, &p, &c), 0);
  EXPECT_EQ(c, TP_NUM);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "headless: dropped the user event of control 9 of panel " +
                                                          std::to_string(panel) + ": the user could not operate it\n");
}

// Each kind of popup takes its answers from its own queue in order. With none left, it is answered
// as if the user had cancelled.
TEST_F(HeadlessTest, PopupsAreAnsweredFromTheQueuesAndLogged) {
  std::string existing = (dir_ / "exists.dat").string();
  std::ofstream(existing) << "x";
  std::string fresh = (dir_ / "new.dat").string();
  ui_->QueueFileSelect(VAL_EXISTING_FILE_SELECTED, "/data/run.dat");
  // Without a result code, the answer depends on the disk when the popup opens: exists.dat was
  // created above and new.dat was not. The form with a code gives that code, so /data/run.dat need
  // not be there.
  ui_->QueueFileSelect(existing);
  ui_->QueueFileSelect(fresh);
  ui_->QueueConfirm(1);
  ui_->QueueGenericAnswer(3);
  // One count covers all the queues: three files, one confirmation and one button.
  EXPECT_EQ(ui_->PendingAnswers(), 5u);

  std::string path;
  EXPECT_EQ(FileSelectPopup("/data", "*.dat", "", "Open data file:", VAL_OK_BUTTON, 0, 1, 1, 0, &path),
            VAL_EXISTING_FILE_SELECTED);
  EXPECT_EQ(path, "/data/run.dat");
  EXPECT_EQ(FileSelectPopup("/data", "*.dat", "", "t", VAL_OK_BUTTON, 0, 1, 1, 0, &path), VAL_EXISTING_FILE_SELECTED);
  EXPECT_EQ(path, existing);
  EXPECT_EQ(FileSelectPopup("/data", "*.dat", "", "t", VAL_OK_BUTTON, 0, 1, 1, 0, &path), VAL_NEW_FILE_SELECTED);
  EXPECT_EQ(path, fresh);
  // The three queued files are used up, so this popup reports that none was selected.
  EXPECT_EQ(FileSelectPopup("/x", "*.gph", "", "Save graph to file:", VAL_SELECT_BUTTON, 0, 0, 1, 1, &path),
            VAL_NO_FILE_SELECTED);
  EXPECT_EQ(path, "");
  EXPECT_EQ(ConfirmPopup("", "This file exists. Do you want to overwrite it?"), 1);
  EXPECT_EQ(ConfirmPopup("", "Again?"), 0);
  EXPECT_EQ(GenericMessagePopup("Serial number", "Mismatch", {"Continue", "Change", "Cancel"}), 3);
  // Buttons count from 1, so the last of these two is 2.
  EXPECT_EQ(GenericMessagePopup("Serial number", "Mismatch", {"Continue", "Cancel"}), 2);  // as Escape
  EXPECT_EQ(MessagePopup("Error", "Can't open resource file."), 0);
  EXPECT_EQ(ui_->PendingAnswers(), 0u);

  const auto& log = ui_->Popups();
  // The log holds the popups in the order of the calls, answered from a queue or not: 0 to 3 are
  // file dialogs, 4 and 5 confirmations, 6 and 7 button popups and 8 the message.
  ASSERT_EQ(log.size(), 9u);
  EXPECT_EQ(log[0].kind, HeadlessBackend::PopupKind::FileSelect);
  EXPECT_EQ(log[0].title, "Open data file:");
  EXPECT_EQ(log[0].request.directory, "/data");
  EXPECT_EQ(log[0].request.pattern, "*.dat");
  EXPECT_TRUE(log[0].request.restrictExtension);
  EXPECT_EQ(log[3].request.buttonLabel, VAL_SELECT_BUTTON);
  // Only the fourth file dialog passed 1 as its ninth argument, so this also checks that the flags
  // are not mixed up.
  EXPECT_TRUE(log[3].request.allowMakeDirectory);
  EXPECT_EQ(log[3].answer, VAL_NO_FILE_SELECTED);
  EXPECT_EQ(log[4].kind, HeadlessBackend::PopupKind::Confirm);
  EXPECT_EQ(log[4].text, "This file exists. Do you want to overwrite it?");
  EXPECT_EQ(log[4].answer, 1);
  EXPECT_EQ(log[5].answer, 0);
  EXPECT_EQ(log[6].kind, HeadlessBackend::PopupKind::Generic);
  EXPECT_EQ(log[6].buttons, (std::vector<std::string>{"Continue", "Change", "Cancel"}));
  EXPECT_EQ(log[8].kind, HeadlessBackend::PopupKind::Message);
  EXPECT_EQ(log[8].title, "Error");
  EXPECT_EQ(log[8].text, "Can't open resource file.");
  ui_->ClearPopups();
  EXPECT_TRUE(ui_->Popups().empty());
}

TEST_F(HeadlessTest, QueuedAnswersAreTakenAsTheUserWouldGiveThem) {
  // A name typed into the file dialog is in the dialog's directory; a dialog restricted to one
  // extension adds it.
  std::ofstream((dir_ / "kept.gph").string()) << "x";
  // The queued name "kept" becomes dir_/kept.gph, which exists. With the pattern *.* nothing is
  // added to "fresh.dat", and "typed.GPH" gets no second extension because case does not matter.
  ui_->QueueFileSelect("kept");
  ui_->QueueFileSelect("fresh.dat");
  ui_->QueueFileSelect(VAL_EXISTING_FILE_SELECTED, "typed.GPH");
  std::string path;
  EXPECT_EQ(FileSelectPopup(dir_.c_str(), "*.gph", "", "t", VAL_OK_BUTTON, 0, 1, 1, 0, &path),
            VAL_EXISTING_FILE_SELECTED);
  EXPECT_EQ(path, (dir_ / "kept.gph").string());
  EXPECT_EQ(FileSelectPopup(dir_.c_str(), "*.*", "", "t", VAL_OK_BUTTON, 0, 1, 1, 0, &path), VAL_NEW_FILE_SELECTED);
  EXPECT_EQ(path, (dir_ / "fresh.dat").string());
  EXPECT_EQ(FileSelectPopup(dir_.c_str(), "*.gph", "", "t", VAL_OK_BUTTON, 0, 1, 1, 0, &path),
            VAL_EXISTING_FILE_SELECTED);
  EXPECT_EQ(path, (dir_ / "typed.GPH").string());

  // A button the popup does not show cannot be pressed: the answer is Escape's, the last button.
  ui_->QueueGenericAnswer(4);
  ui_->QueueGenericAnswer(0);
  ::testing::internal::CaptureStderr();
  // Four labels are passed, but the popup shows three at most, so answer 4 is out of range and
  // becomes 3.
  EXPECT_EQ(GenericMessagePopup("t", "m", {"a", "b", "c", "d"}), 3);
  // Even with an empty list the answer is 1 and not 0, so the caller still gets a valid button
  // number.
  EXPECT_EQ(GenericMessagePopup("t", "m", {}), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("GenericMessagePopup has no button 4"), std::string::npos);
}

// Attributes apply to an item, a whole menu or the whole bar, chosen by the number given. New
// items get free numbers and can be chosen like those of the resource file.
TEST_F(HeadlessTest, MenuItemsAreAddedDimmedAndChecked) {
  int panel = LoadTestPanel();
  int bar = LoadMenuBar(panel, uir_, 1);
  ASSERT_GT(bar, 0);
  int value = -1;
  EXPECT_EQ(GetMenuBarAttribute(bar, TB_FILE_EXIT, ATTR_CHECKED, &value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(GetMenuBarAttribute(bar, TB_FILE_EXIT, ATTR_DIMMED, &value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(SetInputMode(bar, TB_FILE_EXIT, 1), 0);
  EXPECT_EQ(GetMenuBarAttribute(bar, TB_FILE_EXIT, ATTR_DIMMED, &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(SetInputMode(bar, TB_FILE_OPEN, 0), 0);
  EXPECT_TRUE(ui_->FindMenuItem(bar, TB_FILE_OPEN)->dimmed);
  EXPECT_EQ(SetMenuBarAttribute(bar, TB_FILE_OPEN, ATTR_CHECKED, 1), 0);
  EXPECT_TRUE(ui_->FindMenuItem(bar, TB_FILE_OPEN)->checked);
  EXPECT_EQ(SetMenuBarAttribute(bar, TB_FILE_OPEN, ATTR_WIDTH, 1), UIE_BAD_ATTRIBUTE);
  EXPECT_EQ(SetMenuBarAttribute(bar, 77, ATTR_CHECKED, 1), UIE_BAD_CONTROL);
  EXPECT_EQ(SetMenuBarAttribute(bar + 100, TB_FILE_OPEN, ATTR_CHECKED, 1), UIE_BAD_HANDLE);
  EXPECT_EQ(SetMenuBarAttribute(bar, TB_FILE, ATTR_DIMMED, 1), 0);  // a whole menu
  EXPECT_EQ(SetMenuBarAttribute(bar, 0, ATTR_DIMMED, 1), 0);        // the whole bar
  EXPECT_EQ(GetMenuBarAttribute(bar, 0, ATTR_DIMMED, &value), 0);
  EXPECT_EQ(value, 1);
  // Separators and menu titles cannot carry a check mark, although a title can be dimmed.
  EXPECT_EQ(SetMenuBarAttribute(bar, TB_FILE_SEP, ATTR_CHECKED, 1), UIE_BAD_ATTRIBUTE);
  EXPECT_EQ(SetMenuBarAttribute(bar, TB_FILE, ATTR_CHECKED, 1), UIE_BAD_ATTRIBUTE);
  // The menu and the bar are enabled again, because the new item is to be chosen at the end as a
  // user would do it.
  EXPECT_EQ(SetMenuBarAttribute(bar, TB_FILE, ATTR_DIMMED, 0), 0);
  EXPECT_EQ(SetMenuBarAttribute(bar, 0, ATTR_DIMMED, 0), 0);

  // The last argument names the item to insert in front of, so the numbers of the menu become 3,
  // 6, 4, 5. With -1 the item goes to the end.
  int added = NewMenuItem(bar, TB_FILE, "Diagnostics...", TB_FILE_SEP);
  EXPECT_EQ(added, TB_FILE_EXIT + 1);  // one above the largest number of the bar
  EXPECT_EQ(ui_->MenuItemNumbers(bar, TB_FILE), (std::vector<int>{TB_FILE_OPEN, added, TB_FILE_SEP, TB_FILE_EXIT}));
  EXPECT_EQ(ui_->FindMenuItem(bar, added)->label, "Diagnostics...");
  int last = NewMenuItem(bar, TB_FILE, "Last", -1);
  EXPECT_GT(last, 0);
  EXPECT_NE(last, added);
  EXPECT_EQ(ui_->MenuItemNumbers(bar, TB_FILE).back(), last);
  // The first 99 is an unknown menu and the second an unknown item to insert before; neither is
  // replaced by a default place.
  EXPECT_EQ(NewMenuItem(bar, 99, "x", -1), UIE_BAD_CONTROL);
  EXPECT_EQ(NewMenuItem(bar, TB_FILE, "x", 99), UIE_BAD_CONTROL);
  EXPECT_EQ(NewMenuItem(bar + 100, TB_FILE, "x", -1), UIE_BAD_HANDLE);
  EXPECT_EQ(DisplayPanel(panel), 0);
  EXPECT_EQ(ui_->PushMenuEvent(bar, added), 0);
  int p = 0, c = 0;
  ASSERT_NE(GetUserEvent(0, &p, &c), 0);
  EXPECT_EQ(p, bar);
  EXPECT_EQ(c, added);
}

TEST_F(HeadlessTest, PanelStateTextWithANulByteIsSavedWhole) {
  // A text recalled from a file may hold a NUL byte; saving it must keep the file readable.
  int panel = LoadTestPanel();
  const std::string recalled = (dir_ / "recalled.gph").string();
  // The length 3 is needed: without it the string would end at the NUL byte and hold just "a".
  const std::string text = std::string("a\0b", 3);
  // Writes a state by hand in the saved format. Streaming a std::string writes all its bytes, so
  // the NUL byte reaches the file.
  std::ofstream(recalled, std::ios::binary) << "marsolt panel state 1\nstate 1 TP"
                                            << "\ntext " << TP_TEXT << " \"" << text << "\"\nend\n";
  ASSERT_EQ(RecallPanelState(panel, recalled, 1), 0);
  const std::string saved = (dir_ / "saved.gph").string();
  ASSERT_EQ(SavePanelState(panel, saved, 1), 0);
  // The text is changed in between, so that the check below can pass only if the second recall
  // really restores it.
  SetCtrlVal(panel, TP_TEXT, "other");
  ASSERT_EQ(RecallPanelState(panel, saved, 1), 0);
  std::string got;
  EXPECT_EQ(GetCtrlVal(panel, TP_TEXT, &got), 0);
  EXPECT_EQ(got, text);
}

// Saves two states into one file, recalls them into another copy of the panel and then checks that
// a failed recall leaves that panel as it was.
TEST_F(HeadlessTest, PanelStateRoundTrip) {
  int panel = LoadTestPanel();
  std::string file = (dir_ / "state.gph").string();
  // 1.0 / 3.0 and 1e-300 come back equal only if the file keeps enough digits and the exponent.
  const double x[] = {0.5, 1.0 / 3.0};
  const double y[] = {-2.0, 1e-300};
  const double point[] = {1.0, 2.5, -3.0};
  SetCtrlVal(panel, TP_NUM, 0.1);
  // Quotes and a line break have meaning in the text format of the state file, so they must be
  // escaped to come back unchanged.
  SetCtrlVal(panel, TP_TEXT, "with \"quotes\"\nand a line break");
  SetCtrlVal(panel, TP_TOGGLE, 1);
  SetCtrlIndex(panel, TP_RING, 2);
  // Appended as the third item, its value 42 differs from its index 2, which shows that values are
  // saved and not made up again from the position.
  InsertListItem(panel, TP_LIST, -1, "z", 42);
  CheckListItem(panel, TP_LIST, 1, 1);
  PlotXY(panel, TP_GRAPH, x, y, 2, 0x00FF00);
  SetAxisRange(panel, TP_GRAPH, VAL_MANUAL, -1, 2, VAL_MANUAL, -3, 4);
  // The strip chart has three traces, so these three numbers make one point and not three.
  PlotStripChart(panel, TP_STRIP, point, 3);
  ASSERT_EQ(SavePanelState(panel, file, 1), 0);
  // A second state in the same file leaves the first alone.
  SetCtrlVal(panel, TP_NUM, 9.0);
  ASSERT_EQ(SavePanelState(panel, file, 2), 0);

  // A new copy starts with the values of the resource file, so whatever matches below must have
  // come from the state file.
  int other = LoadTestPanel();
  ASSERT_EQ(RecallPanelState(other, file, 1), 0);
  double number = 0;
  std::string text;
  int value = 0, checked = 0;
  EXPECT_EQ(GetCtrlVal(other, TP_NUM, &number), 0);
  EXPECT_EQ(number, 0.1);
  EXPECT_EQ(GetCtrlVal(other, TP_TEXT, &text), 0);
  EXPECT_EQ(text, "with \"quotes\"\nand a line break");
  EXPECT_EQ(GetCtrlVal(other, TP_TOGGLE, &value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(GetCtrlIndex(other, TP_RING, &value), 0);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(GetNumListItems(other, TP_LIST, &value), 0);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(IsListItemChecked(other, TP_LIST, 1, &checked), 0);
  EXPECT_EQ(checked, 1);
  EXPECT_EQ((*ui_->ListItems(other, TP_LIST))[2].value, 42);
  const auto* plots = ui_->Plots(other, TP_GRAPH);
  ASSERT_EQ(plots->size(), 1u);
  EXPECT_EQ((*plots)[0].x, (std::vector<double>{0.5, 1.0 / 3.0}));
  EXPECT_EQ((*plots)[0].y, (std::vector<double>{-2.0, 1e-300}));
  EXPECT_EQ((*plots)[0].color, 0x00FF00);
  EXPECT_EQ(ui_->Axes(other, TP_GRAPH)->ymax, 4);
  ASSERT_EQ(ui_->StripPoints(other, TP_STRIP)->size(), 1u);
  EXPECT_EQ((*ui_->StripPoints(other, TP_STRIP))[0], (std::vector<double>{1.0, 2.5, -3.0}));

  ASSERT_EQ(RecallPanelState(other, file, 2), 0);
  EXPECT_EQ(GetCtrlVal(other, TP_NUM, &number), 0);
  EXPECT_EQ(number, 9.0);

  // Failures change nothing: an index not in the file, another panel's state, no file, a damaged file.
  EXPECT_EQ(RecallPanelState(other, file, 3), UIE_FILE_FAILED);
  // Panel 6 is TP2, while the saved state belongs to TP, so the recall is refused even though
  // state 1 exists.
  int second = LoadPanel(0, uir_, 6);
  EXPECT_EQ(RecallPanelState(second, file, 1), UIE_FILE_FAILED);
  EXPECT_EQ(RecallPanelState(other, (dir_ / "none.gph").string(), 1), UIE_FILE_FAILED);
  std::ifstream in(file);
  std::stringstream content;
  content << in.rdbuf();
  std::string damaged = content.str();
  // State 2 holds 9.0, so this finds the line of state 1. If the saved text lacked it, replace
  // would throw std::out_of_range and the test would fail.
  damaged.replace(damaged.find("num 1 0.1"), 9, "num 1 zero");
  std::ofstream(file, std::ios::trunc) << damaged;
  EXPECT_EQ(RecallPanelState(other, file, 1), UIE_FILE_FAILED);
  EXPECT_EQ(GetCtrlVal(other, TP_NUM, &number), 0);
  // The 9.0 of the last good recall is still there, so a damaged state is not applied in part.
  EXPECT_EQ(number, 9.0);
  // The directory "no" does not exist, and saving does not create it.
  EXPECT_EQ(SavePanelState(panel, (dir_ / "no" / "dir.gph").string(), 1), UIE_FILE_FAILED);
  EXPECT_EQ(SavePanelState(panel + 100, file, 1), UIE_BAD_HANDLE);
}

// Follows which panel is active while panels are shown, covered by a popup and discarded, and
// checks that the cursor and the printed panels are recorded.
TEST_F(HeadlessTest, PopupPanelsCursorAndPrinting) {
  int mainPanel = LoadTestPanel();
  int child = LoadPanel(mainPanel, uir_, 6);
  int dialog = LoadPanel(0, uir_, 6);
  ASSERT_GT(child, 0);
  ASSERT_GT(dialog, 0);
  // All three panels are loaded but none is shown, and 0 stands for no active panel.
  EXPECT_EQ(ui_->ActivePanel(), 0);
  EXPECT_EQ(DisplayPanel(mainPanel), 0);
  EXPECT_EQ(ui_->ActivePanel(), mainPanel);
  EXPECT_EQ(InstallPopup(dialog), 0);
  EXPECT_TRUE(ui_->IsPanelVisible(dialog));
  EXPECT_EQ(ui_->PopupStack(), (std::vector<int>{dialog}));
  // The popup comes after the panel it covers, and the last visible panel is the active one.
  EXPECT_EQ(ui_->VisiblePanels(), (std::vector<int>{mainPanel, dialog}));
  EXPECT_EQ(ui_->ActivePanel(), dialog);
  // 0 removes the topmost popup. The panel is only hidden and stays loaded, as the list of loaded
  // panels at the end shows.
  EXPECT_EQ(RemovePopup(0), 0);
  EXPECT_FALSE(ui_->IsPanelVisible(dialog));
  EXPECT_TRUE(ui_->PopupStack().empty());
  EXPECT_EQ(ui_->ActivePanel(), mainPanel);
  EXPECT_EQ(RemovePopup(0), UIE_BAD_HANDLE);
  EXPECT_EQ(RemovePopup(dialog), UIE_BAD_HANDLE);

  EXPECT_EQ(ui_->CurrentCursor(), Cursor::Default);
  SetMouseCursor(Cursor::Busy);
  EXPECT_EQ(ui_->CurrentCursor(), Cursor::Busy);

  EXPECT_EQ(PrintPanel(mainPanel), 0);
  EXPECT_EQ(PrintPanel(mainPanel + 100), UIE_BAD_HANDLE);
  // Printing only records the handle, and the refused call above leaves no entry.
  EXPECT_EQ(ui_->Printed(), (std::vector<int>{mainPanel}));

  // Discarding a panel takes its child panels and its menu bar along.
  int bar = LoadMenuBar(mainPanel, uir_, 1);
  ASSERT_GT(bar, 0);
  EXPECT_EQ(DiscardPanel(mainPanel), 0);
  // An unknown handle gives -1, which shows that the child went with its parent. The dialog was
  // loaded with parent 0 and so remains.
  EXPECT_EQ(ui_->PanelResourceId(child), -1);
  EXPECT_EQ(SetMenuBarAttribute(bar, TB_FILE_OPEN, ATTR_CHECKED, 1), UIE_BAD_HANDLE);
  EXPECT_EQ(ui_->LoadedPanels(), (std::vector<int>{dialog}));
  // The dialog is still loaded but hidden, so it does not become active.
  EXPECT_EQ(ui_->ActivePanel(), 0);
}

}  // namespace
