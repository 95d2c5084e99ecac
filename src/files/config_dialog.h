// Pieces the configuration editors share: errors shown while a dialog is up, the colour ring and the
// colour preview of the selected trace.
#pragma once

// The fixed curve of the colour preview: enough ups and downs to judge the colour as a trace.
inline constexpr double kPreviewCurve[10] = {30, 40, 20, 45, 40, 55, 35, 45, 20, 50};

// An error shown while the dialog is up: the dialog steps aside for the message box. With `text` the
// text is shown, else the message of `status`.
void ShowDialogError(int panel, int status, const char* text);
// The named colours as the items of a ring, each item's value the colour's RGB value.
void FillColorRing(int panel, int ring);
// Colour number `color` in the ring (a colour without a name joins the choices under its RGB value).
// Returns the RGB value.
int ShowColor(int panel, int ring, int color);
// The preview strip chart: the fixed curve in `rgb`.
void PlotPreview(int panel, int chart, int rgb);
// The colour number the ring shows; false when it shows none.
bool ReadColor(int panel, int ring, int* color);
