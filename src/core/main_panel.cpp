#include "core/main_panel.h"

int MainPanelID = 0;
