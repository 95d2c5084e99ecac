// Starting and stopping the Qt platform: the application object, the look, and the Qt backend
// installed for the platform's free functions. The program's main() uses this so that it needs no
// widget header of its own.
#pragma once

#include <memory>

class QApplication;

class QtPlatform {
 public:
  QtPlatform();
  ~QtPlatform();  // removes the backend (and with it every panel) before the application object
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;

  // 0 when the platform runs, -1 when there is no display to run on. `argc` must outlive this
  // object. `closeMenuItem`: see QtBackend::SetCloseMenuItem.
  int Start(int& argc, char** argv, int closeMenuItem);

 private:
  std::unique_ptr<QApplication> app_;
};
