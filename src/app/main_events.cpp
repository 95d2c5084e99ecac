#include "app/main_events.h"

#include <cstdio>
#include <string>

#include "app/acquire.h"
#include "app/ancillary_dialog.h"
#include "app/corrections_dialog.h"
#include "app/layout.h"
#include "app/print_graph.h"
#include "app/program.h"
#include "app/raw_bytes_setting.h"
#include "app/startup.h"
#include "core/device_types.h"
#include "core/error.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/status.h"
#include "display/display.h"
#include "files/data_file.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "platform/uir.h"

int prevChannel = PANEL_CHAN1;
int diagnosticsItem = 0;

namespace {

// Every item of the menu bar that a user can choose (separators and menus left out).
constexpr int kMenuItems[] = {
    MENUBAR_FILE_NEW,          MENUBAR_FILE_OPENDEVICE,   MENUBAR_FILE_OPENDATA,   MENUBAR_FILE_SAVEDATA,
    MENUBAR_FILE_EDITCONFIG,   MENUBAR_FILE_EXIT,         MENUBAR_GRAPH_DEPTH,     MENUBAR_GRAPH_XY,
    MENUBAR_GRAPH_STRIP,       MENUBAR_GRAPH_TEMP,        MENUBAR_GRAPH_ACSPECT,   MENUBAR_GRAPH_SPECT,
    MENUBAR_GRAPH_RECALL,      MENUBAR_GRAPH_SAVE,        MENUBAR_GRAPH_PRINT,     MENUBAR_SETTINGS_GRAPH,
    MENUBAR_SETTINGS_AXES,     MENUBAR_SETTINGS_ACQUIRE,  MENUBAR_GRAPH_CORRECTED, MENUBAR_SETTINGS_CORRECTIONS,
    MENUBAR_SETTINGS_RAWBYTES, MENUBAR_SETTINGS_ANCILLARY};

// Longest sleep of an idle pass. Anything that comes to the window (a click, a key, a resize, a
// redraw, bytes on the meter's line) ends it at once, so it only bounds how long a wake-up that
// never came could be missed; short sleeps would cost a sleeping program its share of a core.
constexpr double kIdleWaitSeconds = 1.0;

// Set when the user closed the window during a run and chose to stop it: the program ends once the
// run is over.
bool exitAfterRun = false;

bool IsChannelButton(int control) { return control >= PANEL_CHAN1 && control <= PANEL_CHAN20; }

// Writes only a change: the loop sets the enabling on every pass, and a menu that is redrawn on every
// pass would keep the program from ever idling.
void SetDimmed(int item, bool dimmed) {
  if (MainMenuBarID <= 0 || item <= 0) return;
  int now = 0;
  if (GetMenuBarAttribute(MainMenuBarID, item, ATTR_DIMMED, &now) < 0) return;
  if ((now != 0) != dimmed) SetMenuBarAttribute(MainMenuBarID, item, ATTR_DIMMED, dimmed ? 1 : 0);
}

// Writes the display settings. One that cannot be written is said once (with the file and the
// reason), not at every click, until a write succeeds again.
void SaveDisplaySettings(Display& display) {
  static bool told = false;
  Error_ClearFile();
  const int result = display.WriteConfig();
  if (result == SUCCESS || result == DISPLAY_ERR_WRITE_CONFIG) {
    told = false;
    Error_ClearFile();
    return;
  }
  if (!told) Error_ReportFile(result);
  Error_ClearFile();
  told = true;
}

// The Diagnostics button is the twin of the Diagnostics menu item: dimmed whenever the item is, and
// also before the item exists.
void DimDiagnostics(bool dimmed) {
  SetDimmed(diagnosticsItem, dimmed);
  int now = 0;
  if (MainPanelID <= 0 || GetCtrlAttribute(MainPanelID, PANEL_DIAGENABLE, ATTR_DIMMED, &now) < 0) return;
  if ((now != 0) != dimmed) SetCtrlAttribute(MainPanelID, PANEL_DIAGENABLE, ATTR_DIMMED, dimmed ? 1 : 0);
}

void ShowGraphAndSave(Display& display, int type) {
  display.ShowGraph(type);
  SaveDisplaySettings(display);
}

// A channel button or the all-channels button was pressed: it stays pressed (the other is
// released), the current graph is fitted to its channel and the choice is kept in the settings.
void SelectChannel(Display& display, int control, bool busyCursor) {
  if (prevChannel != control) SetCtrlVal(MainPanelID, prevChannel, 0);
  SetCtrlVal(MainPanelID, control, 1);
  if (busyCursor) SetMouseCursor(Cursor::Busy);
  AutoZoomChannel(display, control == PANEL_ALLCHAN ? -1 : control - PANEL_CHAN1);
  prevChannel = control;
  SaveDisplaySettings(display);
  if (busyCursor) SetMouseCursor(Cursor::Default);
}

void EditConfiguration(Source* currentSource) {
  if (!currentSource || sourceKind != SOURCE_DEVICE) {
    PromptEditConfig(SOURCE_DEVICE);
    return;
  }
  int changed = 0;
  currentSource->EditConfig(changed);
  // The edits stay in the open meter whatever happens to the save.
  if (changed) Acquire_SaveConfig(*currentSource, true);
  SetMouseCursor(Cursor::Busy);
  currentSource->Reset();
  SetMouseCursor(Cursor::Default);
}

void RunDiagnostics(Source* currentSource) {
  if (!currentSource) return;
  const int result = currentSource->Diagnostics();
  if (result != 0) Error_Report(result);
}

// The Start/Stop button's face for the idle loop, changed only when it must (see SetDimmed).
void ShowStartState(Display& display, bool haveSource) {
  const char* wanted = haveSource ? "F1 to start" : "^O to Open";
  std::string label;
  GetCtrlAttribute(MainPanelID, PANEL_STARTSTOP, ATTR_LABEL_TEXT, &label);
  if (label == wanted) return;
  if (haveSource) {
    display.HideStopButton();
  } else {
    display.DisableStopButton();
  }
}

}  // namespace

