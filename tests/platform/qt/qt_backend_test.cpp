// The Qt backend on real widgets (offscreen platform): panels from the real resource file, values and
// attributes, user events from clicks and menu actions, popups answered as a user would, graphs,
// strip charts and panel-state files.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/main_panel.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_graph.h"
#include "platform/qt/qt_panel_window.h"
#include "platform/qt/qt_plot_set.h"
#include "platform/system.h"
#include "platform/uir.h"
#include "qt_test_util.h"

namespace {

// MARSOLT_SOURCE_DIR has to expand to a string literal: the path after it is joined on by the
// compiler, not by an operator.
const std::string kResources = MARSOLT_SOURCE_DIR "/resources/marsolt.uir";

using qt_test::App;
using qt_test::WhenModal;

// Qt keeps the keyboard mnemonic in a button's text, so "&Yes" has to lose its '&' before it
// equals "Yes". text() returns a copy, so the button itself keeps its mnemonic. The result is null
// when no button below parent has exactly this text.
QAbstractButton* ButtonWithText(QWidget* parent, const QString& text) {
  for (QAbstractButton* button : parent->findChildren<QAbstractButton*>()) {
    if (button->text().remove('&') == text) return button;
  }
  return nullptr;
}

// Gives each test its own backend, installed as the one that the free functions such as LoadPanel
// work through, and its own scratch directory. Tests act through those free functions and then
// look at the real widgets through ui_.
class QtBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before any widget is created, so this comes ahead of the
    // backend.
    App();
    auto backend = std::make_unique<QtBackend>();
    // The pointer is taken before the move, which leaves backend empty.
    ui_ = backend.get();
    SetUiBackend(std::move(backend));
    // Process id and test name together keep the directories apart when several tests run at the
    // same time in separate processes.
    dir_ = std::filesystem::temp_directory_path() /
           ("qt_backend_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }

  void TearDown() override {
    // The backend is taken out before its files are removed. ui_ must not be used from here on.
    SetUiBackend(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // Fills panel_ and menuBar_, which most tests then use directly. The checks are EXPECT and not
  // ASSERT because ASSERT returns without a value, which a function returning int cannot do. The
  // menu bar comes second because it is attached to the panel's handle.
  int LoadMain() {
    panel_ = LoadPanel(0, kResources, PANEL);
    EXPECT_GT(panel_, 0);
    menuBar_ = LoadMenuBar(panel_, kResources, MENUBAR);
    EXPECT_GT(menuBar_, 0);
    return panel_;
  }

  // Finds a control by its name in the resource file, which the backend gives the widget as its
  // object name. The result is null if no child has both that name and type T. The panel itself
  // must exist, since PanelWindow gives null for a discarded one.
  template <typename T>
  T* Widget(int panel, const char* name) {
    return ui_->PanelWindow(panel)->findChild<T*>(name);
  }

  QtGraph* Graph(int panel, const char* name) { return Widget<QtGraph>(panel, name); }

  // Drains the queue; the events in order.
  std::vector<std::pair<int, int>> Events() {
    std::vector<std::pair<int, int>> events;
    // With 0 as its first argument GetUserEvent does not wait, so the loop ends once nothing is
    // queued. p receives the handle of a panel or a menu bar, c the number of the control or menu
    // item in it.
    int p = 0, c = 0;
    while (GetUserEvent(0, &p, &c)) events.emplace_back(p, c);
    return events;
  }

  // The stream is a temporary that is destroyed at the end of its statement, so the text is
  // flushed and the file closed before the path is handed to a reader.
  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path) << text;
    return path;
  }

  // Not owned: SetUiBackend takes the backend over, and this pointer serves only between SetUp and
  // TearDown.
  QtBackend* ui_ = nullptr;
  int panel_ = 0;
  // A handle of its own, not the panel's: menu calls and menu events carry this one.
  int menuBar_ = 0;
  std::filesystem::path dir_;
};

// A small panel with one control of each kind that the main panel lacks.
const char* kKindsUir = R"(
panel KINDS 1 "Kinds" top=10 left=10 height=300 width=400
  control K_NUM 1 numeric top=30 left=10 height=24 width=100 label="Ymax" precision=2 min=-10 max=10 value=1.5
  control K_RING 2 ring top=30 left=120 height=24 width=100 items="a|b|c" value=1
  control K_LIST 3 checklist top=80 left=10 height=100 width=150 items="one|two|three"
  control K_LED 4 led top=80 left=200 height=16 width=16 label="On line" oncolor=0x00FF00
  control K_BOX 5 textbox top=200 left=10 height=60 width=200 value="first"
  control K_STRING 6 string top=200 left=250 height=24 width=100 label="Name"
  control K_STRIP 7 stripchart top=10 left=250 height=100 width=140 traces=3 points=100
  control K_GRAPH 8 graph top=120 left=250 height=70 width=140
end
)";

// Expected sizes and places are read from the parsed resource file, so moving a control there
// needs no change here. The button text and the numbers of channels and graphs are fixed in the
// test and must follow the file.
TEST_F(QtBackendTest, MainPanelIsBuiltFromTheResourceFile) {
  LoadMain();
  const UirFile* file = CachedUirFile(kResources);
  ASSERT_NE(file, nullptr);
  const UirPanel* def = file->FindPanel(PANEL);
  ASSERT_NE(def, nullptr);

  int width = 0, height = 0;
  EXPECT_EQ(GetPanelAttribute(panel_, ATTR_WIDTH, &width), 0);
  EXPECT_EQ(GetPanelAttribute(panel_, ATTR_HEIGHT, &height), 0);
  EXPECT_EQ(width, def->width);
  EXPECT_EQ(height, def->height);

  // Every control of the file exists, named after it, at its place.
  for (const UirControl& control : def->controls) {
    QWidget* widget = Widget<QWidget>(panel_, control.name.c_str());
    ASSERT_NE(widget, nullptr) << control.name;
    EXPECT_EQ(widget->geometry(), QRect(control.left, control.top, control.width, control.height)) << control.name;
  }
  // From here on the test checks what kind of widget each sort of control became, not just that
  // one exists.
  auto* startStop = Widget<QPushButton>(panel_, "PANEL_STARTSTOP");
  ASSERT_NE(startStop, nullptr);
  EXPECT_EQ(startStop->text(), "^O to Open");
  // Channel buttons must be checkable because their value is the pressed state, 0 or 1. Each of
  // the 20 channels also needs a label for its reading, under the same number.
  for (int i = 1; i <= 20; ++i) {
    auto* channel = Widget<QPushButton>(panel_, ("PANEL_CHAN" + std::to_string(i)).c_str());
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->isCheckable());
    EXPECT_NE(Widget<QLabel>(panel_, ("PANEL_VAL" + std::to_string(i)).c_str()), nullptr);
  }
  // The hidden focus holder takes no text: a field that does keeps a cursor blinking, which wakes
  // the idle program.
  auto* focus = Widget<QLineEdit>(panel_, "PANEL_FOCUS");
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(focus->isReadOnly());
  // A strip chart is a QtGraph too, so one search finds both sorts and IsStripChart tells which
  // counter goes up.
  int graphs = 0, strips = 0;
  for (QtGraph* graph : ui_->PanelWindow(panel_)->findChildren<QtGraph*>()) {
    (graph->IsStripChart() ? strips : graphs) += 1;
  }
  EXPECT_EQ(graphs, 5);
  EXPECT_EQ(strips, 1);
  // The menu bar sits above the content: controls keep their places.
  EXPECT_NE(ui_->PanelWindow(panel_)->MenuBar(), nullptr);
  EXPECT_EQ(ui_->PanelWindow(panel_)->Content()->height(), def->height);
}

