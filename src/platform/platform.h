// The user-interface platform: panels, controls, menus, popups, graphs and the user-event queue,
// addressed by panel handle and control number as the rest of the system expects. Two backends
// implement `UiBackend`: the Qt one (real widgets) and the headless one (values only, scripted by
// tests and used by marsolt-cli). The free functions below forward to the installed backend.
//
// Conventions kept from the run-time engine the system was designed on:
// - panel handles are > 0; a failing LoadPanel returns a negative code (UIE_* below);
// - functions return 0 (or a handle, a count) on success and a negative UIE_* code on failure,
//   unless stated otherwise;
// - a menu event is reported with the menu bar's handle as panel and the item number as control;
// - closing a window is a user event too: closing a dialog operates its control whose shortcut key is
//   "Esc" (its Cancel or Done button, which Escape presses as well), and closing a window with a menu
//   bar chooses the backend's close item (the program's Exit), even while that item is dimmed: the
//   program decides what closing means then (a run asks first). A window without either stays open.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Failure codes of the user-interface functions.
constexpr int UIE_NO_MEMORY = -12;
constexpr int UIE_BAD_HANDLE = -4;      // no such panel or menu bar
constexpr int UIE_BAD_CONTROL = -5;     // no such control on the panel, or wrong kind of control
constexpr int UIE_BAD_ATTRIBUTE = -6;   // attribute not supported by that control
constexpr int UIE_BAD_INDEX = -7;       // list index out of range
constexpr int UIE_NO_RESOURCE = -18;    // resource file missing, unreadable or without that panel
constexpr int UIE_FILE_FAILED = -19;    // a panel-state or print file could not be written or read
constexpr int UIE_BAD_RANGE = -20;      // an axis range whose maximum is not above its minimum

// Control and panel attributes.
enum CtrlAttribute : int {
  ATTR_VISIBLE = 1,
  ATTR_DIMMED,
  ATTR_LABEL_TEXT,
  ATTR_TEXT_COLOR,      // 0xRRGGBB
  ATTR_FRAME_COLOR,     // 0xRRGGBB; on-colour of LEDs and toggle buttons
  ATTR_SHORTCUT_KEY,    // text such as "F1" or "Ctrl+O"
  ATTR_TOP,
  ATTR_LEFT,
  ATTR_HEIGHT,
  ATTR_WIDTH,
  ATTR_TITLE,           // panel title
  ATTR_CHECKED,         // menu items
  ATTR_PLOT_AREA_WIDTH, // graphs: width of the plotting area
  ATTR_TRACE_COLOR,     // strip-chart traces
  ATTR_TRACE_VISIBLE,   // strip-chart traces
  ATTR_POINTS_PER_SCREEN, // strip charts
  ATTR_NUM_TRACES,        // strip charts
  ATTR_PRECISION,         // numeric controls: decimals shown
  ATTR_XDIVISIONS,        // graphs: number of x-axis divisions, or VAL_AUTO
  ATTR_YDIVISIONS,        // graphs and strip charts: the same for the y axis
  ATTR_YREVERSE,          // graphs: 1 draws the y axis with values growing downwards
  ATTR_REFRESH_GRAPH,     // graphs: 1 (default) redraws after every change; 0 waits for RefreshGraph
  ATTR_SMOOTH_UPDATE,     // graphs: 1 draws off screen first, so erasing and replotting never flickers
  ATTR_MIN_HEIGHT,        // panels: the smallest height and width the window can be given (by the user
  ATTR_MIN_WIDTH,         // or by ATTR_HEIGHT / ATTR_WIDTH; 0: none); a larger minimum grows the window
};

// Value of ATTR_XDIVISIONS / ATTR_YDIVISIONS: the control chooses the divisions.
constexpr int VAL_AUTO = -1;

// Axis scaling modes of SetAxisRange.
constexpr int VAL_NO_CHANGE = -1;  // leave the axis as it is (its range arguments are ignored)
constexpr int VAL_MANUAL = 0;      // show exactly the given range
constexpr int VAL_AUTOSCALE = 1;   // fit the axis to what is plotted (unchanged when nothing is)
constexpr int VAL_LOCK = 2;        // keep the range the axis shows now, whatever is plotted later

