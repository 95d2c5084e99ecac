/*
 * Puts one Qt widget, chosen by the control's kind, behind a common interface of numbers, texts
 * and list items. Build creates the widget, connects the user's actions to the commit callback,
 * then applies the resource's initial values through the same setters the program uses. Values
 * whose widget may round or convert them are also kept in the control, so that reading back
 * returns what was set. Text messages share a file-wide round counter and a list of held controls:
 * the first text in a round reaches the label at once, later ones wait until ShowHeldTexts starts
 * the next round.
 */
#include "platform/qt/qt_control.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "platform/qt/qt_graph.h"
#include "platform/qt/qt_led.h"
#include "platform/qt/qt_text.h"

namespace {

// The range a number box can show; the control itself holds any value within min= and max=.
constexpr double kShownMin = -1e15;
constexpr double kShownMax = 1e15;
// Decimals shown by a number box whose resource gives no precision.
constexpr int kDefaultPrecision = 2;

QString Q(const std::string& text) { return ToQt(text); }

// The rounds of ShowHeldTexts, and the text messages holding a text back in this one.
std::uint64_t textRound = 1;
std::vector<QtControl*>& HeldTexts() {
  // Never destroyed: the controls of a panel still open at exit (a backend kept in a static) leave it
  // after the static destructors have run.
  static auto* held = new std::vector<QtControl*>();
  return *held;
}
// True while a zero-delay timer for ShowHeldTexts is pending, so that many held texts share one
// timer.
bool flushArmed = false;

// Kinds that get a separate QLabel for their label. Buttons and decorations draw the label
// themselves, and a text message is its own text.
bool HasCaption(CtrlKind kind) {
  switch (kind) {
    case CtrlKind::Numeric:
    case CtrlKind::String:
    case CtrlKind::TextBox:
    case CtrlKind::Led:
    case CtrlKind::Ring:
    case CtrlKind::CheckList:
    case CtrlKind::Graph:
    case CtrlKind::StripChart:
      return true;
    default:
      return false;
  }
}

// Keeps the low 24 bits, the RRGGBB part, and drops anything above them.
QColor Rgb(int rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb) & 0xFFFFFF); }

}  // namespace

QtControl::QtControl(const UirControl& def, QWidget* parent, std::function<void()> commit)
    : def_(def), commit_(std::move(commit)) {
  Build(parent);
}

QtControl::~QtControl() {
  // The held list stores bare pointers; an entry left behind would be followed by the next
  // ShowHeldTexts.
  if (held_) std::erase(HeldTexts(), this);
  // The panel's window owns the widgets; when the panel is discarded Qt deletes them with it.
  delete caption_.data();
  delete widget_.data();
}

QtGraph* QtControl::Graph() const {
  // The cast below is unchecked and relies on Build making a QtGraph for exactly these two kinds.
  if (def_.kind != CtrlKind::Graph && def_.kind != CtrlKind::StripChart) return nullptr;
  return static_cast<QtGraph*>(widget_.data());
}

