// A menu bar made from the resource file: one QMenu per menu, one QAction per item or separator,
// all addressed by their numbers. Check marks are the program's to set: choosing an item never
// toggles its mark by itself.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <functional>
#include <map>
#include <string>

#include "platform/uir.h"

class QtMenuBar {
 public:
  // `chosen` receives the item number whenever the user picks an item.
  QtMenuBar(const UirMenuBar& def, std::function<void(int)> chosen);
  ~QtMenuBar();
  QtMenuBar(const QtMenuBar&) = delete;
  QtMenuBar& operator=(const QtMenuBar&) = delete;

  QMenuBar* Bar() const { return bar_; }
  // Hands the QMenuBar widget to a window, which then owns it.
  QMenuBar* Release();

  // Inserts an item into menu `menu` in front of item `before` (-1: at the end); returns the new
  // item number, or a negative UIE_* code.
  int NewItem(int menu, const std::string& label, int before);
  // Item 0 stands for the whole menu bar; a menu's number for the menu's title entry.
  int SetAttr(int item, int attr, int value);
  int GetAttr(int item, int attr, int* value) const;
  int SetEnabled(int item, bool enabled);
  // Whether the user could choose the item now: an item (not a separator or a menu), not dimmed, in
  // a menu that is not dimmed, on a menu bar that is not dimmed.
  bool Choosable(int item) const;
  bool HasShortcut(const QKeySequence& key) const;
  // Triggers an item as the user would (tests).
  QAction* Action(int item) const;

 private:
  QAction* AddAction(QMenu* menu, const UirMenuItem& item, QAction* before);

  QPointer<QMenuBar> bar_;
  bool released_ = false;
  std::function<void(int)> chosen_;
  std::map<int, QPointer<QMenu>> menus_;
  std::map<int, QPointer<QAction>> actions_;  // items, separators and menus' title entries
  std::map<int, bool> checked_;
  int nextNumber_ = 1;
};
