// Panels, lookups and the user-event queue of the headless backend, and reading panels back. Controls,
// graphs, menus, popups and panel state are in the other headless_backend_*.cpp files.
#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/headless/headless_backend_internal.h"
#include "platform/system.h"

using headless::IsListKind;
using headless::IsOperableKind;
using headless::IsPlotKind;
using headless::IsTextKind;

HeadlessBackend* HeadlessBackend::InstallHeadless() {
  auto backend = std::make_unique<HeadlessBackend>();
  // The pointer is read before the move, because moving leaves backend empty.
  HeadlessBackend* raw = backend.get();
  SetUiBackend(std::move(backend));
  return raw;
}

// ---- lookups ----

HeadlessBackend::Panel* HeadlessBackend::FindPanel(int panel) {
  // The pointer leads into a std::map node: loading or discarding other panels leaves it valid,
  // discarding this one does not.
  auto it = panels_.find(panel);
  return it == panels_.end() ? nullptr : &it->second;
}

const HeadlessBackend::Panel* HeadlessBackend::FindPanel(int panel) const {
  auto it = panels_.find(panel);
  return it == panels_.end() ? nullptr : &it->second;
}

HeadlessBackend::Control* HeadlessBackend::FindControl(int panel, int control, int* status) {
  // The panel is checked before the control, so a bad panel gives UIE_BAD_HANDLE whatever the
  // control number. On success *status is left as the caller set it.
  Panel* p = FindPanel(panel);
  if (!p) {
    *status = UIE_BAD_HANDLE;
    return nullptr;
  }
  auto it = p->controls.find(control);
  if (it == p->controls.end()) {
    *status = UIE_BAD_CONTROL;
    return nullptr;
  }
  return &it->second;
}

const HeadlessBackend::Control* HeadlessBackend::FindControl(int panel, int control) const {
  const Panel* p = FindPanel(panel);
  if (!p) return nullptr;
  auto it = p->controls.find(control);
  return it == p->controls.end() ? nullptr : &it->second;
}

const UirFile* HeadlessBackend::Resources(const std::string& file) {
  std::string path = file;
  std::string drive, dir, name;
  SplitPath(file, &drive, &dir, &name);
  // Only a bare name is looked up in the project directory; a name with a drive or directory part
  // is passed on unchanged.
  if (drive.empty() && dir.empty()) path = MakePathname(GetProjectDir(), file);
  std::string error;
  const UirFile* resources = CachedUirFile(path, &error);
  // A missing file is the caller's to report; a malformed one needs its line number seen.
  if (!resources && GetFileInfo(path, nullptr) == 1) std::fprintf(stderr, "headless: %s\n", error.c_str());
  return resources;
}

void HeadlessBackend::Activate(int panel) {
  // Taking out the old entry first keeps each panel in the list at most once: with {2, 5, 7},
  // activating 2 gives {5, 7, 2}.
  shownOrder_.erase(std::remove(shownOrder_.begin(), shownOrder_.end(), panel), shownOrder_.end());
  shownOrder_.push_back(panel);
}

// ---- panels ----

int HeadlessBackend::LoadPanel(int parent, const std::string& file, int id) {
  // Parent 0 means a top-level panel; any other parent must already be loaded. The failure returns
  // come before anything is stored, so a failed load uses up no handle.
  if (parent != 0 && !FindPanel(parent)) return UIE_BAD_HANDLE;
  const UirFile* resources = Resources(file);
  const UirPanel* source = resources ? resources->FindPanel(id) : nullptr;
  if (!source) return UIE_NO_RESOURCE;

  Panel panel;
  panel.resourceId = id;
  panel.name = source->name;
  panel.parent = parent;
  panel.title = source->title;
  panel.top = source->top;
  panel.left = source->left;
  panel.height = source->height;
  panel.width = source->width;
  for (const UirControl& c : source->controls) {
    Control control;
    // The whole definition is kept beside the working fields, so later changes to those leave the
    // loaded state available for a reset.
    control.def = c;
    control.number = c.number;
    control.kind = c.kind;
    control.top = c.top;
    control.left = c.left;
    control.height = c.height;
    control.width = c.width;
    control.label = c.Option("label");
    control.visible = c.IntOption("visible", 1) != 0;
    control.dimmed = c.IntOption("dimmed", 0) != 0;
    control.shortcut = c.Option("shortcut");
    control.textColor = c.IntOption("color", control.textColor);
    // The fallback colour depends on the kind: LEDs and toggles each have their own, every other
    // kind gets the button colour. An oncolor option in the resource overrides it.
    control.frameColor = c.IntOption("oncolor", c.kind == CtrlKind::Led      ? kUirLedOnColor
                                                             : c.kind == CtrlKind::Toggle ? kUirToggleOnColor
                                                                                          : kUirButtonColor);
    control.precision = c.IntOption("precision", control.precision);
    control.xname = c.Option("xname");
    control.yname = c.Option("yname");
    control.plotAreaWidth = c.width;
    if (IsPlotKind(c.kind)) InitPlotControl(control, c);
    std::vector<std::string> items = c.Items();
    // Items loaded from the resource get their position as value: three labels have the values 0,
    // 1 and 2, all unchecked.
    for (std::size_t i = 0; i < items.size(); ++i) control.items.push_back({items[i], static_cast<int>(i), false});
    ResetValue(&control);
    // emplace keeps an existing entry, so if two controls share a number the first one in the
    // resource stays.
    panel.controls.emplace(c.number, std::move(control));
  }
  int handle = nextHandle_++;
  panels_.emplace(handle, std::move(panel));
  return handle;
}