void QtControl::Build(QWidget* parent) {
  label_ = def_.Option("label");
  const QString label = Q(label_);
  switch (def_.kind) {
    case CtrlKind::Command: {
      auto* button = new QPushButton(label, parent);
      button->setAutoDefault(false);
      // clicked comes from a user's press and not from setChecked(), so for the toggle below a
      // value set by the program does not commit. The button as context object ends the connection
      // with it.
      QObject::connect(button, &QPushButton::clicked, button, [this] { commit_(); });
      widget_ = button;
      break;
    }
    case CtrlKind::Toggle: {
      auto* button = new QPushButton(label, parent);
      button->setCheckable(true);
      button->setAutoDefault(false);
      QObject::connect(button, &QPushButton::clicked, button, [this] { commit_(); });
      // Unlike clicked, toggled also fires on setChecked(), so the colour follows changes by the
      // program as well as by the user.
      QObject::connect(button, &QPushButton::toggled, button, [this] { ApplyButtonColor(); });
      widget_ = button;
      break;
    }
    case CtrlKind::Numeric: {
      auto* box = new QDoubleSpinBox(parent);
      // Without this, typing 125 would commit 1, 12 and 125 in turn; now the value is reported
      // once the entry is finished.
      box->setKeyboardTracking(false);
      box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      box->setDecimals(std::clamp(def_.IntOption("precision", kDefaultPrecision), 0, 15));
      // The box's range is the narrower of the resource's limits and the shown range: with
      // max=1e20 the box stops at 1e15, while number_ may still go beyond.
      box->setRange(std::max(def_.NumberOption("min", kShownMin), kShownMin),
                    std::min(def_.NumberOption("max", kShownMax), kShownMax));
      QObject::connect(box, &QDoubleSpinBox::valueChanged, box, [this](double value) {
        // Stored before the commit, so that a callback calling GetNum already reads the new value.
        number_ = value;
        commit_();
      });
      widget_ = box;
      break;
    }
    case CtrlKind::String: {
      auto* edit = new QLineEdit(parent);
      edit->setReadOnly(def_.IntOption("readonly", 0) != 0);
      QObject::connect(edit, &QLineEdit::editingFinished, edit, [this, edit] {
        // editingFinished comes on Enter and again when the focus leaves; only an edit not yet
        // reported may commit.
        if (!edit->isModified()) return;
        // Cleared before the commit, so a focus change caused by the callback does not report the
        // same edit twice.
        edit->setModified(false);
        commit_();
      });
      widget_ = edit;
      break;
    }
    case CtrlKind::TextMsg: {
      auto* text = new QLabel(parent);
      text->setTextFormat(Qt::PlainText);
      text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      widget_ = text;
      break;
    }
    case CtrlKind::TextBox: {
      auto* box = new QPlainTextEdit(parent);
      box->setReadOnly(true);
      widget_ = box;
      break;
    }
    case CtrlKind::Led: {
      auto* led = new QtLed(parent);
      led->SetOnColor(Rgb(def_.IntOption("oncolor", kUirLedOnColor)));
      widget_ = led;
      break;
    }
    case CtrlKind::Ring: {
      auto* ring = new QComboBox(parent);
      // activated reports only the user's choices; a selection made by code does not emit it.
      QObject::connect(ring, &QComboBox::activated, ring, [this] { commit_(); });
      widget_ = ring;
      break;
    }
    case CtrlKind::CheckList: {
      auto* list = new QListWidget(parent);
      // itemChanged is also emitted when code alters an item, so code that must not commit has to
      // block the list's signals while it does so.
      QObject::connect(list, &QListWidget::itemChanged, list, [this] { commit_(); });
      widget_ = list;
      break;
    }
    case CtrlKind::Graph:
    case CtrlKind::StripChart: {
      const bool strip = def_.kind == CtrlKind::StripChart;
      auto* graph = new QtGraph(strip, def_.IntOption("traces", 1),
                                def_.IntOption("points", plot_rules::kDefaultPointsPerScreen), parent);
      graph->SetAxisLabels(Q(def_.Option("xname")), Q(def_.Option("yname")));
      widget_ = graph;
      break;
    }
    case CtrlKind::Decoration: {
      if (!label.isEmpty()) {
        widget_ = new QGroupBox(label, parent);
      } else {
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        widget_ = frame;
      }
      break;
    }
  }
  widget_->setObjectName(Q(def_.name));
  widget_->setGeometry(def_.left, def_.top, def_.width, def_.height);
  // Decorations go beneath their siblings, so that a frame drawn around other controls neither
  // covers them nor takes their clicks.
  if (def_.kind == CtrlKind::Decoration) widget_->lower();
  if (HasCaption(def_.kind)) {
    caption_ = new QLabel(label, parent);
    caption_->setObjectName(Q(def_.name + "_caption"));
    caption_->setTextFormat(Qt::PlainText);
  }
  if (IsList()) {
    int value = 0;
    // Item values are the positions: "Low", "Mid", "High" get 0, 1 and 2.
    for (const std::string& item : def_.Items()) InsertItem(-1, item, value++);
  }
  // Comes after the items are inserted, because it selects one of them.
  Reset();
  const int color = def_.IntOption("color", -1);
  // -1 stands for no colour given; 0 is black and is applied.
  if (color >= 0) SetAttr(ATTR_TEXT_COLOR, color);
  if (def_.kind == CtrlKind::Toggle) {
    const int on = def_.IntOption("oncolor", -1);
    if (on >= 0) SetAttr(ATTR_FRAME_COLOR, on);
  }
  if (!def_.Option("shortcut").empty()) SetAttrText(ATTR_SHORTCUT_KEY, def_.Option("shortcut"));
  SetAttr(ATTR_DIMMED, def_.IntOption("dimmed", 0));
  SetAttr(ATTR_VISIBLE, def_.IntOption("visible", 1));
  PlaceCaption();
}

