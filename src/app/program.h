// The program as a whole on the installed user-interface backend: start-up, the event loop until
// Exit, and the settings written at the end. `main` starts the Qt platform and calls it; tests run
// it on the headless backend.
#pragma once

// -1 when the resource file cannot be loaded (after printing "Can't open resource file."), else 0.
int Program_Run();
