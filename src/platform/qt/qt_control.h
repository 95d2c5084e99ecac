// One control of a panel on real widgets, made from its resource-file description.
//
// Kinds and widgets: command and toggle QPushButton (toggle checkable), numeric QDoubleSpinBox,
// string QLineEdit, textmsg QLabel, textbox read-only QPlainTextEdit, led QtLed, ring QComboBox,
// checklist QListWidget with check boxes, graph and stripchart QtGraph, decoration QFrame (a
// QGroupBox when it has a label). Number boxes, text boxes, lists, rings, graphs and LEDs carry their
// label as a caption above them (LEDs: to their right). Every widget is named after the control's
// NAME, so tests and style sheets find it.
//
// Only what the user does reaches the `commit` callback: setting a value from the program is silent.
// Texts (values, labels, list items) are given back exactly as the program set them, whatever the
// widget made of them (see qt_text.h); a numeric control holds the exact value within the resource's
// min= and max=, whatever its box shows.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/uir.h"

class QLabel;
class QWidget;
class QtGraph;

class QtControl {
 public:
  QtControl(const UirControl& def, QWidget* parent, std::function<void()> commit);
  ~QtControl();
  QtControl(const QtControl&) = delete;
  QtControl& operator=(const QtControl&) = delete;

  const UirControl& Def() const { return def_; }
  CtrlKind Kind() const { return def_.kind; }
  QWidget* Widget() const { return widget_; }
  QtGraph* Graph() const;  // null unless graph or strip chart

  int SetNum(double value);
  int SetText(const std::string& value);
  int GetNum(double* value) const;
  int GetText(std::string* value) const;
  // The value given in the resource file (DefaultCtrl).
  void Reset();
  // Whether the user could operate the control now, as far as the control itself goes: a kind that
  // takes input, visible and not dimmed.
  bool Operable() const;

  int SetAttr(int attr, int value);
  int SetAttrText(int attr, const std::string& value);
  int GetAttr(int attr, int* value) const;
  int GetAttrText(int attr, std::string* value) const;
  // The shortcut key set for a button, and whether it is armed: a key that a menu item of the same
  // window already carries is left to the menu item, since Qt would treat the pair as ambiguous and
  // fire neither.
  std::string Shortcut() const { return shortcut_; }
  void ArmShortcut(bool armed);

  // Rings and check lists.
  int SetIndex(int index);
  int GetIndex(int* index) const;
  int ClearList();
  int InsertItem(int index, const std::string& label, int value);
  int ReplaceItem(int index, const std::string& label, int value);
  int CheckItem(int index, bool checked);
  int IsItemChecked(int index, int* checked) const;
  int NumItems(int* count) const;
  // Value and label (as the program gave it) of item `index`, which must exist.
  int ItemValue(int index) const;
  std::string ItemLabel(int index) const;

  void SetFocus();

  // A text message set again before the window could show the last text it got (no events processed
  // since) keeps the new text and hands it to its widget when events are next processed: a replay
  // sets the channel values thousands of times a second, and the screen shows only the newest of
  // them anyway. The backend calls this before it processes events (a timer calls it within event
  // loops not its own); everything reads the texts from the controls, which always have the newest.
  static void ShowHeldTexts();

 private:
  void Build(QWidget* parent);
  void PlaceCaption();
  void ApplyTextColor();
  void ApplyButtonColor();
  bool IsList() const { return def_.kind == CtrlKind::Ring || def_.kind == CtrlKind::CheckList; }
  int ItemCount() const;

  UirControl def_;
  std::function<void()> commit_;
  QPointer<QWidget> widget_;
  QPointer<QLabel> caption_;
  double number_ = 0.0;  // numeric controls keep the full value; the box shows it rounded
  std::string text_;     // text controls: the value as the program set it
  QString shownText_;    // ... and as the widget showed it then; a difference is the user's typing
  bool latin1_ = false;  // ... shown as Latin-1 (not UTF-8)
  std::string label_;    // the label as the program (or the resource file) set it
  bool dimmed_ = false;
  int textColor_ = 0x000000;
  int frameColor_ = -1;  // -1: the style's own
  std::string shortcut_;
  bool armed_ = true;
  std::uint64_t shownRound_ = 0;  // the round of ShowHeldTexts in which the widget last got a text
  bool held_ = false;             // the widget has not got text_ yet
};
