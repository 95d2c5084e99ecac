#include "display/xy_graph.h"

#include <algorithm>

#include "core/source_line.h"
#include "core/status.h"
#include "core/text_utils.h"
#include "display/display.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/popup_loop.h"

namespace {

// The zoom factors the value axis accepts, both ends included.
constexpr double kMinZoom = 1e-8;
constexpr double kMaxZoom = 1000.0;

// Dims each field of the settings dialog whose value its toggle makes irrelevant.
void DimSettingsFields(int dialog) {
  int on = 0;
  GetCtrlVal(dialog, XYPANEL_XAUTOSCALE, &on);
  SetCtrlAttribute(dialog, XYPANEL_XMIN, ATTR_DIMMED, on != 0);
  SetCtrlAttribute(dialog, XYPANEL_XMAX, ATTR_DIMMED, on != 0);
  on = 0;
  GetCtrlVal(dialog, XYPANEL_YAUTOSCALE, &on);
  SetCtrlAttribute(dialog, XYPANEL_YMIN, ATTR_DIMMED, on != 0);
  SetCtrlAttribute(dialog, XYPANEL_YMAX, ATTR_DIMMED, on != 0);
  on = 0;
  GetCtrlVal(dialog, XYPANEL_XAUTODIV, &on);
  SetCtrlAttribute(dialog, XYPANEL_XDIVISIONS, ATTR_DIMMED, on != 0);
  on = 0;
  GetCtrlVal(dialog, XYPANEL_YAUTODIV, &on);
  SetCtrlAttribute(dialog, XYPANEL_YDIVISIONS, ATTR_DIMMED, on != 0);
}

}  // namespace

XYGraph::XYGraph(int panel, int control, int menuItem) : panel(panel), control(control), menuItem(menuItem) {}

int XYGraph::GetType() { return GRAPH_XY; }

int XYGraph::UserConfigure() {
  int dialog = LoadPanel(0, GraphResourceFile(), XYPANEL);
  if (dialog < 0) return ERR_OUT_OF_MEMORY;

  SetCtrlVal(dialog, XYPANEL_XMIN, xMin);
  SetCtrlVal(dialog, XYPANEL_XMAX, xMax);
  SetCtrlVal(dialog, XYPANEL_YMIN, yMin);
  SetCtrlVal(dialog, XYPANEL_YMAX, yMax);
  SetCtrlVal(dialog, XYPANEL_XAUTOSCALE, xAutoscale != 0);
  SetCtrlVal(dialog, XYPANEL_YAUTOSCALE, yAutoscale != 0);
  SetCtrlVal(dialog, XYPANEL_XAUTODIV, xAutoDivisions != 0);
  SetCtrlVal(dialog, XYPANEL_YAUTODIV, yAutoDivisions != 0);
  SetCtrlVal(dialog, XYPANEL_XDIVISIONS, xDivisions);
  SetCtrlVal(dialog, XYPANEL_YDIVISIONS, yDivisions);
  DimSettingsFields(dialog);

  const bool accepted = RunPopup(dialog, [&](int control) {
    if (control == XYPANEL_OK) return PopupStep::Accept;
    if (control == XYPANEL_CANCEL) return PopupStep::Cancel;
    if (control == XYPANEL_XAUTOSCALE || control == XYPANEL_YAUTOSCALE || control == XYPANEL_XAUTODIV ||
        control == XYPANEL_YAUTODIV) {
      DimSettingsFields(dialog);
    }
    return PopupStep::Stay;
  });
  if (!accepted) {
    DiscardPanel(dialog);
    return ERR_CANCELLED;
  }

  int newXAutoscale = 0, newYAutoscale = 0;
  GetCtrlVal(dialog, XYPANEL_XAUTOSCALE, &newXAutoscale);
  GetCtrlVal(dialog, XYPANEL_YAUTOSCALE, &newYAutoscale);
  // An autoscaled axis keeps its stored range; its fields are not even read.
  double newXMin = xMin, newXMax = xMax, newYMin = yMin, newYMax = yMax;
  if (!newXAutoscale) {
    GetCtrlVal(dialog, XYPANEL_XMIN, &newXMin);
    GetCtrlVal(dialog, XYPANEL_XMAX, &newXMax);
    if (!(newXMax > newXMin)) {
      MessagePopup("", "Xmax is not greater than\nXmin.");
      DiscardPanel(dialog);
      return ERR_CANCELLED;
    }
  }
  if (!newYAutoscale) {
    GetCtrlVal(dialog, XYPANEL_YMIN, &newYMin);
    GetCtrlVal(dialog, XYPANEL_YMAX, &newYMax);
    // A reversed y range cannot be shown and would be dropped with all settings when read back.
    if (!(newYMax > newYMin)) {
      MessagePopup("", "Ymax is not greater than\nYmin.");
      DiscardPanel(dialog);
      return ERR_CANCELLED;
    }
  }
  int newXAutoDivisions = 0, newYAutoDivisions = 0, newXDivisions = 1, newYDivisions = 1;
  GetCtrlVal(dialog, XYPANEL_XAUTODIV, &newXAutoDivisions);
  GetCtrlVal(dialog, XYPANEL_YAUTODIV, &newYAutoDivisions);
  GetCtrlVal(dialog, XYPANEL_XDIVISIONS, &newXDivisions);
  GetCtrlVal(dialog, XYPANEL_YDIVISIONS, &newYDivisions);
  DiscardPanel(dialog);

  xMin = newXMin;
  xMax = newXMax;
  yMin = newYMin;
  yMax = newYMax;
  xAutoscale = newXAutoscale != 0;
  yAutoscale = newYAutoscale != 0;
  xAutoDivisions = newXAutoDivisions != 0;
  yAutoDivisions = newYAutoDivisions != 0;
  // The division fields allow no less than 1; a count below would be refused when read back.
  xDivisions = std::max(1, newXDivisions);
  yDivisions = std::max(1, newYDivisions);
  return SUCCESS;
}

