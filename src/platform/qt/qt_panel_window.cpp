/*
 * Lays out a panel window as a menu bar above a content area. Callers give sizes and positions for
 * the content; the methods add or subtract MenuHeight() to get the window's own geometry, and
 * Arrange() places both parts after a change.
 */
#include "platform/qt/qt_panel_window.h"

#include <QCloseEvent>
#include <QMenuBar>

#include <algorithm>

QtPanelWindow::QtPanelWindow(QWidget* parentWindow)
    : QWidget(parentWindow, parentWindow ? Qt::Dialog : Qt::Window), content_(new QWidget(this)) {
  content_->setObjectName("content");
  content_->setAutoFillBackground(true);
}

void QtPanelWindow::SetMenuBar(QMenuBar* bar) {
  if (menuBar_ == bar) return;
  // These are read before the bar is swapped, because the position depends on the old bar's
  // height.
  const int width = ContentWidth();
  const int height = ContentHeight();
  const int top = ContentTop();
  const int left = ContentLeft();
  delete menuBar_;
  menuBar_ = bar;
  if (menuBar_) {
    menuBar_->setParent(this);
    menuBar_->show();
  }
  setMinimumSize(minWidth_, minHeight_ > 0 ? minHeight_ + MenuHeight() : 0);
  SetContentSize(width, height);
  SetContentPosition(top, left);
}

int QtPanelWindow::MenuHeight() const { return menuBar_ ? menuBar_->sizeHint().height() : 0; }

void QtPanelWindow::SetContentSize(int width, int height) {
  width = std::max(width, minWidth_);
  height = std::max(height, minHeight_);
  content_->resize(width, height);
  resize(width, height + MenuHeight());
  // Qt sends no immediate resize event to a hidden window, nor one when the size is unchanged, so
  // the parts are placed directly.
  Arrange();
}

void QtPanelWindow::SetMinimumContentSize(int width, int height) {
  minWidth_ = std::max(0, width);
  minHeight_ = std::max(0, height);
  setMinimumSize(minWidth_, minHeight_ > 0 ? minHeight_ + MenuHeight() : 0);
  SetContentSize(ContentWidth(), ContentHeight());
}

int QtPanelWindow::ContentTop() const {
  if (isWindow()) return geometry().top() + MenuHeight();
  return y() + MenuHeight();
}

int QtPanelWindow::ContentLeft() const { return isWindow() ? geometry().left() : x(); }

void QtPanelWindow::SetContentPosition(int top, int left) {
  // Client-area coordinates, so that what is read back is what was set.
  setGeometry(left, top - MenuHeight(), width(), height());
}

void QtPanelWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange();
}

void QtPanelWindow::Arrange() {
  const int menu = MenuHeight();
  if (menuBar_) menuBar_->setGeometry(0, 0, width(), menu);
  content_->setGeometry(0, menu, width(), std::max(0, height() - menu));
}

void QtPanelWindow::closeEvent(QCloseEvent* event) {
  // Panels go away only when the program discards them; a close request becomes an event instead.
  event->ignore();
  if (onClose_) onClose_();
}
