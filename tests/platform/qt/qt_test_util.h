// Shared by the tests of the Qt backend: the one application object of the test program, set up as
// the program sets it up, and a stand-in user who answers modal dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <functional>
#include <memory>

namespace qt_test {

// The application object, made on first use with the program's style and palette (QtPlatform).
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "test_platform_qt";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* made = new QApplication(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    return made;
  }();
  return *app;
}

// Runs the event loop for `ms` milliseconds, so that timers (the graphs' throttled redraws) fire.
inline void RunEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs `answer` on the first modal widget of type T that comes up, as a user would.
template <typename T>
void WhenModal(std::function<void(T*)> answer) {
  // The pending timer keeps the attempt alive; the attempt itself holds only a weak reference.
  auto attempt = std::make_shared<std::function<void(int)>>();
  std::weak_ptr<std::function<void(int)>> self = attempt;
  *attempt = [answer, self](int left) {
    if (T* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
      answer(widget);
    } else if (left > 0) {
      QTimer::singleShot(10, [next = self.lock(), left] { (*next)(left - 1); });
    } else {
      ADD_FAILURE() << "no modal dialog came up";
    }
  };
  QTimer::singleShot(0, [attempt] { (*attempt)(300); });
}

}  // namespace qt_test