void XYGraph::ConfigAxes(int xMode, int yMode) { SetAxisRange(panel, control, xMode, xMin, xMax, yMode, yMin, yMax); }

void XYGraph::XBounds(double low, double high) {
  xMin = low;
  xMax = high;
  ConfigAxes(VAL_MANUAL, VAL_LOCK);
}

void XYGraph::XZoom(double factor) {
  if (!(factor >= kMinZoom && factor <= kMaxZoom)) return;
  double centre = (xMin + xMax) / 2.0;
  double width = factor * (xMax - xMin);
  xMin = centre - width / 2.0;
  xMax = centre + width / 2.0;
  ConfigAxes(VAL_MANUAL, VAL_LOCK);
}

void XYGraph::XMove(double fraction) {
  double shift = fraction * (xMax - xMin);
  xMin += shift;
  xMax += shift;
  ConfigAxes(VAL_MANUAL, VAL_LOCK);
}

int XYGraph::SetConfig(int keepRanges) {
  int notice = LoadPanel(0, GraphResourceFile(), AUTOSCALEPANEL);
  if (notice < 0) return ERR_OUT_OF_MEMORY;

  // Changing an invisible graph's axes would otherwise show through: hide the panel meanwhile.
  int controlVisible = 1, panelVisible = 0;
  GetCtrlAttribute(panel, control, ATTR_VISIBLE, &controlVisible);
  GetPanelAttribute(panel, ATTR_VISIBLE, &panelVisible);
  const bool hidPanel = !controlVisible && panelVisible;
  if (hidPanel) HidePanel(panel);
  SetMouseCursor(Cursor::Busy);

  SetCtrlAttribute(panel, control, ATTR_XDIVISIONS, xAutoDivisions ? VAL_AUTO : xDivisions);
  SetCtrlAttribute(panel, control, ATTR_YDIVISIONS, yAutoDivisions ? VAL_AUTO : yDivisions);

  if (!keepRanges && (xAutoscale || yAutoscale)) {
    DisplayPanel(notice);
    ConfigAxes(xAutoscale ? VAL_AUTOSCALE : VAL_MANUAL, yAutoscale ? VAL_AUTOSCALE : VAL_MANUAL);
    HidePanel(notice);
    // Keep what autoscaling found on screen; the stored ranges stay as they were.
    ConfigAxes(xAutoscale ? VAL_LOCK : VAL_MANUAL, yAutoscale ? VAL_LOCK : VAL_MANUAL);
  } else {
    // Set a different range first so the control redraws even when the stored one is already shown;
    // the stored maxima are put back exactly rather than by subtracting again.
    const double storedXMax = xMax, storedYMax = yMax;
    xMax = storedXMax + 1.0;
    yMax = storedYMax + 1.0;
    ConfigAxes(VAL_MANUAL, VAL_MANUAL);
    xMax = storedXMax;
    yMax = storedYMax;
    ConfigAxes(VAL_MANUAL, VAL_MANUAL);
  }

  DiscardPanel(notice);
  if (hidPanel) DisplayPanel(panel);
  SetMouseCursor(Cursor::Default);
  return SUCCESS;
}

