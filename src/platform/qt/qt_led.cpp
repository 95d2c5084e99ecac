/*
 * Paints a round lamp centred in its widget; the setters store the state and ask for a repaint,
 * and paintEvent reads it.
 */
#include "platform/qt/qt_led.h"

#include <QPainter>

#include <algorithm>

QtLed::QtLed(QWidget* parent) : QWidget(parent) {}

void QtLed::SetOn(bool on) {
  if (on_ == on) return;
  on_ = on;
  update();
}

void QtLed::SetOnColor(const QColor& color) {
  onColor_ = color;
  update();
}

void QtLed::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A 20 by 30 widget gives a circle 18 across.
  const int side = std::max(4, std::min(width(), height()) - 2);
  QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
  painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
  painter.setBrush(on_ ? onColor_ : QColor(0x60, 0x60, 0x60));
  painter.drawEllipse(circle);
}