// Also sets the initial values during Build. Graphs, strip charts, command buttons and decorations
// are left as they are.
void QtControl::Reset() {
  switch (def_.kind) {
    case CtrlKind::Numeric:
    case CtrlKind::Toggle:
    case CtrlKind::Led:
      SetNum(def_.NumberOption("value", 0.0));
      break;
    case CtrlKind::String:
    case CtrlKind::TextBox:
    case CtrlKind::TextMsg:
      // The resource's text goes to the widget at once and does not count as shown: the program's
      // first text after it does too.
      shownRound_ = 0;
      // textRound starts at 1 and only rises, so a shownRound_ of 0 never matches it and SetText
      // does not hold this text back.
      SetText(def_.InitialText());
      shownRound_ = 0;
      break;
    case CtrlKind::Ring:
    case CtrlKind::CheckList:
      // The item of the resource's value (item values are their positions there), else the first.
      if (ItemCount() > 0 && SetNum(def_.NumberOption("value", 0.0)) < 0) SetIndex(0);
      for (int i = 0; def_.kind == CtrlKind::CheckList && i < ItemCount(); ++i) CheckItem(i, false);
      break;
    default:
      break;
  }
}

bool QtControl::Operable() const {
  switch (def_.kind) {
    case CtrlKind::Command:
    case CtrlKind::Toggle:
    case CtrlKind::Numeric:
    case CtrlKind::String:
    case CtrlKind::Ring:
    case CtrlKind::CheckList:
      // isHidden() tells whether the widget itself is hidden, not whether its window is on screen,
      // so a control of a window not yet shown can be operable.
      return !dimmed_ && !widget_->isHidden();
    default:
      return false;
  }
}

int QtControl::SetNum(double value) {
  switch (def_.kind) {
    case CtrlKind::Numeric: {
      auto* box = static_cast<QDoubleSpinBox*>(widget_.data());
      // Keeps the full precision the box rounds away: with two decimals, 1.23456 is shown as 1.23
      // but GetNum returns 1.23456.
      number_ = def_.Clamp(value);
      // Without the blocker, valueChanged would overwrite number_ with the rounded value and
      // commit as if the user had typed it.
      const QSignalBlocker quiet(box);
      box->setValue(number_);
      return 0;
    }
    case CtrlKind::Toggle:
      static_cast<QPushButton*>(widget_.data())->setChecked(value != 0.0);
      return 0;
    case CtrlKind::Led:
      static_cast<QtLed*>(widget_.data())->SetOn(value != 0.0);
      return 0;
    case CtrlKind::Ring:
    case CtrlKind::CheckList:
      for (int i = 0; i < ItemCount(); ++i) {
        // Of several items with the same value the first is selected; without a match the
        // selection stays and the error lets Reset fall back to item 0.
        if (ItemValue(i) == value) return SetIndex(i);
      }
      return UIE_BAD_INDEX;
    default:
      return UIE_BAD_CONTROL;
  }
}