int HeadlessBackend::DisplayPanel(int panel) {
  Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  // Showing a panel that is already visible still moves it to the end of shownOrder_. The popup
  // stack is not touched, so a plain display does not get past an installed popup.
  p->visible = true;
  Activate(panel);
  return 0;
}

int HeadlessBackend::HidePanel(int panel) {
  Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  // The panel stays loaded and, if it was installed as a popup, stays on popupStack_. TopPopup
  // passes over hidden entries, so it no longer blocks other panels.
  p->visible = false;
  shownOrder_.erase(std::remove(shownOrder_.begin(), shownOrder_.end(), panel), shownOrder_.end());
  return 0;
}

int HeadlessBackend::DiscardPanel(int panel) {
  if (!FindPanel(panel)) return UIE_BAD_HANDLE;
  // Child panels go with their parent, as does the menu bar.
  std::vector<int> children;
  // The children are collected before any is discarded: each recursive call erases from panels_
  // and would invalidate the iterator of this loop.
  for (const auto& [handle, p] : panels_) {
    if (p.parent == panel) children.push_back(handle);
  }
  for (int child : children) DiscardPanel(child);
  Panel* p = FindPanel(panel);
  if (p->menuBar) menuBars_.erase(p->menuBar);
  // Events already queued for the panel or its menu bar stay in events_; GetUserEvent drops them
  // when their turn comes, since the handle is no longer found.
  panels_.erase(panel);
  shownOrder_.erase(std::remove(shownOrder_.begin(), shownOrder_.end(), panel), shownOrder_.end());
  popupStack_.erase(std::remove(popupStack_.begin(), popupStack_.end(), panel), popupStack_.end());
  return 0;
}

int HeadlessBackend::InstallPopup(int panel) {
  Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  p->visible = true;
  // Installing a popup again moves it to the top instead of listing it twice: {3, 5} becomes {5,
  // 3} when 3 is installed.
  popupStack_.erase(std::remove(popupStack_.begin(), popupStack_.end(), panel), popupStack_.end());
  popupStack_.push_back(panel);
  Activate(panel);
  return 0;
}

int HeadlessBackend::RemovePopup(int panel) {
  // Panel 0 stands for the newest popup on the stack, whether or not it is visible. Any other
  // handle may be taken from the middle of the stack.
  if (panel == 0) {
    if (popupStack_.empty()) return UIE_BAD_HANDLE;
    panel = popupStack_.back();
  }
  auto it = std::find(popupStack_.begin(), popupStack_.end(), panel);
  if (it == popupStack_.end()) return UIE_BAD_HANDLE;
  popupStack_.erase(it);
  // DiscardPanel takes a panel off the stack, so a handle found there is still loaded and
  // HidePanel succeeds.
  return HidePanel(panel);
}

int HeadlessBackend::SetPanelAttribute(int panel, int attr, int value) {
  Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  switch (attr) {
    // Visibility goes through the two methods rather than the flag alone, which keeps shownOrder_
    // in step with it.
    case ATTR_VISIBLE: return value ? DisplayPanel(panel) : HidePanel(panel);
    case ATTR_DIMMED: p->dimmed = value != 0; return 0;
    case ATTR_TOP: p->top = value; return 0;
    case ATTR_LEFT: p->left = value; return 0;
    // The size is held to the largest of zero, the minimum and the value: with a minimum of 100,
    // 40 gives 100; with no minimum, -5 gives 0.
    case ATTR_HEIGHT: p->height = std::max({0, p->minHeight, value}); return 0;
    case ATTR_WIDTH: p->width = std::max({0, p->minWidth, value}); return 0;
    case ATTR_MIN_HEIGHT:
      p->minHeight = std::max(0, value);
      // Raising the minimum also grows a smaller panel: height 80 becomes 120 with a minimum of
      // 120. Lowering it again leaves the height at 120.
      p->height = std::max(p->height, p->minHeight);
      return 0;
    case ATTR_MIN_WIDTH:
      p->minWidth = std::max(0, value);
      p->width = std::max(p->width, p->minWidth);
      return 0;
    default: return UIE_BAD_ATTRIBUTE;
  }
}

