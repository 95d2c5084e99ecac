// Panels, the user-event queue and the cursor. Controls, graphs, menus, popups and panel state are
// in the other qt_backend_*.cpp files.
#include "platform/qt/qt_backend.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>

#include "platform/qt/qt_control.h"
#include "platform/qt/qt_menu_bar.h"
#include "platform/qt/qt_panel.h"
#include "platform/system.h"
#include "platform/uir.h"

namespace {

// GetUserEvent(0) is polled in a tight loop both while the program idles and while a run works
// between polls. A run shows something (a value, a plot) every few polls; a caller that polled
// kIdlePolls times in a row without showing anything is idle or waiting for the meter, and each
// further empty poll may sleep up to kIdleWaitMs for an event instead of spinning. Anything shown
// ends the sleeping at once, so a replay runs at full speed.
constexpr int kIdlePolls = 1000;
constexpr int kIdleWaitMs = 2;
// While the program shows something between polls (a replay plotting bin after bin), Qt's own event
// processing (which redraws the graphs) is held to about a twentieth of the time: it runs again only
// after kBusyIdleShare times as long as it last took, and at least kBusyProcessMs later. Clicks and
// redraws still come through within a few hundredths of a second, and the window never slows a replay
// by much.
constexpr qint64 kBusyProcessMs = 10;
constexpr qint64 kBusyIdleShare = 19;
constexpr int kPopupShowMs = 250;

}  // namespace

std::string QtBackend::ResourcePath(const std::string& file) {
  // A bare file name is looked up in the program's directory, as the run-time engine does.
  std::string drive, directory, name;
  SplitPath(file, &drive, &directory, &name);
  return drive.empty() && directory.empty() ? MakePathname(GetProjectDir(), file) : file;
}

QtBackend::QtBackend() {
  QObject::connect(&backgroundTimer_, &QTimer::timeout, [this] {
    if (!backgroundWork_ || inBackgroundWork_) return;
    inBackgroundWork_ = true;
    // The work may remove itself: call a copy.
    auto work = backgroundWork_;
    work();
    inBackgroundWork_ = false;
  });
}

QtBackend::~QtBackend() {
  if (busy_) QApplication::restoreOverrideCursor();
  // Children before parents: a parent's window would otherwise take its dialogs with it.
  while (!panels_.empty()) DiscardPanel(panels_.rbegin()->first);
}

QtPanel* QtBackend::FindPanel(int panel) const {
  if (lastPanel_ && panel == lastPanelHandle_) return lastPanel_;
  auto it = panels_.find(panel);
  if (it == panels_.end()) return nullptr;
  lastPanel_ = it->second.get();
  lastPanelHandle_ = panel;
  return lastPanel_;
}

QtPanelWindow* QtBackend::PanelWindow(int panel) const {
  QtPanel* p = FindPanel(panel);
  return p ? p->Window() : nullptr;
}

int QtBackend::FindControl(int panel, int control, QtControl** out) const {
  QtPanel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  QtControl* c = p->Control(control);
  if (!c) return UIE_BAD_CONTROL;
  *out = c;
  return 0;
}

void QtBackend::Queue(int panel, int control, bool close) { events_.push_back({panel, control, close}); }

void QtBackend::CloseRequested(int panel) {
  QtPanel* p = FindPanel(panel);
  if (!p) return;
  if (p->menuBar != 0) {
    if (closeMenuItem_ != 0 && p->parentHandle == 0) Queue(p->menuBar, closeMenuItem_, true);
    return;
  }
  // A dialog: its close button is its Cancel (or Done) button, the one Escape presses.
  const QKeySequence escape(Qt::Key_Escape);
  for (const auto& [number, control] : p->Controls()) {
    if (!control->Shortcut().empty() && QKeySequence(QString::fromStdString(control->Shortcut())) == escape) {
      Queue(panel, number);
      return;
    }
  }
}

int QtBackend::LoadPanel(int parent, const std::string& file, int id) {
  QtPanelWindow* parentWindow = nullptr;
  if (parent != 0) {
    QtPanel* p = FindPanel(parent);
    if (!p) return UIE_BAD_HANDLE;
    parentWindow = p->Window();
  }
  std::string error;
  const UirFile* resources = CachedUirFile(ResourcePath(file), &error);
  if (!resources) {
    // A missing file is the caller's to report; a damaged one deserves the parser's reason.
    if (QFileInfo::exists(QString::fromStdString(ResourcePath(file)))) std::fprintf(stderr, "marsolt: %s\n", error.c_str());
    return UIE_NO_RESOURCE;
  }
  const UirPanel* def = resources->FindPanel(id);
  if (!def) return UIE_NO_RESOURCE;
  const int handle = nextHandle_++;
  auto panel = std::make_unique<QtPanel>(*def, parentWindow, [this, handle](int control) { Queue(handle, control); });
  panel->parentHandle = parent;
  panel->Window()->SetCloseHandler([this, handle] { CloseRequested(handle); });
  panels_[handle] = std::move(panel);
  return handle;
}