int QtControl::SetText(const std::string& value) {
  switch (def_.kind) {
    case CtrlKind::String: {
      auto* edit = static_cast<QLineEdit*>(widget_.data());
      edit->setText(ToQt(value, &latin1_));
      edit->setModified(false);
      // Read back from the widget rather than taken from value, so that GetText compares like with
      // like.
      shownText_ = edit->text();
      text_ = value;
      return 0;
    }
    case CtrlKind::TextMsg:
      // Updated even when the label is not, so GetText returns the newest text at once.
      text_ = label_ = value;
      // This round's text is already on the label. Setting "1", "2" and "3" in one round shows "1"
      // at once, holds the rest, and the flush then shows only "3".
      if (shownRound_ == textRound) {
        if (!held_) {
          held_ = true;
          HeldTexts().push_back(this);
          if (!flushArmed) {
            flushArmed = true;
            // A zero-delay timer fires when control returns to the event loop, after the burst of
            // texts that armed it.
            QTimer::singleShot(0, qApp, [] { ShowHeldTexts(); });
          }
        }
        return 0;
      }
      shownRound_ = textRound;
      // Still held here only if Reset cleared shownRound_ in between; the newest text goes out
      // now, so the entry is dropped.
      if (held_) {
        held_ = false;
        std::erase(HeldTexts(), this);
      }
      static_cast<QLabel*>(widget_.data())->setText(Q(value));
      return 0;
    case CtrlKind::TextBox:
      static_cast<QPlainTextEdit*>(widget_.data())->setPlainText(Q(value));
      text_ = value;
      return 0;
    case CtrlKind::Ring:
    case CtrlKind::CheckList:
      for (int i = 0; i < ItemCount(); ++i) {
        if (ItemLabel(i) == value) return SetIndex(i);
      }
      return UIE_BAD_INDEX;
    default:
      return UIE_BAD_CONTROL;
  }
}

int QtControl::GetNum(double* value) const {
  double result = 0.0;
  int current = -1;
  switch (def_.kind) {
    case CtrlKind::Numeric:
      result = number_;
      break;
    case CtrlKind::Toggle:
      result = static_cast<QPushButton*>(widget_.data())->isChecked() ? 1.0 : 0.0;
      break;
    case CtrlKind::Led:
      result = static_cast<QtLed*>(widget_.data())->IsOn() ? 1.0 : 0.0;
      break;
    case CtrlKind::Ring:
    case CtrlKind::CheckList:
      GetIndex(&current);
      // With nothing selected the caller's value stays untouched.
      if (current < 0) return UIE_BAD_INDEX;
      result = ItemValue(current);
      break;
    default:
      return UIE_BAD_CONTROL;
  }
  if (value) *value = result;
  return 0;
}

void QtControl::ShowHeldTexts() {
  ++textRound;
  // A direct call, as before printing a panel, may leave the timer pending; when it fires it just
  // starts another round.
  flushArmed = false;
  std::vector<QtControl*>& held = HeldTexts();
  for (QtControl* control : held) {
    control->held_ = false;
    // The flush counts as this round's showing, so the next text is held again and a label changes
    // at most once per round, apart from a Reset.
    control->shownRound_ = textRound;
    if (control->widget_) static_cast<QLabel*>(control->widget_.data())->setText(Q(control->text_));
  }
  held.clear();
}

int QtControl::GetText(std::string* value) const {
  std::string result;
  int current = -1;
  switch (def_.kind) {
    case CtrlKind::String: {
      // What the program set, unless the user typed something else since.
      const QString shown = static_cast<QLineEdit*>(widget_.data())->text();
      // Returning text_ for an unchanged edit avoids a round trip through the conversion; only
      // typed text is converted back, using the latin1_ passed to ToQt in SetText.
      result = shown == shownText_ ? text_ : FromQt(shown, latin1_);
      break;
    }
    case CtrlKind::TextMsg:
    case CtrlKind::TextBox:
      result = text_;
      break;
    case CtrlKind::Ring:
    case CtrlKind::CheckList:
      GetIndex(&current);
      if (current < 0) return UIE_BAD_INDEX;
      result = ItemLabel(current);
      break;
    default:
      return UIE_BAD_CONTROL;
  }
  if (value) *value = result;
  return 0;
}
