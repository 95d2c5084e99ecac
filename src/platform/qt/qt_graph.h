// A graph or strip-chart control: a QCustomPlot with the platform's plotting operations.
//
// Graph: every PlotXY is one plot of a QtPlotSet (see there why). Strip chart: one QCPGraph per
// trace, each call appends one point per trace at the next x position, and the x axis shows the last
// `points per screen` positions; older points are dropped, so a chart never grows beyond about
// twice its screen however long it runs.
//
// Axes keep the scaling mode they were last given: an autoscaled axis is fitted again whenever what
// it shows changes (plots added or deleted; strip points added), a locked or manual one stays. The
// rules both backends share are in platform/plot_rules.h.
//
// Redrawing is throttled: changes mark the control dirty and a short timer redraws it, so a replay
// that plots thousands of bins a second does not redraw thousands of times a second. Hidden
// controls are redrawn when they are shown. With ATTR_REFRESH_GRAPH 0 changes are held back until
// Refresh() or until the attribute is set to 1 again.
#pragma once

#include <qcustomplot.h>

#include <QTimer>
#include <vector>

#include "platform/platform.h"
#include "platform/plot_rules.h"

class QtPlotSet;

class QtGraph : public QCustomPlot {
 public:
  QtGraph(bool stripChart, int traces, int pointsPerScreen, QWidget* parent);

  bool IsStripChart() const { return strip_; }

  // Graph operations; return 0 or a negative UIE_* code (PlotXY: the handle).
  int PlotXY(const double* x, const double* y, int count, const PlotStyle& style, int color);
  // PlotXY of each segment in turn (see UiBackend::PlotSegments), the axes fitted and the redraw asked
  // for once.
  int PlotSegments(const PlotSegment* segments, int count, double y0, double y1, int* plotted);
  int DeletePlot(int plot, bool refresh);
  int PlotCount() const;
  QtPlotSet* Plots() const { return plots_; }

  // Axis ranges with the platform's scaling modes; 0, UIE_BAD_RANGE or UIE_BAD_ATTRIBUTE (an unknown
  // mode, or a strip chart's x axis given anything but VAL_NO_CHANGE: it follows the points).
  int SetAxisRange(int xMode, double xmin, double xmax, int yMode, double ymin, double ymax);
  void SetAxisLabels(const QString& xname, const QString& yname);
  // The modes last given to each axis (VAL_MANUAL before any).
  int XMode() const { return xMode_; }
  int YMode() const { return yMode_; }

  // The graph and strip-chart attributes (divisions, y reversal, refresh, smooth update, points per
  // screen, number of traces); UIE_BAD_ATTRIBUTE for others or ones this kind of control lacks.
  int SetAttribute(int attr, int value);
  int GetAttribute(int attr, int* value) const;
  // Divisions as set: a count, or VAL_AUTO.
  int Divisions(const QCPAxis* axis) const;
  int SetDivisions(QCPAxis* axis, int divisions);

  // Strip-chart operations.
  int PlotStrip(const double* values, int traces);
  void ClearStrip();
  int SetTraceColor(int trace, int rgb);
  int SetTraceVisible(int trace, bool visible);
  int TraceColor(int trace, int* rgb) const;
  int TraceVisible(int trace, int* visible) const;
  int NumTraces() const { return static_cast<int>(traces_.size()); }
  // A different count empties the chart; traces that stay keep their colours.
  int SetNumTraces(int count);
  int PointsPerScreen() const { return pointsPerScreen_; }
  int SetPointsPerScreen(int points);
  long StripPosition() const { return stripPosition_; }
  // Points of one trace (1-based) that the chart still holds, oldest first.
  std::vector<double> StripValues(int trace) const;

  int PlotAreaWidth() const;

  // RefreshGraph: redraws now, held-back changes included.
  void Refresh();
  // True while changes wait for Refresh() because ATTR_REFRESH_GRAPH is 0.
  bool RedrawHeld() const { return held_; }

  static constexpr int kMaxTraces = plot_rules::kMaxStripTraces;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Something shown changed: redraw, unless redrawing is held back.
  void Changed();
  void RequestReplot();
  void Autoscale();
  void ScrollStrip();
  QCPGraph* Trace(int trace) const;

  bool strip_;
  QtPlotSet* plots_ = nullptr;
  std::vector<QCPGraph*> traces_;
  int pointsPerScreen_;
  long stripPosition_ = 0;  // x of the next strip point
  int xMode_ = VAL_MANUAL, yMode_ = VAL_MANUAL;
  bool refreshGraph_ = true;
  bool smoothUpdate_ = false;
  bool held_ = false;
  bool dirty_ = false;
  QTimer replotTimer_;
};
