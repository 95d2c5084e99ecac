// The main panel's handle and its menu bar's, set by the main program once they are loaded; 0 when
// there is none (marsolt-cli, tests). Popups and status-line messages hang off the panel; the graph
// menu's check marks are set on the menu bar.
#pragma once

extern int MainPanelID;
extern int MainMenuBarID;