int Menu_Init(int* menuBar) {
  const std::string resources = MakePathname(GetProjectDir(), "marsolt.uir");
  // A file cut at a line between two panels reads well but lacks the rest: say so now, naming the
  // first part missing, not when its dialog is first opened.
  if (const UirFile* file = CachedUirFile(resources)) {
    for (const UirPart& part : kUirParts) {
      if (part.menuBar ? file->FindMenuBar(part.number) != nullptr : file->FindPanel(part.number) != nullptr) continue;
      std::fprintf(stderr, "marsolt: %s: %s %s (%d) is missing: the file is cut or damaged\n", resources.c_str(),
                   part.menuBar ? "menu bar" : "panel", part.name, part.number);
      return ERR_CANT_LOAD_PANEL;
    }
  }
  const int panel = LoadPanel(0, resources, PANEL);
  if (panel <= 0) return ERR_CANT_LOAD_PANEL;
  const int bar = LoadMenuBar(panel, resources, MENUBAR);
  if (bar <= 0) {
    DiscardPanel(panel);
    return ERR_CANT_LOAD_PANEL;
  }
  MainPanelID = panel;
  MainMenuBarID = bar;
  diagnosticsItem = 0;
  prevChannel = PANEL_CHAN1;
  if (menuBar) *menuBar = bar;
  return SUCCESS;
}

void Menu_Enable(int item, int on) {
  if (item != -1) {
    SetDimmed(item, on == 0);
    return;
  }
  for (int each : kMenuItems) SetDimmed(each, on == 0);
  DimDiagnostics(on == 0);
}

bool Menu_UsableDuringRun(int item) {
  switch (item) {
    case MENUBAR_FILE_NEW:
    case MENUBAR_FILE_OPENDEVICE:
    case MENUBAR_FILE_OPENDATA:
    case MENUBAR_FILE_SAVEDATA:
    case MENUBAR_FILE_EDITCONFIG:
    // What a recording keeps is set before its run starts.
    case MENUBAR_SETTINGS_RAWBYTES:
    // A run reads the inputs it started with.
    case MENUBAR_SETTINGS_ANCILLARY:
      return false;
    default:
      break;
  }
  // The self-check talks to the meter the run is reading.
  if (item == diagnosticsItem) return false;
  for (int each : kMenuItems) {
    if (each == item) return true;
  }
  return false;
}

