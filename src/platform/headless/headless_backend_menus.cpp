// Menu-bar operations of the headless backend, and reading menu bars back.
#include <algorithm>

#include "platform/headless/headless_backend.h"

HeadlessBackend::MenuItem* HeadlessBackend::FindMenuItemMutable(int menuBar, int item) {
  auto bar = menuBars_.find(menuBar);
  if (bar == menuBars_.end()) return nullptr;
  for (Menu& menu : bar->second.menus) {
    if (menu.self.number == item) return &menu.self;
    for (MenuItem& entry : menu.items) {
      if (entry.number == item) return &entry;
    }
  }
  return nullptr;
}

const HeadlessBackend::MenuItem* HeadlessBackend::FindMenuItem(int menuBar, int item) const {
  return const_cast<HeadlessBackend*>(this)->FindMenuItemMutable(menuBar, item);
}

int HeadlessBackend::LoadMenuBar(int panel, const std::string& file, int id) {
  Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  const UirFile* resources = Resources(file);
  const UirMenuBar* source = resources ? resources->FindMenuBar(id) : nullptr;
  if (!source) return UIE_NO_RESOURCE;
  MenuBar bar;
  bar.panel = panel;
  for (const UirMenu& m : source->menus) {
    Menu menu;
    menu.self.number = m.number;
    menu.self.label = m.label;
    for (const UirMenuItem& i : m.items) {
      menu.items.push_back(MenuItem{i.number, i.label, i.separator, i.shortcut, i.checked, i.dimmed});
    }
    bar.menus.push_back(std::move(menu));
  }
  // A panel has one menu bar: loading another replaces it.
  if (p->menuBar) menuBars_.erase(p->menuBar);
  int handle = nextHandle_++;
  menuBars_.emplace(handle, std::move(bar));
  p->menuBar = handle;
  return handle;
}

int HeadlessBackend::NewMenuItem(int menuBar, int menu, const std::string& label, int before) {
  auto bar = menuBars_.find(menuBar);
  if (bar == menuBars_.end()) return UIE_BAD_HANDLE;
  auto target = std::find_if(bar->second.menus.begin(), bar->second.menus.end(),
                             [menu](const Menu& m) { return m.self.number == menu; });
  if (target == bar->second.menus.end()) return UIE_BAD_CONTROL;
  auto at = target->items.end();
  if (before != -1) {
    at = std::find_if(target->items.begin(), target->items.end(),
                      [before](const MenuItem& i) { return i.number == before; });
    if (at == target->items.end()) return UIE_BAD_CONTROL;
  }
  int number = menuBar;  // numbers of one bar never collide with its handle or its items
  for (const Menu& m : bar->second.menus) {
    number = std::max(number, m.self.number);
    for (const MenuItem& i : m.items) number = std::max(number, i.number);
  }
  ++number;
  MenuItem item;
  item.number = number;
  item.label = label;
  target->items.insert(at, item);
  return number;
}

int HeadlessBackend::SetMenuBarAttribute(int menuBar, int item, int attr, int value) {
  if (menuBars_.find(menuBar) == menuBars_.end()) return UIE_BAD_HANDLE;
  MenuItem* entry = FindMenuItemMutable(menuBar, item);
  if (!entry) return UIE_BAD_CONTROL;
  switch (attr) {
    case ATTR_DIMMED: entry->dimmed = value != 0; return 0;
    case ATTR_CHECKED: entry->checked = value != 0; return 0;
    default: return UIE_BAD_ATTRIBUTE;
  }
}

int HeadlessBackend::GetMenuBarAttribute(int menuBar, int item, int attr, int* value) {
  if (menuBars_.find(menuBar) == menuBars_.end()) return UIE_BAD_HANDLE;
  const MenuItem* entry = FindMenuItem(menuBar, item);
  if (!entry) return UIE_BAD_CONTROL;
  int result;
  switch (attr) {
    case ATTR_DIMMED: result = entry->dimmed; break;
    case ATTR_CHECKED: result = entry->checked; break;
    default: return UIE_BAD_ATTRIBUTE;
  }
  if (value) *value = result;
  return 0;
}

int HeadlessBackend::SetInputMode(int panel, int control, int enabled) {
  if (menuBars_.count(panel)) return SetMenuBarAttribute(panel, control, ATTR_DIMMED, !enabled);
  return SetCtrlAttribute(panel, control, ATTR_DIMMED, !enabled);
}

// ---- reading back ----

std::vector<int> HeadlessBackend::MenuItemNumbers(int menuBar, int menu) const {
  std::vector<int> numbers;
  auto bar = menuBars_.find(menuBar);
  if (bar == menuBars_.end()) return numbers;
  for (const Menu& m : bar->second.menus) {
    if (m.self.number != menu) continue;
    for (const MenuItem& i : m.items) numbers.push_back(i.number);
  }
  return numbers;
}

int HeadlessBackend::MenuBarOf(int panel) const {
  const Panel* p = FindPanel(panel);
  return p ? p->menuBar : 0;
}
