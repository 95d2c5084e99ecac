// The Qt side of display_bench, in a translation unit of its own: Qt's GUI headers declare an X11
// type named Display, which the system's Display class cannot share a file with.
#pragma once

#include <cstddef>

struct RedrawTimes {
  std::size_t segments = 0;   // plots the graph holds
  double seconds = 0.0;       // median full redraw
  double floorSeconds = 0.0;  // median of QPainter drawing the same segments into an image
};

// Times full redraws of graph control `name` (its object name) on panel `panel`.
RedrawTimes TimeFullRedraw(int panel, const char* name);