int QtBackend::DisplayPanel(int panel) {
  QtPanel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  p->Window()->show();
  p->Window()->raise();
  return 0;
}

int QtBackend::HidePanel(int panel) {
  QtPanel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  p->Window()->hide();
  return 0;
}

int QtBackend::DiscardPanel(int panel) {
  QtPanel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  std::vector<int> children;
  for (const auto& [handle, other] : panels_) {
    if (other->parentHandle == panel) children.push_back(handle);
  }
  for (int child : children) DiscardPanel(child);
  std::erase(popups_, panel);
  if (p->menuBar != 0) menuBars_.erase(p->menuBar);
  std::erase_if(events_, [panel](const Event& event) { return event.panel == panel; });
  lastGraph_ = nullptr;
  lastPanel_ = nullptr;
  panels_.erase(panel);
  return 0;
}

int QtBackend::InstallPopup(int panel) {
  QtPanel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  QtPanelWindow* window = p->Window();
  // Qt applies a change of modality only to a window that is shown afresh.
  window->hide();
  window->setWindowModality(Qt::ApplicationModal);
  window->show();
  window->raise();
  window->activateWindow();
  p->popup = true;
  std::erase(popups_, panel);
  popups_.push_back(panel);
  // The caller usually goes on working without polling (a please-wait notice): let the window
  // system map the popup and draw it before returning, waiting a moment at most.
  QElapsedTimer shown;
  shown.start();
  do {
    QtControl::ShowHeldTexts();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
  } while (window->windowHandle() && !window->windowHandle()->isExposed() && shown.elapsed() < kPopupShowMs);
  window->repaint();
  return 0;
}

int QtBackend::RemovePopup(int panel) {
  if (panel == 0) {
    if (popups_.empty()) return UIE_BAD_HANDLE;
    panel = popups_.back();
  }
  QtPanel* p = FindPanel(panel);
  if (!p || !p->popup) return UIE_BAD_HANDLE;
  p->Window()->hide();
  p->Window()->setWindowModality(Qt::NonModal);
  p->popup = false;
  std::erase(popups_, panel);
  return 0;
}

int QtBackend::SetPanelAttribute(int panel, int attr, int value) {
  QtPanel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  QtPanelWindow* window = p->Window();
  // A child panel's place is relative to its parent's content area.
  const QtPanel* parent = FindPanel(p->parentHandle);
  const int originTop = parent ? parent->Window()->ContentTop() : 0;
  const int originLeft = parent ? parent->Window()->ContentLeft() : 0;
  switch (attr) {
    case ATTR_TOP:
      window->SetContentPosition(originTop + value, window->ContentLeft());
      return 0;
    case ATTR_LEFT:
      window->SetContentPosition(window->ContentTop(), originLeft + value);
      return 0;
    case ATTR_HEIGHT:
      window->SetContentSize(window->ContentWidth(), std::max(0, value));
      return 0;
    case ATTR_WIDTH:
      window->SetContentSize(std::max(0, value), window->ContentHeight());
      return 0;
    case ATTR_VISIBLE:
      window->setVisible(value != 0);
      return 0;
    case ATTR_DIMMED:
      window->Content()->setEnabled(value == 0);
      return 0;
    case ATTR_MIN_HEIGHT:
      window->SetMinimumContentSize(window->MinimumContentWidth(), std::max(0, value));
      return 0;
    case ATTR_MIN_WIDTH:
      window->SetMinimumContentSize(std::max(0, value), window->MinimumContentHeight());
      return 0;
    default:
      return UIE_BAD_ATTRIBUTE;
  }
}

int QtBackend::SetPanelAttributeText(int panel, int attr, const std::string& value) {
  QtPanel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  if (attr != ATTR_TITLE) return UIE_BAD_ATTRIBUTE;
  p->Window()->setWindowTitle(QString::fromStdString(value));
  return 0;
}

int QtBackend::GetPanelAttribute(int panel, int attr, int* value) {
  QtPanel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  QtPanelWindow* window = p->Window();
  int result = 0;
  switch (attr) {
    case ATTR_TOP: {
      const QtPanel* parent = FindPanel(p->parentHandle);
      result = window->ContentTop() - (parent ? parent->Window()->ContentTop() : 0);
      break;
    }
    case ATTR_LEFT: {
      const QtPanel* parent = FindPanel(p->parentHandle);
      result = window->ContentLeft() - (parent ? parent->Window()->ContentLeft() : 0);
      break;
    }
    case ATTR_HEIGHT:
      result = window->ContentHeight();
      break;
    case ATTR_WIDTH:
      result = window->ContentWidth();
      break;
    case ATTR_VISIBLE:
      result = window->isVisible() ? 1 : 0;
      break;
    case ATTR_DIMMED:
      result = window->Content()->isEnabled() ? 0 : 1;
      break;
    case ATTR_MIN_HEIGHT:
      result = window->MinimumContentHeight();
      break;
    case ATTR_MIN_WIDTH:
      result = window->MinimumContentWidth();
      break;
    default:
      return UIE_BAD_ATTRIBUTE;
  }
  if (value) *value = result;
  return 0;
}

