// The user-interface resource file "marsolt.uir": panels, their controls and the menu bar, read at run
// time by both backends. Its text format, one item per line:
//
//   ; a comment runs from a semicolon outside quotes to the end of the line
//   panel NAME NUMBER "Title" top=N left=N height=N width=N
//     control NAME NUMBER KIND top=N left=N height=N width=N [key=value ...]
//   end
//   menubar NAME NUMBER
//     menu NAME NUMBER "Label"
//       item NAME NUMBER "Label" [shortcut="Ctrl+O"] [checked=1] [dimmed=1]
//       separator NAME NUMBER
//     end
//   end
//
// NAME is the constant the code uses (the build generates marsolt_uir.h with "constexpr int NAME =
// NUMBER;" for every line). Panel numbers are unique in the file; control numbers are unique within
// their panel; menu, item and separator numbers share one numbering within their menu bar. KIND is one
// of command, toggle, numeric, string, textmsg, textbox, led, ring, checklist, graph, stripchart,
// decoration. Optional control keys: label="..." (caption; a decoration with one is a labelled
// frame), value=... (initial value, number or text; a ring's selects the item of that value),
// dimmed=1, visible=0, shortcut="F1" (command and toggle), color=0xRRGGBB (text colour),
// oncolor=0xRRGGBB (LED and toggle on-colour), items="a|b|c" (ring and list items; values are their
// indices), min=, max=, precision=N (numeric; min= not above max=), traces=N and points=N (strip
// charts), xname="..." yname="..." (graph axis names). Texts are in double quotes with \" \\ and \n
// escapes.
//
// The reader is strict: an optional key given to a kind it does not apply to, a malformed number or
// colour, a key given twice, a NAME used twice in the file, a missing "Title"/"Label" or geometry key,
// and an unclosed block are all refused with the line number.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

// The colours a control shows when its resource gives none: an LED's on-colour, the face of command
// buttons, and the face of a toggle button while it is pressed in (ATTR_FRAME_COLOR), light blue so
// that a pressed toggle is told from a released one at a glance.
constexpr int kUirLedOnColor = 0x00C000;
constexpr int kUirButtonColor = 0xEFEFEF;
constexpr int kUirToggleOnColor = 0xA9CBEF;

struct UirControl {
  std::string name;
  int number = 0;
  CtrlKind kind = CtrlKind::Decoration;
  int top = 0, left = 0, height = 0, width = 0;
  std::map<std::string, std::string> options;  // the optional keys, unquoted

  std::string Option(const std::string& key, const std::string& fallback = "") const;
  int IntOption(const std::string& key, int fallback) const;
  double NumberOption(const std::string& key, double fallback) const;

  // What both backends make of the keys, so that they start (and DefaultCtrl restores) alike:
  // the items of a ring or check list ("a|b|c"; none for an empty text);
  std::vector<std::string> Items() const;
  // a numeric value held within min= and max= (either may be absent; NaN stays NaN);
  double Clamp(double value) const;
  // the text of a text control: value=, or for a text message without one its label=.
  std::string InitialText() const;
};

struct UirPanel {
  std::string name;
  int number = 0;
  std::string title;
  int top = 0, left = 0, height = 0, width = 0;
  std::vector<UirControl> controls;

  const UirControl* Find(int control) const;
};

struct UirMenuItem {
  std::string name;
  int number = 0;
  std::string label;
  bool separator = false;
  std::string shortcut;
  bool checked = false;
  bool dimmed = false;
};

struct UirMenu {
  std::string name;
  int number = 0;
  std::string label;
  std::vector<UirMenuItem> items;
};

struct UirMenuBar {
  std::string name;
  int number = 0;
  std::vector<UirMenu> menus;
};

struct UirFile {
  std::vector<UirPanel> panels;
  std::vector<UirMenuBar> menuBars;

  const UirPanel* FindPanel(int number) const;
  const UirMenuBar* FindMenuBar(int number) const;
};

// Reads and checks a resource file. Returns 0, or UIE_NO_RESOURCE with a line-numbered reason in
// *error when the file is missing or malformed (unknown keyword or kind, duplicate number, a control
// outside a panel, an unterminated text or block).
int ReadUirFile(const std::string& path, UirFile* out, std::string* error);
// The same from text already in memory (tests).
int ParseUir(const std::string& text, UirFile* out, std::string* error);
// Loads and caches a resource file by path (read again when the file changed; earlier results stay
// valid); null when it cannot be read or is malformed, with the reason in *error when given.
const UirFile* CachedUirFile(const std::string& path, std::string* error = nullptr);