// Plot appearance of PlotXY. Plot styles:
constexpr int VAL_THIN_LINE = 0;      // the points joined by a thin line
constexpr int VAL_SCATTER = 2;        // marked points, not joined
constexpr int VAL_VERTICAL_BAR = 5;   // a vertical stick from the first point's y to the second's
// Point styles (the mark drawn at every point-frequency-th point):
constexpr int VAL_EMPTY_SQUARE = 1;
constexpr int VAL_SOLID_CIRCLE = 9;
constexpr int VAL_NO_POINT = 10;
// Line styles of thin lines:
constexpr int VAL_SOLID = 0;
constexpr int VAL_DASH = 1;
constexpr int VAL_DOT = 2;

struct PlotStyle {
  int plotStyle = VAL_THIN_LINE;
  int pointStyle = VAL_NO_POINT;
  int lineStyle = VAL_SOLID;
  int pointFrequency = 0;  // a mark at every n-th point; 0 none
  bool operator==(const PlotStyle&) const = default;
};

// One segment of PlotSegments: a thin solid line from x0 to x1 (at the batch's two y) in `color`.
struct PlotSegment {
  double x0, x1;
  int color;
};

// Control kinds of the resource file.
enum class CtrlKind {
  Command,     // push button
  Toggle,      // toggle button (value 0/1)
  Numeric,     // number box (double)
  String,      // one-line text box
  TextMsg,     // text message (label)
  TextBox,     // multi-line text
  Led,         // lamp (value 0/1)
  Ring,        // drop-down of labelled items; value = index
  CheckList,   // list box whose items carry check marks
  Graph,       // XY graph
  StripChart,  // strip chart
  Decoration,  // frame without value
};

enum class Cursor { Default, Busy };

constexpr int VAL_OK_BUTTON = 0;      // FileSelectPopup button-label codes
constexpr int VAL_SELECT_BUTTON = 2;
constexpr int VAL_NO_FILE_SELECTED = 0;  // FileSelectPopup results
constexpr int VAL_EXISTING_FILE_SELECTED = 1;
constexpr int VAL_NEW_FILE_SELECTED = 2;

// Arguments of the file-selection popup.
struct FileSelectRequest {
  std::string directory;
  std::string pattern;       // "*.dev"
  std::string typeList;      // ";"-separated further patterns; may be empty
  std::string title;
  int buttonLabel = VAL_OK_BUTTON;
  bool restrictDirectory = false;
  bool restrictExtension = false;
  bool allowCancel = true;
  bool allowMakeDirectory = false;
};

// One backend: everything that shows something or waits for the user.
class UiBackend {
 public:
  virtual ~UiBackend() = default;

  // Panels. `parent` 0 makes a top-level panel; `file` is the resource file's path; `id` the panel
  // number in it. Each call makes a fresh copy with a new handle.
  virtual int LoadPanel(int parent, const std::string& file, int id) = 0;
  virtual int DisplayPanel(int panel) = 0;
  virtual int HidePanel(int panel) = 0;
  virtual int DiscardPanel(int panel) = 0;
  virtual int InstallPopup(int panel) = 0;
  virtual int RemovePopup(int panel) = 0;
  virtual int SetPanelAttribute(int panel, int attr, int value) = 0;
  virtual int SetPanelAttributeText(int panel, int attr, const std::string& value) = 0;
  virtual int GetPanelAttribute(int panel, int attr, int* value) = 0;

  // Events: non-zero when an event was taken. wait 0 returns at once.
  virtual int GetUserEvent(int wait, int* panel, int* control) = 0;
  virtual void ProcessSystemEvents() = 0;
  // Sleeps until the user does something or the system has an event for the program, at most
  // `seconds`: what a polling loop calls when a pass found nothing to do, so that waiting costs
  // next to nothing while an event still gets through at once.
  virtual void WaitForEvents(double seconds) = 0;
  // Work that must go on while the program waits for the user inside a dialog, a popup or a system
  // dialog (a live run keeps reading its meter): called about every `seconds` from within every such
  // wait until it is removed, never from within itself. An empty function removes it.
  virtual void SetBackgroundWork(std::function<void()> work, double seconds) = 0;

  // Control values.
  virtual int SetCtrlValNum(int panel, int control, double value) = 0;
  virtual int SetCtrlValText(int panel, int control, const std::string& value) = 0;
  virtual int GetCtrlValNum(int panel, int control, double* value) = 0;
  virtual int GetCtrlValText(int panel, int control, std::string* value) = 0;
  virtual int SetCtrlAttribute(int panel, int control, int attr, int value) = 0;
  virtual int SetCtrlAttributeText(int panel, int control, int attr, const std::string& value) = 0;
  virtual int GetCtrlAttribute(int panel, int control, int attr, int* value) = 0;
  virtual int GetCtrlAttributeText(int panel, int control, int attr, std::string* value) = 0;
  virtual int SetActiveCtrl(int panel, int control) = 0;
  virtual int DefaultCtrl(int panel, int control) = 0;

