/*
 * Defines the two shared handles, both 0 until something assigns them.
 */
#include "core/main_panel.h"

int MainPanelID = 0;
int MainMenuBarID = 0;
