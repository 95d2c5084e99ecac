// The program: starts the platform, loads the main panel and its menu bar from the resource file in
// the program's directory, and runs the event loop until Exit is chosen.
#include <cstdio>
#include <string>

#include "core/main_panel.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/qt/qt_platform.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  QtPlatform platform;
  if (platform.Start(argc, argv, MENUBAR_FILE_EXIT) != 0) return -1;

  const std::string resources = MakePathname(GetProjectDir(), "marsolt.uir");
  const int panel = LoadPanel(0, resources, PANEL);
  const int menuBar = panel > 0 ? LoadMenuBar(panel, resources, MENUBAR) : panel;
  if (panel <= 0 || menuBar <= 0) {
    std::printf("Can't open resource file.\n");
    return -1;
  }
  MainPanelID = panel;
  DisplayPanel(panel);

  bool quit = false;
  while (!quit) {
    int eventPanel = 0;
    int control = 0;
    SetActiveCtrl(panel, PANEL_FOCUS);
    if (GetUserEvent(1, &eventPanel, &control) && eventPanel == menuBar && control == MENUBAR_FILE_EXIT) quit = true;
  }
  MainPanelID = 0;
  return 0;
}
