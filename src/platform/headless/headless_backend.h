// The headless user-interface backend: panels and menu bars are loaded from the resource file and
// held as values; nothing is drawn and nothing waits. Tests (and marsolt-cli) script the user: they
// push user events, queue the answers of popups, and read back what the controls hold, what was
// plotted and which popups appeared. What the program can observe is the same as on the Qt backend
// (tests/platform/qt/backend_agreement_test.cpp holds the two side by side).
//
// Behaviour worth knowing when writing a test:
// - LoadPanel and LoadMenuBar read the resource file through CachedUirFile; a file name without a
//   directory is looked up in GetProjectDir(), as the run-time engine does. Panels start hidden.
//   Panel and menu-bar handles come from one counter, so a menu event's panel never equals a panel.
// - Values are typed by the control's kind: numbers for numeric, toggle, LED, ring and check-list
//   controls (a ring's or list's value is the value of its current item; setting a value selects the
//   first item with exactly that value), texts for string, text-message and text-box controls (a
//   text message's value and label are one text). Rings and check lists also take and give texts:
//   the current item's label, and setting a label selects the first item with that label. Any other
//   pairing gives UIE_BAD_CONTROL. A numeric control holds its value within the resource's min= and
//   max=. DefaultCtrl puts back the value the control was loaded with.
// - Graphs and strip charts follow the rules in platform/plot_rules.h, as the Qt backend does: the
//   same defaults, plot styles, axis modes and limits. A strip chart takes one value per trace
//   (ATTR_NUM_TRACES, 1 to 64; default the resource's traces=, else 1; values beyond the trace count
//   are ignored); traces of SetTraceAttribute count from 1. Its x axis follows its points.
// - Pushed events are the user's clicks: PushControlEvent refuses controls a user cannot operate
//   (text messages, text boxes, LEDs, decorations, graphs, strip charts) and PushMenuEvent menu titles
//   and separators. A pushed event changes no value: a script sets first what the user's click or
//   typing would have set (a toggle's new state, a number). GetUserEvent hands an event back only if
//   the user could have made it at the moment the program takes it, as on the screen: the panel shown
//   (a child panel is a window of its own, shown whatever its parent is) and not dimmed, the control
//   visible and not dimmed, no other panel installed as popup on top of it; for a menu item, the item,
//   its menu and the menu bar not dimmed, the bar's panel shown and no popup installed. Other events
//   are dropped, with a note on standard error. PushCloseEvent is the user closing a window, as on the
//   Qt backend: a dialog's control whose shortcut key is "Esc" operated, or for a window with a menu bar
//   the close item (SetCloseMenuItem), which gets through while dimmed but not past a popup.
// - Panels keep the minimum size set with ATTR_MIN_HEIGHT / ATTR_MIN_WIDTH, as a window system does:
//   a smaller ATTR_HEIGHT or ATTR_WIDTH gives the minimum.
// - GetUserEvent never blocks: with no event queued it returns 0 (and with wait non-zero also prints
//   "headless: GetUserEvent would wait forever: no user event queued" on standard error, since the
//   test forgot to queue the event the program waits for). While background work is set
//   (SetBackgroundWork), a wait for the user is a dialog the program keeps working behind: the idle
//   hook is asked again, with the work done and a short nap between, until it queues an event or
//   kLongestScriptedWait seconds pass. Each popup also does the work once before it answers.
// - A popup without a queued answer is recorded and answered as cancelled: FileSelectPopup
//   VAL_NO_FILE_SELECTED, ConfirmPopup 0 (No), GenericMessagePopup the last of its buttons (the one
//   Escape presses). A queued file name is taken as typed into the dialog: a relative name is in the
//   dialog's directory, and with restrictExtension the pattern's extension is added when missing.
// - SavePanelState writes a text file of this backend's own (see panel_state_file.h); several
//   state indices share one file.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/uir.h"

class HeadlessBackend : public UiBackend {
 public:
  enum class PopupKind { Message, Confirm, Generic, FileSelect };

  // One popup as it appeared, with the arguments it got and the answer it gave.
  struct PopupRecord {
    PopupKind kind = PopupKind::Message;
    std::string title;
    std::string text;                  // the message; empty for FileSelect
    std::vector<std::string> buttons;  // Generic only
    FileSelectRequest request;         // FileSelect only
    int answer = 0;                    // the value the popup returned
    std::string path;                  // FileSelect: the path handed back
  };

  struct Plot {
    int handle = 0;
    std::vector<double> x, y;
    int color = 0;
    PlotStyle style;
  };

  // The ranges an axis shows now (after autoscaling: the data's range) and the mode each axis has:
  // the last mode given other than VAL_NO_CHANGE, VAL_MANUAL before any.
  struct AxisRange {
    double xmin = 0, xmax = 10, ymin = 0, ymax = 10;
    int xMode = VAL_MANUAL, yMode = VAL_MANUAL;
  };