void Menu_EnableDuringRun() {
  for (int each : kMenuItems) {
    // The depth view stays as the idle loop set it: dimmed for a meter without depth.
    if (each == MENUBAR_GRAPH_DEPTH) continue;
    SetDimmed(each, !Menu_UsableDuringRun(each));
  }
  DimDiagnostics(true);
}

void Menu_CheckItem(int item, int on) {
  if (MainMenuBarID > 0) SetMenuBarAttribute(MainMenuBarID, item, ATTR_CHECKED, on ? 1 : 0);
}

void Menu_HandleEvent(int item, int* quit, Display& display, Source*& currentSource) {
  switch (item) {
    case MENUBAR_FILE_NEW:
      DoNew(display, currentSource);
      break;
    case MENUBAR_FILE_OPENDEVICE:
      PromptOpenSource(display, currentSource, SOURCE_DEVICE);
      break;
    case MENUBAR_FILE_OPENDATA:
      PromptOpenSource(display, currentSource, SOURCE_FILE);
      break;
    case MENUBAR_FILE_SAVEDATA:
      if (display.dataFile) Acquire_SaveRecording(*display.dataFile);
      break;
    case MENUBAR_FILE_EDITCONFIG:
      EditConfiguration(currentSource);
      break;
    case MENUBAR_FILE_EXIT:
      if (quit) *quit = 1;
      break;
    case MENUBAR_GRAPH_DEPTH:
      ShowGraphAndSave(display, GRAPH_DEPTH);
      break;
    case MENUBAR_GRAPH_XY:
      ShowGraphAndSave(display, GRAPH_XY);
      break;
    case MENUBAR_GRAPH_STRIP:
      ShowGraphAndSave(display, GRAPH_STRIP);
      break;
    case MENUBAR_GRAPH_TEMP:
      ShowGraphAndSave(display, GRAPH_TEMP);
      break;
    case MENUBAR_GRAPH_ACSPECT:
      ShowGraphAndSave(display, GRAPH_SPECT2);
      break;
    case MENUBAR_GRAPH_SPECT:
      ShowGraphAndSave(display, GRAPH_SPECT);
      break;
    case MENUBAR_GRAPH_RECALL:
      RecallPanel(MainPanelID);
      DisplayPanel(MainPanelID);
      break;
    case MENUBAR_GRAPH_SAVE:
      SavePanel(MainPanelID);
      break;
    case MENUBAR_GRAPH_PRINT:
      if (PrintCurrentGraph(display) < 0) Error_Report(ERR_PRINT_FAILED);
      break;
    case MENUBAR_SETTINGS_GRAPH:
    case MENUBAR_SETTINGS_AXES: {
      const int result = display.UserConfigure();
      if (result == SUCCESS || result == ERR_CANCELLED) {
        SetCtrlVal(MainPanelID, prevChannel, 0);
        SaveDisplaySettings(display);
      } else {
        Error_Report(result);
      }
      break;
    }
    case MENUBAR_SETTINGS_ACQUIRE: {
      const int result = Acquire_Configure2(display);
      if (result == SUCCESS || result == ERR_CANCELLED) {
        SaveDisplaySettings(display);
      } else {
        Error_Report(result);
      }
      break;
    }
    case MENUBAR_GRAPH_CORRECTED:
      Corrections_Toggle(display);
      break;
    case MENUBAR_SETTINGS_RAWBYTES:
      RawBytes_Toggle();
      break;
    case MENUBAR_SETTINGS_CORRECTIONS: {
      const int result = Corrections_Configure(display);
      if (result != SUCCESS && result != ERR_CANCELLED) Error_Report(result);
      break;
    }
    case MENUBAR_SETTINGS_ANCILLARY:
      // Its failures are said in the dialog.
      Ancillary_Configure(display);
      break;
    default:
      if (item == diagnosticsItem && item > 0) RunDiagnostics(currentSource);
      break;
  }
}

