// The window's corrections: Settings > Corrections... (the parameters) and Graph > Corrected values
// (whether the views show corrected values). Both act on the Display's DisplayCorrection and keep it in
// the current source's settings file beside its display settings.
#pragma once

class Display;

// The Corrections popup: SUCCESS after OK (the settings saved), ERR_CANCELLED, or the internal code
// CORRECTIONS_ERR_NO_SOURCE. When corrected values are on and the new parameters do not suit the
// source, the popup says why and stays open.
constexpr int CORRECTIONS_ERR_NO_SOURCE = -9101;
int Corrections_Configure(Display& display);

// Graph > Corrected values: turns them on or off for the current source. Turning them on is refused,
// with a message saying why, when the source cannot be corrected so (a scattering correction without
// a or c traces, a wavelength outside the coefficient table). The next run shows the change.
void Corrections_Toggle(Display& display);

// Both menu items are dimmed without a source.
void Corrections_EnableMenus(bool haveSource);
