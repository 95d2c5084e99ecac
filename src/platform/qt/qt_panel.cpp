/*
 * Builds a panel's window from its description, places it on the screen or relative to its parent,
 * and fills its content area with one control per entry, found again by number.
 */
#include "platform/qt/qt_panel.h"

QtPanel::QtPanel(const UirPanel& def, QtPanelWindow* parentWindow, std::function<void(int)> commit)
    : def_(def), window_(new QtPanelWindow(parentWindow)) {
  window_->setObjectName(QString::fromStdString(def_.name));
  window_->setWindowTitle(QString::fromStdString(def_.title));
  window_->SetContentSize(def_.width, def_.height);
  if (parentWindow) {
    // A dialog sits at its offset from the parent's content area.
    window_->SetContentPosition(parentWindow->ContentTop() + def_.top, parentWindow->ContentLeft() + def_.left);
  } else {
    window_->SetContentPosition(def_.top, def_.left);
  }
  for (const UirControl& control : def_.controls) {
    const int number = control.number;
    controls_[number] = std::make_unique<QtControl>(control, window_->Content(), [commit, number] { commit(number); });
  }
}

QtPanel::~QtPanel() {
  // The controls go while the content widget they were built on still exists. The window pointer
  // is null if Qt has already deleted the window with its parent, and deleting null does nothing.
  controls_.clear();
  delete window_.data();
}

QtControl* QtPanel::Control(int number) const {
  auto it = controls_.find(number);
  return it == controls_.end() ? nullptr : it->second.get();
}
