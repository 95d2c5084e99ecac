/*
 * Routes each free user-interface function to the one backend held in a static pointer, which
 * SetUiBackend fills and Ui reads. A backend has to be installed before any forwarding function is
 * called, because Ui ends the program when the pointer is empty. On the way through, the C-style
 * overloads are narrowed to the fewer virtual functions of UiBackend: null text becomes an empty
 * string, int values travel as double, and loose integer arguments are packed into structs. Result
 * codes come back as the backend gave them. The default body of UiBackend::PlotSegments also lives
 * here and is built on the backend's own PlotXY.
 */
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
// The static is constructed on the first call, so a backend can be installed even during the
// initialisation of other globals. Returning a reference lets SetUiBackend replace the pointer in
// place.
std::unique_ptr<UiBackend>& Installed() {
  static std::unique_ptr<UiBackend> backend;
  return backend;
}
}  // namespace

// Ownership of the previous backend passes to the caller, who may keep it and put it back later.
// If the result is ignored, the old backend is destroyed only after the new one is in place.
// Passing null uninstalls, after which Ui aborts.
std::unique_ptr<UiBackend> SetUiBackend(std::unique_ptr<UiBackend> backend) {
  return std::exchange(Installed(), std::move(backend));
}

// The reference is good only while this backend stays alive, so it should not be kept across a
// SetUiBackend call.
UiBackend& Ui() {
  auto& backend = Installed();
  if (!backend) {
    // Calling the user interface before a backend is installed is a programming error in main().
    std::fputs("marsolt: no user-interface backend installed\n", stderr);
    std::abort();
  }
  return *backend;
}

int LoadPanel(int parent, const std::string& file, int id) { return Ui().LoadPanel(parent, file, id); }
int DisplayPanel(int panel) { return Ui().DisplayPanel(panel); }
int HidePanel(int panel) { return Ui().HidePanel(panel); }
int DiscardPanel(int panel) { return Ui().DiscardPanel(panel); }
int InstallPopup(int panel) { return Ui().InstallPopup(panel); }
int RemovePopup(int panel) { return Ui().RemovePopup(panel); }
int SetPanelAttribute(int panel, int attr, int value) { return Ui().SetPanelAttribute(panel, attr, value); }
int SetPanelAttribute(int panel, int attr, const char* value) {
  // A std::string must not be built from a null pointer, so null is turned into empty text here
  // and in the other const char* overloads.
  return Ui().SetPanelAttributeText(panel, attr, value ? value : "");
}
int GetPanelAttribute(int panel, int attr, int* value) { return Ui().GetPanelAttribute(panel, attr, value); }
int GetUserEvent(int wait, int* panel, int* control) { return Ui().GetUserEvent(wait, panel, control); }
void WaitForEvents(double seconds) { Ui().WaitForEvents(seconds); }
void SetBackgroundWork(std::function<void()> work, double seconds) {
  Ui().SetBackgroundWork(std::move(work), seconds);
}
void ProcessSystemEvents() { Ui().ProcessSystemEvents(); }

