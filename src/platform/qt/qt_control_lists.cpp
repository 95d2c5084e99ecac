// Items of ring and check-list controls. The program's changes are silent: only the user's reach the
// event queue.
#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

#include "platform/qt/qt_control.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

int QtControl::ItemCount() const {
  if (def_.kind == CtrlKind::Ring) return static_cast<QComboBox*>(widget_.data())->count();
  if (def_.kind == CtrlKind::CheckList) return static_cast<QListWidget*>(widget_.data())->count();
  return 0;
}

int QtControl::SetIndex(int index) {
  if (!IsList()) return UIE_BAD_CONTROL;
  if (index < 0 || index >= ItemCount()) return UIE_BAD_INDEX;
  const QSignalBlocker quiet(widget_.data());
  if (def_.kind == CtrlKind::Ring) {
    static_cast<QComboBox*>(widget_.data())->setCurrentIndex(index);
  } else {
    static_cast<QListWidget*>(widget_.data())->setCurrentRow(index);
  }
  return 0;
}

int QtControl::GetIndex(int* index) const {
  if (!IsList()) return UIE_BAD_CONTROL;
  const int current = def_.kind == CtrlKind::Ring ? static_cast<QComboBox*>(widget_.data())->currentIndex()
                                                  : static_cast<QListWidget*>(widget_.data())->currentRow();
  if (index) *index = current;
  return 0;
}

int QtControl::ClearList() {
  if (!IsList()) return UIE_BAD_CONTROL;
  const QSignalBlocker quiet(widget_.data());
  if (def_.kind == CtrlKind::Ring) {
    static_cast<QComboBox*>(widget_.data())->clear();
  } else {
    static_cast<QListWidget*>(widget_.data())->clear();
  }
  return 0;
}

int QtControl::InsertItem(int index, const std::string& label, int value) {
  if (!IsList()) return UIE_BAD_CONTROL;
  const int count = ItemCount();
  if (index == -1) index = count;
  if (index < 0 || index > count) return UIE_BAD_INDEX;
  const QSignalBlocker quiet(widget_.data());
  if (def_.kind == CtrlKind::Ring) {
    static_cast<QComboBox*>(widget_.data())->insertItem(index, Q(label), value);
  } else {
    auto* item = new QListWidgetItem(Q(label));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(Qt::UserRole, value);
    static_cast<QListWidget*>(widget_.data())->insertItem(index, item);
  }
  return 0;
}

int QtControl::ReplaceItem(int index, const std::string& label, int value) {
  if (!IsList()) return UIE_BAD_CONTROL;
  if (index < 0 || index >= ItemCount()) return UIE_BAD_INDEX;
  const QSignalBlocker quiet(widget_.data());
  if (def_.kind == CtrlKind::Ring) {
    auto* ring = static_cast<QComboBox*>(widget_.data());
    ring->setItemText(index, Q(label));
    ring->setItemData(index, value);
  } else {
    QListWidgetItem* item = static_cast<QListWidget*>(widget_.data())->item(index);
    item->setText(Q(label));
    item->setData(Qt::UserRole, value);
  }
  return 0;
}

int QtControl::CheckItem(int index, bool checked) {
  if (def_.kind != CtrlKind::CheckList) return UIE_BAD_CONTROL;
  if (index < 0 || index >= ItemCount()) return UIE_BAD_INDEX;
  const QSignalBlocker quiet(widget_.data());
  static_cast<QListWidget*>(widget_.data())->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return 0;
}

int QtControl::IsItemChecked(int index, int* checked) const {
  if (def_.kind != CtrlKind::CheckList) return UIE_BAD_CONTROL;
  if (index < 0 || index >= ItemCount()) return UIE_BAD_INDEX;
  if (checked) {
    *checked = static_cast<QListWidget*>(widget_.data())->item(index)->checkState() == Qt::Checked ? 1 : 0;
  }
  return 0;
}

int QtControl::NumItems(int* count) const {
  if (!IsList()) return UIE_BAD_CONTROL;
  if (count) *count = ItemCount();
  return 0;
}
