#include "app/layout.h"

#include <algorithm>
#include <array>

#include "core/main_panel.h"
#include "marsolt_uir.h"
#include "platform/platform.h"

int origPnlWt = 0;
int origPnlHt = 0;
int origGphWt = 0;
int origGphHt = 0;
int oldPnlWt = 0;
int oldPnlHt = 0;

namespace {

// The six graph controls share one place on the panel and take all the room the window gains.
constexpr int graphCount = 6;
constexpr std::array<int, graphCount> graph = {
    PANEL_GRAPH_ACSPECT, PANEL_GRAPH_SPECT, PANEL_GRAPH_DEPTH, PANEL_GRAPH_XY, PANEL_GRAPH_TEMP, PANEL_STRIPCHART,
};

// The right-hand column: everything right of the graphs follows the right edge.
constexpr std::array xElement = {
    PANEL_CHAN1,   PANEL_CHAN2,          PANEL_CHAN3,     PANEL_CHAN4,     PANEL_CHAN5,        PANEL_CHAN6,
    PANEL_CHAN7,   PANEL_CHAN8,          PANEL_CHAN9,     PANEL_CHAN10,    PANEL_CHAN11,       PANEL_CHAN12,
    PANEL_CHAN13,  PANEL_CHAN14,         PANEL_CHAN15,    PANEL_CHAN16,    PANEL_CHAN17,       PANEL_CHAN18,
    PANEL_CHAN19,  PANEL_CHAN20,         PANEL_ZOOMIN,    PANEL_ZOOMOUT,   PANEL_MOVE1,        PANEL_MOVE2,
    PANEL_ALLCHAN, PANEL_TEMPCAPTION,    PANEL_TEMP,      PANEL_DATE,      PANEL_TIME,         PANEL_ELAPSED,
    PANEL_VAL1,    PANEL_VAL2,           PANEL_VAL3,      PANEL_VAL4,      PANEL_VAL5,         PANEL_VAL6,
    PANEL_VAL7,    PANEL_VAL8,           PANEL_VAL9,      PANEL_VAL10,     PANEL_VAL11,        PANEL_VAL12,
    PANEL_VAL13,   PANEL_VAL14,          PANEL_VAL15,     PANEL_VAL16,     PANEL_VAL17,        PANEL_VAL18,
    PANEL_VAL19,   PANEL_VAL20,          PANEL_CHANFRAME, PANEL_ZOOMFRAME, PANEL_DEPTHCAPTION, PANEL_DEPTH,
    PANEL_EXTTEMP, PANEL_EXTTEMPCAPTION, PANEL_LOST,      PANEL_RECORDING, PANEL_DISKSPACE,    PANEL_LASTFRAME,
    PANEL_NOTICE,  PANEL_ANCLAT,         PANEL_ANCLON,    PANEL_ANCTEMP,   PANEL_ANCSAL,
};
static_assert(xElement.size() == 65);

// The channel block at the foot of the column also follows the bottom edge; the readings at its
// head stay level with the top of the graphs.
constexpr std::array yElement = {
    PANEL_CHAN1,   PANEL_CHAN2,  PANEL_CHAN3,  PANEL_CHAN4,     PANEL_CHAN5,     PANEL_CHAN6,  PANEL_CHAN7,
    PANEL_CHAN8,   PANEL_CHAN9,  PANEL_CHAN10, PANEL_CHAN11,    PANEL_CHAN12,    PANEL_CHAN13, PANEL_CHAN14,
    PANEL_CHAN15,  PANEL_CHAN16, PANEL_CHAN17, PANEL_CHAN18,    PANEL_CHAN19,    PANEL_CHAN20, PANEL_ZOOMIN,
    PANEL_ZOOMOUT, PANEL_MOVE1,  PANEL_MOVE2,  PANEL_ALLCHAN,   PANEL_VAL1,      PANEL_VAL2,   PANEL_VAL3,
    PANEL_VAL4,    PANEL_VAL5,   PANEL_VAL6,   PANEL_VAL7,      PANEL_VAL8,      PANEL_VAL9,   PANEL_VAL10,
    PANEL_VAL11,   PANEL_VAL12,  PANEL_VAL13,  PANEL_VAL14,     PANEL_VAL15,     PANEL_VAL16,  PANEL_VAL17,
    PANEL_VAL18,   PANEL_VAL19,  PANEL_VAL20,  PANEL_CHANFRAME, PANEL_ZOOMFRAME,
};
static_assert(yElement.size() == 47);

void MoveControls(const auto& controls, int attr, int delta) {
  if (delta == 0) return;
  for (int control : controls) {
    int position = 0;
    GetCtrlAttribute(MainPanelID, control, attr, &position);
    SetCtrlAttribute(MainPanelID, control, attr, position + delta);
  }
}

}  // namespace

void Layout_Init() {
  GetPanelAttribute(MainPanelID, ATTR_HEIGHT, &origPnlHt);
  GetPanelAttribute(MainPanelID, ATTR_WIDTH, &origPnlWt);
  GetCtrlAttribute(MainPanelID, PANEL_GRAPH_ACSPECT, ATTR_HEIGHT, &origGphHt);
  GetCtrlAttribute(MainPanelID, PANEL_GRAPH_ACSPECT, ATTR_WIDTH, &origGphWt);
  oldPnlHt = origPnlHt;
  oldPnlWt = origPnlWt;
  // The layout never shrinks below the start-up size, so a smaller window would cut off the channel
  // buttons and the zoom controls: the window cannot be made smaller.
  SetPanelAttribute(MainPanelID, ATTR_MIN_HEIGHT, origPnlHt);
  SetPanelAttribute(MainPanelID, ATTR_MIN_WIDTH, origPnlWt);
}

void CheckPanelSize() {
  if (MainPanelID == 0) return;
  int height = 0;
  int width = 0;
  if (GetPanelAttribute(MainPanelID, ATTR_HEIGHT, &height) < 0) return;
  if (GetPanelAttribute(MainPanelID, ATTR_WIDTH, &width) < 0) return;
  if (height != oldPnlHt || width != oldPnlWt) ResizePanel(height, width);
}

void ResizePanel(int height, int width) {
  // Below the start-up size the controls would overlap: keep the start-up layout instead.
  height = std::max(height, origPnlHt);
  width = std::max(width, origPnlWt);
  for (int control : graph) {
    SetCtrlAttribute(MainPanelID, control, ATTR_HEIGHT, origGphHt + (height - origPnlHt));
    SetCtrlAttribute(MainPanelID, control, ATTR_WIDTH, origGphWt + (width - origPnlWt));
  }
  MoveXElements(width - oldPnlWt);
  MoveYElements(height - oldPnlHt);
  oldPnlHt = height;
  oldPnlWt = width;
}

void MoveXElements(int dx) { MoveControls(xElement, ATTR_LEFT, dx); }

void MoveYElements(int dy) { MoveControls(yElement, ATTR_TOP, dy); }