// A missing file, an unknown panel number and a file that cannot be parsed give the same code,
// UIE_NO_RESOURCE. A parent handle that names no panel gives UIE_BAD_HANDLE even though the file
// and the panel number are good.
TEST_F(QtBackendTest, MissingResourceFileOrPanelIsRefused) {
  EXPECT_EQ(LoadPanel(0, (dir_ / "none.uir").string(), PANEL), UIE_NO_RESOURCE);
  EXPECT_EQ(LoadPanel(0, kResources, 999), UIE_NO_RESOURCE);
  // This panel has neither a width nor a closing "end", so the file is refused although panel
  // number 1 appears in it.
  const std::string broken = WriteFile("broken.uir", "panel P 1 \"x\" top=0 left=0 height=10\n");
  EXPECT_EQ(LoadPanel(0, broken, 1), UIE_NO_RESOURCE);
  // The menu bar calls need a valid panel, so that the resource is the only thing wrong with them.
  LoadMain();
  EXPECT_EQ(LoadMenuBar(panel_, (dir_ / "none.uir").string(), MENUBAR), UIE_NO_RESOURCE);
  EXPECT_EQ(LoadMenuBar(panel_, kResources, 999), UIE_NO_RESOURCE);
  EXPECT_EQ(LoadPanel(12345, kResources, MSGPANEL), UIE_BAD_HANDLE);
}

