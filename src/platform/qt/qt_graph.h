// A graph or strip-chart control: a QCustomPlot with the platform's plotting operations.
//
// Graph: every PlotXY is one plot of a QtPlotSet (see there why). Strip chart: one QCPGraph per
// trace, each call appends one point per trace at the next x position, and the x axis shows the last
// `points per screen` positions; older points are dropped, so a chart never grows beyond about
// twice its screen however long it runs.
//
// Redrawing is throttled: changes mark the control dirty and a short timer redraws it, so a replay
// that plots thousands of bins a second does not redraw thousands of times a second. Hidden
// controls are redrawn when they are shown.
#pragma once

#include <QTimer>
#include "platform/platform.h"
#include <qcustomplot.h>

#include <vector>

class QtPlotSet;

class QtGraph : public QCustomPlot {
 public:
  QtGraph(bool stripChart, int traces, int pointsPerScreen, QWidget* parent);

  bool IsStripChart() const { return strip_; }

  // Graph operations; return 0 or a negative UIE_* code (PlotXY: the handle).
  int PlotXY(const double* x, const double* y, int count, const PlotStyle& style, int color);
  int DeletePlot(int plot, bool refresh);
  int PlotCount() const;
  QtPlotSet* Plots() const { return plots_; }

  // Axis ranges with the platform's scaling modes; 0 or UIE_BAD_RANGE.
  int SetAxisRange(int xMode, double xmin, double xmax, int yMode, double ymin, double ymax);
  void SetAxisLabels(const QString& xname, const QString& yname);

  // Strip-chart operations.
  int PlotStrip(const double* values, int traces);
  void ClearStrip();
  int SetTraceColor(int trace, int rgb);
  int SetTraceVisible(int trace, bool visible);
  int TraceColor(int trace, int* rgb) const;
  int TraceVisible(int trace, int* visible) const;
  int NumTraces() const { return static_cast<int>(traces_.size()); }
  int SetNumTraces(int count);
  int PointsPerScreen() const { return pointsPerScreen_; }
  int SetPointsPerScreen(int points);
  long StripPosition() const { return stripPosition_; }
  // Points of one trace (1-based) that the chart still holds, oldest first.
  std::vector<double> StripValues(int trace) const;

  int PlotAreaWidth() const;

  // Marks the control for redrawing by the throttle timer.
  void RequestReplot();

  static constexpr int kMaxTraces = 64;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ScrollStrip();
  QCPGraph* Trace(int trace) const;

  bool strip_;
  QtPlotSet* plots_ = nullptr;
  std::vector<QCPGraph*> traces_;
  int pointsPerScreen_;
  long stripPosition_ = 0;  // x of the next strip point
  bool dirty_ = false;
  QTimer replotTimer_;
};
