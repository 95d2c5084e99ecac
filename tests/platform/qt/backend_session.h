// The two user-interface backends driven alike for backend_agreement_test.cpp: a small resource
// file with one control of each kind, a session that installs either backend and acts on it as a
// user would there, and the observations the table compares, written as short texts.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_panel_window.h"
#include "platform/uir.h"
#include "qt_test_util.h"
#include "test_files_util.h"

namespace agreement {

// Click finds a Qt widget by the control name written here, and the constants below repeat the
// ids, so a rename or a renumbering has to be carried through. AG_FREE gives neither value nor
// limits, and AG_CLAMPED starts at 50, above its max of 10.
inline constexpr const char* kUir = R"(
panel AG 1 "Agreement" top=100 left=120 height=300 width=400
  control AG_NUM 1 numeric top=20 left=10 height=22 width=80 value=1.5 min=-10 max=10 label="Ymax"
  control AG_FREE 2 numeric top=20 left=100 height=22 width=80
  control AG_TOGGLE 3 toggle top=20 left=190 height=22 width=80 label="Go" value=1
  control AG_TEXT 4 string top=60 left=10 height=22 width=80 value="start" label="Name"
  control AG_MSG 5 textmsg top=60 left=100 height=22 width=80 label="Hello"
  control AG_BOX 6 textbox top=60 left=190 height=40 width=80 value="first"
  control AG_RING 7 ring top=120 left=10 height=22 width=80 items="a|b|c" value=1 label="Ring"
  control AG_LIST 8 checklist top=120 left=100 height=60 width=80 items="one|two|three" label="List"
  control AG_LED 9 led top=120 left=190 height=16 width=16 value=1 label="On"
  control AG_BUTTON 10 command top=200 left=10 height=24 width=80 label="Start" shortcut="F1"
  control AG_DIMMED 11 command top=200 left=100 height=24 width=80 label="Off" dimmed=1
  control AG_FRAME 12 decoration top=190 left=5 height=40 width=200
  control AG_GROUP 13 decoration top=240 left=5 height=50 width=200 label="Group"
  control AG_CLAMPED 14 numeric top=250 left=220 height=22 width=80 value=50 max=10
end
panel AG_CHILD 2 "Child" top=30 left=40 height=100 width=150
  control AG_CHILD_OK 1 command top=10 left=10 height=24 width=60 label="OK"
  control AG_CHILD_CANCEL 2 command top=10 left=80 height=24 width=60 label="Cancel" shortcut="Esc"
end
menubar AGM 1
  menu AGM_FILE 2 "&File"
    item AGM_FILE_OPEN 3 "&Open"
    separator AGM_FILE_SEP 4
    item AGM_FILE_EXIT 5 "E&xit" dimmed=1
  end
  menu AGM_VIEW 6 "&View"
    item AGM_VIEW_XY 7 "XY" checked=1
  end
end
)";

inline constexpr int AG = 1, AG_CHILD = 2, AGM = 1;
// Control ids count from 1 in each panel, so CHILD_OK equals NUM and only the panel handle tells
// them apart.
inline constexpr int NUM = 1, FREE = 2, TOGGLE = 3, TEXT = 4, MSG = 5, BOX = 6, RING = 7, LIST = 8, LED = 9,
                     BUTTON = 10, DIMMED = 11, FRAME = 12, GROUP = 13, CLAMPED = 14, CHILD_OK = 1, CHILD_CANCEL = 2;
inline constexpr int FILE_MENU = 2, OPEN = 3, SEP = 4, EXIT = 5, VIEW = 6, XY = 7;

enum class Backend { Headless, Qt };