// Each value is set through the API, read back through it and also looked up on the widget, so a
// value that was merely stored and never shown would fail.
TEST_F(QtBackendTest, TextAndToggleValuesRoundTripOnTheWidgets) {
  LoadMain();
  ASSERT_EQ(SetCtrlVal(panel_, PANEL_TITLE, "MARSOLT.DAT: meter  (1A000042)"), 0);
  std::string text;
  ASSERT_EQ(GetCtrlVal(panel_, PANEL_TITLE, &text), 0);
  EXPECT_EQ(text, "MARSOLT.DAT: meter  (1A000042)");
  EXPECT_EQ(Widget<QLabel>(panel_, "PANEL_TITLE")->text(), "MARSOLT.DAT: meter  (1A000042)");

  ASSERT_EQ(SetCtrlVal(panel_, PANEL_CHAN5, 1), 0);
  int pressed = 0;
  ASSERT_EQ(GetCtrlVal(panel_, PANEL_CHAN5, &pressed), 0);
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(Widget<QPushButton>(panel_, "PANEL_CHAN5")->isChecked());
  ASSERT_EQ(SetCtrlVal(panel_, PANEL_CHAN5, 0), 0);
  EXPECT_FALSE(Widget<QPushButton>(panel_, "PANEL_CHAN5")->isChecked());

  // Eight bytes hold seven characters and the terminating zero. The title is longer, so it is cut
  // after "MARSOLT" and still ends properly.
  char buffer[8];
  ASSERT_EQ(GetCtrlVal(panel_, PANEL_TITLE, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "MARSOLT");

  // The program setting values is not the user operating controls.
  EXPECT_TRUE(Events().empty());

  // Wrong kind, control or panel.
  EXPECT_EQ(SetCtrlVal(panel_, PANEL_TITLE, 2.5), UIE_BAD_CONTROL);
  // A value of a type the control does not take and a control number that does not exist both give
  // UIE_BAD_CONTROL. UIE_BAD_HANDLE is left for the panel handle.
  EXPECT_EQ(SetCtrlVal(panel_, PANEL_CHAN5, "x"), UIE_BAD_CONTROL);
  EXPECT_EQ(SetCtrlVal(panel_, 999, "x"), UIE_BAD_CONTROL);
  EXPECT_EQ(SetCtrlVal(panel_ + 100, PANEL_TITLE, "x"), UIE_BAD_HANDLE);
}

// The controls are addressed by their numbers in kKindsUir, from 1 for the numeric to 6 for the
// string. The sections share one panel and their order counts: the precision set to 0 early on is
// still in force when DefaultCtrl is tested at the end.
TEST_F(QtBackendTest, EveryKindKeepsItsValue) {
  const std::string uir = WriteFile("kinds.uir", kKindsUir);
  const int panel = LoadPanel(0, uir, 1);
  ASSERT_GT(panel, 0);

  // Numeric: the value from the file, the full value kept, the box showing it at its precision.
  double number = 0;
  ASSERT_EQ(GetCtrlVal(panel, 1, &number), 0);
  EXPECT_DOUBLE_EQ(number, 1.5);
  ASSERT_EQ(SetCtrlVal(panel, 1, 3.14159), 0);
  ASSERT_EQ(GetCtrlVal(panel, 1, &number), 0);
  EXPECT_DOUBLE_EQ(number, 3.14159);
  // The file gives precision=2, so 3.14159 appears as "3.14". The value read back above was whole,
  // so it cannot have come from the text in the box.
  EXPECT_EQ(Widget<QDoubleSpinBox>(panel, "K_NUM")->text(), "3.14");
  // A value out of range is brought to the nearest limit and not refused: 25 becomes 10.
  SetCtrlVal(panel, 1, 25.0);  // above max=10
  GetCtrlVal(panel, 1, &number);
  EXPECT_DOUBLE_EQ(number, 10.0);
  int precision = 0;
  // Precision affects only what is displayed. It stays at 0 for the rest of the test.
  ASSERT_EQ(SetCtrlAttribute(panel, 1, ATTR_PRECISION, 0), 0);
  ASSERT_EQ(GetCtrlAttribute(panel, 1, ATTR_PRECISION, &precision), 0);
  EXPECT_EQ(precision, 0);
  std::string caption;
  ASSERT_EQ(GetCtrlAttribute(panel, 1, ATTR_LABEL_TEXT, &caption), 0);
  EXPECT_EQ(caption, "Ymax");

  // Ring: value is the current item's value; the file chose item 1.
  int value = -1, index = -1, count = 0;
  // Items listed in the file take their position as value, so value=1 selects "b".
  ASSERT_EQ(GetCtrlVal(panel, 2, &value), 0);
  EXPECT_EQ(value, 1);
  // Position -1 appends. The items a, b and c hold positions 0 to 2, so "d" lands at index 3 while
  // its value is 42, which shows that index and value are separate things.
  ASSERT_EQ(InsertListItem(panel, 2, -1, "d", 42), 0);
  ASSERT_EQ(SetCtrlVal(panel, 2, 42), 0);
  ASSERT_EQ(GetCtrlIndex(panel, 2, &index), 0);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(Widget<QComboBox>(panel, "K_RING")->currentText(), "d");
  // An integer is looked up among the item values, and no item has the value 7.
  EXPECT_EQ(SetCtrlVal(panel, 2, 7), UIE_BAD_INDEX);
  // A string selects the item by its label, and reading into a string gives the label and not the
  // value.
  ASSERT_EQ(SetCtrlVal(panel, 2, "b"), 0);
  std::string label;
  ASSERT_EQ(GetCtrlVal(panel, 2, &label), 0);
  EXPECT_EQ(label, "b");

  // Check list: check marks on the real list items.
  ASSERT_EQ(GetNumListItems(panel, 3, &count), 0);
  EXPECT_EQ(count, 3);
  // List positions count from 0, so this checks "two". With three items the last valid position is
  // 2, which is why position 3 is refused further down.
  ASSERT_EQ(CheckListItem(panel, 3, 1, 1), 0);
  int checked = 0;
  ASSERT_EQ(IsListItemChecked(panel, 3, 1, &checked), 0);
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(Widget<QListWidget>(panel, "K_LIST")->item(1)->checkState(), Qt::Checked);
  ASSERT_EQ(ReplaceListItem(panel, 3, 0, "uno", 9), 0);
  EXPECT_EQ(Widget<QListWidget>(panel, "K_LIST")->item(0)->text(), "uno");
  EXPECT_EQ(CheckListItem(panel, 3, 3, 1), UIE_BAD_INDEX);
  ASSERT_EQ(ClearListCtrl(panel, 3), 0);
  GetNumListItems(panel, 3, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(CheckListItem(panel, 2, 0, 1), UIE_BAD_CONTROL);  // a ring has no check marks

  // LED, text box, string.
  ASSERT_EQ(SetCtrlVal(panel, 4, 1), 0);
  GetCtrlVal(panel, 4, &value);
  EXPECT_EQ(value, 1);
  int onColor = 0;
  // For an LED the frame colour attribute is the oncolor of the resource file, as 0xRRGGBB.
  ASSERT_EQ(GetCtrlAttribute(panel, 4, ATTR_FRAME_COLOR, &onColor), 0);
  EXPECT_EQ(onColor, 0x00FF00);
  std::string box;
  GetCtrlVal(panel, 5, &box);
  EXPECT_EQ(box, "first");
  ASSERT_EQ(SetCtrlVal(panel, 5, "line 1\nline 2"), 0);
  GetCtrlVal(panel, 5, &box);
  EXPECT_EQ(box, "line 1\nline 2");
  ASSERT_EQ(SetCtrlVal(panel, 6, "abc"), 0);
  GetCtrlVal(panel, 6, &box);
  EXPECT_EQ(box, "abc");

  // DefaultCtrl puts back the file's value.
  ASSERT_EQ(DefaultCtrl(panel, 1), 0);
  GetCtrlVal(panel, 1, &number);
  EXPECT_DOUBLE_EQ(number, 1.5);  // kept whole although the box now shows "2"
  // DefaultCtrl restores the value but not the precision, which is still 0, so 1.5 is rounded to
  // "2" on display.
  EXPECT_EQ(Widget<QDoubleSpinBox>(panel, "K_NUM")->text(), "2");
  EXPECT_TRUE(Events().empty());
}

// Attributes are set through the API and then checked on the widget itself, several of them also
// by reading them back. The panel is never displayed here, which decides how visibility can be
// tested.
TEST_F(QtBackendTest, AttributesReachTheWidgets) {
  LoadMain();
  auto* channel = Widget<QPushButton>(panel_, "PANEL_CHAN2");
  ASSERT_EQ(SetCtrlAttribute(panel_, PANEL_CHAN2, ATTR_LABEL_TEXT, "a412"), 0);
  EXPECT_EQ(channel->text(), "a412");
  ASSERT_EQ(SetCtrlAttribute(panel_, PANEL_CHAN2, ATTR_TEXT_COLOR, 0xFF0000), 0);
  // Colours are passed as 0xRRGGBB, so 0xFF0000 is pure red.
  EXPECT_EQ(channel->palette().color(QPalette::ButtonText), QColor(255, 0, 0));

  int visible = -1;
  ASSERT_EQ(SetCtrlAttribute(panel_, PANEL_CHAN2, ATTR_VISIBLE, 1), 0);
  // isHidden tells only whether this widget was hidden itself. isVisible would be false
  // throughout, because the window around it has not been shown.
  EXPECT_FALSE(channel->isHidden());
  GetCtrlAttribute(panel_, PANEL_CHAN2, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
  SetCtrlAttribute(panel_, PANEL_CHAN2, ATTR_VISIBLE, 0);
  EXPECT_TRUE(channel->isHidden());
  GetCtrlAttribute(panel_, PANEL_CHAN2, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);

  // Input mode and dimming are one state seen from opposite sides: mode 0 disables the widget and
  // reads back as ATTR_DIMMED 1.
  ASSERT_EQ(SetInputMode(panel_, PANEL_ZOOMIN, 0), 0);
  EXPECT_FALSE(Widget<QWidget>(panel_, "PANEL_ZOOMIN")->isEnabled());
  int dimmed = 0;
  GetCtrlAttribute(panel_, PANEL_ZOOMIN, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);

  ASSERT_EQ(SetCtrlAttribute(panel_, PANEL_ALLCHAN, ATTR_LEFT, 900), 0);
  ASSERT_EQ(SetCtrlAttribute(panel_, PANEL_ALLCHAN, ATTR_TOP, 650), 0);
  int left = 0, top = 0;
  GetCtrlAttribute(panel_, PANEL_ALLCHAN, ATTR_LEFT, &left);
  GetCtrlAttribute(panel_, PANEL_ALLCHAN, ATTR_TOP, &top);
  EXPECT_EQ(left, 900);
  EXPECT_EQ(top, 650);
  // A widget's pos is relative to its parent, so left and top reach it unchanged, with no
  // allowance for the menu bar.
  EXPECT_EQ(Widget<QWidget>(panel_, "PANEL_ALLCHAN")->pos(), QPoint(900, 650));

  // Start/Stop states: label, colour and shortcut.
  auto* startStop = Widget<QPushButton>(panel_, "PANEL_STARTSTOP");
  SetCtrlAttribute(panel_, PANEL_STARTSTOP, ATTR_LABEL_TEXT, "F1 to start");
  SetCtrlAttribute(panel_, PANEL_STARTSTOP, ATTR_FRAME_COLOR, 0x00FFFF);
  ASSERT_EQ(SetCtrlAttribute(panel_, PANEL_STARTSTOP, ATTR_SHORTCUT_KEY, "F1"), 0);
  EXPECT_EQ(startStop->text(), "F1 to start");
  EXPECT_EQ(startStop->palette().color(QPalette::Button), QColor(0, 255, 255));
  EXPECT_EQ(startStop->shortcut(), QKeySequence(Qt::Key_F1));
  // Ctrl+O is the Open device item's key: the menu item keeps it, the button does not compete.
  ASSERT_EQ(SetCtrlAttribute(panel_, PANEL_STARTSTOP, ATTR_SHORTCUT_KEY, "Ctrl+O"), 0);
  std::string key;
  GetCtrlAttribute(panel_, PANEL_STARTSTOP, ATTR_SHORTCUT_KEY, &key);
  EXPECT_EQ(key, "Ctrl+O");
  // Qt treats a key claimed by two shortcuts as ambiguous. The attribute is therefore remembered
  // for reading back, while the button gives up even the F1 it had before.
  EXPECT_TRUE(startStop->shortcut().isEmpty());

  // The label exists but has no such attribute, so the code is UIE_BAD_ATTRIBUTE and not
  // UIE_BAD_CONTROL.
  EXPECT_EQ(SetCtrlAttribute(panel_, PANEL_TITLE, ATTR_POINTS_PER_SCREEN, 10), UIE_BAD_ATTRIBUTE);
  EXPECT_EQ(SetCtrlAttribute(panel_, PANEL_TITLE, ATTR_SHORTCUT_KEY, "F3"), UIE_BAD_ATTRIBUTE);

  // Panel geometry round trip.
  ASSERT_EQ(SetPanelAttribute(panel_, ATTR_WIDTH, 1200), 0);
  ASSERT_EQ(SetPanelAttribute(panel_, ATTR_HEIGHT, 750), 0);
  ASSERT_EQ(SetPanelAttribute(panel_, ATTR_TOP, 60), 0);
  ASSERT_EQ(SetPanelAttribute(panel_, ATTR_LEFT, 70), 0);
  int value = 0;
  GetPanelAttribute(panel_, ATTR_WIDTH, &value);
  EXPECT_EQ(value, 1200);
  GetPanelAttribute(panel_, ATTR_HEIGHT, &value);
  EXPECT_EQ(value, 750);
  GetPanelAttribute(panel_, ATTR_TOP, &value);
  EXPECT_EQ(value, 60);
  GetPanelAttribute(panel_, ATTR_LEFT, &value);
  EXPECT_EQ(value, 70);
  ASSERT_EQ(SetPanelAttribute(panel_, ATTR_TITLE, "Marsolt - test"), 0);
  EXPECT_EQ(ui_->PanelWindow(panel_)->windowTitle(), "Marsolt - test");
}

// Follows a click from the button to the event queue in four situations: plain polling, polling
// for a long time, a blocking wait, and a loop that sleeps between polls. None of them may lose a
// click.
TEST_F(QtBackendTest, ClicksBecomeUserEvents) {
  LoadMain();
  DisplayPanel(panel_);
  SetCtrlAttribute(panel_, PANEL_CHAN3, ATTR_VISIBLE, 1);  // channel buttons start hidden
  Widget<QAbstractButton>(panel_, "PANEL_CHAN3")->click();
  Widget<QAbstractButton>(panel_, "PANEL_ZOOMIN")->click();
  // click() emits its signals before it returns, so both events are already queued here, in the
  // order of the clicks.
  const auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], std::make_pair(panel_, PANEL_CHAN3));
  EXPECT_EQ(events[1], std::make_pair(panel_, PANEL_ZOOMIN));
  int pressed = 0;
  // A channel button toggles by itself when clicked, so its new state can be read as soon as its
  // event arrives.
  GetCtrlVal(panel_, PANEL_CHAN3, &pressed);
  EXPECT_EQ(pressed, 1);

  // A dimmed button cannot be pressed.
  SetInputMode(panel_, PANEL_ZOOMOUT, 0);
  // click() does nothing on a disabled button, so no event is made.
  Widget<QAbstractButton>(panel_, "PANEL_ZOOMOUT")->click();
  EXPECT_TRUE(Events().empty());

  // A program that polls long without showing anything may be put to sleep between polls, but
  // never loses what the user did meanwhile.
  int p = 0, c = 0;
  // Each of these polls must come back empty, which also shows that the clicks above left nothing
  // behind.
  for (int i = 0; i < 1200; ++i) ASSERT_EQ(GetUserEvent(0, &p, &c), 0);
  Widget<QAbstractButton>(panel_, "PANEL_ZOOMIN")->click();
  ASSERT_EQ(GetUserEvent(0, &p, &c), 1);
  EXPECT_EQ(c, PANEL_ZOOMIN);

  // A waiting GetUserEvent returns once the user acts.
  QTimer::singleShot(20, [this] { Widget<QAbstractButton>(panel_, "PANEL_MOVE1")->click(); });
  // With 1 as its first argument the call blocks, so the click has to be scheduled beforehand. The
  // timer can only fire if the wait runs Qt's event processing.
  ASSERT_EQ(GetUserEvent(1, &p, &c), 1);
  EXPECT_EQ(p, panel_);
  EXPECT_EQ(c, PANEL_MOVE1);

  // A loop that sleeps in WaitForEvents between empty polls gets a click made during the sleep:
  // the sleep lets Qt deliver it.
  QTimer::singleShot(5, [this] { Widget<QAbstractButton>(panel_, "PANEL_MOVE2")->click(); });
  bool got = false;
  // The limit on passes makes a lost click fail the test instead of hanging it.
  for (int pass = 0; pass < 400 && !got; ++pass) {
    got = GetUserEvent(0, &p, &c) == 1;
    if (!got) WaitForEvents(0.05);
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(c, PANEL_MOVE2);
}

// Menu events carry the menu bar's handle where control events carry the panel's. The test covers
// triggering, check marks, dimming and items added at run time.
TEST_F(QtBackendTest, MenuItemsBecomeMenuEvents) {
  LoadMain();
  DisplayPanel(panel_);
  QAction* open = ui_->MenuAction(menuBar_, MENUBAR_FILE_OPENDEVICE);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));
  // trigger() stands for both choosing the item and pressing its shortcut.
  open->trigger();
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_pair(menuBar_, MENUBAR_FILE_OPENDEVICE));
  // The two handles must differ, since a program tells a menu item from a control with the same
  // number only by the handle.
  EXPECT_NE(menuBar_, panel_);

  // Check marks stay as the program sets them.
  QAction* xy = ui_->MenuAction(menuBar_, MENUBAR_GRAPH_XY);
  // Qt toggles a checkable action when it is triggered, so the backend has to undo that. XY covers
  // an item that is set and must stay set, STRIP one that is clear and must stay clear.
  ASSERT_EQ(SetMenuBarAttribute(menuBar_, MENUBAR_GRAPH_XY, ATTR_CHECKED, 1), 0);
  EXPECT_TRUE(xy->isChecked());
  xy->trigger();
  EXPECT_TRUE(xy->isChecked());
  int checked = 0;
  GetMenuBarAttribute(menuBar_, MENUBAR_GRAPH_XY, ATTR_CHECKED, &checked);
  EXPECT_EQ(checked, 1);
  ui_->MenuAction(menuBar_, MENUBAR_GRAPH_STRIP)->trigger();
  EXPECT_FALSE(ui_->MenuAction(menuBar_, MENUBAR_GRAPH_STRIP)->isChecked());
  // Throws away what the two triggers queued, so that the empty queue expected below speaks for
  // the dimmed item alone.
  Events();

  // Dimming.
  ASSERT_EQ(SetInputMode(menuBar_, MENUBAR_FILE_SAVEDATA, 0), 0);
  EXPECT_FALSE(ui_->MenuAction(menuBar_, MENUBAR_FILE_SAVEDATA)->isEnabled());
  int dimmed = 0;
  GetMenuBarAttribute(menuBar_, MENUBAR_FILE_SAVEDATA, ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);
  // Triggering a disabled action has no effect in Qt.
  ui_->MenuAction(menuBar_, MENUBAR_FILE_SAVEDATA)->trigger();
  EXPECT_TRUE(Events().empty());

  // A new item goes in front of the given one and reports its own number.
  const int diagnostics = NewMenuItem(menuBar_, MENUBAR_FILE, "Diagnostics...", MENUBAR_FILE_SEP2);
  ASSERT_GT(diagnostics, 0);
  QAction* added = ui_->MenuAction(menuBar_, diagnostics);
  ASSERT_NE(added, nullptr);
  // Separators are actions as well, so the position of MENUBAR_FILE_SEP2 can be checked in the
  // menu's own list.
  const QList<QAction*> items = ui_->MenuAction(menuBar_, MENUBAR_FILE)->menu()->actions();
  const qsizetype at = items.indexOf(added);
  // indexOf gives -1 for an action that is not in the list. Going on with that would compare the
  // first item by mistake.
  ASSERT_GE(at, 0);
  EXPECT_EQ(items.at(at + 1), ui_->MenuAction(menuBar_, MENUBAR_FILE_SEP2));
  added->trigger();
  events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_pair(menuBar_, diagnostics));
  // A menu number that does not exist is UIE_BAD_CONTROL. A panel handle in place of a menu bar's
  // is UIE_BAD_HANDLE, even with a valid menu number.
  EXPECT_EQ(NewMenuItem(menuBar_, 999, "x", -1), UIE_BAD_CONTROL);
  EXPECT_EQ(NewMenuItem(panel_, MENUBAR_FILE, "x", -1), UIE_BAD_HANDLE);
}