void Main_HandleEvent(Display& display, int control) {
  if (IsChannelButton(control)) {
    if (display.current && display.current->GetType() == GRAPH_SPECT2) {
      SetCtrlVal(MainPanelID, control, 0);
      return;
    }
    SelectChannel(display, control, false);
    return;
  }
  switch (control) {
    case PANEL_ALLCHAN:
      SelectChannel(display, control, true);
      break;
    case PANEL_ZOOMIN:
      ZoomGraph(display, 0.5);
      break;
    case PANEL_ZOOMOUT:
      ZoomGraph(display, 2.0);
      break;
    case PANEL_MOVE1:
      MoveGraph(display, -0.25);
      break;
    case PANEL_MOVE2:
      MoveGraph(display, 0.25);
      break;
    default:
      break;
  }
}

int SetCtrlDbl(int panel, int control, double value) { return SetCtrlVal(panel, control, value); }
int GetCtrlDbl(int panel, int control, double* value) { return GetCtrlVal(panel, control, value); }

void Main_Pass(Display& display, Source*& currentSource, int* quit) {
  const bool haveSource = currentSource != nullptr;
  ShowStartState(display, haveSource);

  SetDimmed(MENUBAR_SETTINGS_GRAPH, !haveSource);
  SetDimmed(MENUBAR_SETTINGS_AXES, !haveSource);
  SetDimmed(MENUBAR_SETTINGS_ACQUIRE, !haveSource);
  Corrections_EnableMenus(haveSource);
  // Only a recording still in the scratch file can be saved: once saved (at the end of its run) it
  // is gone from there, and saving it again could only fail.
  SetDimmed(MENUBAR_FILE_SAVEDATA, !haveSource || display.samplesPlotted <= 0 || !display.dataFile ||
                                       GetFileInfo(kDataFileScratchName, nullptr) != 1);
  if (haveSource) {
    SetDimmed(MENUBAR_GRAPH_DEPTH, currentSource->HasDepth() == 0);
    DimDiagnostics(currentSource->HasDiagnostics() == 0);
  } else {
    DimDiagnostics(true);
  }
  // The pace control speaks only to replays.
  const int paceDimmed = haveSource && Acquire_IsReplay(*currentSource) ? 0 : 1;
  int nowDimmed = 0;
  GetCtrlAttribute(MainPanelID, PANEL_PACE, ATTR_DIMMED, &nowDimmed);
  if (nowDimmed != paceDimmed) SetCtrlAttribute(MainPanelID, PANEL_PACE, ATTR_DIMMED, paceDimmed);

  SetActiveCtrl(MainPanelID, PANEL_FOCUS);
  int panel = 0;
  int control = 0;
  const int got = GetUserEvent(0, &panel, &control);
  CheckPanelSize();
  if (!got) {
    // The clock goes on while idle, once a second (each text set wakes the window).
    static double lastTick = 0.0;
    if (haveSource && (Timer() - lastTick >= 1.0 || Timer() < lastTick)) {
      lastTick = Timer();
      display.TickClock();
    }
    // Nothing to do until the user acts: sleep until an event comes instead of spinning.
    WaitForEvents(kIdleWaitSeconds);
    return;
  }

  if (panel == MainMenuBarID) {
    Menu_HandleEvent(control, quit, display, currentSource);
    return;
  }
  if (panel != MainPanelID) return;

  if (IsChannelButton(control) && !(display.current && display.current->GetType() == GRAPH_SPECT2)) {
    SelectChannel(display, control, true);
  } else if (control == PANEL_STARTSTOP) {
    if (!currentSource) {
      PromptOpenSource(display, currentSource, SOURCE_DEVICE);
    } else {
      Acquire_Run(display);
      if (exitAfterRun && quit) *quit = 1;
      exitAfterRun = false;
    }
  } else if (control == PANEL_DIAGENABLE) {
    // The first press also puts the self-check in the File menu, where it stays.
    if (diagnosticsItem <= 0) {
      const int item = NewMenuItem(MainMenuBarID, MENUBAR_FILE, "Diagnostics...", MENUBAR_FILE_SEP2);
      if (item > 0) diagnosticsItem = item;
    }
    RunDiagnostics(currentSource);
  } else {
    Main_HandleEvent(display, control);
  }
}

bool Main_ExitDuringRun() {
  if (ConfirmPopup("", "A run is in progress.  Stop it and exit?") != 1) return false;
  exitAfterRun = true;
  return true;
}
