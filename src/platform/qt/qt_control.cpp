#include "platform/qt/qt_control.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdlib>

#include "platform/qt/qt_graph.h"
#include "platform/qt/qt_led.h"

namespace {

constexpr double kDefaultMin = -1e15;
constexpr double kDefaultMax = 1e15;
constexpr int kDefaultPrecision = 2;

QString Q(const std::string& text) { return QString::fromStdString(text); }

double NumberOption(const UirControl& def, const char* key, double fallback) {
  const std::string text = def.Option(key);
  if (text.empty()) return fallback;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  return *end == '\0' ? value : fallback;
}

QStringList Items(const UirControl& def) {
  const std::string items = def.Option("items");
  if (items.empty()) return {};
  return Q(items).split('|');
}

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

QColor Rgb(int rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb) & 0xFFFFFF); }

}  // namespace

QtControl::QtControl(const UirControl& def, QWidget* parent, std::function<void()> commit)
    : def_(def), commit_(std::move(commit)) {
  Build(parent);
}

QtControl::~QtControl() {
  // The panel's window owns the widgets; when the panel is discarded Qt deletes them with it.
  delete caption_.data();
  delete widget_.data();
}

QtGraph* QtControl::Graph() const {
  if (def_.kind != CtrlKind::Graph && def_.kind != CtrlKind::StripChart) return nullptr;
  return static_cast<QtGraph*>(widget_.data());
}