// Closing the window does not close it: the request becomes the event of the menu item registered
// with SetCloseMenuItem, and the window stays up. The program can then leave, or stay, in the same
// way as for its Exit item.
TEST_F(QtBackendTest, ClosingTheMainWindowChoosesExit) {
  LoadMain();
  ui_->SetCloseMenuItem(MENUBAR_FILE_EXIT);
  DisplayPanel(panel_);
  ui_->PanelWindow(panel_)->close();
  const auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_pair(menuBar_, MENUBAR_FILE_EXIT));
  EXPECT_TRUE(ui_->PanelWindow(panel_)->isVisible());
}

// Walks a popup through its life: load, install, remove, discard. RemovePopup only hides the
// window and ends its modality, so the panel still exists afterwards; DiscardPanel is what makes
// the handle invalid.
TEST_F(QtBackendTest, MessagePanelInstallsAsModalPopupAndGoes) {
  LoadMain();
  DisplayPanel(panel_);
  const int popup = LoadPanel(panel_, kResources, MSGPANEL);
  ASSERT_GT(popup, 0);
  // This pointer is good only until DiscardPanel. After that the test asks PanelWindow again and
  // does not touch it.
  QtPanelWindow* window = ui_->PanelWindow(popup);
  EXPECT_EQ(window->parentWidget(), ui_->PanelWindow(panel_));
  // Although it is a child of the main panel's window, the popup must be a window of its own and
  // not be drawn inside its parent.
  EXPECT_TRUE(window->isWindow());
  ASSERT_EQ(SetCtrlVal(popup, MSGPANEL_TEXT, "Opening meter on COM1..."), 0);
  ASSERT_EQ(InstallPopup(popup), 0);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(Widget<QLabel>(popup, "MSGPANEL_TEXT")->text(), "Opening meter on COM1...");
  ASSERT_EQ(RemovePopup(popup), 0);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->windowModality(), Qt::NonModal);
  ASSERT_EQ(DiscardPanel(popup), 0);
  EXPECT_EQ(ui_->PanelWindow(popup), nullptr);
  EXPECT_EQ(SetCtrlVal(popup, MSGPANEL_TEXT, "x"), UIE_BAD_HANDLE);
  EXPECT_EQ(RemovePopup(popup), UIE_BAD_HANDLE);
}

