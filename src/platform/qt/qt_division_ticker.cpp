/*
 * Spaces the ticks evenly over the range and labels them on request, without sub-ticks: four
 * divisions of 0 to 10 give 0, 2.5, 5, 7.5 and 10.
 */
#include "platform/qt/qt_division_ticker.h"

void QtDivisionTicker::generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                                QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) {
  ticks.resize(divisions_ + 1);
  const double step = range.size() / divisions_;
  for (int i = 0; i < divisions_; ++i) ticks[i] = range.lower + i * step;
  ticks[divisions_] = range.upper;  // exactly the end, not the end give or take a rounding
  if (subTicks) subTicks->clear();
  if (tickLabels) *tickLabels = createLabelVector(ticks, locale, formatChar, precision);
}
