// The main panel's handle, set by the main program once the panel is loaded; 0 when there is none
// (marsolt-cli, tests). Popups and status-line messages hang off it.
#pragma once

extern int MainPanelID;