  // Rings and check lists: items have a label and an integer value.
  virtual int SetCtrlIndex(int panel, int control, int index) = 0;
  virtual int GetCtrlIndex(int panel, int control, int* index) = 0;
  virtual int ClearListCtrl(int panel, int control) = 0;
  virtual int InsertListItem(int panel, int control, int index, const std::string& label, int value) = 0;  // index -1 appends
  virtual int ReplaceListItem(int panel, int control, int index, const std::string& label, int value) = 0;
  virtual int CheckListItem(int panel, int control, int index, int checked) = 0;
  virtual int IsListItemChecked(int panel, int control, int index, int* checked) = 0;
  virtual int GetNumListItems(int panel, int control, int* count) = 0;

  // Graphs. PlotXY returns a plot handle > 0 (count must be at least 1). DeleteGraphPlot with plot -1
  // deletes every plot; refresh 0 leaves the old drawing on screen until the next redraw.
  virtual int PlotXY(int panel, int control, const double* x, const double* y, int count, const PlotStyle& style,
                     int color) = 0;
  virtual int DeleteGraphPlot(int panel, int control, int plot, int refresh) = 0;
  // Plots `count` two-point thin solid lines, each from (x0, y0) to (x1, y1), in order, as that many
  // PlotXY calls would; stops at the first that fails. *plotted gets how many were plotted; the result
  // is the last one's handle, or the failure. A graph's traces for one bin go in one call: the
  // control's own work is done once for them all.
  virtual int PlotSegments(int panel, int control, const PlotSegment* segments, int count, double y0, double y1,
                           int* plotted);
  // Each axis gets its mode (VAL_NO_CHANGE, VAL_MANUAL, VAL_AUTOSCALE, VAL_LOCK); a manual range needs
  // max > min (UIE_BAD_RANGE). A strip chart's x axis follows its points: only VAL_NO_CHANGE is taken.
  virtual int SetAxisRange(int panel, int control, int xMode, double xmin, double xmax, int yMode, double ymin,
                           double ymax) = 0;
  virtual int SetAxisLabels(int panel, int control, const std::string& xname, const std::string& yname) = 0;
  virtual int RefreshGraph(int panel, int control) = 0;
  // Strip charts: one point per trace each call; values beyond the chart's trace count are ignored,
  // fewer values than traces give UIE_BAD_INDEX.
  virtual int PlotStripChart(int panel, int control, const double* values, int traces) = 0;
  virtual int ClearStripChart(int panel, int control) = 0;
  virtual int SetTraceAttribute(int panel, int control, int trace, int attr, int value) = 0;

  // Menus. LoadMenuBar attaches the menu bar to `panel`. NewMenuItem inserts an item into menu
  // `menu` in front of item `before` (-1: at the end) and returns its new item number.
  virtual int LoadMenuBar(int panel, const std::string& file, int id) = 0;
  virtual int NewMenuItem(int menuBar, int menu, const std::string& label, int before) = 0;
  virtual int SetMenuBarAttribute(int menuBar, int item, int attr, int value) = 0;
  virtual int GetMenuBarAttribute(int menuBar, int item, int attr, int* value) = 0;
  virtual int SetInputMode(int panel, int control, int enabled) = 0;  // menu bar handle + item, or panel + control

  // Popups.
  virtual int FileSelectPopup(const FileSelectRequest& request, std::string* path) = 0;
  virtual int ConfirmPopup(const std::string& title, const std::string& message) = 0;  // 1 yes, 0 no
  virtual int MessagePopup(const std::string& title, const std::string& message) = 0;
  // Returns the number (1 to 3) of the button pressed.
  virtual int GenericMessagePopup(const std::string& title, const std::string& message,
                                  const std::vector<std::string>& buttons) = 0;

  // Panel state and printing.
  virtual int SavePanelState(int panel, const std::string& file, int index) = 0;
  virtual int RecallPanelState(int panel, const std::string& file, int index) = 0;
  virtual int PrintPanel(int panel) = 0;
  // Prints a graph or strip-chart control on a page of its own, as vector graphics under `heading`
  // (its first line as the title), after the system's print dialog: 0 when printed or when the user
  // cancelled, UIE_BAD_CONTROL for a control that is no graph, UIE_FILE_FAILED when printing failed.
  virtual int PrintGraph(int panel, int control, const std::vector<std::string>& heading) = 0;

