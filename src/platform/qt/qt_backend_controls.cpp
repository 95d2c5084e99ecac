// Control values, attributes and lists of the Qt backend.
#include <QKeySequence>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_control.h"
#include "platform/qt/qt_menu_bar.h"
#include "platform/qt/qt_panel.h"

// Touch runs before the lookup, so even a call with a bad handle counts as activity. FindControl
// gives 0 with c set, or a negative code that goes back to the caller unchanged; c is still null
// then and must not be used. The other control calls here follow the same lookup pattern.
int QtBackend::SetCtrlValNum(int panel, int control, double value) {
  Touch();
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  return result < 0 ? result : c->SetNum(value);
}

int QtBackend::SetCtrlValText(int panel, int control, const std::string& value) {
  Touch();
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  if (result < 0) return result;
  result = c->SetText(value);
  // A popup's text (the please-wait notice) must show at once: its caller is busy and does not poll.
  QtPanel* p = FindPanel(panel);
  // repaint() paints before it returns, where update() would only post a paint event that waits
  // for the event loop. The test of result comes first, so a text the control refused causes no
  // painting.
  if (result == 0 && p->popup && c->Widget()->isVisible()) c->Widget()->repaint();
  return result;
}

int QtBackend::GetCtrlValNum(int panel, int control, double* value) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  return result < 0 ? result : c->GetNum(value);
}

int QtBackend::GetCtrlValText(int panel, int control, std::string* value) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  return result < 0 ? result : c->GetText(value);
}

// There is no Touch here, so changing an attribute through this call does not itself raise the
// activity count, unlike setting a value.
int QtBackend::SetCtrlAttribute(int panel, int control, int attr, int value) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  return result < 0 ? result : c->SetAttr(attr, value);
}

int QtBackend::SetCtrlAttributeText(int panel, int control, int attr, const std::string& value) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  if (result < 0) return result;
  result = c->SetAttrText(attr, value);
  // This has to follow SetAttrText, because ArmShortcuts reads the key back from the control. A
  // refused key leaves the arming as it was.
  if (result == 0 && attr == ATTR_SHORTCUT_KEY) ArmShortcuts(FindPanel(panel));
  return result;
}

int QtBackend::GetCtrlAttribute(int panel, int control, int attr, int* value) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  return result < 0 ? result : c->GetAttr(attr, value);
}

int QtBackend::GetCtrlAttributeText(int panel, int control, int attr, std::string* value) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  return result < 0 ? result : c->GetAttrText(attr, value);
}

// Settles which controls may react to their shortcut keys when the panel's menu bar uses the same
// keys: the menu bar wins. Qt treats one key on two active shortcuts of a window as ambiguous and
// triggers neither normally. It must run again whenever a control's key or the panel's menu bar
// changes.
void QtBackend::ArmShortcuts(QtPanel* panel) {
  if (!panel) return;
  // A panel without a menu bar holds 0 here. Handles start at 1, so the lookup gives null and
  // every control with a key is armed.
  QtMenuBar* bar = FindMenuBar(panel->menuBar);
  for (const auto& [number, control] : panel->Controls()) {
    // A control without a key is passed over, not disarmed, so its armed state stays as it was.
    if (control->Shortcut().empty()) continue;
    const QKeySequence key(QString::fromStdString(control->Shortcut()));
    // For example, if a button and a menu item both have F5, HasShortcut is true and the button
    // gets ArmShortcut(false); with F5 on the button alone it gets true.
    control->ArmShortcut(!bar || !bar->HasShortcut(key));
  }
}

// 0 means only that the control was found; whether it really took the focus is not reported.
int QtBackend::SetActiveCtrl(int panel, int control) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  if (result < 0) return result;
  c->SetFocus();
  return 0;
}

int QtBackend::DefaultCtrl(int panel, int control) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  if (result < 0) return result;
  c->Reset();
  return 0;
}

// The index is not checked here or in the list calls below; the control judges it and its result
// is returned as it is.
int QtBackend::SetCtrlIndex(int panel, int control, int index) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  return result < 0 ? result : c->SetIndex(index);
}

int QtBackend::GetCtrlIndex(int panel, int control, int* index) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  return result < 0 ? result : c->GetIndex(index);
}

int QtBackend::ClearListCtrl(int panel, int control) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  return result < 0 ? result : c->ClearList();
}

int QtBackend::InsertListItem(int panel, int control, int index, const std::string& label, int value) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  return result < 0 ? result : c->InsertItem(index, label, value);
}

int QtBackend::ReplaceListItem(int panel, int control, int index, const std::string& label, int value) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  return result < 0 ? result : c->ReplaceItem(index, label, value);
}

// Any nonzero value checks the item, so 1 and -1 do the same.
int QtBackend::CheckListItem(int panel, int control, int index, int checked) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  return result < 0 ? result : c->CheckItem(index, checked != 0);
}

int QtBackend::IsListItemChecked(int panel, int control, int index, int* checked) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  return result < 0 ? result : c->IsItemChecked(index, checked);
}

int QtBackend::GetNumListItems(int panel, int control, int* count) {
  QtControl* c = nullptr;
  int result = FindControl(panel, control, &c);
  return result < 0 ? result : c->NumItems(count);
}