void XYGraph::SetDefaults() {
  xDivisions = 5;
  yDivisions = 5;
  xAutoDivisions = 1;
  yAutoDivisions = 1;
  xAutoscale = 0;
  yAutoscale = 0;
  xMin = 0.0;
  xMax = 7.0;
  yMin = 0.0;
  yMax = 5.0;
}

int XYGraph::Hide() {
  SetCtrlAttribute(panel, control, ATTR_VISIBLE, 0);
  return SUCCESS;
}

int XYGraph::Show() {
  SetCtrlAttribute(panel, control, ATTR_VISIBLE, 1);
  return SUCCESS;
}

int XYGraph::ReadConfig(FILE* stream) {
  // Fields that do not parse keep their values; the checks below catch what that leaves wrong.
  [[maybe_unused]] const int parsed =
      std::fscanf(stream, "%lf %lf %lf %lf %d %d %d %d %d %d", &yMin, &yMax, &xMin, &xMax, &xAutoscale, &yAutoscale,
                  &xAutoDivisions, &yAutoDivisions, &xDivisions, &yDivisions);
  eatComment(stream);
  // The XY graph's own defaults, whatever kind of graph this is (written so that NaN fails too).
  if (!(xMax > xMin) || !(yMax > yMin) || xDivisions < 1 || yDivisions < 1) XYGraph::SetDefaults();
  if (std::ferror(stream) && !std::feof(stream)) return ERR_CFG_PREMATURE_EOF;
  return SUCCESS;
}

int XYGraph::WriteConfig(FILE* stream) {
  if (std::fprintf(stream, "%.5lf\t%.5lf\t%.5lf\t%.5lf\t%d\t%d\t%d\t%d\t%d\t%d\t; graph state\n", yMin, yMax, xMin,
                   xMax, xAutoscale, yAutoscale, xAutoDivisions, yAutoDivisions, xDivisions, yDivisions) < 0) {
    return ERR_CANT_WRITE_CONFIG;
  }
  return SUCCESS;
}

int XYGraph::InitPlot(Display& /*display*/, int traceCount) {
  DeleteGraphPlot(panel, control, -1, 1);
  lastY = 0.0;
  currentY = 0.0;
  const int n = std::clamp(traceCount, 0, kGraphMaxTraces);
  std::fill(sumX.begin(), sumX.begin() + n, 0.0);
  firstPoint = true;
  return SUCCESS;
}

int XYGraph::Plot(Display& display, const SourceLine& line) {
  const int n = std::clamp(std::min(line.count, line.Capacity()), 0, kGraphMaxTraces);
  for (int i = 0; i < n; ++i) {
    if (display.selected[i]) sumX[i] += line.values[i];
  }
  ++display.pendingBins;
  int last = SUCCESS;
  if (display.selectedCount >= 1 && display.pendingBins == display.binsPerUpdate) {
    currentY = CalcY(display, line);
    if (firstPoint) lastY = currentY;
    int count = 0;
    for (int i = 0; i < n; ++i) {
      if (!display.selected[i]) continue;
      sumX[i] /= display.pendingBins;
      if (firstPoint) lastX[i] = sumX[i];
      segments[static_cast<std::size_t>(count++)] = PlotSegment{lastX[i], sumX[i], TraceRGB(display.colors[i])};
      lastX[i] = sumX[i];
      sumX[i] = 0.0;
    }
    // The bin's segments go to the control together; one that fails is dealt with alone, as if plotted
    // on its own, and the rest go on after it.
    for (int from = 0; from < count;) {
      int plotted = 0;
      last = PlotSegments(panel, control, segments.data() + from, count - from, lastY, currentY, &plotted);
      from += plotted;
      if (from == count) break;
      const PlotSegment& failed = segments[static_cast<std::size_t>(from)];
      if (last == UIE_NO_MEMORY) {
        // The control is full: start it afresh and draw this segment again.
        DeletePlots();
        const double x[2] = {failed.x0, failed.x1};
        const double y[2] = {lastY, currentY};
        last = PlotXY(panel, control, x, y, 2, VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 0, failed.color);
      }
      ++from;
    }
    firstPoint = false;
    lastY = currentY;
    display.pendingBins = 0;
  }
  return last < 0 ? last : SUCCESS;
}

int XYGraph::DeletePlots() {
  DeleteGraphPlot(panel, control, -1, 1);
  return SUCCESS;
}

int XYGraph::Resume() {
  sumX.fill(0.0);
  firstPoint = true;
  return SUCCESS;
}

int XYGraph::GetMenu() { return menuItem; }

double XYGraph::CalcY(Display& display, const SourceLine& /*line*/) { return display.lastTime / 1000.0 / 60.0; }
