// The main panel follows the size of its window: the graphs grow with it, the right-hand column moves
// with the right edge and the channel buttons with the bottom edge; nothing shrinks below the size at
// start-up.
#pragma once

// The main panel's and the graphs' size at start-up, and the panel size last laid out.
extern int origPnlWt, origPnlHt, origGphWt, origGphHt, oldPnlWt, oldPnlHt;

// Remembers the main panel's size and the graph area's size at start-up; the window cannot be made
// smaller than that.
void Layout_Init();
// Lays the main panel out again when its size changed since the last layout.
void CheckPanelSize();
void ResizePanel(int height, int width);
void MoveXElements(int dx);
void MoveYElements(int dy);
