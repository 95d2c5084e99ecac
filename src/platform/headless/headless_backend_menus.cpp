// Menu-bar operations of the headless backend, and reading menu bars back.
#include <algorithm>

#include "platform/headless/headless_backend.h"

// Only items carry check marks: not separators, nor the titles of menus.
bool HeadlessBackend::Checkable(const MenuBar& bar, const MenuItem& entry) {
  if (entry.separator) return false;
  for (const Menu& menu : bar.menus) {
    // Titles are recognized by address, not by number, so `entry` must be the object stored in
    // `bar`; a copy of a title would pass as an item.
    if (&menu.self == &entry) return false;
  }
  return true;
}

HeadlessBackend::MenuItem* HeadlessBackend::FindMenuItemMutable(int menuBar, int item) {
  auto bar = menuBars_.find(menuBar);
  if (bar == menuBars_.end()) return nullptr;
  for (Menu& menu : bar->second.menus) {
    // Titles and items share one range of numbers within a bar, and the first match wins. The
    // pointer returned points into the bar's vectors, so it should not be kept across NewMenuItem,
    // which may move the items.
    if (menu.self.number == item) return &menu.self;
    for (MenuItem& entry : menu.items) {
      if (entry.number == item) return &entry;
    }
  }
  return nullptr;
}

const HeadlessBackend::MenuItem* HeadlessBackend::FindMenuItem(int menuBar, int item) const {
  // The cast only shares the search, which changes nothing; the result goes out as const again.
  return const_cast<HeadlessBackend*>(this)->FindMenuItemMutable(menuBar, item);
}

int HeadlessBackend::LoadMenuBar(int panel, const std::string& file, int id) {
  Panel* p = FindPanel(panel);
  if (!p) return UIE_BAD_HANDLE;
  const UirFile* resources = Resources(file);
  const UirMenuBar* source = resources ? resources->FindMenuBar(id) : nullptr;
  // Panel and resource are both checked before the old bar is touched, so a failed load leaves the
  // panel with the menu bar it had.
  if (!source) return UIE_NO_RESOURCE;
  MenuBar bar;
  bar.panel = panel;
  // Starts at the bar's own number and rises to the highest one below. A bar 2 with menu 3 and
  // items 4 and 5 ends at 5, so the first item added by NewMenuItem gets 6.
  bar.lastNumber = id;
  for (const UirMenu& m : source->menus) {
    Menu menu;
    menu.self.number = m.number;
    menu.self.label = m.label;
    bar.lastNumber = std::max(bar.lastNumber, m.number);
    for (const UirMenuItem& i : m.items) {
      menu.items.push_back(MenuItem{i.number, i.label, i.separator, i.shortcut, i.checked, i.dimmed});
      bar.lastNumber = std::max(bar.lastNumber, i.number);
    }
    bar.menus.push_back(std::move(menu));
  }
  // A panel has one menu bar: loading another replaces it.
  if (p->menuBar) menuBars_.erase(p->menuBar);
  // A replaced bar's handle is not reused; calls that still use it find no bar and get
  // UIE_BAD_HANDLE. In the panel, 0 stands for no menu bar.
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
  // The end position stands for appending, which is what -1 asks for. Any other number must be
  // that of an item in this same menu; one from another menu is refused.
  auto at = target->items.end();
  if (before != -1) {
    at = std::find_if(target->items.begin(), target->items.end(),
                      [before](const MenuItem& i) { return i.number == before; });
    if (at == target->items.end()) return UIE_BAD_CONTROL;
  }
  // One above every number the bar has used, its own resource number included.
  const int number = ++bar->second.lastNumber;
  // A number is drawn only once all lookups have succeeded, so failed calls leave no gaps.
  MenuItem item;
  item.number = number;
  item.label = label;
  target->items.insert(at, item);
  return number;
}

int HeadlessBackend::SetMenuBarAttribute(int menuBar, int item, int attr, int value) {
  auto bar = menuBars_.find(menuBar);
  if (bar == menuBars_.end()) return UIE_BAD_HANDLE;
  if (item == 0) {  // the whole menu bar
    if (attr != ATTR_DIMMED) return UIE_BAD_ATTRIBUTE;
    bar->second.dimmed = value != 0;
    return 0;
  }
  MenuItem* entry = FindMenuItemMutable(menuBar, item);
  if (!entry) return UIE_BAD_CONTROL;
  switch (attr) {
    case ATTR_DIMMED:
      entry->dimmed = value != 0;
      return 0;
    case ATTR_CHECKED:
      // Dimming works on titles and separators too, but a check mark needs a real item.
      if (!Checkable(bar->second, *entry)) return UIE_BAD_ATTRIBUTE;
      entry->checked = value != 0;
      return 0;
    default:
      return UIE_BAD_ATTRIBUTE;
  }
}

int HeadlessBackend::GetMenuBarAttribute(int menuBar, int item, int attr, int* value) {
  auto bar = menuBars_.find(menuBar);
  if (bar == menuBars_.end()) return UIE_BAD_HANDLE;
  int result;
  if (item == 0) {
    // Item 0 addresses the bar as a whole, which can be dimmed but has no check mark.
    if (attr != ATTR_DIMMED) return UIE_BAD_ATTRIBUTE;
    result = bar->second.dimmed;
  } else {
    const MenuItem* entry = FindMenuItem(menuBar, item);
    if (!entry) return UIE_BAD_CONTROL;
    switch (attr) {
      case ATTR_DIMMED:
        result = entry->dimmed;
        break;
      case ATTR_CHECKED:
        if (!Checkable(bar->second, *entry)) return UIE_BAD_ATTRIBUTE;
        result = entry->checked;
        break;
      default:
        return UIE_BAD_ATTRIBUTE;
    }
  }
  if (value) *value = result;
  return 0;
}

int HeadlessBackend::SetInputMode(int panel, int control, int enabled) {
  // Menu bars are tried first, so a handle found there is not taken for a panel. The flag is
  // inverted, as enabling means not dimmed: enabled 0 sets ATTR_DIMMED to 1. With a menu bar,
  // control 0 dims the whole bar.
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
    // Separators are listed too, and the order is that of the menu, not of the numbers: adding
    // item 6 before item 5 in a menu of 4 and 5 gives 4, 6, 5.
    for (const MenuItem& i : m.items) numbers.push_back(i.number);
  }
  return numbers;
}

int HeadlessBackend::MenuBarOf(int panel) const {
  const Panel* p = FindPanel(panel);
  // 0 means either that the panel has no menu bar or that there is no such panel.
  return p ? p->menuBar : 0;
}
