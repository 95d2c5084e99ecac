// Attributes of a control: visibility, dimming, labels, colours, shortcut keys, geometry and the
// kind-specific ones (numeric precision here; those of graphs and strip charts in QtGraph).
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

#include "platform/qt/qt_control.h"
#include "platform/qt/qt_graph.h"
#include "platform/qt/qt_led.h"
#include "platform/qt/qt_text.h"

namespace {

QString Q(const std::string& text) { return ToQt(text); }

// Keeps the low 24 bits, so the colour is always opaque; -1 comes out as white.
QColor Rgb(int rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb) & 0xFFFFFF); }

}  // namespace

// Must run after each change of the widget's geometry or visibility, or of the caption's text: the
// caption is a widget of its own and follows none of them.
void QtControl::PlaceCaption() {
  if (!caption_) return;
  const QFontMetrics metrics(caption_->font());
  const int height = metrics.height() + 2;
  const int textWidth = metrics.horizontalAdvance(caption_->text()) + 6;
  const QRect body = widget_->geometry();
  if (def_.kind == CtrlKind::Led) {
    // right() is the last pixel inside the LED, so + 5 leaves four free: an LED at left 10 and 20
    // wide ends at 29, and its caption starts at 34.
    caption_->setGeometry(body.right() + 5, body.top() + (body.height() - height) / 2, textWidth, height);
  } else {
    // One pixel row stays free below the caption: top 100 and height 18 put it on rows 81 to 98. A
    // box narrower than its label gets a caption wider than itself, so the text is not cut.
    caption_->setGeometry(body.left(), body.top() - height - 1, std::max(body.width(), textWidth), height);
  }
  // isHidden() rather than !isVisible(): on a panel not shown yet no widget is visible, and the
  // caption would then stay hidden when the panel opens.
  caption_->setVisible(!widget_->isHidden() && !caption_->text().isEmpty());
}

// Sets three palette roles because widgets draw their text with different ones: labels with
// WindowText, edit fields and lists with Text, push buttons with ButtonText.
void QtControl::ApplyTextColor() {
  QPalette palette = widget_->palette();
  const QColor color = Rgb(textColor_);
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  palette.setColor(QPalette::ButtonText, color);
  widget_->setPalette(palette);
}

// Must run again whenever a toggle is switched, since its face depends on isChecked(): on shows
// frameColor_ or, while that is unset, kUirToggleOnColor; off returns to the application's default
// button colour.
void QtControl::ApplyButtonColor() {
  auto* button = qobject_cast<QPushButton*>(widget_.data());
  if (!button) return;
  const bool toggle = def_.kind == CtrlKind::Toggle;
  if (frameColor_ < 0 && !toggle) return;
  const int onColor = frameColor_ >= 0 ? frameColor_ : kUirToggleOnColor;
  QPalette palette = button->palette();
  const bool coloured = !toggle || button->isChecked();
  palette.setColor(QPalette::Button, coloured ? Rgb(onColor) : QPalette().color(QPalette::Button));
  button->setPalette(palette);
}

// Disarming clears only the widget's key; shortcut_ keeps the text, so arming again restores it
// and the program can still read it.
void QtControl::ArmShortcut(bool armed) {
  armed_ = armed;
  auto* button = qobject_cast<QAbstractButton*>(widget_.data());
  if (!button) return;
  button->setShortcut(armed_ ? QKeySequence(Q(shortcut_)) : QKeySequence());
}

void QtControl::SetFocus() {
  if (widget_ && !widget_->hasFocus()) widget_->setFocus(Qt::OtherFocusReason);
}

int QtControl::SetAttr(int attr, int value) {
  switch (attr) {
    case ATTR_VISIBLE:
      widget_->setVisible(value != 0);
      PlaceCaption();
      return 0;
    case ATTR_DIMMED:
      // Kept apart from the widget's isEnabled(), which is also false while a parent is disabled;
      // GetAttr reports this flag.
      dimmed_ = value != 0;
      widget_->setEnabled(!dimmed_);
      if (caption_) caption_->setEnabled(!dimmed_);
      return 0;
    case ATTR_TEXT_COLOR:
      textColor_ = value & 0xFFFFFF;
      ApplyTextColor();
      return 0;
    case ATTR_FRAME_COLOR:
      if (def_.kind == CtrlKind::Led) {
        static_cast<QtLed*>(widget_.data())->SetOnColor(Rgb(value));
        return 0;
      }
      if (def_.kind != CtrlKind::Command && def_.kind != CtrlKind::Toggle) return UIE_BAD_ATTRIBUTE;
      // The mask keeps a set colour from 0 to 0xFFFFFF, so it is never mistaken for the negative
      // "unset"; passing -1 sets white and does not bring the style's colour back.
      frameColor_ = value & 0xFFFFFF;
      ApplyButtonColor();
      return 0;
    case ATTR_TOP:
    case ATTR_LEFT:
    case ATTR_HEIGHT:
    case ATTR_WIDTH: {
      // Moving keeps the size and resizing keeps the top left corner: for top 10 and height 20,
      // ATTR_TOP 50 gives rows 50 to 69. A negative size counts as 0.
      QRect r = widget_->geometry();
      if (attr == ATTR_TOP) r.moveTop(value);
      if (attr == ATTR_LEFT) r.moveLeft(value);
      if (attr == ATTR_HEIGHT) r.setHeight(std::max(0, value));
      if (attr == ATTR_WIDTH) r.setWidth(std::max(0, value));
      widget_->setGeometry(r);
      PlaceCaption();
      return 0;
    }
    case ATTR_POINTS_PER_SCREEN:
    case ATTR_NUM_TRACES:
    case ATTR_XDIVISIONS:
    case ATTR_YDIVISIONS:
    case ATTR_YREVERSE:
    case ATTR_REFRESH_GRAPH:
    case ATTR_SMOOTH_UPDATE:
      return Graph() ? Graph()->SetAttribute(attr, value) : UIE_BAD_ATTRIBUTE;
    case ATTR_PRECISION:
      if (def_.kind != CtrlKind::Numeric || value < 0 || value > 15) return UIE_BAD_ATTRIBUTE;
      {
        auto* box = static_cast<QDoubleSpinBox*>(widget_.data());
        // setDecimals rounds what the box holds and may emit valueChanged, which would pass for
        // user input. Setting number_ again brings back digits lost earlier: 1.23456 shown as 1.23
        // becomes 1.2346 with four decimals, not 1.2300.
        const QSignalBlocker quiet(box);
        box->setDecimals(value);
        box->setValue(number_);
      }
      return 0;
    default:
      return UIE_BAD_ATTRIBUTE;
  }
}