  struct ListItem {
    std::string label;
    int value = 0;
    bool checked = false;
  };

  struct MenuItem {
    int number = 0;
    std::string label;
    bool separator = false;
    std::string shortcut;
    bool checked = false;
    bool dimmed = false;
  };

  HeadlessBackend() = default;
  // Installs a fresh headless backend with SetUiBackend and returns it (owned by the platform).
  static HeadlessBackend* InstallHeadless();

  // ---- Scripting the user ----
  // Queue "control operated" / "menu item chosen"; GetUserEvent hands them back in order. Return 0,
  // or UIE_BAD_HANDLE / UIE_BAD_CONTROL when the panel, menu bar, control or item does not exist.
  int PushControlEvent(int panel, int control);
  int PushMenuEvent(int menuBar, int item);
  // The menu item chosen when the user closes a window that has a menu bar; 0 (the default): closing
  // such a window does nothing.
  void SetCloseMenuItem(int item) { closeMenuItem_ = item; }
  // The user closes the panel's window (its close button): 0 when that made an event, UIE_BAD_HANDLE
  // for no such panel, UIE_BAD_CONTROL when closing it does nothing.
  int PushCloseEvent(int panel);
  // Answers for the next popups of each kind, used in order. QueueFileSelect(path) alone answers
  // VAL_EXISTING_FILE_SELECTED or VAL_NEW_FILE_SELECTED by whether the file exists when the popup
  // appears.
  void QueueFileSelect(int result, const std::string& path);
  void QueueFileSelect(const std::string& path);
  void QueueConfirm(int answer);
  void QueueGenericAnswer(int button);
  std::size_t PendingEvents() const { return events_.size(); }
  // Called by GetUserEvent whenever it finds no event queued, before it answers: the user's turn in a
  // scripted session while the program polls (a run waiting for data, the idle loop). The hook may
  // queue events, which that same GetUserEvent hands back. An empty function removes it.
  void SetIdleHook(std::function<void(HeadlessBackend&)> hook) { idleHook_ = std::move(hook); }
  // Queued answers not used yet (a test can check that the program asked every expected question).
  std::size_t PendingAnswers() const { return fileAnswers_.size() + confirmAnswers_.size() + genericAnswers_.size(); }

  // ---- Reading back ----
  const std::vector<PopupRecord>& Popups() const { return popups_; }
  void ClearPopups() { popups_.clear(); }
  // Panels now loaded, visible (displayed or installed as popup), and installed as popups (innermost last).
  std::vector<int> LoadedPanels() const;
  std::vector<int> VisiblePanels() const;
  bool IsPanelVisible(int panel) const;
  const std::vector<int>& PopupStack() const { return popupStack_; }
  // The resource number a panel was loaded from, -1 for a bad handle.
  int PanelResourceId(int panel) const;
  Cursor CurrentCursor() const { return cursor_; }
  // The plots now on a graph control, oldest first; null when it is not a graph.
  const std::vector<Plot>* Plots(int panel, int control) const;
  // Axis range of a graph or strip chart; null when it is neither.
  const AxisRange* Axes(int panel, int control) const;
  // Points appended to a strip chart since it was last cleared: one vector (one value per trace) per call.
  const std::vector<std::vector<double>>* StripPoints(int panel, int control) const;
  // The values of strip trace `trace` (from 1) that the chart shows: the last points-per-screen ones,
  // oldest first (as QtGraph::StripValues).
  std::vector<double> StripValues(int panel, int control, int trace) const;
  // True while changes to a graph made with ATTR_REFRESH_GRAPH 0 (plots, deletions, ranges, labels,
  // divisions, reversal) wait for RefreshGraph or for the attribute to be set to 1 again.
  bool RedrawHeld(int panel, int control) const;
  // Colour and visibility of strip trace `trace` (from 1); -1 when there is no such trace.
  int TraceColor(int panel, int control, int trace) const;
  int TraceVisible(int panel, int control, int trace) const;
  // Items of a ring or check list; null when it is neither.
  const std::vector<ListItem>* ListItems(int panel, int control) const;
  // How many times RefreshGraph was called for the control.
  int RefreshCount(int panel, int control) const;
  // A menu item (or menu) of a menu bar; null when absent.
  const MenuItem* FindMenuItem(int menuBar, int item) const;
  // The item numbers of a menu in their order; empty when the menu does not exist.
  std::vector<int> MenuItemNumbers(int menuBar, int menu) const;
  // The menu bar attached to a panel, 0 when none.
  int MenuBarOf(int panel) const;
  // The panel last displayed or installed as popup (top of the popup stack first), 0 when none.
  int ActivePanel() const;
  int ActiveCtrl(int panel) const;  // -1 for a bad handle, 0 when never set
  // Panels handed to PrintPanel, in order.
  const std::vector<int>& Printed() const { return printed_; }
  // Graphs handed to PrintGraph, in order, with the heading they were printed under.
  struct PrintedGraph {
    int panel = 0;
    int control = 0;
    std::vector<std::string> heading;
  };
  const std::vector<PrintedGraph>& PrintedGraphs() const { return printedGraphs_; }

