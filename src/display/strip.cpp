/*
 * Averages incoming records and adds the means to a scrolling chart, one point per selected trace.
 * Plot adds each record to sums and draws once the Display's pendingBins reaches binsPerUpdate;
 * the sums live here but their count lives in the Display. The y range and scroll speed are plain
 * members: UserConfigure and ReadConfig only store them, and SetConfig puts them on the control,
 * while XBounds, XZoom and XMove apply the range at once.
 */
#include "display/strip.h"

#include <algorithm>
#include <cmath>

#include "core/source_line.h"
#include "core/status.h"
#include "core/text_utils.h"
#include "display/display.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/popup_loop.h"

namespace {

constexpr double kMinZoom = 1e-8;
constexpr double kMaxZoom = 1000.0;
constexpr int kMaxScrollSpeed = 9999;

}  // namespace

Strip::Strip(int panel, int control, int menuItem) : panel(panel), control(control), menuItem(menuItem) {}

int Strip::GetType() { return GRAPH_STRIP; }

int Strip::UserConfigure() {
  int dialog = LoadPanel(0, GraphResourceFile(), STRIPPANEL);
  if (dialog < 0) return ERR_OUT_OF_MEMORY;
  SetCtrlVal(dialog, STRIPPANEL_YMAX, yMax);
  SetCtrlVal(dialog, STRIPPANEL_YMIN, yMin);
  SetCtrlVal(dialog, STRIPPANEL_SPEED, scrollSpeed);

  // The dialog fills copies, so a cancel leaves the current range untouched.
  double newYMin = yMin, newYMax = yMax;
  const bool accepted = RunPopup(dialog, [&](int control) {
    if (control == STRIPPANEL_CANCEL) return PopupStep::Cancel;
    if (control != STRIPPANEL_OK) return PopupStep::Stay;
    GetCtrlVal(dialog, STRIPPANEL_YMAX, &newYMax);
    GetCtrlVal(dialog, STRIPPANEL_YMIN, &newYMin);
    if (newYMin < newYMax) return PopupStep::Accept;
    // The user corrects the range in the dialog, which stays open.
    MessagePopup("", "Ymax is not greater than\nYmin.");
    return PopupStep::Stay;
  });
  // Read while the dialog is still loaded, since DiscardPanel takes its fields away.
  int newSpeed = scrollSpeed;
  if (accepted) GetCtrlVal(dialog, STRIPPANEL_SPEED, &newSpeed);
  DiscardPanel(dialog);
  if (!accepted) return ERR_CANCELLED;

  yMax = newYMax;
  yMin = newYMin;
  // The field's own limits; SetConfig divides by the speed.
  scrollSpeed = std::clamp(newSpeed, 1, kMaxScrollSpeed);
  return SUCCESS;
}

void Strip::ConfigAxes(int /*xMode*/, int yMode) {
  // The x limits are mere placeholders, as VAL_NO_CHANGE leaves that axis alone.
  SetAxisRange(panel, control, VAL_NO_CHANGE, 0.0, 0.0, yMode, yMin, yMax);
}

void Strip::XBounds(double low, double high) {
  yMin = low;
  yMax = high;
  ConfigAxes(VAL_NO_CHANGE, VAL_MANUAL);
}

void Strip::XZoom(double factor) {
  // The negated form also turns away a factor that is not a number.
  if (!(factor >= kMinZoom && factor <= kMaxZoom)) return;
  double centre = (yMin + yMax) / 2.0;
  // Scales about the centre: 0 to 7 with factor 0.5 gives centre 3.5 and height 3.5, so 1.75 to
  // 5.25.
  double height = factor * (yMax - yMin);
  yMin = centre - height / 2.0;
  yMax = centre + height / 2.0;
  ConfigAxes(VAL_NO_CHANGE, VAL_MANUAL);
}

void Strip::XMove(double fraction) {
  // The height stays the same: a fraction of 0.1 moves 0 to 7 up to 0.7 to 7.7.
  double shift = fraction * (yMax - yMin);
  yMin += shift;
  yMax += shift;
  ConfigAxes(VAL_NO_CHANGE, VAL_MANUAL);
}

int Strip::PointsPerScreen(int speed) {
  // Speed 30 gives 9999 / 30 = 333.3, so 333 points. The clamp rules out a division by zero and
  // keeps the result between 1 and 9999.
  return static_cast<int>(std::lround(9999.0 / std::clamp(speed, 1, kMaxScrollSpeed)));
}

