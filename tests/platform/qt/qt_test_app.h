// The one QApplication of the Qt test executable, made on first use by whichever test comes first.
// Widgets are drawn in the Fusion style, so that tests do not depend on the desktop's style.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStyleFactory>

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "test_platform_qt";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    return a;
  }();
  return *app;
}

// Runs the event loop for `ms` milliseconds, so that timers (the graphs' throttled redraws) fire.
inline void RunEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
