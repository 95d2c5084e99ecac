// Dialogs on the real Qt classes (offscreen platform): every dialog of the resource file and every
// popup of the platform is left with Escape or its window's close button as with Cancel; and Print
// puts one graph on a page as vector graphics under its heading (read back with poppler's tools).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_panel_window.h"
#include "platform/uir.h"
#include "qt_test_util.h"
#include "test_files_util.h"

namespace {

const std::string kResources = MARSOLT_SOURCE_DIR "/resources/marsolt.uir";

using qt_test::App;
using qt_test::WhenModal;

// What a command prints on its standard output.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

class QtDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    auto backend = std::make_unique<QtBackend>();
    ui_ = backend.get();
    SetUiBackend(std::move(backend));
    main_ = LoadPanel(0, kResources, PANEL);
    ASSERT_GT(main_, 0);
    ASSERT_GT(LoadMenuBar(main_, kResources, MENUBAR), 0);
    DisplayPanel(main_);
  }
  void TearDown() override { SetUiBackend(nullptr); }

  std::vector<std::pair<int, int>> Events() {
    std::vector<std::pair<int, int>> events;
    QApplication::processEvents();
    int panel = 0, control = 0;
    while (GetUserEvent(0, &panel, &control)) events.emplace_back(panel, control);
    return events;
  }

  QtBackend* ui_ = nullptr;
  int main_ = 0;
  test_files::ScratchDir dir_{"qt_dialogs_"};
};

TEST_F(QtDialogs, EveryDialogOfTheResourceFileClosesWithEscapeAndItsCloseButton) {
  const UirFile* file = CachedUirFile(kResources);
  ASSERT_NE(file, nullptr);
  int dialogs = 0;
  for (const UirPanel& def : file->panels) {
    std::vector<const UirControl*> buttons, escape;
    const UirControl* field = nullptr;
    for (const UirControl& control : def.controls) {
      if (control.kind == CtrlKind::Command) buttons.push_back(&control);
      if (control.Option("shortcut") == "Esc") escape.push_back(&control);
      if (!field && (control.kind == CtrlKind::Numeric || control.kind == CtrlKind::String)) field = &control;
    }
    // The main window and the please-wait notices, which have no buttons, are no dialogs.
    if (def.number == PANEL || buttons.empty()) continue;
    SCOPED_TRACE(def.name);
    ++dialogs;
    ASSERT_EQ(escape.size(), 1u) << "one button answers Escape";
    const std::string label = escape[0]->Option("label");
    EXPECT_TRUE(label == "Cancel" || label == "Done") << label;

    const int dialog = LoadPanel(main_, kResources, def.number);
    ASSERT_GT(dialog, 0);
    ASSERT_EQ(InstallPopup(dialog), 0);
    QtPanelWindow* window = ui_->PanelWindow(dialog);
    window->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), window);
    // The text cursor in a field must not keep Escape from the dialog.
    if (field) {
      ASSERT_EQ(SetActiveCtrl(dialog, field->number), 0);
    }
    const std::vector<std::pair<int, int>> cancel = {{dialog, escape[0]->number}};

    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    // A button pressed by its shortcut key shows itself pressed for a moment before it clicks.
    qt_test::RunEventsFor(300);
    EXPECT_EQ(Events(), cancel) << "Escape";
    window->close();
    EXPECT_EQ(Events(), cancel) << "the close button";
    EXPECT_TRUE(window->isVisible()) << "the program closes it, when it has taken the answer";
    RemovePopup(dialog);
    DiscardPanel(dialog);
  }
  EXPECT_GE(dialogs, 8);
}

TEST_F(QtDialogs, EveryPopupTakesItsCloseButtonAsCancel) {
  struct Case {
    const char* what;
    std::function<int()> open;
    int cancelled;  // what the popup returns when left
  };
  std::string path = "stale";
  const std::vector<Case> cases = {
      {"confirmation", [] { return ConfirmPopup("", "This file exists. Do you want to overwrite it?"); }, 0},
      {"message", [] { return MessagePopup("", "Ymax is not greater than\nYmin."); }, 0},
      {"three buttons",
       [] {
         return GenericMessagePopup("Meter", "No answer", {"Abort", "Retry", "Ignore"});
       },
       3},
      {"file choice",
       [&] { return FileSelectPopup(dir_.path().c_str(), "*.dev", "", "Choose:", VAL_OK_BUTTON, 0, 0, 1, 0, &path); },
       VAL_NO_FILE_SELECTED},
  };
  for (const Case& c : cases) {
    for (bool escape : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (escape ? ", Escape" : ", close button"));
      bool left = false;
      WhenModal<QDialog>([&left, escape](QDialog* dialog) {
        left = true;
        if (escape) {
          QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        } else {
          dialog->close();
        }
      });
      EXPECT_EQ(c.open(), c.cancelled);
      EXPECT_TRUE(left);
    }
  }
  EXPECT_EQ(path, "") << "a cancelled choice names no file";
}