// One run of a row: a fresh backend with the test panel and its menu bar loaded, and the user's
// hands on it, which act on each backend as a user would there.
class Session {
 public:
  // Inside the initializers `dir` is the path parameter, not the string member it hides, so `/`
  // joins paths.
  Session(Backend kind, const std::filesystem::path& dir) : dir(dir.string()), uir((dir / "agreement.uir").string()) {
    // The file has to be on disk before Load and LoadMenuBar below read it.
    test_files::WriteText(uir, kUir);
    if (kind == Backend::Headless) {
      headless_ = HeadlessBackend::InstallHeadless();
    } else {
      // Qt needs its application object before the first widget is made.
      qt_test::App();
      auto backend = std::make_unique<QtBackend>();
      // The plain pointer is taken before the move, which leaves `backend` empty and hands
      // ownership to the platform.
      qt_ = backend.get();
      SetUiBackend(std::move(backend));
    }
    panel = Load(AG, 0, "main");
    bar = LoadMenuBar(panel, uir, AGM);
    names_[bar] = "bar";
  }
  // Takes the backend out again, so the raw pointers below must not be used past this point. Only
  // one Session can be alive at a time, since the installed backend is global.
  ~Session() { SetUiBackend(nullptr); }
  // A copy would uninstall the backend a second time, under the session still using it.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Remembers the resource id for Click and the short name for Events, both under the handle, so a
  // panel loaded in another way is unknown to them.
  int Load(int id, int parent, const std::string& name) {
    const int handle = LoadPanel(parent, uir, id);
    resources_[handle] = id;
    names_[handle] = name;
    return handle;
  }
  // Two children loaded this way both read "child" in Events.
  int Child(int parent) { return Load(AG_CHILD, parent, "child"); }

  // A mouse click on the control (headless: the pushed event).
  void Click(int p, int control) {
    if (headless_) {
      headless_->PushControlEvent(p, control);
      return;
    }
    // Goes from handle to resource id to control name, which is the widget's object name: for
    // BUTTON on the main panel, id 1 and control 10 give "AG_BUTTON".
    const std::string& name = CachedUirFile(uir)->FindPanel(resources_[p])->Find(control)->name;
    QWidget* widget = qt_->PanelWindow(p)->findChild<QWidget*>(QString::fromStdString(name));
    // A failed ASSERT leaves only this function; the calling test runs on with the failure
    // recorded.
    ASSERT_NE(widget, nullptr) << name;
    const QPointF at = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Same point as the press, because a button counts a click only when the release is inside it.
    // The held buttons are now none, as the released one no longer counts.
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers before it returns, so events on the stack will do; postEvent would need
    // them on the heap.
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
  // The menu item chosen.
  void Choose(int item) {
    if (headless_) {
      headless_->PushMenuEvent(bar, item);
    } else if (QAction* action = qt_->MenuAction(bar, item)) {
      action->trigger();
    }
  }
  // The user closes the panel's window with its close button.
  void Close(int p) {
    if (headless_) {
      headless_->PushCloseEvent(p);
    } else {
      // close() sends the window the same close event as its close button does.
      qt_->PanelWindow(p)->close();
    }
  }
  // The menu item that closing a window with a menu bar chooses (0: none).
  void CloseItem(int item) {
    if (headless_) {
      headless_->SetCloseMenuItem(item);
    } else {
      qt_->SetCloseMenuItem(item);
    }
  }
  // The next popup: the user presses Escape (headless: leaves it unanswered).
  void Escape() {
    if (headless_) return;
    // Call this before the code that opens the popup, since a modal dialog blocks its caller until
    // it is answered.
    qt_test::WhenModal<QDialog>([](QDialog* dialog) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(dialog, &press);
    });
  }
  // The next file dialog: the user types a name and accepts.
  void Type(const std::string& name) {
    if (headless_) {
      headless_->QueueFileSelect(name);
      return;
    }
    // The name is captured by value so that the lambda does not depend on the caller's string.
    qt_test::WhenModal<QFileDialog>([name](QFileDialog* dialog) {
      dialog->selectFile(QString::fromStdString(name));
      // accept() is protected in QFileDialog, so it is invoked by name as a slot.
      QMetaObject::invokeMethod(dialog, "accept");
    });
  }

  // The user events the program takes now, as "main:10 bar:3", or "none".
  std::string Events() {
    // Takes events until none is left, so a second call reports only what came in between. A
    // handle without a recorded name shows as ":10".
    std::string seen;
    int p = 0, c = 0;
    while (GetUserEvent(0, &p, &c)) seen += (seen.empty() ? "" : " ") + names_[p] + ":" + std::to_string(c);
    return seen.empty() ? "none" : seen;
  }

  std::string dir, uir;
  int panel = 0, bar = 0;

 private:
  // Exactly one of the two is set, and a null headless_ means Qt; every action above branches on
  // that. Neither is owned here.
  HeadlessBackend* headless_ = nullptr;
  QtBackend* qt_ = nullptr;
  std::map<int, int> resources_;
  // Panels and the menu bar share this map, which relies on their handles being different.
  std::map<int, std::string> names_;
};