// Panels loaded with this one as parent go with it, and so does its menu bar: both old handles are
// then refused.
TEST_F(QtBackendTest, DiscardingAPanelTakesItsDialogsAlong) {
  LoadMain();
  const int popup = LoadPanel(panel_, kResources, MSGPANEL);
  ASSERT_GT(popup, 0);
  ASSERT_EQ(DiscardPanel(panel_), 0);
  EXPECT_EQ(ui_->PanelWindow(popup), nullptr);
  EXPECT_EQ(SetMenuBarAttribute(menuBar_, MENUBAR_FILE_NEW, ATTR_DIMMED, 1), UIE_BAD_HANDLE);
}

// A text set again and again before the window could show it reaches its widget when events are next
// processed, whoever processes them; the program reads back the newest at once. A panel discarded
// meanwhile takes its held texts with it.
TEST_F(QtBackendTest, ATextSetManyTimesBetweenPaintsShowsTheNewest) {
  LoadMain();
  auto* title = Widget<QLabel>(panel_, "PANEL_TITLE");
  // Held texts must be written out by any of these, including a loop that the backend does not run
  // itself.
  const std::vector<std::function<void()>> processors = {
      [] { ProcessSystemEvents(); },
      [] { WaitForEvents(0.01); },
      [] {
        // An event loop of someone else's, as a system dialog runs.
        QEventLoop loop;
        // The loop is also the timer's context object, so the timer cannot call quit on a loop
        // that is gone.
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
      },
  };
  for (std::size_t p = 0; p < processors.size(); ++p) {
    // Adds the index of the way of processing to a failure message, since the checks are the same
    // for all three.
    SCOPED_TRACE(p);
    // Each round starts with no text held. "value 0" may then go straight to the label, and the
    // later ones up to "value 100" are those that can be held.
    ProcessSystemEvents();
    for (int i = 0; i <= 100; ++i) ASSERT_EQ(SetCtrlVal(panel_, PANEL_TITLE, "value " + std::to_string(i)), 0);
    std::string text;
    // Read before any events are processed, so the answer must be the newest text set and not what
    // the label happens to show.
    ASSERT_EQ(GetCtrlVal(panel_, PANEL_TITLE, &text), 0);
    EXPECT_EQ(text, "value 100");
    processors[p]();
    EXPECT_EQ(title->text(), "value 100");
    // The first text after events were processed goes to the widget at once.
    ASSERT_EQ(SetCtrlVal(panel_, PANEL_VAL1, "alone " + std::to_string(p)), 0);
    EXPECT_EQ(Widget<QLabel>(panel_, "PANEL_VAL1")->text(), QString::fromStdString("alone " + std::to_string(p)));
  }
  const int popup = LoadPanel(0, kResources, MSGPANEL);
  ASSERT_GT(popup, 0);
  // The first text may go straight to the label, so it takes more than one to have something held
  // when the panel is discarded. The processing that follows must not write to the deleted label.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(SetCtrlVal(popup, MSGPANEL_TEXT, "held " + std::to_string(i)), 0);
  ASSERT_EQ(DiscardPanel(popup), 0);
  ProcessSystemEvents();
  EXPECT_EQ(title->text(), "value 100");
}

// Runs the program's own message functions on the backend: show loads and displays the popup,
// update changes its text in place, and hide discards it.
TEST_F(QtBackendTest, MessageShowUsesThePopupPanel) {
  // Message_Show is given only a text, so the project directory and the main panel are set
  // beforehand as program-wide state.
  SetProjectDir(MARSOLT_SOURCE_DIR "/resources");
  MainPanelID = LoadMain();
  DisplayPanel(panel_);
  ASSERT_EQ(Message_Show("Opening QUORL on COM1..."), SUCCESS);
  const int popup = Message_Panel();
  ASSERT_GT(popup, 0);
  ASSERT_NE(ui_->PanelWindow(popup), nullptr);
  EXPECT_TRUE(ui_->PanelWindow(popup)->isVisible());
  EXPECT_EQ(Widget<QLabel>(popup, "MSGPANEL_TEXT")->text(), "Opening QUORL on COM1...");
  // The same popup handle still finds the label, so the panel was kept and not loaded anew.
  Message_Update("Resetting...");
  EXPECT_EQ(Widget<QLabel>(popup, "MSGPANEL_TEXT")->text(), "Resetting...");
  Message_Hide();
  // Message_Panel gives 0 while no message is up.
  EXPECT_EQ(Message_Panel(), 0);
  EXPECT_EQ(ui_->PanelWindow(popup), nullptr);
  // This is a global that outlives the fixture. Left alone it would name a panel that no longer
  // exists when the next test runs.
  MainPanelID = 0;
}

TEST_F(QtBackendTest, ErrorMessageIsABoxWithOneOk) {
  LoadMain();
  DisplayPanel(panel_);
  QString title, text;
  int buttons = 0;
  // The answer has to be arranged before Error_Message is called, since that call returns only
  // when the box is closed. The handler runs during the call, so the locals it captures by
  // reference are still alive, and its click is what lets the call return.
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    buttons = static_cast<int>(box->buttons().size());
    ButtonWithText(box, "OK")->click();
  });
  Error_Message("Can't open file");
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(text, "Can't open file");
  EXPECT_EQ(buttons, 1);
}

