/*
 * Builds the panel and menus first, then the display, because the later steps draw on them or
 * change them. One display and one source pointer then go through recovery, start-up and every
 * idle pass until a pass sets quit.
 */
#include "app/program.h"

#include <cstdio>
#include <memory>

#include "app/layout.h"
#include "app/main_events.h"
#include "app/raw_bytes_setting.h"
#include "app/startup.h"
#include "core/error.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/status.h"
#include "display/display.h"
#include "input/hw_port.h"
#include "marsolt_uir.h"
#include "platform/platform.h"

int Program_Run() {
  int menuBar = 0;
  if (Menu_Init(&menuBar) != SUCCESS) {
    std::printf("Can't open resource file.\n");
    return -1;
  }

  std::unique_ptr<Display> display;
  const int made = Display::New(display);
  if (made != SUCCESS) {
    Error_Report(made);
    return 0;
  }
  debugflag = 0;
  HWPort_Init(4);

  // The menus as they stand with no source open. Main_Pass works out the four dimmed items again
  // on each pass, but leaves Edit Configuration alone.
  Menu_Enable(MENUBAR_FILE_EDITCONFIG, 1);
  Menu_Enable(MENUBAR_FILE_SAVEDATA, 0);
  Menu_Enable(MENUBAR_SETTINGS_GRAPH, 0);
  Menu_Enable(MENUBAR_SETTINGS_AXES, 0);
  Menu_Enable(MENUBAR_SETTINGS_ACQUIRE, 0);
  RawBytes_ShowInMenu();
  Layout_Init();
  display->DisableStopButton();
  DisplayPanel(MainPanelID);

  // A recording that a crash left behind is offered for saving before anything can overwrite it.
  RecoverRecording();

  Source* currentSource = nullptr;
  ReadStartup(*display, currentSource);

  int quit = 0;
  while (!quit) Main_Pass(*display, currentSource, &quit);

  // Must come before the teardown: it asks the source, which the display owns, for its names and
  // reads the panel's position and size.
  WriteStartup(currentSource);
  display.reset();
  DiscardPanel(MainPanelID);
  MainPanelID = 0;
  MainMenuBarID = 0;
  return 0;
}
