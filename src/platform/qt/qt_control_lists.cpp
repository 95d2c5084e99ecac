// Items of ring and check-list controls. The program's changes are silent: only the user's reach the
// event queue. Each item keeps its value (Qt::UserRole) and its label as the program gave it
// (kLabelRole), which is what the program reads back.
#include <QByteArray>
#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

#include "platform/qt/qt_control.h"
#include "platform/qt/qt_text.h"

namespace {

// Must differ from Qt::UserRole, which holds the item's value and is where QComboBox puts the data
// given to insertItem.
constexpr int kLabelRole = Qt::UserRole + 1;

// The size is passed along so that a label with a zero byte in it is kept whole.
QByteArray Bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

int QtControl::ItemCount() const {
  if (def_.kind == CtrlKind::Ring) return static_cast<QComboBox*>(widget_.data())->count();
  if (def_.kind == CtrlKind::CheckList) return static_cast<QListWidget*>(widget_.data())->count();
  return 0;
}

// Checks nothing: any kind but a ring is taken for a list widget, and there a bad index gives a
// null item. A ring would return 0 instead.
int QtControl::ItemValue(int index) const {
  if (def_.kind == CtrlKind::Ring) return static_cast<QComboBox*>(widget_.data())->itemData(index).toInt();
  return static_cast<QListWidget*>(widget_.data())->item(index)->data(Qt::UserRole).toInt();
}

std::string QtControl::ItemLabel(int index) const {
  const QByteArray label = def_.kind == CtrlKind::Ring
                               ? static_cast<QComboBox*>(widget_.data())->itemData(index, kLabelRole).toByteArray()
                               : static_cast<QListWidget*>(widget_.data())->item(index)->data(kLabelRole).toByteArray();
  return label.toStdString();
}

int QtControl::SetIndex(int index) {
  if (!IsList()) return UIE_BAD_CONTROL;
  // Also refuses -1, so the program cannot deselect this way, and refuses every index of an empty
  // list.
  if (index < 0 || index >= ItemCount()) return UIE_BAD_INDEX;
  const QSignalBlocker quiet(widget_.data());
  if (def_.kind == CtrlKind::Ring) {
    static_cast<QComboBox*>(widget_.data())->setCurrentIndex(index);
  } else {
    static_cast<QListWidget*>(widget_.data())->setCurrentRow(index);
  }
  return 0;
}

// An empty list gives -1 and still succeeds.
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
  // -1 means append. An index equal to the count does the same: with three items, 0 to 3 are
  // accepted.
  if (index == -1) index = count;
  if (index < 0 || index > count) return UIE_BAD_INDEX;
  // Inserting into an empty ring makes the item current and emits currentIndexChanged, which is
  // not the user's doing. Only the widget's own signals are blocked; its model still tells the
  // view to redraw.
  const QSignalBlocker quiet(widget_.data());
  if (def_.kind == CtrlKind::Ring) {
    auto* ring = static_cast<QComboBox*>(widget_.data());
    ring->insertItem(index, ToQt(label), value);
    ring->setItemData(index, Bytes(label), kLabelRole);
  } else {
    auto* item = new QListWidgetItem(ToQt(label));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // A list item shows a check box only once it has a check state, so new items are explicitly
    // unchecked.
    item->setCheckState(Qt::Unchecked);
    item->setData(Qt::UserRole, value);
    item->setData(kLabelRole, Bytes(label));
    // From here the list widget owns the item and deletes it in clear().
    static_cast<QListWidget*>(widget_.data())->insertItem(index, item);
  }
  // The current item stays current (the widgets follow it); an empty list gets its first item as
  // current, which a list widget would not do by itself.
  int current = -1;
  GetIndex(&current);
  // SetIndex places a second blocker; when that ends it restores the blocked state it found, so
  // signals stay off until this method returns.
  if (current < 0) SetIndex(0);
  return 0;
}

// Changes the item in place, so its check mark and the current position stay, which removing and
// inserting would lose.
int QtControl::ReplaceItem(int index, const std::string& label, int value) {
  if (!IsList()) return UIE_BAD_CONTROL;
  if (index < 0 || index >= ItemCount()) return UIE_BAD_INDEX;
  const QSignalBlocker quiet(widget_.data());
  if (def_.kind == CtrlKind::Ring) {
    auto* ring = static_cast<QComboBox*>(widget_.data());
    ring->setItemText(index, ToQt(label));
    ring->setItemData(index, value);
    ring->setItemData(index, Bytes(label), kLabelRole);
  } else {
    QListWidgetItem* item = static_cast<QListWidget*>(widget_.data())->item(index);
    item->setText(ToQt(label));
    item->setData(Qt::UserRole, value);
    item->setData(kLabelRole, Bytes(label));
  }
  return 0;
}

int QtControl::CheckItem(int index, bool checked) {
  if (def_.kind != CtrlKind::CheckList) return UIE_BAD_CONTROL;
  if (index < 0 || index >= ItemCount()) return UIE_BAD_INDEX;
  // setCheckState emits itemChanged just as the user's click does.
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