TEST_F(QtDialogs, PrintPutsTheGraphOnAPageAsVectorsUnderItsHeading) {
  const double x[] = {0.1, 0.5, 0.9}, y[] = {0.0, 30.0, 60.0};
  const double x2[] = {0.2, 0.8}, y2[] = {50.0, 10.0};
  ASSERT_EQ(SetAxisRange(main_, PANEL_GRAPH_XY, VAL_MANUAL, 0.0, 1.0, VAL_MANUAL, 0.0, 60.0), 0);
  ASSERT_GT(PlotXY(main_, PANEL_GRAPH_XY, x, y, 3, 0xFF0000), 0);
  ASSERT_GT(PlotXY(main_, PANEL_GRAPH_XY, x2, y2, 2, 0x0000FF), 0);
  const std::vector<std::string> heading = {"QUORL_V2.DEV: QUORL_V2 meter  (0C0004D2)",
                                            "/data/cruise/quorl_v2.dev  on COM1",
                                            "05-06-2024 12:34:56   Elapsed 00:01:00"};
  const std::string pdf = (dir_.path() / "graph.pdf").string();

  // Escape in the print dialog prints nothing.
  WhenModal<QPrintDialog>([](QPrintDialog* dialog) { QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape); });
  EXPECT_EQ(PrintGraph(main_, PANEL_GRAPH_XY, heading), 0);
  // A printer that writes a PDF file, chosen in the dialog.
  WhenModal<QPrintDialog>([pdf](QPrintDialog* dialog) {
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(QString::fromStdString(pdf));
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
  });
  ASSERT_EQ(PrintGraph(main_, PANEL_GRAPH_XY, heading), 0);
  EXPECT_EQ(PrintGraph(main_, PANEL_TITLE, heading), UIE_BAD_CONTROL);
  EXPECT_EQ(PrintGraph(main_ + 100, PANEL_GRAPH_XY, heading), UIE_BAD_HANDLE);

  const std::string bytes = test_files::ReadText(pdf);
  ASSERT_EQ(bytes.rfind("%PDF", 0), 0u) << "no PDF written";
  EXPECT_EQ(bytes.find("/Subtype /Image"), std::string::npos) << "a picture where lines and text belong";
  // Its text is text: the heading and the graph's own axis names, and nothing of the window around it.
  // (pdftotext gives runs of blanks as one.)
  auto words = [](std::string line) {
    line.erase(std::unique(line.begin(), line.end(), [](char a, char b) { return a == ' ' && b == ' '; }), line.end());
    return line;
  };
  const std::string text = words(Output("pdftotext '" + pdf + "' -"));
  for (const std::string& line : heading) EXPECT_NE(text.find(words(line)), std::string::npos) << line << "\n" << text;
  EXPECT_NE(text.find("Value (1/m)"), std::string::npos) << text;
  EXPECT_NE(text.find("Elapsed time (min)"), std::string::npos) << text;
  for (const char* window : {"Zoom in", "All channels", "^O to Open", "Diagnostics"}) {
    EXPECT_EQ(text.find(window), std::string::npos) << window;
  }
  // The page as it prints: landscape, with both plots drawn in their colours.
  const std::string png = (dir_.path() / "page").string();
  ASSERT_EQ(std::system(("pdftoppm -png -r 60 -singlefile '" + pdf + "' '" + png + "'").c_str()), 0);
  QImage page(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(page.isNull());
  EXPECT_GT(page.width(), page.height());
  int red = 0, blue = 0;
  for (int row = 0; row < page.height(); ++row) {
    for (int col = 0; col < page.width(); ++col) {
      const QColor c = page.pixelColor(col, row);
      if (c.red() > 180 && c.green() < 120 && c.blue() < 120) ++red;
      if (c.blue() > 180 && c.red() < 120 && c.green() < 120) ++blue;
    }
  }
  EXPECT_GT(red, 50);
  EXPECT_GT(blue, 20);
}

}  // namespace
