#include "files/config_dialog.h"

#include <cstdint>
#include <cstdio>

#include "core/colors.h"
#include "core/error.h"
#include "platform/platform.h"

void ShowDialogError(int panel, int status, const char* text) {
  RemovePopup(panel);
  if (text) {
    Error_Message(text);
  } else {
    Error_Report(status);
  }
  InstallPopup(panel);
}

void FillColorRing(int panel, int ring) {
  ClearListCtrl(panel, ring);
  for (const ColorNameNum& named : colorNameToNumMap) {
    InsertListItem(panel, ring, -1, named.name, static_cast<int>(OrvaneColorToRGB[named.number]));
  }
}

int ShowColor(int panel, int ring, int color) {
  const int rgb = static_cast<int>(OrvaneColorToRGB[color & 0xFF]);
  if (SetCtrlVal(panel, ring, rgb) < 0) {
    char label[16];
    std::snprintf(label, sizeof label, "#%06X", rgb);
    InsertListItem(panel, ring, -1, label, rgb);
    SetCtrlVal(panel, ring, rgb);
  }
  return rgb;
}

void PlotPreview(int panel, int chart, int rgb) {
  SetTraceAttribute(panel, chart, 1, ATTR_TRACE_COLOR, rgb);
  ClearStripChart(panel, chart);
  for (double value : kPreviewCurve) PlotStripChart(panel, chart, &value, 1);
}

bool ReadColor(int panel, int ring, int* color) {
  int rgb = 0;
  if (GetCtrlVal(panel, ring, &rgb) < 0) return false;
  *color = RBGToOrvaneColor(static_cast<uint32_t>(rgb));
  return true;
}
