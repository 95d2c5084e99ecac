// A round indicator lamp: lit in its on-colour, dark grey when off.
#pragma once

#include <QColor>
#include <QWidget>

class QtLed : public QWidget {
 public:
  explicit QtLed(QWidget* parent = nullptr);

  bool IsOn() const { return on_; }
  void SetOn(bool on);
  QColor OnColor() const { return onColor_; }
  void SetOnColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool on_ = false;
  QColor onColor_{0x00, 0xC0, 0x00};
};
