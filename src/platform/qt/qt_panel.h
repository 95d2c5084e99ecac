// One loaded panel: its window and its controls, built from the resource file's description.
#pragma once

#include <QPointer>

#include <functional>
#include <map>
#include <memory>

#include "platform/qt/qt_control.h"
#include "platform/qt/qt_panel_window.h"
#include "platform/uir.h"

class QtPanel {
 public:
  // `commit` receives the control number whenever the user operates a control.
  QtPanel(const UirPanel& def, QtPanelWindow* parentWindow, std::function<void(int)> commit);
  ~QtPanel();
  QtPanel(const QtPanel&) = delete;
  QtPanel& operator=(const QtPanel&) = delete;

  const UirPanel& Def() const { return def_; }
  QtPanelWindow* Window() const { return window_; }
  QtControl* Control(int number) const;
  const std::map<int, std::unique_ptr<QtControl>>& Controls() const { return controls_; }

  int menuBar = 0;         // handle of the attached menu bar, 0 when none
  bool popup = false;      // installed as a modal popup
  int parentHandle = 0;

 private:
  UirPanel def_;
  QPointer<QtPanelWindow> window_;
  std::map<int, std::unique_ptr<QtControl>> controls_;
};