int Strip::SetConfig(int /*keepRanges*/) {
  // Changing an invisible chart would otherwise show through: hide the panel meanwhile.
  int controlVisible = 1, panelVisible = 0;
  GetCtrlAttribute(panel, control, ATTR_VISIBLE, &controlVisible);
  GetPanelAttribute(panel, ATTR_VISIBLE, &panelVisible);
  // Remembered so that a panel that was already hidden is not displayed at the end.
  const bool hidPanel = !controlVisible && panelVisible;
  if (hidPanel) HidePanel(panel);
  ConfigAxes(VAL_NO_CHANGE, VAL_MANUAL);
  SetCtrlAttribute(panel, control, ATTR_POINTS_PER_SCREEN, PointsPerScreen(scrollSpeed));
  if (hidPanel) DisplayPanel(panel);
  return SUCCESS;
}

void Strip::SetDefaults() {
  yMin = 0.0;
  yMax = 7.0;
  scrollSpeed = 30;
}

int Strip::Hide() {
  SetCtrlAttribute(panel, control, ATTR_VISIBLE, 0);
  return SUCCESS;
}

int Strip::Show() {
  SetCtrlAttribute(panel, control, ATTR_VISIBLE, 1);
  return SUCCESS;
}

int Strip::ReadConfig(FILE* stream) {
  // Fields that do not parse keep their values; the check below catches what that leaves wrong.
  [[maybe_unused]] const int parsed = std::fscanf(stream, "%lf %lf %d", &yMin, &yMax, &scrollSpeed);
  eatComment(stream);
  // One bad value resets all three settings, and a limit that is not a number fails the test too.
  // A speed above 9999 passes here and is limited in PointsPerScreen.
  if (!(yMax > yMin) || scrollSpeed < 1) SetDefaults();
  // Reaching the end of the file is not an error by itself.
  if (std::ferror(stream) && !std::feof(stream)) return ERR_CFG_PREMATURE_EOF;
  return SUCCESS;
}

int Strip::WriteConfig(FILE* stream) {
  if (std::fprintf(stream, "%.5lf\t%.5lf\t%d\t; strip chart state\n", yMin, yMax, scrollSpeed) < 0) {
    return ERR_CANT_WRITE_CONFIG;
  }
  return SUCCESS;
}

int Strip::InitPlot(Display& display, int traceCount) {
  const int n = std::clamp(traceCount, 0, kGraphMaxTraces);
  int visible = 0;
  GetCtrlAttribute(panel, control, ATTR_VISIBLE, &visible);
  // The chart is hidden while it is cleared and recoloured, then shown again only if it was
  // visible before.
  if (visible) Hide();
  ClearStripChart(panel, control);
  if (display.selectedCount >= 1) {
    SetCtrlAttribute(panel, control, ATTR_NUM_TRACES, std::min(kMaxStripTraces, display.selectedCount));
  }
  // Strip trace k shows the k-th visible trace (as Plot hands the values over), so it gets that
  // trace's colour; the search goes past the first 64 traces when some of those are not visible.
  int k = 0;
  for (int i = 0; i < n && k < kMaxStripTraces; ++i) {
    if (!display.selected[i]) continue;
    // Chart traces count from 1, so k is raised before use: with traces 0 and 3 selected, they
    // become chart traces 1 and 2.
    ++k;
    SetTraceAttribute(panel, control, k, ATTR_TRACE_COLOR, TraceRGB(display.colors[i]));
  }
  sums.fill(0.0);
  if (visible) Show();
  return SUCCESS;
}

int Strip::Plot(Display& display, const SourceLine& line) {
  // Bounded by what the record holds and by the size of sums.
  const int n = std::clamp(std::min(line.count, line.Capacity()), 0, kGraphMaxTraces);
  int k = 0;
  for (int i = 0; i < n; ++i) {
    // Selected traces are packed: with 2 and 5 selected, their values go to sums[0] and sums[1],
    // the same order InitPlot used for the colours.
    if (display.selected[i]) sums[k++] += line.values[i];
  }
  ++display.pendingBins;
  int status = 0;
  if (display.selectedCount >= 1 && display.pendingBins == display.binsPerUpdate) {
    // Turns sums into means: 2, 3 and 4 over three records add up to 9 and plot as 3.
    for (int j = 0; j < k; ++j) sums[j] /= display.pendingBins;
    // The chart carries at most 64 traces; values past them would be dropped by the control anyway.
    status = PlotStripChart(panel, control, sums.data(), std::min(k, kMaxStripTraces));
    std::fill(sums.begin(), sums.begin() + k, 0.0);
    display.pendingBins = 0;
  }
  // Tested before the general negative check, so that it becomes the program's own code.
  if (status == UIE_NO_MEMORY) return ERR_OUT_OF_MEMORY;
  if (status < 0) return status;
  return SUCCESS;
}

int Strip::DeletePlots() {
  ClearStripChart(panel, control);
  return SUCCESS;
}

int Strip::Resume() {
  // Drops only the unfinished sums, so old values do not enter the next mean; the points already
  // drawn stay.
  sums.fill(0.0);
  return SUCCESS;
}

int Strip::GetMenu() { return menuItem; }
