/*
 * Builds a QMenuBar from its description and keeps maps from numbers to menus, actions and check
 * marks. Both the constructor and NewItem create entries through AddAction, which connects each
 * item's click to the `chosen` callback. Attribute calls look the action up by number, with
 * checked_ holding the program's own idea of each mark. The widget belongs to this object until
 * Release() passes it on.
 */
#include "platform/qt/qt_menu_bar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

#include "platform/platform.h"

QtMenuBar::QtMenuBar(const UirMenuBar& def, std::function<void(int)> chosen)
    : bar_(new QMenuBar), chosen_(std::move(chosen)) {
  bar_->setObjectName(QString::fromStdString(def.name));
  bar_->setNativeMenuBar(false);
  // New items are numbered above the bar and everything loaded: a bar 1 with menu 2 and items 3
  // and 14 makes the next number 15.
  nextNumber_ = def.number + 1;
  for (const UirMenu& menuDef : def.menus) {
    QMenu* menu = bar_->addMenu(QString::fromStdString(menuDef.label));
    menu->setObjectName(QString::fromStdString(menuDef.name));
    menus_[menuDef.number] = menu;
    actions_[menuDef.number] = menu->menuAction();
    nextNumber_ = std::max(nextNumber_, menuDef.number + 1);
    for (const UirMenuItem& item : menuDef.items) {
      AddAction(menu, item, nullptr);
      nextNumber_ = std::max(nextNumber_, item.number + 1);
    }
  }
}

QtMenuBar::~QtMenuBar() {
  // Once released, the bar is deleted by its new owner.
  if (!released_) delete bar_.data();
}

QMenuBar* QtMenuBar::Release() {
  released_ = true;
  return bar_;
}

QAction* QtMenuBar::AddAction(QMenu* menu, const UirMenuItem& item, QAction* before) {
  QAction* action = nullptr;
  if (item.separator) {
    action = new QAction(menu);
    action->setSeparator(true);
  } else {
    action = new QAction(QString::fromStdString(item.label), menu);
    if (!item.shortcut.empty()) action->setShortcut(QKeySequence(QString::fromStdString(item.shortcut)));
    action->setEnabled(!item.dimmed);
    // An unmarked item is not checkable at all, so a click has nothing to toggle.
    action->setCheckable(item.checked);
    action->setChecked(item.checked);
    checked_[item.number] = item.checked;
    const int number = item.number;
    // Qt toggles a checkable action before it emits triggered. The mark is restored before the
    // callback runs, so that a change the callback makes is kept. The lambda uses `this`, so this
    // object must outlive clicks on the bar, even after Release().
    QObject::connect(action, &QAction::triggered, action, [this, number, action] {
      // Put the mark back as the program left it; only the program changes it.
      const bool mark = checked_[number];
      action->setCheckable(mark);
      action->setChecked(mark);
      chosen_(number);
    });
  }
  action->setObjectName(QString::fromStdString(item.name));
  // A null `before` appends the action at the end of the menu.
  menu->insertAction(before, action);
  actions_[item.number] = action;
  return action;
}

int QtMenuBar::NewItem(int menu, const std::string& label, int before) {
  auto m = menus_.find(menu);
  if (m == menus_.end() || !m->second) return UIE_BAD_CONTROL;
  QAction* beforeAction = nullptr;
  if (before != -1) {
    beforeAction = Action(before);
    // The item must sit in this very menu; one from another menu is refused.
    if (!beforeAction || !m->second->actions().contains(beforeAction)) return UIE_BAD_CONTROL;
  }
  UirMenuItem item;
  item.number = nextNumber_++;
  item.name = "ITEM" + std::to_string(item.number);
  item.label = label;
  AddAction(m->second, item, beforeAction);
  return item.number;
}

QAction* QtMenuBar::Action(int item) const {
  auto it = actions_.find(item);
  // The result is null for an unknown number and also for an action Qt has already deleted, since
  // the map holds QPointers.
  return it == actions_.end() ? nullptr : it->second.data();
}

int QtMenuBar::SetEnabled(int item, bool enabled) { return SetAttr(item, ATTR_DIMMED, enabled ? 0 : 1); }

int QtMenuBar::SetAttr(int item, int attr, int value) {
  if (item == 0) {
    if (attr != ATTR_DIMMED) return UIE_BAD_ATTRIBUTE;
    bar_->setEnabled(value == 0);
    return 0;
  }
  QAction* action = Action(item);
  if (!action) return UIE_BAD_CONTROL;
  switch (attr) {
    case ATTR_DIMMED:
      action->setEnabled(value == 0);
      return 0;
    case ATTR_CHECKED:
      // Separators and menu titles carry no mark, so they get no entry in checked_, and GetAttr
      // refuses ATTR_CHECKED for them in turn.
      if (action->isSeparator() || menus_.count(item)) return UIE_BAD_ATTRIBUTE;
      checked_[item] = value != 0;
      action->setCheckable(value != 0);
      action->setChecked(value != 0);
      return 0;
    default:
      return UIE_BAD_ATTRIBUTE;
  }
}

int QtMenuBar::GetAttr(int item, int attr, int* value) const {
  int result = 0;
  if (item == 0) {
    if (attr != ATTR_DIMMED) return UIE_BAD_ATTRIBUTE;
    result = bar_->isEnabled() ? 0 : 1;
  } else {
    QAction* action = Action(item);
    if (!action) return UIE_BAD_CONTROL;
    switch (attr) {
      case ATTR_DIMMED:
        result = action->isEnabled() ? 0 : 1;
        break;
      case ATTR_CHECKED: {
        auto it = checked_.find(item);
        if (it == checked_.end()) return UIE_BAD_ATTRIBUTE;
        result = it->second ? 1 : 0;
        break;
      }
      default:
        return UIE_BAD_ATTRIBUTE;
    }
  }
  if (value) *value = result;
  return 0;
}

bool QtMenuBar::Choosable(int item) const {
  if (!bar_->isEnabled() || menus_.count(item)) return false;
  QAction* action = Action(item);
  if (!action || action->isSeparator() || !action->isEnabled()) return false;
  // No back link from item to menu is stored, so the menus are searched for the one that holds the
  // action.
  for (const auto& [number, menu] : menus_) {
    if (menu && menu->actions().contains(action)) return menu->menuAction()->isEnabled();
  }
  return false;
}

bool QtMenuBar::HasShortcut(const QKeySequence& key) const {
  // An empty sequence would equal the shortcut of an action that has none.
  if (key.isEmpty()) return false;
  for (const auto& [number, action] : actions_) {
    if (action && action->shortcut() == key) return true;
  }
  return false;
}
