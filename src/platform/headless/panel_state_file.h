// The headless backend's panel-state file: the saved control values of panels, several states (by
// index) in one text file. Layout, one item per line:
//
//   marsolt panel state 1                  first line: what the file is, and the layout's version
//   state INDEX PANEL_NAME                 a state: its index and the resource name of its panel
//     num CONTROL VALUE                    value of a numeric, toggle or LED control (shortest exact form)
//     text CONTROL "TEXT"                  value of a text control (\" \\ \n \r escapes)
//     list CONTROL INDEX                   a ring or check list: its items follow, then INDEX is current
//     item CONTROL "LABEL" VALUE CHECKED
//     graph CONTROL XMIN XMAX YMIN YMAX XDIVS YDIVS YREVERSE
//                                          a graph: axis ranges, divisions (-1 automatic), y reversal;
//                                          its plots follow
//     plot CONTROL COLOR COUNT X1 Y1 ... XCOUNT YCOUNT PLOTSTYLE POINTSTYLE LINESTYLE FREQUENCY
//     strip CONTROL TRACES XMIN XMAX YMIN YMAX POINTS YDIVS
//                                          a strip chart: trace count, axis ranges, points per screen,
//                                          y divisions; its traces and points follow
//     trace CONTROL K COLOR VISIBLE        strip trace K (from 1)
//     point CONTROL V1 ... VTRACES
//   (Files without the divisions, reversal, points or styles, and without trace lines, are read too.)
//   end
//
// This class reads and writes the states as blocks of lines; the backend makes and reads the lines.
#pragma once

#include <string>
#include <vector>

class PanelStateFile {
 public:
  struct State {
    int index = 0;
    std::string panel;
    std::vector<std::string> lines;
  };

  // Reads every state of the file. 0, or UIE_FILE_FAILED when the file is missing or malformed.
  static int Read(const std::string& path, std::vector<State>* states);
  // Writes the states, replacing the file. 0, or UIE_FILE_FAILED.
  static int Write(const std::string& path, const std::vector<State>& states);

  // A text in double quotes with its escapes.
  static std::string Quote(const std::string& text);
  // Splits a line into words at blanks, quoted texts unquoted. False on a malformed text.
  static bool Split(const std::string& line, std::vector<std::string>* words);
};
