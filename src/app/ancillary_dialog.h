// Settings > Ancillary inputs...: the GPS and the thermosalinograph read beside the meter during a
// live run (their ports, line speeds, the thermosalinograph's delimiter and fields, the water's lag
// and the tolerance), kept in the startup settings file's section "Ancillary" (ancillary_settings.h).
// A wrong value is refused with a message saying which and why, and the dialog stays open.
#pragma once

class Display;

// SUCCESS after OK (the settings saved), ERR_CANCELLED, ERR_OUT_OF_MEMORY (the panel could not be
// loaded), or ERR_CANT_WRITE_CONFIG when the settings file could not be written (said).
int Ancillary_Configure(Display& display);