// ---- observations, as short texts ----

inline std::string Code(int rc) {
  switch (rc) {
    case 0:
      return "ok";
    case UIE_BAD_HANDLE:
      return "bad-handle";
    case UIE_BAD_CONTROL:
      return "bad-control";
    case UIE_BAD_ATTRIBUTE:
      return "bad-attr";
    case UIE_BAD_INDEX:
      return "bad-index";
    case UIE_NO_RESOURCE:
      return "no-resource";
    case UIE_FILE_FAILED:
      return "file-failed";
    default:
      return std::to_string(rc);
  }
}

// The unsigned char matters: a signed byte such as 0xE9 would widen to FFFFFFE9 and be cut off by
// the buffer. A newline after "a" gives 'a\x0A', and UTF-8 text shows byte by byte.
inline std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (unsigned char c : text) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += c < 0x20 || c >= 0x7F ? std::string(hex) : std::string(1, static_cast<char>(c));
  }
  return out + "'";
}

// Ten significant digits hide rounding noise: 0.1 + 0.2 reads "0.3".
inline std::string G(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// Pads to six digits, so 0xFF reads "0000FF".
inline std::string Hex(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", value);
  return text;
}

// Only a negative return code counts as failure and replaces the value with its name; the readers
// below do the same.
inline std::string Num(int p, int c) {
  double value = 0;
  const int rc = GetCtrlVal(p, c, &value);
  return rc < 0 ? Code(rc) : G(value);
}

// The quotes keep an empty text visible as '' and a text "ok" distinct from a code.
inline std::string Text(int p, int c) {
  std::string value;
  const int rc = GetCtrlVal(p, c, &value);
  return rc < 0 ? Code(rc) : Quoted(value);
}

inline std::string Index(int p, int c) {
  int index = 0;
  const int rc = GetCtrlIndex(p, c, &index);
  return rc < 0 ? Code(rc) : std::to_string(index);
}

inline std::string Count(int p, int c) {
  int count = 0;
  const int rc = GetNumListItems(p, c, &count);
  return rc < 0 ? Code(rc) : std::to_string(count);
}

inline std::string Checked(int p, int c, int index) {
  int checked = 0;
  const int rc = IsListItemChecked(p, c, index, &checked);
  return rc < 0 ? Code(rc) : std::to_string(checked);
}

inline std::string Attr(int p, int c, int attr, bool hex = false) {
  int value = 0;
  const int rc = GetCtrlAttribute(p, c, attr, &value);
  return rc < 0 ? Code(rc) : hex ? Hex(value) : std::to_string(value);
}

inline std::string AttrText(int p, int c, int attr) {
  std::string value;
  const int rc = GetCtrlAttribute(p, c, attr, &value);
  return rc < 0 ? Code(rc) : Quoted(value);
}

inline std::string PanelAttr(int p, int attr) {
  int value = 0;
  const int rc = GetPanelAttribute(p, attr, &value);
  return rc < 0 ? Code(rc) : std::to_string(value);
}

inline std::string MenuAttr(int bar, int item, int attr) {
  int value = 0;
  const int rc = GetMenuBarAttribute(bar, item, attr, &value);
  return rc < 0 ? Code(rc) : std::to_string(value);
}

// Labels of every item of a list, then its current index: "[a b c]@1".
inline std::string Items(int p, int c) {
  // If both calls fail, these starting values give "[]@-1".
  int count = 0, current = -1;
  GetNumListItems(p, c, &count);
  GetCtrlIndex(p, c, &current);
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    // Text reads the current item only, so each item is made current in turn.
    SetCtrlIndex(p, c, i);
    // Cuts off the quotes that Text adds: 'a' has length 3, and substr(1, 1) leaves a.
    out += (i ? " " : "") + Text(p, c).substr(1, Text(p, c).size() - 2);
  }
  // Puts the index back, so that observing the list does not change what later calls see.
  if (current >= 0) SetCtrlIndex(p, c, current);
  return out + "]@" + std::to_string(current);
}

// An empty part in the middle still adds its space, while empty parts at the front vanish.
inline std::string Cat(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
  return out;
}

}  // namespace agreement
