// The Qt backend of the user-interface platform: panels, controls and menu bars built at run time
// from the resource file on real widgets, and the user-event queue fed by their signals.
//
// A panel without a parent is a top-level window; a panel with a parent is a dialog of the parent's
// window, placed (ATTR_TOP, ATTR_LEFT) relative to the parent's content area. Panel and menu-bar
// handles come from one counter, so a handle names one or the other.
//
// GetUserEvent reports what the user did only while the user could still do it: an event queued for
// a control or menu item that has since been dimmed, hidden, discarded or covered by a popup is
// dropped, so the program never sees a click on something it has switched off.
// Needs a QApplication to exist before it is made.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/platform.h"

class QAction;
class QWidget;
class QtControl;
class QtGraph;
class QtMenuBar;
class QtPanel;
class QtPanelWindow;

class QtBackend : public UiBackend {
 public:
  QtBackend();
  ~QtBackend() override;

  // The menu item queued when the user closes a top-level window that has a menu bar (the program's
  // Exit item), so that closing the window ends the program the same way; it gets through while the
  // item is dimmed (see platform.h). 0: closing such a window does nothing. Closing a dialog operates
  // its control whose shortcut key is Escape.
  void SetCloseMenuItem(int item) { closeMenuItem_ = item; }

  // For tests: the window of a panel and the action of a menu item, null when there is none.
  QtPanelWindow* PanelWindow(int panel) const;
  QAction* MenuAction(int menuBar, int item) const;
  int PendingEvents() const { return static_cast<int>(events_.size()); }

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
  void ProcessSystemEvents() override;
  void WaitForEvents(double seconds) override;
  // A timer does the work from within whatever event loop runs: ours, a dialog's or the system's.
  void SetBackgroundWork(std::function<void()> work, double seconds) override;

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
  int PlotSegments(int panel, int control, const PlotSegment* segments, int count, double y0, double y1,
                   int* plotted) override;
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

  void SetMouseCursor(Cursor cursor) override;
  int GetScreenArea(int* top, int* left, int* height, int* width) override;

 private:
  struct MenuBarEntry {
    std::unique_ptr<QtMenuBar> bar;
    int panel = 0;
  };

  static std::string ResourcePath(const std::string& file);
  QtPanel* FindPanel(int panel) const;
  // 0 with *out set, or UIE_BAD_HANDLE / UIE_BAD_CONTROL.
  int FindControl(int panel, int control, QtControl** out) const;
  int FindGraph(int panel, int control, bool strip, QtGraph** out) const;
  QtMenuBar* FindMenuBar(int menuBar) const;
  void Queue(int panel, int control, bool close = false);
  // The user asked the window manager to close the panel's window.
  void CloseRequested(int panel);
  // Whether the user could operate the control, or choose the menu item, now: see GetUserEvent.
  bool PanelShown(int panel) const;
  int TopPopup() const;  // the newest installed popup that is shown, 0 when none
  bool UserCanOperate(int panel, int control) const;
  bool UserCanChoose(int menuBar, int item) const;
  bool UserCanClose(int panel) const;
  // Takes the oldest queued event the user could still have made, dropping the others before it.
  bool TakeEvent(int* panel, int* control);
  void ArmShortcuts(QtPanel* panel);
  // The window message boxes and file dialogs belong to: the top popup, else the active window.
  QWidget* DialogParent() const;
  void WaitBriefly();
  // Sleeps in Qt's event loop until an event or `ms` milliseconds. One timer for every wait: a timer
  // made and deleted per wait would post its own deletion and wake the next wait at once.
  void SleepForEvents(int ms);
  void Touch() { ++activity_; }

  std::map<int, std::unique_ptr<QtPanel>> panels_;
  // The graph control found last: a run plots on the same one thousands of times a second.
  mutable int lastGraphPanel_ = 0, lastGraphControl_ = 0;
  mutable QtGraph* lastGraph_ = nullptr;
  // The panel found last (a run asks for the main panel's size at every poll); forgotten on a discard.
  mutable QtPanel* lastPanel_ = nullptr;
  mutable int lastPanelHandle_ = 0;
  std::map<int, MenuBarEntry> menuBars_;
  std::vector<int> popups_;  // installed popups, the last on top
  struct Event {
    int panel = 0;       // or menu bar
    int control = 0;     // or menu item
    bool close = false;  // the close item chosen by closing the window
  };
  std::deque<Event> events_;
  int nextHandle_ = 1;
  int closeMenuItem_ = 0;
  bool busy_ = false;
  // Idle detection for GetUserEvent(0): see there. `activity_` counts what the program shows.
  unsigned long activity_ = 0;
  unsigned long activityAtLastPoll_ = 0;
  int idlePolls_ = 0;
  // When Qt's events were last processed (CoarseTimer; negative: never), and the seconds before a busy
  // poll processes them again. The coarse clock is read on every poll.
  double processedAt_ = -1.0;
  double processPause_ = 0.0;
  QTimer wakeTimer_;
  QTimer backgroundTimer_;
  std::function<void()> backgroundWork_;
  bool inBackgroundWork_ = false;
};