void QtBackend::WaitBriefly() { SleepForEvents(kIdleWaitMs); }

void QtBackend::SleepForEvents(int ms) {
  wakeTimer_.setSingleShot(true);
  wakeTimer_.start(std::max(ms, 0));
  QtControl::ShowHeldTexts();
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  wakeTimer_.stop();
}

bool QtBackend::PanelShown(int panel) const {
  // A child panel is a dialog window: shown or hidden whatever its parent is.
  QtPanel* p = FindPanel(panel);
  return p && p->Window()->isVisible();
}

int QtBackend::TopPopup() const {
  for (auto it = popups_.rbegin(); it != popups_.rend(); ++it) {
    QtPanel* p = FindPanel(*it);
    if (p && p->Window()->isVisible()) return *it;
  }
  return 0;
}

bool QtBackend::UserCanOperate(int panel, int control) const {
  QtPanel* p = FindPanel(panel);
  QtControl* c = p ? p->Control(control) : nullptr;
  if (!c || !c->Operable() || !p->Window()->Content()->isEnabled() || !PanelShown(panel)) return false;
  const int popup = TopPopup();
  return popup == 0 || popup == panel;
}

bool QtBackend::UserCanClose(int panel) const {
  const int popup = TopPopup();
  return PanelShown(panel) && (popup == 0 || popup == panel);
}

bool QtBackend::UserCanChoose(int menuBar, int item) const {
  auto entry = menuBars_.find(menuBar);
  return entry != menuBars_.end() && entry->second.bar->Choosable(item) && PanelShown(entry->second.panel) &&
         TopPopup() == 0;
}

bool QtBackend::TakeEvent(int* panel, int* control) {
  while (!events_.empty()) {
    const Event event = events_.front();
    events_.pop_front();
    const int p = event.panel;
    const int c = event.control;
    // What was queued before the program dimmed, hid or covered it is no longer the user's to do. A
    // window's close request gets through a dimmed close item: the program decides what it means.
    const bool menu = menuBars_.count(p) != 0;
    if (event.close) {
      if (!menu || !UserCanClose(menuBars_.at(p).panel)) continue;
    } else if (menu ? !UserCanChoose(p, c) : !UserCanOperate(p, c)) {
      continue;
    }
    idlePolls_ = 0;
    if (panel) *panel = p;
    if (control) *control = c;
    return true;
  }
  return false;
}

int QtBackend::GetUserEvent(int wait, int* panel, int* control) {
  // A poll that finds nothing queued need not look at Qt's events each time: a loop that has nothing
  // to do sleeps in WaitForEvents (or, polling on, in WaitBriefly below), which processes them.
  if (wait != 0 || processedAt_ < 0.0 || CoarseTimer() - processedAt_ >= processPause_) {
    QElapsedTimer took;
    took.start();
    QtControl::ShowHeldTexts();
    QCoreApplication::processEvents();
    processPause_ = std::max(kBusyProcessMs, kBusyIdleShare * took.elapsed()) / 1000.0;
    processedAt_ = CoarseTimer();
  }
  while (!TakeEvent(panel, control)) {
    if (wait == 0) {
      idlePolls_ = activity_ == activityAtLastPoll_ ? idlePolls_ + 1 : 0;
      activityAtLastPoll_ = activity_;
      if (idlePolls_ < kIdlePolls) return 0;
      WaitBriefly();
      return TakeEvent(panel, control) ? 1 : 0;
    }
    QtControl::ShowHeldTexts();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return 1;
}

void QtBackend::WaitForEvents(double seconds) {
  if (seconds <= 0.0 || !events_.empty()) return;
  SleepForEvents(static_cast<int>(seconds * 1000.0 + 0.5));
}

void QtBackend::SetBackgroundWork(std::function<void()> work, double seconds) {
  backgroundWork_ = std::move(work);
  if (!backgroundWork_) {
    backgroundTimer_.stop();
    return;
  }
  backgroundTimer_.start(std::clamp(static_cast<int>(seconds * 1000.0 + 0.5), 1, 60000));
}

void QtBackend::ProcessSystemEvents() {
  QtControl::ShowHeldTexts();
  QCoreApplication::processEvents();
}

void QtBackend::SetMouseCursor(Cursor cursor) {
  const bool busy = cursor == Cursor::Busy;
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  } else {
    QApplication::restoreOverrideCursor();
  }
}

int QtBackend::GetScreenArea(int* top, int* left, int* height, int* width) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return UIE_BAD_HANDLE;
  const QRect area = screen->availableGeometry();
  if (top) *top = area.top();
  if (left) *left = area.left();
  if (height) *height = area.height();
  if (width) *width = area.width();
  return 0;
}

QWidget* QtBackend::DialogParent() const {
  for (auto it = popups_.rbegin(); it != popups_.rend(); ++it) {
    QtPanel* p = FindPanel(*it);
    if (p && p->Window()->isVisible()) return p->Window();
  }
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (const auto& [handle, panel] : panels_) {
    if (panel->parentHandle == 0 && panel->Window()->isVisible()) return panel->Window();
  }
  return nullptr;
}