// A box with nothing to decide must go away with either key and give the same result, 0.
TEST_F(QtBackendTest, MessageBoxesCloseWithEnterOrEscape) {
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    bool answered = false;
    WhenModal<QMessageBox>([&answered, key](QMessageBox* box) {
      answered = true;
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      // The key press goes straight to the box, so the test does not depend on which window has
      // the focus.
      QApplication::sendEvent(box, &press);
    });
    EXPECT_EQ(MessagePopup("", "Ymax is not greater than\nYmin."), 0);
    // Shows that a box really came up and was closed by the key, and that the 0 did not come from
    // a call that showed nothing.
    EXPECT_TRUE(answered);
  }
}

TEST_F(QtBackendTest, ConfirmPopupAnswersYesOrNo) {
  struct Case {
    const char* press;  // button text, or null for the Escape key
    int answer;
  };
  // Escape must count as No: a user who backs out of the question has not agreed to overwrite the
  // file.
  for (const Case& c : {Case{"Yes", 1}, Case{"No", 0}, Case{nullptr, 0}}) {
    QString shown;
    WhenModal<QMessageBox>([&shown, c](QMessageBox* box) {
      shown = box->text();
      if (c.press) {
        ButtonWithText(box, c.press)->click();
      } else {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
      }
    });
    EXPECT_EQ(ConfirmPopup("", "This file exists. Do you want to overwrite it?"), c.answer);
    EXPECT_EQ(shown, "This file exists. Do you want to overwrite it?");
  }
}

// Buttons are numbered from 1 in the order given, so "Retry", the second of three, answers 2.
TEST_F(QtBackendTest, GenericPopupReportsTheButtonPressed) {
  WhenModal<QMessageBox>([](QMessageBox* box) { ButtonWithText(box, "Retry")->click(); });
  EXPECT_EQ(GenericMessagePopup("Meter", "No answer", {"Abort", "Retry", "Ignore"}), 2);
}

// The result depends on whether the chosen file is already there: meter.dev was written
// beforehand, new.dev was not. The kind of button changes only the label on the accept button.
TEST_F(QtBackendTest, FileSelectTellsExistingFromNewFiles) {
  const std::string existing = WriteFile("meter.dev", "x\n");
  struct Case {
    std::string choose;  // file name typed; empty cancels
    int button;
    bool restrictExtension;
    int result;
    std::string path;
  };
  const std::string d = dir_.string() + "/";
  // In the third case "graph" is typed without an extension while extensions are restricted to
  // "*.gph", so the path comes back as graph.gph. The last case cancels, which must leave the path
  // empty.
  const std::vector<Case> cases = {
      {"meter.dev", VAL_OK_BUTTON, false, VAL_EXISTING_FILE_SELECTED, d + "meter.dev"},
      {"new.dev", VAL_SELECT_BUTTON, false, VAL_NEW_FILE_SELECTED, d + "new.dev"},
      {"graph", VAL_OK_BUTTON, true, VAL_NEW_FILE_SELECTED, d + "graph.gph"},
      {"", VAL_OK_BUTTON, false, VAL_NO_FILE_SELECTED, ""},
  };
  for (const Case& c : cases) {
    QString acceptLabel;
    WhenModal<QFileDialog>([&acceptLabel, c](QFileDialog* dialog) {
      // The label is read while the dialog is open, because the dialog is out of reach once the
      // popup has returned.
      acceptLabel = dialog->labelText(QFileDialog::Accept);
      if (c.choose.empty()) {
        dialog->reject();
      } else {
        dialog->selectFile(QString::fromStdString(c.choose));
        // accept() is protected in QFileDialog, so it is called by name through Qt's meta-object
        // system.
        QMetaObject::invokeMethod(dialog, "accept");
      }
    });
    std::string path;
    const int result = FileSelectPopup(dir_.c_str(), c.restrictExtension ? "*.gph" : "*.dev", "", "Choose:",
                                       c.button, 0, c.restrictExtension, 1, 0, &path);
    EXPECT_EQ(result, c.result) << c.choose;
    EXPECT_EQ(path, c.path) << c.choose;
    EXPECT_EQ(acceptLabel, c.button == VAL_SELECT_BUTTON ? "Select" : "OK");
  }
}

// PlotXY returns a positive handle that is different for each plot, and errors take the place of a
// handle. DeleteGraphPlot takes such a handle, or -1 for all plots.
TEST_F(QtBackendTest, GraphPlotsAreCountedAndDeleted) {
  LoadMain();
  QtGraph* graph = Graph(panel_, "PANEL_GRAPH_XY");
  ASSERT_NE(graph, nullptr);
  const double x[] = {0.1, 0.2};
  const double y[] = {0.0, 1.0};
  const int first = PlotXY(panel_, PANEL_GRAPH_XY, x, y, 2, 0xFF0000);
  const int second = PlotXY(panel_, PANEL_GRAPH_XY, x, y, 2, 0x0000FF);
  // A single point is enough for a plot; only zero points are refused, as checked below.
  const int third = PlotXY(panel_, PANEL_GRAPH_XY, x, y, 1, 0x00FF00);
  ASSERT_GT(first, 0);
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  EXPECT_EQ(graph->PlotCount(), 3);
  ASSERT_EQ(DeleteGraphPlot(panel_, PANEL_GRAPH_XY, second, 1), 0);
  EXPECT_EQ(graph->PlotCount(), 2);
  // Deleting the same handle twice fails, so a handle does not pass on to one of the remaining
  // plots.
  EXPECT_EQ(DeleteGraphPlot(panel_, PANEL_GRAPH_XY, second, 1), UIE_BAD_INDEX);
  ASSERT_EQ(DeleteGraphPlot(panel_, PANEL_GRAPH_XY, -1, 1), 0);
  EXPECT_EQ(graph->PlotCount(), 0);

  // A strip chart is the same widget class but takes its data only through PlotStripChart, so it
  // is refused just like a label.
  EXPECT_EQ(PlotXY(panel_, PANEL_STRIPCHART, x, y, 2, 0), UIE_BAD_CONTROL);
  EXPECT_EQ(PlotXY(panel_, PANEL_TITLE, x, y, 2, 0), UIE_BAD_CONTROL);
  EXPECT_EQ(PlotXY(panel_, PANEL_GRAPH_XY, x, y, 0, 0), UIE_BAD_INDEX);

  ASSERT_EQ(SetAxisRange(panel_, PANEL_GRAPH_XY, VAL_MANUAL, 0.0, 1.0, VAL_MANUAL, 0.0, 10.0), 0);
  EXPECT_EQ(graph->xAxis->range(), QCPRange(0.0, 1.0));
  EXPECT_EQ(graph->yAxis->range(), QCPRange(0.0, 10.0));
  // VAL_NO_CHANGE keeps the x axis at 0 to 1. The two zeros that go with it are ignored and are
  // not taken for an empty range.
  ASSERT_EQ(SetAxisRange(panel_, PANEL_GRAPH_XY, VAL_NO_CHANGE, 0.0, 0.0, VAL_MANUAL, 2.0, 3.0), 0);
  EXPECT_EQ(graph->xAxis->range(), QCPRange(0.0, 1.0));
  EXPECT_EQ(graph->yAxis->range(), QCPRange(2.0, 3.0));
  // A manual range needs a minimum below its maximum, so 1 to 1 is refused.
  EXPECT_EQ(SetAxisRange(panel_, PANEL_GRAPH_XY, VAL_MANUAL, 1.0, 1.0, VAL_NO_CHANGE, 0.0, 0.0), UIE_BAD_RANGE);
  ASSERT_EQ(SetAxisLabels(panel_, PANEL_GRAPH_XY, "a (1/m)", "Time (min)"), 0);
  EXPECT_EQ(graph->xAxis->label(), "a (1/m)");
  EXPECT_EQ(RefreshGraph(panel_, PANEL_GRAPH_XY), 0);
}