void QtControl::Build(QWidget* parent) {
  const QString label = Q(def_.Option("label"));
  switch (def_.kind) {
    case CtrlKind::Command: {
      auto* button = new QPushButton(label, parent);
      button->setAutoDefault(false);
      QObject::connect(button, &QPushButton::clicked, button, [this] { commit_(); });
      widget_ = button;
      break;
    }
    case CtrlKind::Toggle: {
      auto* button = new QPushButton(label, parent);
      button->setCheckable(true);
      button->setAutoDefault(false);
      QObject::connect(button, &QPushButton::clicked, button, [this] { commit_(); });
      QObject::connect(button, &QPushButton::toggled, button, [this] { ApplyButtonColor(); });
      widget_ = button;
      break;
    }
    case CtrlKind::Numeric: {
      auto* box = new QDoubleSpinBox(parent);
      box->setKeyboardTracking(false);
      box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      box->setDecimals(std::clamp(def_.IntOption("precision", kDefaultPrecision), 0, 15));
      box->setRange(NumberOption(def_, "min", kDefaultMin), NumberOption(def_, "max", kDefaultMax));
      QObject::connect(box, &QDoubleSpinBox::valueChanged, box, [this](double value) {
        number_ = value;
        commit_();
      });
      widget_ = box;
      break;
    }
    case CtrlKind::String: {
      auto* edit = new QLineEdit(parent);
      QObject::connect(edit, &QLineEdit::editingFinished, edit, [this, edit] {
        if (!edit->isModified()) return;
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
      const int on = def_.IntOption("oncolor", -1);
      if (on >= 0) led->SetOnColor(Rgb(on));
      widget_ = led;
      break;
    }
    case CtrlKind::Ring: {
      auto* ring = new QComboBox(parent);
      QObject::connect(ring, &QComboBox::activated, ring, [this] { commit_(); });
      widget_ = ring;
      break;
    }
    case CtrlKind::CheckList: {
      auto* list = new QListWidget(parent);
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
  if (def_.kind == CtrlKind::Decoration) widget_->lower();
  if (HasCaption(def_.kind)) {
    caption_ = new QLabel(label, parent);
    caption_->setObjectName(Q(def_.name + "_caption"));
    caption_->setTextFormat(Qt::PlainText);
  }
  if (IsList()) {
    int value = 0;
    for (const QString& item : Items(def_)) InsertItem(-1, item.toStdString(), value++);
  }
  Reset();
  const int color = def_.IntOption("color", -1);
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

void QtControl::Reset() {
  switch (def_.kind) {
    case CtrlKind::Numeric:
      SetNum(NumberOption(def_, "value", 0.0));
      break;
    case CtrlKind::Toggle:
    case CtrlKind::Led:
      SetNum(NumberOption(def_, "value", 0.0));
      break;
    case CtrlKind::String:
    case CtrlKind::TextBox:
      SetText(def_.Option("value"));
      break;
    case CtrlKind::TextMsg:
      SetText(def_.options.count("value") ? def_.Option("value") : def_.Option("label"));
      break;
    case CtrlKind::Ring:
      if (ItemCount() > 0 && SetNum(NumberOption(def_, "value", 0.0)) < 0) SetIndex(0);
      break;
    case CtrlKind::CheckList:
      for (int i = 0; i < ItemCount(); ++i) CheckItem(i, false);
      break;
    default:
      break;
  }
}

int QtControl::SetNum(double value) {
  switch (def_.kind) {
    case CtrlKind::Numeric: {
      auto* box = static_cast<QDoubleSpinBox*>(widget_.data());
      number_ = std::clamp(value, box->minimum(), box->maximum());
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
        const int itemValue = def_.kind == CtrlKind::Ring
                                  ? static_cast<QComboBox*>(widget_.data())->itemData(i).toInt()
                                  : static_cast<QListWidget*>(widget_.data())->item(i)->data(Qt::UserRole).toInt();
        if (itemValue == static_cast<int>(value)) return SetIndex(i);
      }
      return UIE_BAD_INDEX;
    default:
      return UIE_BAD_CONTROL;
  }
}

int QtControl::SetText(const std::string& value) {
  const QString text = Q(value);
  switch (def_.kind) {
    case CtrlKind::String: {
      auto* edit = static_cast<QLineEdit*>(widget_.data());
      edit->setText(text);
      edit->setModified(false);
      return 0;
    }
    case CtrlKind::TextMsg:
      static_cast<QLabel*>(widget_.data())->setText(text);
      return 0;
    case CtrlKind::TextBox:
      static_cast<QPlainTextEdit*>(widget_.data())->setPlainText(text);
      return 0;
    case CtrlKind::Ring: {
      const int index = static_cast<QComboBox*>(widget_.data())->findText(text, Qt::MatchExactly);
      return index < 0 ? UIE_BAD_INDEX : SetIndex(index);
    }
    case CtrlKind::CheckList: {
      auto* list = static_cast<QListWidget*>(widget_.data());
      for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == text) return SetIndex(i);
      }
      return UIE_BAD_INDEX;
    }
    default:
      return UIE_BAD_CONTROL;
  }
}

int QtControl::GetNum(double* value) const {
  double result = 0.0;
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
    case CtrlKind::Ring: {
      auto* ring = static_cast<QComboBox*>(widget_.data());
      if (ring->currentIndex() < 0) return UIE_BAD_INDEX;
      result = ring->currentData().toInt();
      break;
    }
    case CtrlKind::CheckList: {
      auto* list = static_cast<QListWidget*>(widget_.data());
      if (!list->currentItem()) return UIE_BAD_INDEX;
      result = list->currentItem()->data(Qt::UserRole).toInt();
      break;
    }
    default:
      return UIE_BAD_CONTROL;
  }
  if (value) *value = result;
  return 0;
}

int QtControl::GetText(std::string* value) const {
  QString result;
  switch (def_.kind) {
    case CtrlKind::String:
      result = static_cast<QLineEdit*>(widget_.data())->text();
      break;
    case CtrlKind::TextMsg:
      result = static_cast<QLabel*>(widget_.data())->text();
      break;
    case CtrlKind::TextBox:
      result = static_cast<QPlainTextEdit*>(widget_.data())->toPlainText();
      break;
    case CtrlKind::Ring: {
      auto* ring = static_cast<QComboBox*>(widget_.data());
      if (ring->currentIndex() < 0) return UIE_BAD_INDEX;
      result = ring->currentText();
      break;
    }
    case CtrlKind::CheckList: {
      auto* list = static_cast<QListWidget*>(widget_.data());
      if (!list->currentItem()) return UIE_BAD_INDEX;
      result = list->currentItem()->text();
      break;
    }
    default:
      return UIE_BAD_CONTROL;
  }
  if (value) *value = result.toStdString();
  return 0;
}
