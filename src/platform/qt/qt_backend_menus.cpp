// Menu-bar operations of the Qt backend.
#include <QMenuBar>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_control.h"
#include "platform/qt/qt_menu_bar.h"
#include "platform/qt/qt_panel.h"
#include "platform/uir.h"

QtMenuBar* QtBackend::FindMenuBar(int menuBar) const {
  auto it = menuBars_.find(menuBar);
  return it == menuBars_.end() ? nullptr : it->second.bar.get();
}

QAction* QtBackend::MenuAction(int menuBar, int item) const {
  QtMenuBar* bar = FindMenuBar(menuBar);
  return bar ? bar->Action(item) : nullptr;
}

// Both the file and the menu bar in it are found before anything changes, so a failed load keeps
// the panel's present menu bar and uses up no handle.
int QtBackend::LoadMenuBar(int panel, const std::string& file, int id) {
  QtPanel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  const UirFile* resources = CachedUirFile(ResourcePath(file));
  if (!resources) return UIE_NO_RESOURCE;
  const UirMenuBar* def = resources->FindMenuBar(id);
  if (!def) return UIE_NO_RESOURCE;
  const int handle = nextHandle_++;
  // The handle is taken first because the callback captures it by value; a chosen item is then
  // queued under the menu bar's handle, not the panel's.
  auto bar = std::make_unique<QtMenuBar>(*def, [this, handle](int item) { Queue(handle, item); });
  // The old handle dies with its entry: if bar 3 is replaced by bar 7, later calls with 3 return
  // UIE_BAD_HANDLE.
  if (p->menuBar != 0) menuBars_.erase(p->menuBar);
  p->Window()->SetMenuBar(bar->Release());
  p->menuBar = handle;
  menuBars_[handle] = MenuBarEntry{std::move(bar), panel};
  // Must come after the entry is stored, since ArmShortcuts looks the bar up by p->menuBar;
  // earlier it would find none and arm keys the menu also uses.
  ArmShortcuts(p);
  return handle;
}

int QtBackend::NewMenuItem(int menuBar, int menu, const std::string& label, int before) {
  QtMenuBar* bar = FindMenuBar(menuBar);
  return bar ? bar->NewItem(menu, label, before) : UIE_BAD_HANDLE;
}

int QtBackend::SetMenuBarAttribute(int menuBar, int item, int attr, int value) {
  QtMenuBar* bar = FindMenuBar(menuBar);
  return bar ? bar->SetAttr(item, attr, value) : UIE_BAD_HANDLE;
}

int QtBackend::GetMenuBarAttribute(int menuBar, int item, int attr, int* value) {
  QtMenuBar* bar = FindMenuBar(menuBar);
  return bar ? bar->GetAttr(item, attr, value) : UIE_BAD_HANDLE;
}

int QtBackend::SetInputMode(int panel, int control, int enabled) {
  // Panels and menu bars share one handle counter, so a match here cannot also be a panel, and
  // control is then a menu item.
  if (QtMenuBar* bar = FindMenuBar(panel)) return bar->SetEnabled(control, enabled != 0);
  // The sense is reversed for a control: enabled 1 sets ATTR_DIMMED to 0.
  return SetCtrlAttribute(panel, control, ATTR_DIMMED, enabled ? 0 : 1);
}
