#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <cstdlib>

#include "platform/qt/qt_backend.h"

namespace {

// Qt aborts when it cannot reach a display; the caller ends cleanly instead.
bool DisplayAvailable() {
#if defined(__linux__)
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
#else
  return true;
#endif
}

}  // namespace

QtPlatform::QtPlatform() = default;

QtPlatform::~QtPlatform() {
  if (app_) SetUiBackend(nullptr);
}

int QtPlatform::Start(int& argc, char** argv, int closeMenuItem) {
  if (!DisplayAvailable()) return -1;
  app_ = std::make_unique<QApplication>(argc, argv);
  // One plain style and palette everywhere, so panels look the same on every system (and buttons
  // show the face colour that ATTR_FRAME_COLOR reports for them).
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QApplication::setPalette(QApplication::style()->standardPalette());
  auto backend = std::make_unique<QtBackend>();
  backend->SetCloseMenuItem(closeMenuItem);
  SetUiBackend(std::move(backend));
  return 0;
}