int HeadlessBackend::SetPanelAttributeText(int panel, int attr, const std::string& value) {
  Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  if (attr != ATTR_TITLE) return UIE_BAD_ATTRIBUTE;
  p->title = value;
  return 0;
}

int HeadlessBackend::GetPanelAttribute(int panel, int attr, int* value) {
  const Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  int result;
  switch (attr) {
    case ATTR_VISIBLE: result = p->visible; break;
    case ATTR_DIMMED: result = p->dimmed; break;
    case ATTR_TOP: result = p->top; break;
    case ATTR_LEFT: result = p->left; break;
    case ATTR_HEIGHT: result = p->height; break;
    case ATTR_WIDTH: result = p->width; break;
    case ATTR_MIN_HEIGHT: result = p->minHeight; break;
    case ATTR_MIN_WIDTH: result = p->minWidth; break;
    default: return UIE_BAD_ATTRIBUTE;
  }
  // A null value is allowed, so a caller can test the handle and attribute by the status alone.
  if (value) *value = result;
  return 0;
}

// ---- events ----

int HeadlessBackend::PushControlEvent(int panel, int control) {
  // Only existence and kind are checked here. Whether the control is shown, undimmed and not
  // behind a popup is checked when GetUserEvent takes the event, so a script may queue a click
  // before the panel is displayed.
  int status = 0;
  const Control* c = FindControl(panel, control, &status);
  if (!c) return status;
  if (!IsOperableKind(c->kind)) return UIE_BAD_CONTROL;
  events_.push_back({panel, control, false});
  return 0;
}

int HeadlessBackend::PushMenuEvent(int menuBar, int item) {
  auto bar = menuBars_.find(menuBar);
  if (bar == menuBars_.end()) return UIE_BAD_HANDLE;
  const MenuItem* entry = FindMenuItem(menuBar, item);
  bool title = false;
  // FindMenuItem finds menus as well as their items, so a number that belongs to a menu title has
  // to be singled out here.
  for (const Menu& menu : bar->second.menus) title = title || menu.self.number == item;
  if (!entry || entry->separator || title) return UIE_BAD_CONTROL;
  events_.push_back({menuBar, item, false});
  return 0;
}

int HeadlessBackend::PushCloseEvent(int panel) {
  const Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  // A panel with a menu bar closes through the close item alone; its controls are not searched for
  // an Esc shortcut.
  if (p->menuBar != 0) {
    if (closeMenuItem_ == 0 || !FindMenuItem(p->menuBar, closeMenuItem_)) return UIE_BAD_CONTROL;
    // The close flag makes GetUserEvent test the window with UserCanClose instead of the item with
    // UserCanChoose, which is how a dimmed close item still gets through.
    events_.push_back({p->menuBar, closeMenuItem_, true});
    return 0;
  }
  // The map runs in ascending control number, so the lowest-numbered Esc control is used. Its
  // event is an ordinary click and is dropped if that control is dimmed or hidden when taken.
  for (const auto& [number, control] : p->controls) {
    if (control.shortcut == "Esc") {
      events_.push_back({panel, number, false});
      return 0;
    }
  }
  return UIE_BAD_CONTROL;
}

bool HeadlessBackend::PanelShown(int panel) const {
  // A child panel is a window of its own: shown or hidden whatever its parent is.
  const Panel* p = FindPanel(panel);
  return p && p->visible;
}

int HeadlessBackend::TopPopup() const {
  // The search runs from the newest popup down and skips hidden ones: with {4, 7} and 7 hidden,
  // the result is 4.
  for (auto it = popupStack_.rbegin(); it != popupStack_.rend(); ++it) {
    const Panel* p = FindPanel(*it);
    if (p && p->visible) return *it;
  }
  return 0;
}

bool HeadlessBackend::UserCanOperate(int panel, int control) const {
  const Panel* p = FindPanel(panel);
  const Control* c = FindControl(panel, control);
  if (!p || !c || p->dimmed || !PanelShown(panel) || !c->visible || c->dimmed) return false;
  // A shown popup blocks every panel except itself, including popups lower in the stack.
  const int popup = TopPopup();
  return popup == 0 || popup == panel;
}

bool HeadlessBackend::UserCanChoose(int menuBar, int item) const {
  auto bar = menuBars_.find(menuBar);
  // Unlike UserCanClose, this refuses under any shown popup, even when the popup is the bar's own
  // panel.
  if (bar == menuBars_.end() || bar->second.dimmed || !PanelShown(bar->second.panel) || TopPopup() != 0) return false;
  for (const Menu& menu : bar->second.menus) {
    for (const MenuItem& entry : menu.items) {
      if (entry.number == item) return !menu.self.dimmed && !entry.dimmed && !entry.separator;
    }
  }
  return false;
}

