// The main program's menus and the main panel's controls: what each menu item and control does, the
// menu enabling rules, and one pass of the idle event loop.
#pragma once

class Display;
class Source;

// The channel button (or the all-channels button) last pressed.
extern int prevChannel;
// The run-time "Diagnostics..." item of the file menu; 0 until the diagnostics control adds it.
extern int diagnosticsItem;

// The main panel and its menu bar from "marsolt.uir" in the program's directory (MainPanelID,
// MainMenuBarID); ERR_CANT_LOAD_PANEL when either cannot be loaded.
int Menu_Init(int* menuBar);
// Enables (1) or dims (0) a menu item; item -1 is every item.
void Menu_Enable(int item, int on);
void Menu_CheckItem(int item, int on);
// Whether a menu item may be chosen during a run: the views, the graph settings and axes, the
// acquisition set-up (its bin size dimmed), the corrections, recall, save and print of a graph, and
// Exit; not what changes the source or the recording.
bool Menu_UsableDuringRun(int item);
// The menus at the start of a run: what Menu_UsableDuringRun allows stays enabled, the rest is dimmed.
void Menu_EnableDuringRun();
void Menu_HandleEvent(int item, int* quit, Display& display, Source*& currentSource);
// One main-panel control: the channel, all-channels, zoom and move buttons. Used during a run too.
void Main_HandleEvent(Display& display, int control);
// One pass of the idle event loop: the Start/Stop face and the menu enabling follow the current source,
// then one pending user event (without waiting) is handled.
void Main_Pass(Display& display, Source*& currentSource, int* quit);
// The user closed the window (or chose Exit) during a run: asks whether to stop the run. On Yes the
// run is to stop (with the usual offer to save its recording) and the program ends after it: true.
bool Main_ExitDuringRun();
int SetCtrlDbl(int panel, int control, double value);
int GetCtrlDbl(int panel, int control, double* value);