// Adds plots the way a long measurement does, one short segment at a time, and checks that the
// graph holds them, can still draw them, and reports its limit with an error code.
TEST_F(QtBackendTest, GraphHoldsALongRunOfSegmentsThenRunsOutOfRoom) {
  LoadMain();
  DisplayPanel(panel_);
  QtGraph* graph = Graph(panel_, "PANEL_GRAPH_XY");
  // 18 traces, one segment each per bin, for 20000 bins.
  double x[2], y[2];
  for (int bin = 0; bin < 20000; ++bin) {
    for (int trace = 0; trace < 18; ++trace) {
      // Each segment begins where the previous one of the same trace ended, 0.001 further along x
      // for each bin, so the traces are continuous lines made of separate plots.
      x[0] = trace + 0.001 * bin;
      x[1] = x[0] + 0.001;
      y[0] = bin / 60.0;
      y[1] = (bin + 1) / 60.0;
      ASSERT_GT(PlotXY(panel_, PANEL_GRAPH_XY, x, y, 2, 0x102030 * trace), 0);
    }
    // Lets the displayed window handle its pending events now and then while the plots pile up.
    if (bin % 1000 == 0) ProcessSystemEvents();
  }
  // 20000 bins times 18 traces gives 360000 plots, none of them dropped or merged in the count.
  EXPECT_EQ(graph->PlotCount(), 360000);
  graph->replot();
  // The control refuses plots for lack of room at its limit; the caller then clears it.
  int result = 0;
  // Handles are positive, so the first result that is not is the refusal. x and y still hold the
  // last segment, which is as good as any here.
  while ((result = PlotXY(panel_, PANEL_GRAPH_XY, x, y, 2, 0)) > 0) {
  }
  EXPECT_EQ(result, UIE_NO_MEMORY);
  // Clearing the graph must give the room back, so that the next plot is accepted again.
  ASSERT_EQ(DeleteGraphPlot(panel_, PANEL_GRAPH_XY, -1, 1), 0);
  EXPECT_GT(PlotXY(panel_, PANEL_GRAPH_XY, x, y, 2, 0), 0);
}