bool HeadlessBackend::UserCanClose(int panel) const {
  const int popup = TopPopup();
  return PanelShown(panel) && (popup == 0 || popup == panel);
}

void HeadlessBackend::WaitForEvents(double seconds) {
  constexpr double kLongestNap = 0.002;
  if (seconds > 0.0 && events_.empty()) {
    // The nap ends after 2 ms at most, however long the caller asked for: 5 seconds gives 0.002,
    // 0.001 stays 0.001. With an event queued there is no sleep.
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, kLongestNap)));
  }
}

// The interval is ignored: the work is done at fixed points, such as each round of a scripted
// wait, not by a timer.
void HeadlessBackend::SetBackgroundWork(std::function<void()> work, double) { backgroundWork_ = std::move(work); }

void HeadlessBackend::DoBackgroundWork() {
  // The flag stops the work from being entered again when it does something that itself asks for
  // background work.
  if (!backgroundWork_ || inBackgroundWork_) return;
  inBackgroundWork_ = true;
  // The work may remove itself: call a copy.
  auto work = backgroundWork_;
  work();
  inBackgroundWork_ = false;
}

int HeadlessBackend::GetUserEvent(int wait, int* panel, int* control) {
  // The hook gets its turn even when wait is 0, and before the queue is read, so what it queues
  // can be returned by this call.
  if (events_.empty() && idleHook_) {
    // The hook may replace itself: call a copy.
    auto hook = idleHook_;
    hook(*this);
  }
  if (wait && backgroundWork_) {
    // A dialog the program keeps working behind: the scripted user takes their time.
    constexpr double kNap = 0.002;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                std::chrono::duration<double>(kLongestScriptedWait));
    // All conditions are tested again each round, because the work or the hook may queue an event
    // or remove either function. The steady clock keeps the limit independent of changes to the
    // system time.
    while (events_.empty() && idleHook_ && backgroundWork_ && std::chrono::steady_clock::now() < deadline) {
      DoBackgroundWork();
      std::this_thread::sleep_for(std::chrono::duration<double>(kNap));
      auto hook = idleHook_;
      hook(*this);
    }
  }
  // Events are taken in order until one is possible; impossible ones are used up on the way, so
  // one call may drop several.
  while (!events_.empty()) {
    const Event event = events_.front();
    events_.pop_front();
    const int p = event.panel;
    const int c = event.control;
    // Panels and menu bars share one handle counter, so this lookup tells the two kinds of event
    // apart. An event for a discarded menu bar falls to the panel tests and fails there.
    const bool menu = menuBars_.count(p) != 0;
    const bool possible = event.close ? menu && UserCanClose(menuBars_.at(p).panel)
                                      : (menu ? UserCanChoose(p, c) : UserCanOperate(p, c));
    if (!possible) {
      // The scripted click landed where a user could not click: gone, hidden, dimmed or behind a popup.
      std::fprintf(stderr, "headless: dropped the user event of %s %d of %s %d: the user could not operate it\n",
                   menu ? "item" : "control", c, menu ? "menu bar" : "panel", p);
      continue;
    }
    if (panel) *panel = p;
    if (control) *control = c;
    return 1;
  }
  // This is reached with an empty queue, also when events were queued but all of them were dropped
  // above.
  if (wait) std::fputs("headless: GetUserEvent would wait forever: no user event queued\n", stderr);
  return 0;
}

// ---- reading back ----

std::vector<int> HeadlessBackend::LoadedPanels() const {
  std::vector<int> handles;
  // Handles only grow and the map is sorted by them, so this is also the order of loading.
  for (const auto& [handle, panel] : panels_) handles.push_back(handle);
  return handles;
}

std::vector<int> HeadlessBackend::VisiblePanels() const {
  std::vector<int> handles;
  for (const auto& [handle, panel] : panels_) {
    if (panel.visible) handles.push_back(handle);
  }
  return handles;
}

bool HeadlessBackend::IsPanelVisible(int panel) const {
  const Panel* p = FindPanel(panel);
  return p && p->visible;
}

int HeadlessBackend::PanelResourceId(int panel) const {
  const Panel* p = FindPanel(panel);
  return p ? p->resourceId : -1;
}

int HeadlessBackend::ActivePanel() const {
  // An installed popup comes before any panel displayed later: with popup 4 installed, displaying
  // 9 still gives 4.
  if (!popupStack_.empty()) return popupStack_.back();
  return shownOrder_.empty() ? 0 : shownOrder_.back();
}

int HeadlessBackend::ActiveCtrl(int panel) const {
  const Panel* p = FindPanel(panel);
  return p ? p->activeCtrl : -1;
}