// The backend has a single numeric setter taking double; a 32-bit int passes through it without
// loss.
int SetCtrlVal(int panel, int control, int value) { return Ui().SetCtrlValNum(panel, control, value); }
int SetCtrlVal(int panel, int control, double value) { return Ui().SetCtrlValNum(panel, control, value); }
int SetCtrlVal(int panel, int control, const char* value) {
  return Ui().SetCtrlValText(panel, control, value ? value : "");
}
int SetCtrlVal(int panel, int control, const std::string& value) {
  return Ui().SetCtrlValText(panel, control, value);
}
// Reads through double and drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2. On a
// negative result *value keeps what it had, and a null value still returns the code.
int GetCtrlVal(int panel, int control, int* value) {
  double number = 0.0;
  int result = Ui().GetCtrlValNum(panel, control, &number);
  if (result >= 0 && value) *value = static_cast<int>(number);
  return result;
}
int GetCtrlVal(int panel, int control, double* value) { return Ui().GetCtrlValNum(panel, control, value); }
int GetCtrlVal(int panel, int control, std::string* value) { return Ui().GetCtrlValText(panel, control, value); }
int GetCtrlVal(int panel, int control, char* value, std::size_t size) {
  std::string text;
  int result = Ui().GetCtrlValText(panel, control, &text);
  // The size check comes first because size - 1 would wrap round for a size of 0.
  if (result >= 0 && value && size > 0) {
    // With size 4 and the text "hello", n is min(5, 3) = 3 and the buffer gets "hel" plus the
    // terminator. The cut is not reported: the result is still the backend's.
    std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(value, text.data(), n);
    value[n] = '\0';
  }
  return result;
}
int SetCtrlAttribute(int panel, int control, int attr, int value) {
  return Ui().SetCtrlAttribute(panel, control, attr, value);
}
int SetCtrlAttribute(int panel, int control, int attr, const char* value) {
  return Ui().SetCtrlAttributeText(panel, control, attr, value ? value : "");
}
int GetCtrlAttribute(int panel, int control, int attr, int* value) {
  return Ui().GetCtrlAttribute(panel, control, attr, value);
}
int GetCtrlAttribute(int panel, int control, int attr, std::string* value) {
  return Ui().GetCtrlAttributeText(panel, control, attr, value);
}
int SetActiveCtrl(int panel, int control) { return Ui().SetActiveCtrl(panel, control); }
int DefaultCtrl(int panel, int control) { return Ui().DefaultCtrl(panel, control); }
int SetCtrlIndex(int panel, int control, int index) { return Ui().SetCtrlIndex(panel, control, index); }
int GetCtrlIndex(int panel, int control, int* index) { return Ui().GetCtrlIndex(panel, control, index); }
int ClearListCtrl(int panel, int control) { return Ui().ClearListCtrl(panel, control); }
int InsertListItem(int panel, int control, int index, const char* label, int value) {
  return Ui().InsertListItem(panel, control, index, label ? label : "", value);
}
int ReplaceListItem(int panel, int control, int index, const char* label, int value) {
  return Ui().ReplaceListItem(panel, control, index, label ? label : "", value);
}
int CheckListItem(int panel, int control, int index, int checked) {
  return Ui().CheckListItem(panel, control, index, checked);
}
int IsListItemChecked(int panel, int control, int index, int* checked) {
  return Ui().IsListItemChecked(panel, control, index, checked);
}
int GetNumListItems(int panel, int control, int* count) { return Ui().GetNumListItems(panel, control, count); }

int PlotXY(int panel, int control, const double* x, const double* y, int count, int plotStyle, int pointStyle,
           int lineStyle, int pointFrequency, int color) {
  // The braces fill PlotStyle by position, and all four fields are int, so reordering the struct's
  // fields would still compile but mix up the styles.
  return Ui().PlotXY(panel, control, x, y, count, PlotStyle{plotStyle, pointStyle, lineStyle, pointFrequency}, color);
}
int PlotSegments(int panel, int control, const PlotSegment* segments, int count, double y0, double y1, int* plotted) {
  return Ui().PlotSegments(panel, control, segments, count, y0, y1, plotted);
}
int UiBackend::PlotSegments(int panel, int control, const PlotSegment* segments, int count, double y0, double y1,
                            int* plotted) {
  int done = 0;
  // This is what a count of zero or less returns, with *plotted set to 0.
  int last = UIE_BAD_INDEX;
  const double y[2] = {y0, y1};
  for (; done < count; ++done) {
    const double x[2] = {segments[done].x0, segments[done].x1};
    // Inside the member function this name finds the virtual PlotXY of this object, not the free
    // function, so the lines go to this backend even if another one is installed.
    last = PlotXY(panel, control, x, y, 2, PlotStyle{}, segments[done].color);
    // Leaving before the increment keeps done at the number of successes: if the second of three
    // segments fails, *plotted is 1 and the failure code is returned.
    if (last < 0) break;
  }
  if (plotted) *plotted = done;
  return last;
}
int PlotXY(int panel, int control, const double* x, const double* y, int count, int color) {
  return Ui().PlotXY(panel, control, x, y, count, PlotStyle{}, color);
}
int DeleteGraphPlot(int panel, int control, int plot, int refresh) {
  return Ui().DeleteGraphPlot(panel, control, plot, refresh);
}
int SetAxisRange(int panel, int control, int xMode, double xmin, double xmax, int yMode, double ymin, double ymax) {
  return Ui().SetAxisRange(panel, control, xMode, xmin, xmax, yMode, ymin, ymax);
}
int SetAxisLabels(int panel, int control, const char* xname, const char* yname) {
  return Ui().SetAxisLabels(panel, control, xname ? xname : "", yname ? yname : "");
}
int RefreshGraph(int panel, int control) { return Ui().RefreshGraph(panel, control); }
int PlotStripChart(int panel, int control, const double* values, int traces) {
  return Ui().PlotStripChart(panel, control, values, traces);
}
int ClearStripChart(int panel, int control) { return Ui().ClearStripChart(panel, control); }
int SetTraceAttribute(int panel, int control, int trace, int attr, int value) {
  return Ui().SetTraceAttribute(panel, control, trace, attr, value);
}