  virtual void SetMouseCursor(Cursor cursor) = 0;
  // The part of the screen that windows may take (without task bars and docks), in the units of the
  // panels' ATTR_TOP, ATTR_LEFT, ATTR_HEIGHT and ATTR_WIDTH. 0, or a negative code.
  virtual int GetScreenArea(int* top, int* left, int* height, int* width) = 0;
};

// Installs the backend that the free functions use; returns the previous one.
std::unique_ptr<UiBackend> SetUiBackend(std::unique_ptr<UiBackend> backend);
UiBackend& Ui();

// The run-time engine's functions, forwarding to the installed backend.
int LoadPanel(int parent, const std::string& file, int id);
int DisplayPanel(int panel);
int HidePanel(int panel);
int DiscardPanel(int panel);
int InstallPopup(int panel);
int RemovePopup(int panel);
int SetPanelAttribute(int panel, int attr, int value);
int SetPanelAttribute(int panel, int attr, const char* value);
int GetPanelAttribute(int panel, int attr, int* value);
int GetUserEvent(int wait, int* panel, int* control);
void ProcessSystemEvents();
void WaitForEvents(double seconds);
void SetBackgroundWork(std::function<void()> work, double seconds);
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, const char* value);
int SetCtrlVal(int panel, int control, const std::string& value);
int GetCtrlVal(int panel, int control, int* value);
int GetCtrlVal(int panel, int control, double* value);
int GetCtrlVal(int panel, int control, std::string* value);
// C form: copies at most size - 1 characters and terminates.
int GetCtrlVal(int panel, int control, char* value, std::size_t size);
int SetCtrlAttribute(int panel, int control, int attr, int value);
int SetCtrlAttribute(int panel, int control, int attr, const char* value);
int GetCtrlAttribute(int panel, int control, int attr, int* value);
int GetCtrlAttribute(int panel, int control, int attr, std::string* value);
int SetActiveCtrl(int panel, int control);
int DefaultCtrl(int panel, int control);
int SetCtrlIndex(int panel, int control, int index);
int GetCtrlIndex(int panel, int control, int* index);
int ClearListCtrl(int panel, int control);
int InsertListItem(int panel, int control, int index, const char* label, int value);
int ReplaceListItem(int panel, int control, int index, const char* label, int value);
int CheckListItem(int panel, int control, int index, int checked);
int IsListItemChecked(int panel, int control, int index, int* checked);
int GetNumListItems(int panel, int control, int* count);
int PlotXY(int panel, int control, const double* x, const double* y, int count, int plotStyle, int pointStyle,
           int lineStyle, int pointFrequency, int color);
// A thin solid line without marks.
int PlotXY(int panel, int control, const double* x, const double* y, int count, int color);
int DeleteGraphPlot(int panel, int control, int plot, int refresh);
int PlotSegments(int panel, int control, const PlotSegment* segments, int count, double y0, double y1, int* plotted);
int SetAxisRange(int panel, int control, int xMode, double xmin, double xmax, int yMode, double ymin, double ymax);
int SetAxisLabels(int panel, int control, const char* xname, const char* yname);
int RefreshGraph(int panel, int control);
int PlotStripChart(int panel, int control, const double* values, int traces);
int ClearStripChart(int panel, int control);
int SetTraceAttribute(int panel, int control, int trace, int attr, int value);
int LoadMenuBar(int panel, const std::string& file, int id);
int NewMenuItem(int menuBar, int menu, const char* label, int before);
int SetMenuBarAttribute(int menuBar, int item, int attr, int value);
int GetMenuBarAttribute(int menuBar, int item, int attr, int* value);
int SetInputMode(int panel, int control, int enabled);
// The chosen full path goes to `path`; results VAL_NO_FILE_SELECTED, VAL_EXISTING_FILE_SELECTED,
// VAL_NEW_FILE_SELECTED.
int FileSelectPopup(const char* directory, const char* pattern, const char* typeList, const char* title,
                    int buttonLabel, int restrictDirectory, int restrictExtension, int allowCancel,
                    int allowMakeDirectory, std::string* path);
int ConfirmPopup(const char* title, const char* message);
int MessagePopup(const char* title, const char* message);
int GenericMessagePopup(const char* title, const char* message, const std::vector<std::string>& buttons);
int SavePanelState(int panel, const std::string& file, int index);
int RecallPanelState(int panel, const std::string& file, int index);
int PrintPanel(int panel);
int PrintGraph(int panel, int control, const std::vector<std::string>& heading);
void SetMouseCursor(Cursor cursor);
int GetScreenArea(int* top, int* left, int* height, int* width);