  // ---- UiBackend ----
  int LoadPanel(int parent, const std::string& file, int id) override;
  int DisplayPanel(int panel) override;
  int HidePanel(int panel) override;
  int DiscardPanel(int panel) override;
  int InstallPopup(int panel) override;
  int RemovePopup(int panel) override;
  int SetPanelAttribute(int panel, int attr, int value) override;
  int SetPanelAttributeText(int panel, int attr, const std::string& value) override;
  int GetPanelAttribute(int panel, int attr, int* value) override;

  int GetUserEvent(int wait, int* panel, int* control) override;
  void ProcessSystemEvents() override {}
  // Nothing can arrive from a user here: a short nap, so a test's run that waits for a meter on a
  // pseudo-terminal does not spin, while a test never waits long.
  void WaitForEvents(double seconds) override;
  void SetBackgroundWork(std::function<void()> work, double seconds) override;
  // How long a scripted user may keep a dialog open while background work goes on.
  static constexpr double kLongestScriptedWait = 30.0;

  int SetCtrlValNum(int panel, int control, double value) override;
  int SetCtrlValText(int panel, int control, const std::string& value) override;
  int GetCtrlValNum(int panel, int control, double* value) override;
  int GetCtrlValText(int panel, int control, std::string* value) override;
  int SetCtrlAttribute(int panel, int control, int attr, int value) override;
  int SetCtrlAttributeText(int panel, int control, int attr, const std::string& value) override;
  int GetCtrlAttribute(int panel, int control, int attr, int* value) override;
  int GetCtrlAttributeText(int panel, int control, int attr, std::string* value) override;
  int SetActiveCtrl(int panel, int control) override;
  int DefaultCtrl(int panel, int control) override;

  int SetCtrlIndex(int panel, int control, int index) override;
  int GetCtrlIndex(int panel, int control, int* index) override;
  int ClearListCtrl(int panel, int control) override;
  int InsertListItem(int panel, int control, int index, const std::string& label, int value) override;
  int ReplaceListItem(int panel, int control, int index, const std::string& label, int value) override;
  int CheckListItem(int panel, int control, int index, int checked) override;
  int IsListItemChecked(int panel, int control, int index, int* checked) override;
  int GetNumListItems(int panel, int control, int* count) override;

  int PlotXY(int panel, int control, const double* x, const double* y, int count, const PlotStyle& style,
             int color) override;
  int DeleteGraphPlot(int panel, int control, int plot, int refresh) override;
  int SetAxisRange(int panel, int control, int xMode, double xmin, double xmax, int yMode, double ymin,
                   double ymax) override;
  int SetAxisLabels(int panel, int control, const std::string& xname, const std::string& yname) override;
  int RefreshGraph(int panel, int control) override;
  int PlotStripChart(int panel, int control, const double* values, int traces) override;
  int ClearStripChart(int panel, int control) override;
  int SetTraceAttribute(int panel, int control, int trace, int attr, int value) override;

  int LoadMenuBar(int panel, const std::string& file, int id) override;
  int NewMenuItem(int menuBar, int menu, const std::string& label, int before) override;
  int SetMenuBarAttribute(int menuBar, int item, int attr, int value) override;
  int GetMenuBarAttribute(int menuBar, int item, int attr, int* value) override;
  int SetInputMode(int panel, int control, int enabled) override;

  int FileSelectPopup(const FileSelectRequest& request, std::string* path) override;
  int ConfirmPopup(const std::string& title, const std::string& message) override;
  int MessagePopup(const std::string& title, const std::string& message) override;
  int GenericMessagePopup(const std::string& title, const std::string& message,
                          const std::vector<std::string>& buttons) override;

  int SavePanelState(int panel, const std::string& file, int index) override;
  int RecallPanelState(int panel, const std::string& file, int index) override;
  int PrintPanel(int panel) override;
  int PrintGraph(int panel, int control, const std::vector<std::string>& heading) override;

  void SetMouseCursor(Cursor cursor) override { cursor_ = cursor; }
  int GetScreenArea(int* top, int* left, int* height, int* width) override;
  // The screen area GetScreenArea reports (1920 by 1080 from 0, 0 until set).
  void SetScreenArea(int top, int left, int height, int width) { screen_ = {top, left, height, width}; }

