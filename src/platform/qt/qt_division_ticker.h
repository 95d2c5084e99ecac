// An axis ticker that divides the axis into a fixed number of equal divisions: n divisions give n + 1
// ticks, the first at the lower end of the range and the last at the upper end, whatever the range.
// QCustomPlot's own tickers choose "nice" steps instead, which is what VAL_AUTO keeps.
#pragma once

#include <qcustomplot.h>

class QtDivisionTicker : public QCPAxisTicker {
 public:
  explicit QtDivisionTicker(int divisions) : divisions_(divisions) {}
  int Divisions() const { return divisions_; }

  void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision, QVector<double>& ticks,
                QVector<double>* subTicks, QVector<QString>* tickLabels) override;

 private:
  int divisions_;
};