int QtControl::SetAttrText(int attr, const std::string& value) {
  const QString text = Q(value);
  switch (attr) {
    case ATTR_LABEL_TEXT:
      if (def_.kind == CtrlKind::TextMsg) return SetText(value);  // its value and label are one text
      if (auto* button = qobject_cast<QAbstractButton*>(widget_.data())) {
        button->setText(text);
      } else if (auto* box = qobject_cast<QGroupBox*>(widget_.data())) {
        box->setTitle(text);
      } else if (caption_) {
        caption_->setText(text);
        PlaceCaption();
      } else {
        return UIE_BAD_ATTRIBUTE;
      }
      // Stored only once a widget has taken the text, so a control with no place for a label keeps
      // its old label_.
      label_ = value;
      return 0;
    case ATTR_SHORTCUT_KEY:
      if (def_.kind != CtrlKind::Command && def_.kind != CtrlKind::Toggle) return UIE_BAD_ATTRIBUTE;
      shortcut_ = value;
      // Installs the new key at once if armed, and otherwise leaves it for the next
      // ArmShortcut(true).
      ArmShortcut(armed_);
      return 0;
    default:
      return UIE_BAD_ATTRIBUTE;
  }
}

int QtControl::GetAttr(int attr, int* value) const {
  int result = 0;
  const QRect r = widget_->geometry();
  switch (attr) {
    case ATTR_VISIBLE:
      result = widget_->isHidden() ? 0 : 1;
      break;
    case ATTR_DIMMED:
      result = dimmed_ ? 1 : 0;
      break;
    case ATTR_TEXT_COLOR:
      result = textColor_;
      break;
    case ATTR_FRAME_COLOR:
      if (def_.kind == CtrlKind::Led) {
        result = static_cast<int>(static_cast<QtLed*>(widget_.data())->OnColor().rgb() & 0xFFFFFF);
      } else if (def_.kind == CtrlKind::Command || def_.kind == CtrlKind::Toggle) {
        // Unset, a command button shows the face of the platform's palette, which is this colour.
        result = frameColor_ >= 0 ? frameColor_ : def_.kind == CtrlKind::Toggle ? kUirToggleOnColor : kUirButtonColor;
      } else {
        return UIE_BAD_ATTRIBUTE;
      }
      break;
    case ATTR_TOP:
      result = r.top();
      break;
    case ATTR_LEFT:
      result = r.left();
      break;
    case ATTR_HEIGHT:
      result = r.height();
      break;
    case ATTR_WIDTH:
      result = r.width();
      break;
    case ATTR_PLOT_AREA_WIDTH:
    case ATTR_POINTS_PER_SCREEN:
    case ATTR_NUM_TRACES:
    case ATTR_XDIVISIONS:
    case ATTR_YDIVISIONS:
    case ATTR_YREVERSE:
    case ATTR_REFRESH_GRAPH:
    case ATTR_SMOOTH_UPDATE:
      if (!Graph()) return UIE_BAD_ATTRIBUTE;
      return Graph()->GetAttribute(attr, value);
    case ATTR_PRECISION:
      if (def_.kind != CtrlKind::Numeric) return UIE_BAD_ATTRIBUTE;
      result = static_cast<QDoubleSpinBox*>(widget_.data())->decimals();
      break;
    default:
      return UIE_BAD_ATTRIBUTE;
  }
  // Reached only on success: a refused attribute leaves *value as it was. A null pointer is
  // allowed.
  if (value) *value = result;
  return 0;
}

int QtControl::GetAttrText(int attr, std::string* value) const {
  std::string result;
  switch (attr) {
    case ATTR_LABEL_TEXT:
      if (def_.kind == CtrlKind::TextMsg) {
        result = text_;
      } else if (qobject_cast<QAbstractButton*>(widget_.data()) || qobject_cast<QGroupBox*>(widget_.data()) ||
                 caption_) {
        result = label_;
      } else {
        return UIE_BAD_ATTRIBUTE;
      }
      break;
    case ATTR_SHORTCUT_KEY:
      if (def_.kind != CtrlKind::Command && def_.kind != CtrlKind::Toggle) return UIE_BAD_ATTRIBUTE;
      result = shortcut_;
      break;
    default:
      return UIE_BAD_ATTRIBUTE;
  }
  if (value) *value = result;
  return 0;
}
