// The window of one panel: an optional menu bar along the top and, below it, the content area on
// which the panel's controls sit at their absolute positions. The panel's size and position are those
// of the content area, so attaching a menu bar does not move any control.
#pragma once

#include <QWidget>
#include <functional>

class QMenuBar;

class QtPanelWindow : public QWidget {
 public:
  // A panel with a parent window becomes a dialog of that window.
  explicit QtPanelWindow(QWidget* parentWindow);

  QWidget* Content() const { return content_; }
  QMenuBar* MenuBar() const { return menuBar_; }
  // Takes ownership; null removes the menu bar.
  void SetMenuBar(QMenuBar* bar);

  int ContentWidth() const { return content_->width(); }
  int ContentHeight() const { return content_->height(); }
  void SetContentSize(int width, int height);
  // The smallest content area the window can be given (0 for none); a larger one grows the window.
  void SetMinimumContentSize(int width, int height);
  int MinimumContentWidth() const { return minWidth_; }
  int MinimumContentHeight() const { return minHeight_; }
  // Position of the content area's top-left corner on the screen.
  int ContentTop() const;
  int ContentLeft() const;
  void SetContentPosition(int top, int left);

  // Called when the user asks the window manager to close the window; the window stays open.
  void SetCloseHandler(std::function<void()> handler) { onClose_ = std::move(handler); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  int MenuHeight() const;
  void Arrange();

  QWidget* content_;
  QMenuBar* menuBar_ = nullptr;
  std::function<void()> onClose_;
  int minWidth_ = 0;
  int minHeight_ = 0;
};