 private:
  // Does the background work, unless it is already under way.
  void DoBackgroundWork();
  struct Trace {
    int color = 0;
    bool visible = true;
  };

  // Not a graph or strip-chart attribute (SetPlotAttribute, GetPlotAttribute).
  static constexpr int kNotPlotAttribute = 1;

  struct Control {
    UirControl def;  // as the resource file describes it (DefaultCtrl)
    int number = 0;
    CtrlKind kind = CtrlKind::Decoration;
    double value = 0;
    std::string text;
    std::string label;
    bool visible = true;
    bool dimmed = false;
    int textColor = 0x000000;
    int frameColor = 0x00FF00;
    std::string shortcut;
    int top = 0, left = 0, height = 0, width = 0;
    int precision = 2;
    std::vector<ListItem> items;
    int index = -1;
    std::vector<Plot> plots;
    int nextPlot = 1;
    AxisRange axes;
    std::string xname, yname;
    int plotAreaWidth = 0;
    int refreshes = 0;
    int pointsPerScreen = 0;
    std::vector<Trace> traces;
    std::vector<std::vector<double>> strip;
    int xDivisions = VAL_AUTO, yDivisions = VAL_AUTO;
    bool yReverse = false;
    bool refreshGraph = true;
    bool smoothUpdate = false;
    bool held = false;  // see RedrawHeld
  };

  struct Panel {
    int resourceId = 0;
    std::string name;
    int parent = 0;
    std::string title;
    int top = 0, left = 0, height = 0, width = 0;
    int minHeight = 0, minWidth = 0;
    bool visible = false;
    bool dimmed = false;
    std::map<int, Control> controls;
    int activeCtrl = 0;
    int menuBar = 0;
  };

  struct Menu {
    MenuItem self;  // the menu's own number, label and attributes
    std::vector<MenuItem> items;
  };

  struct MenuBar {
    int panel = 0;
    bool dimmed = false;  // the whole bar (item 0)
    int lastNumber = 0;   // the largest item number given out so far
    std::vector<Menu> menus;
  };

  struct FileAnswer {
    int result = VAL_NO_FILE_SELECTED;
    std::string path;
    bool decideByExistence = false;
  };

  Panel* FindPanel(int panel);
  const Panel* FindPanel(int panel) const;
  // Sets *status to UIE_BAD_HANDLE or UIE_BAD_CONTROL when null is returned.
  Control* FindControl(int panel, int control, int* status);
  const Control* FindControl(int panel, int control) const;
  MenuItem* FindMenuItemMutable(int menuBar, int item);
  static bool Checkable(const MenuBar& bar, const MenuItem& entry);
  const UirFile* Resources(const std::string& file);
  // Graphs and strip charts (headless_backend_graphs.cpp).
  static void InitPlotControl(Control& c, const UirControl& def);
  static int SetPlotAttribute(Control& c, int attr, int value);
  static int GetPlotAttribute(const Control& c, int attr, int* value);
  static void SetTraceCount(Control& c, int count);
  static void FollowData(Control& c);
  static void Changed(Control& c);
  void Activate(int panel);
  // The value the resource file gives the control.
  static void ResetValue(Control* c);
  // Whether the user could operate the control, or choose the menu item, now.
  bool PanelShown(int panel) const;
  int TopPopup() const;  // the newest installed popup that is shown, 0 when none
  bool UserCanOperate(int panel, int control) const;
  bool UserCanChoose(int menuBar, int item) const;

  std::map<int, Panel> panels_;
  std::map<int, MenuBar> menuBars_;
  int nextHandle_ = 1;
  std::vector<int> shownOrder_;  // panels by last DisplayPanel, most recent last
  std::vector<int> popupStack_;
  struct Event {
    int panel = 0;       // or menu bar
    int control = 0;     // or menu item
    bool close = false;  // the close item chosen by closing the window
  };
  // Whether the user could close the panel's window now: shown, and no other popup on top of it.
  bool UserCanClose(int panel) const;

  std::deque<Event> events_;
  int closeMenuItem_ = 0;
  std::function<void(HeadlessBackend&)> idleHook_;
  std::function<void()> backgroundWork_;
  bool inBackgroundWork_ = false;
  std::deque<FileAnswer> fileAnswers_;
  std::deque<int> confirmAnswers_;
  std::deque<int> genericAnswers_;
  std::vector<PopupRecord> popups_;
  std::vector<int> printed_;
  std::vector<PrintedGraph> printedGraphs_;
  Cursor cursor_ = Cursor::Default;
  struct {
    int top, left, height, width;
  } screen_ = {0, 0, 1080, 1920};
};