int LoadMenuBar(int panel, const std::string& file, int id) { return Ui().LoadMenuBar(panel, file, id); }
int NewMenuItem(int menuBar, int menu, const char* label, int before) {
  return Ui().NewMenuItem(menuBar, menu, label ? label : "", before);
}
int SetMenuBarAttribute(int menuBar, int item, int attr, int value) {
  return Ui().SetMenuBarAttribute(menuBar, item, attr, value);
}
int GetMenuBarAttribute(int menuBar, int item, int attr, int* value) {
  return Ui().GetMenuBarAttribute(menuBar, item, attr, value);
}
int SetInputMode(int panel, int control, int enabled) { return Ui().SetInputMode(panel, control, enabled); }

int FileSelectPopup(const char* directory, const char* pattern, const char* typeList, const char* title,
                    int buttonLabel, int restrictDirectory, int restrictExtension, int allowCancel,
                    int allowMakeDirectory, std::string* path) {
  // Every field is assigned below, so the struct's defaults never apply here; allowCancel, for
  // one, is off when the caller passes 0.
  FileSelectRequest request;
  request.directory = directory ? directory : "";
  request.pattern = pattern ? pattern : "";
  request.typeList = typeList ? typeList : "";
  request.title = title ? title : "";
  request.buttonLabel = buttonLabel;
  // Any non-zero flag counts as true, not just 1.
  request.restrictDirectory = restrictDirectory != 0;
  request.restrictExtension = restrictExtension != 0;
  request.allowCancel = allowCancel != 0;
  request.allowMakeDirectory = allowMakeDirectory != 0;
  return Ui().FileSelectPopup(request, path);
}
int ConfirmPopup(const char* title, const char* message) {
  return Ui().ConfirmPopup(title ? title : "", message ? message : "");
}
int MessagePopup(const char* title, const char* message) {
  return Ui().MessagePopup(title ? title : "", message ? message : "");
}
int GenericMessagePopup(const char* title, const char* message, const std::vector<std::string>& buttons) {
  return Ui().GenericMessagePopup(title ? title : "", message ? message : "", buttons);
}
int SavePanelState(int panel, const std::string& file, int index) { return Ui().SavePanelState(panel, file, index); }
int RecallPanelState(int panel, const std::string& file, int index) {
  return Ui().RecallPanelState(panel, file, index);
}
int PrintPanel(int panel) { return Ui().PrintPanel(panel); }
int PrintGraph(int panel, int control, const std::vector<std::string>& heading) {
  return Ui().PrintGraph(panel, control, heading);
}
void SetMouseCursor(Cursor cursor) { Ui().SetMouseCursor(cursor); }
int GetScreenArea(int* top, int* left, int* height, int* width) { return Ui().GetScreenArea(top, left, height, width); }