// Pushes far more points than fit on the screen and checks that the visible window moves along
// while the stored data stays small.
TEST_F(QtBackendTest, StripChartScrollsAndKeepsOnlyWhatItShows) {
  const std::string uir = WriteFile("kinds.uir", kKindsUir);
  const int panel = LoadPanel(0, uir, 1);
  QtGraph* strip = Graph(panel, "K_STRIP");
  ASSERT_NE(strip, nullptr);
  int traces = 0;
  ASSERT_EQ(GetCtrlAttribute(panel, 7, ATTR_NUM_TRACES, &traces), 0);
  EXPECT_EQ(traces, 3);
  ASSERT_EQ(SetCtrlAttribute(panel, 7, ATTR_POINTS_PER_SCREEN, 333), 0);
  int points = 0;
  GetCtrlAttribute(panel, 7, ATTR_POINTS_PER_SCREEN, &points);
  EXPECT_EQ(points, 333);

  // Each call adds one point to every trace. The x position counts the calls from 0, so the last
  // point is at 199999.
  for (int i = 0; i < 200000; ++i) {
    const double values[3] = {double(i), i * 2.0, -i * 1.0};
    ASSERT_EQ(PlotStripChart(panel, 7, values, 3), 0);
  }
  EXPECT_EQ(strip->xAxis->range().upper, 199999.0);
  // 333 points from 199667 to 199999 span 332 steps, hence 332 and not 333.
  EXPECT_EQ(strip->xAxis->range().lower, 199999.0 - 332);
  // Traces count from 1 here, so trace 2 is the one fed with i * 2. The plot library's graph()
  // counts from 0, so trace 3 is graph(2) below.
  const std::vector<double> last = strip->StripValues(2);
  ASSERT_EQ(last.size(), 333u);
  EXPECT_EQ(last.back(), 2 * 199999.0);
  // Old points need not go one by one: up to two screens and a few more, 682 points, may be held.
  // Without any trimming it would be 200000.
  EXPECT_LE(strip->graph(0)->data()->size(), 2 * 333 + 16);

  ASSERT_EQ(SetTraceAttribute(panel, 7, 2, ATTR_TRACE_COLOR, 0x00FF00), 0);
  int color = 0;
  strip->TraceColor(2, &color);
  EXPECT_EQ(color, 0x00FF00);
  ASSERT_EQ(SetTraceAttribute(panel, 7, 3, ATTR_TRACE_VISIBLE, 0), 0);
  EXPECT_FALSE(strip->graph(2)->visible());
  // With three traces the valid numbers are 1 to 3, so both neighbours, 0 and 4, are refused.
  EXPECT_EQ(SetTraceAttribute(panel, 7, 0, ATTR_TRACE_COLOR, 0), UIE_BAD_INDEX);
  EXPECT_EQ(SetTraceAttribute(panel, 7, 4, ATTR_TRACE_COLOR, 0), UIE_BAD_INDEX);

  // More values than traces: the extra ones are not plotted.
  ASSERT_EQ(SetCtrlAttribute(panel, 7, ATTR_NUM_TRACES, 2), 0);
  const double five[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(PlotStripChart(panel, 7, five, 5), 0);
  EXPECT_EQ(strip->graphCount(), 2);
  EXPECT_EQ(SetCtrlAttribute(panel, 7, ATTR_NUM_TRACES, 65), UIE_BAD_ATTRIBUTE);

  ASSERT_EQ(ClearStripChart(panel, 7), 0);
  EXPECT_TRUE(strip->StripValues(1).empty());
  // The reverse of the PlotXY check: an ordinary graph does not take strip chart data.
  EXPECT_EQ(PlotStripChart(panel, 8, five, 1), UIE_BAD_CONTROL);
}

// Puts controls of several kinds into a known state, saves it, changes it, recalls it and
// compares. After that come files with more than one state and files that cannot be used.
TEST_F(QtBackendTest, PanelStateIsSavedAndRecalled) {
  const std::string uir = WriteFile("kinds.uir", kKindsUir);
  const int panel = LoadPanel(0, uir, 1);
  SetCtrlVal(panel, 1, 2.71828);
  SetCtrlVal(panel, 2, 2);
  CheckListItem(panel, 3, 2, 1);
  SetCtrlVal(panel, 5, "quoted \"text\"\nsecond line");
  const double x[] = {1.0, 2.0}, y[] = {3.0, 4.0};
  PlotXY(panel, 8, x, y, 2, 0x123456);
  // The longer form also sets the plot, point and line style, so recall has to bring back more
  // than the points and the colour.
  PlotXY(panel, 8, x, y, 2, VAL_VERTICAL_BAR, VAL_EMPTY_SQUARE, VAL_SOLID, 0, 0x00FF00);
  SetAxisRange(panel, 8, VAL_MANUAL, 0.0, 5.0, VAL_MANUAL, 1.0, 9.0);
  SetCtrlAttribute(panel, 8, ATTR_YREVERSE, 1);
  SetCtrlAttribute(panel, 8, ATTR_XDIVISIONS, 5);
  SetAxisRange(panel, 7, VAL_NO_CHANGE, 0.0, 0.0, VAL_MANUAL, -2.0, 2.0);
  SetCtrlAttribute(panel, 7, ATTR_YDIVISIONS, 4);
  const double row[3] = {1.5, 2.5, 3.5};
  PlotStripChart(panel, 7, row, 3);
  SetTraceAttribute(panel, 7, 1, ATTR_TRACE_COLOR, 0xABCDEF);

  const std::string file = (dir_ / "state.gph").string();
  // The last argument is the index of the state within the file, which can hold several.
  ASSERT_EQ(SavePanelState(panel, file, 1), 0);
  // Copied now, while the file holds just this one state. The damaged file further down is made
  // from it, after a second state has been added to the original.
  const std::string saved = [&] {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();

  // Change everything, then recall.
  SetCtrlVal(panel, 1, 0.0);
  SetCtrlVal(panel, 2, 0);
  CheckListItem(panel, 3, 2, 0);
  SetCtrlVal(panel, 5, "");
  DeleteGraphPlot(panel, 8, -1, 1);
  SetAxisRange(panel, 8, VAL_MANUAL, -1.0, 1.0, VAL_MANUAL, -1.0, 1.0);
  SetCtrlAttribute(panel, 8, ATTR_YREVERSE, 0);
  SetCtrlAttribute(panel, 8, ATTR_XDIVISIONS, VAL_AUTO);
  SetAxisRange(panel, 7, VAL_NO_CHANGE, 0.0, 0.0, VAL_MANUAL, -1.0, 1.0);
  SetCtrlAttribute(panel, 7, ATTR_YDIVISIONS, VAL_AUTO);
  ClearStripChart(panel, 7);
  SetTraceAttribute(panel, 7, 1, ATTR_TRACE_COLOR, 0);
  ASSERT_EQ(RecallPanelState(panel, file, 1), 0);

  double number = 0;
  int value = 0, checked = 0;
  std::string text;
  GetCtrlVal(panel, 1, &number);
  EXPECT_DOUBLE_EQ(number, 2.71828);
  GetCtrlVal(panel, 2, &value);
  EXPECT_EQ(value, 2);
  IsListItemChecked(panel, 3, 2, &checked);
  EXPECT_EQ(checked, 1);
  GetCtrlVal(panel, 5, &text);
  EXPECT_EQ(text, "quoted \"text\"\nsecond line");
  QtGraph* graph = Graph(panel, "K_GRAPH");
  EXPECT_EQ(graph->PlotCount(), 2);
  // Guards the access to element 1 on the next line.
  ASSERT_EQ(graph->Plots()->Plots().size(), 2u);
  EXPECT_EQ(graph->Plots()->Plots()[1].style, (PlotStyle{VAL_VERTICAL_BAR, VAL_EMPTY_SQUARE, VAL_SOLID, 0}));
  EXPECT_EQ(graph->yAxis->range(), QCPRange(1.0, 9.0));
  EXPECT_TRUE(graph->yAxis->rangeReversed());
  GetCtrlAttribute(panel, 8, ATTR_YREVERSE, &value);
  EXPECT_EQ(value, 1);
  GetCtrlAttribute(panel, 8, ATTR_XDIVISIONS, &value);
  EXPECT_EQ(value, 5);
  QtGraph* strip = Graph(panel, "K_STRIP");
  // The points already on the strip chart are saved as well: trace 3 had received the single value
  // 3.5.
  EXPECT_EQ(strip->StripValues(3), std::vector<double>{3.5});
  EXPECT_EQ(strip->yAxis->range(), QCPRange(-2.0, 2.0));
  GetCtrlAttribute(panel, 7, ATTR_YDIVISIONS, &value);
  EXPECT_EQ(value, 4);
  int color = 0;
  strip->TraceColor(1, &color);
  EXPECT_EQ(color, 0xABCDEF);

  // Saving again under another index keeps the first state.
  ASSERT_EQ(SavePanelState(panel, file, 2), 0);
  // Moves the value away first, so that 2.71828 afterwards can only have come from the file.
  SetCtrlVal(panel, 1, 0.0);
  ASSERT_EQ(RecallPanelState(panel, file, 1), 0);
  GetCtrlVal(panel, 1, &number);
  EXPECT_DOUBLE_EQ(number, 2.71828);

  // A missing index, a missing file or a damaged file changes nothing.
  EXPECT_EQ(RecallPanelState(panel, file, 3), UIE_FILE_FAILED);
  EXPECT_EQ(RecallPanelState(panel, (dir_ / "none.gph").string(), 1), UIE_FILE_FAILED);
  // Only the last four characters are missing and everything before them is intact. The value
  // staying at 0.5 shows that a state is read to its end before any part of it is applied.
  const std::string damaged = WriteFile("damaged.gph", saved.substr(0, saved.size() - 4));
  SetCtrlVal(panel, 1, 0.5);
  EXPECT_EQ(RecallPanelState(panel, damaged, 1), UIE_FILE_FAILED);
  GetCtrlVal(panel, 1, &number);
  EXPECT_DOUBLE_EQ(number, 0.5);
}

TEST_F(QtBackendTest, PanelStateNumbersThatAreNoIntegersAreRefused) {
  // Counts, indices, colours, styles and flags must be whole numbers within int: anything else marks
  // the file damaged, and nothing changes.
  const std::string uir = WriteFile("kinds.uir", kKindsUir);
  const int panel = LoadPanel(0, uir, 1);
  // Each line has one number that cannot become an int: nan and inf, 1e300 far out of range, 2.5
  // with a fraction, or a colour of sixteen hex digits. Converting such a value without checking
  // it would be undefined or cut it short.
  const char* lines[] = {
      "scale 8 nan 5 0",
      "scale 8 5 1e300 0",
      "scale 8 2.5 5 0",
      "index 2 1e300",
      "item 3 \"x\" nan 0",
      "plot 8 FF0000 1e300 1 2",
      "plot 8 FF0000 nan 1 2",
      "plot 8 FF0000 1 1 2 inf 0 0 1",
      "plot 8 FFFFFFFFFFFFFFFF 1 1 2",
      "strip 7 1e300 3 0",
      "trace 7 nan 0000FF 1",
      "trace 7 1 0000FF 1e300",
  };
  for (const char* line : lines) {
    SetCtrlVal(panel, 1, 0.5);
    // The good line "num 1 7" comes before the bad one. Were lines applied as they are read, the
    // control would show 7 by the time the bad line is reached, so 0.5 shows that the whole state
    // is checked first.
    const std::string file =
        WriteFile("numbers.gph", std::string("MARSOLT-PANEL-STATE 1\nstate 1 KINDS\nnum 1 7\n") + line + "\nend\n");
    EXPECT_EQ(RecallPanelState(panel, file, 1), UIE_FILE_FAILED) << line;
    double number = 0;
    GetCtrlVal(panel, 1, &number);
    EXPECT_DOUBLE_EQ(number, 0.5) << line;
  }
}

// Qt keeps override cursors on a stack, and each one set needs its own restore. Asking for the
// busy cursor twice must therefore push only one, or a single return to the default would leave
// the wait cursor showing.
TEST_F(QtBackendTest, BusyCursorIsSetOnceAndRestored) {
  SetMouseCursor(Cursor::Busy);
  SetMouseCursor(Cursor::Busy);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  SetMouseCursor(Cursor::Default);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
