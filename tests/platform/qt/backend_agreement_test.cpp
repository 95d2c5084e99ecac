// The two user-interface backends side by side: one table of platform operations, each row run on
// the headless backend and on the Qt backend (real widgets, offscreen), with what the program can
// observe written down once. A row that fails on one backend only marks a place where a test on the
// headless backend would say nothing about the window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "backend_session.h"
#include "test_files_util.h"

namespace {

using namespace agreement;
using test_files::ScratchDir;

// ---- the table ----

struct Row {
  const char* name;
  std::function<std::string(Session&)> run;
  const char* expected;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"ValuesAsTheResourceFileGivesThem",
       [](Session& r) {
         const int p = r.panel;
         return Cat({Num(p, NUM), Num(p, FREE), Num(p, TOGGLE), Text(p, TEXT), Text(p, MSG),
                     AttrText(p, MSG, ATTR_LABEL_TEXT), Text(p, BOX), Num(p, RING), Items(p, RING), Items(p, LIST),
                     Checked(p, LIST, 0), Num(p, LED), Num(p, CLAMPED)});
       },
       "1.5 0 1 'start' 'Hello' 'Hello' 'first' 1 [a b c]@1 [one two three]@0 0 1 10"},

      {"DefaultCtrlRestoresTheResourceFilesValue",
       [](Session& r) {
         const int p = r.panel;
         SetCtrlVal(p, NUM, 7.25);
         SetCtrlVal(p, FREE, 3.0);
         SetCtrlVal(p, TOGGLE, 0);
         SetCtrlVal(p, TEXT, "typed");
         SetCtrlAttribute(p, MSG, ATTR_LABEL_TEXT, "Label");
         SetCtrlVal(p, BOX, "other");
         SetCtrlIndex(p, RING, 2);
         CheckListItem(p, LIST, 1, 1);
         SetCtrlIndex(p, LIST, 2);
         SetCtrlVal(p, LED, 0);
         std::string codes;
         for (int c : {NUM, FREE, TOGGLE, TEXT, MSG, BOX, RING, LIST, LED, BUTTON, FRAME, 99}) {
           codes += Code(DefaultCtrl(p, c)) + ",";
         }
         return Cat({codes, Code(DefaultCtrl(p + 100, NUM)), Num(p, NUM), Num(p, FREE), Num(p, TOGGLE), Text(p, TEXT),
                     Text(p, MSG), AttrText(p, MSG, ATTR_LABEL_TEXT), Text(p, BOX), Items(p, RING), Items(p, LIST),
                     Checked(p, LIST, 1), Num(p, LED), r.Events()});
       },
       "ok,ok,ok,ok,ok,ok,ok,ok,ok,ok,ok,bad-control, bad-handle 1.5 0 1 'start' 'Hello' 'Hello' 'first' [a b c]@1 "
       "[one two three]@0 0 1 none"},

      {"DefaultCtrlWhenTheResourcesItemIsGone",
       [](Session& r) {
         const int p = r.panel;
         ReplaceListItem(p, RING, 1, "B", 11);
         SetCtrlIndex(p, RING, 2);
         DefaultCtrl(p, RING);
         const std::string first = Items(p, RING);
         ClearListCtrl(p, RING);
         return Cat({first, Code(DefaultCtrl(p, RING)), Index(p, RING), Num(p, RING)});
       },
       "[a B c]@0 ok -1 bad-index"},

      {"AnItemInsertedIntoAnEmptyListBecomesCurrent",
       [](Session& r) {
         std::string out;
         for (int c : {RING, LIST}) {
           ClearListCtrl(r.panel, c);
           out +=
               Cat({Index(r.panel, c), Num(r.panel, c), Text(r.panel, c), Code(InsertListItem(r.panel, c, -1, "x", 40)),
                    Index(r.panel, c), Num(r.panel, c), Text(r.panel, c)}) +
               "; ";
         }
         return out;
       },
       "-1 bad-index bad-index ok 0 40 'x'; -1 bad-index bad-index ok 0 40 'x'; "},

      {"TheCurrentItemStaysCurrentWhenItemsAreInserted",
       [](Session& r) {
         std::string out;
         for (int c : {RING, LIST}) {
           SetCtrlIndex(r.panel, c, 1);
           InsertListItem(r.panel, c, 0, "z", 9);
           InsertListItem(r.panel, c, -1, "y", 8);
           InsertListItem(r.panel, c, 2, "w", 7);
           out += Cat({Code(InsertListItem(r.panel, c, 7, "v", 6)), Code(InsertListItem(r.panel, c, -2, "v", 6)),
                       Items(r.panel, c), Num(r.panel, c), Count(r.panel, c)}) +
                  "; ";
         }
         return out;
       },
       "bad-index bad-index [z a w b c y]@3 1 6; bad-index bad-index [z one w two three y]@3 1 6; "},

      {"RingsAndListsAreReadAndSetByLabel",
       [](Session& r) {
         const int p = r.panel;
         std::string out = Cat({Code(SetCtrlVal(p, RING, "c")), Index(p, RING), Text(p, RING),
                                Code(SetCtrlVal(p, RING, "C")), Code(SetCtrlVal(p, RING, "nope")), Index(p, RING),
                                Code(SetCtrlVal(p, RING, 1.5)), Code(SetCtrlVal(p, RING, 1)), Text(p, RING)});
         ReplaceListItem(p, LIST, 0, "dup", 5);
         InsertListItem(p, LIST, -1, "dup", 6);
         return Cat({out, Code(SetCtrlVal(p, LIST, "three")), Index(p, LIST), Num(p, LIST),
                     Code(SetCtrlVal(p, LIST, "dup")), Index(p, LIST), Num(p, LIST), Code(SetCtrlVal(p, TEXT, 2.0)),
                     Num(p, TEXT), Code(SetCtrlVal(p, NUM, "2")), Text(p, NUM), Text(p, LED), r.Events()});
       },
       "ok 2 'c' bad-index bad-index 2 bad-index ok 'b' ok 2 2 ok 0 5 bad-control bad-control bad-control "
       "bad-control bad-control none"},

      {"NumbersAreHeldWithinMinAndMax",
       [](Session& r) {
         const int p = r.panel;
         std::string out;
         for (double v : {25.0, -25.0, 3.14159}) {
           out += Code(SetCtrlVal(p, NUM, v));
           out += "=" + Num(p, NUM) + " ";
         }
         int whole = 0;
         GetCtrlVal(p, NUM, &whole);
         return Cat({out,
                     std::to_string(whole),
                     Code(SetCtrlAttribute(p, NUM, ATTR_PRECISION, 0)),
                     Attr(p, NUM, ATTR_PRECISION),
                     Num(p, NUM),
                     Code(SetCtrlAttribute(p, NUM, ATTR_PRECISION, 16)),
                     Code(SetCtrlAttribute(p, NUM, ATTR_PRECISION, -1)),
                     Attr(p, FREE, ATTR_PRECISION),
                     Code(SetCtrlAttribute(p, TEXT, ATTR_PRECISION, 2)),
                     Code(SetCtrlVal(p, FREE, 1e20)),
                     Num(p, FREE),
                     Code(SetCtrlVal(p, FREE, -1e20)),
                     Num(p, FREE),
                     Code(SetCtrlVal(p, CLAMPED, -1e6)),
                     Num(p, CLAMPED),
                     Code(SetCtrlVal(p, CLAMPED, 11)),
                     Num(p, CLAMPED),
                     Code(SetCtrlVal(p, TOGGLE, 7)),
                     Num(p, TOGGLE),
                     Code(SetCtrlVal(p, LED, -0.5)),
                     Num(p, LED)});
       },
       "ok=10 ok=-10 ok=3.14159  3 ok 0 3.14159 bad-attr bad-attr 2 bad-attr ok 1e+20 ok -1e+20 ok -1000000 ok 10 ok 1 "
       "ok 1"},

      {"TextsComeBackByteForByte",
       [](Session& r) {
         const int p = r.panel;
         std::string out;
         for (const char* text : {"a\r\nb\tc",
                                  "25\xB0"
                                  "C",
                                  "caf\xC3\xA9", ""}) {
           SetCtrlVal(p, TEXT, text);
           SetCtrlVal(p, BOX, std::string(text) + "\rend");
           SetCtrlVal(p, MSG, text);
           out += Cat({Text(p, TEXT), Text(p, BOX), AttrText(p, MSG, ATTR_LABEL_TEXT)}) + ";";
         }
         ReplaceListItem(p, RING, 0, "\xE9t\xE9", 0);
         InsertListItem(p, LIST, 0, "\xB5m", 4);
         SetCtrlIndex(p, LIST, 0);
         SetCtrlAttribute(p, BUTTON, ATTR_LABEL_TEXT, "Stop & \xA7");
         SetCtrlAttribute(p, NUM, ATTR_LABEL_TEXT, "Ymax (\xB0)");
         return Cat({out, Code(SetCtrlVal(p, RING, "\xE9t\xE9")), Text(p, RING), Text(p, LIST),
                     AttrText(p, BUTTON, ATTR_LABEL_TEXT), AttrText(p, NUM, ATTR_LABEL_TEXT)});
       },
       "'a\\x0D\\x0Ab\\x09c' 'a\\x0D\\x0Ab\\x09c\\x0Dend' 'a\\x0D\\x0Ab\\x09c';'25\\xB0C' '25\\xB0C\\x0Dend' "
       "'25\\xB0C';"
       "'caf\\xC3\\xA9' 'caf\\xC3\\xA9\\x0Dend' 'caf\\xC3\\xA9';'' '\\x0Dend' ''; ok '\\xE9t\\xE9' '\\xB5m' "
       "'Stop & \\xA7' 'Ymax (\\xB0)'"},

      {"ControlAttributes",
       [](Session& r) {
         const int p = r.panel;
         return Cat({Attr(p, BUTTON, ATTR_FRAME_COLOR, true),
                     Attr(p, TOGGLE, ATTR_FRAME_COLOR, true),
                     Attr(p, LED, ATTR_FRAME_COLOR, true),
                     Attr(p, NUM, ATTR_FRAME_COLOR),
                     Code(SetCtrlAttribute(p, MSG, ATTR_FRAME_COLOR, 0xFF)),
                     Code(SetCtrlAttribute(p, TOGGLE, ATTR_FRAME_COLOR, 0x12FF0000)),
                     Attr(p, TOGGLE, ATTR_FRAME_COLOR, true),
                     Code(SetCtrlAttribute(p, LED, ATTR_FRAME_COLOR, 0x0000FF)),
                     Attr(p, LED, ATTR_FRAME_COLOR, true),
                     Attr(p, TEXT, ATTR_TEXT_COLOR, true),
                     Code(SetCtrlAttribute(p, TEXT, ATTR_TEXT_COLOR, 0x7F123456)),
                     Attr(p, TEXT, ATTR_TEXT_COLOR, true),
                     AttrText(p, BUTTON, ATTR_SHORTCUT_KEY),
                     Code(SetCtrlAttribute(p, BUTTON, ATTR_SHORTCUT_KEY, "F2")),
                     AttrText(p, BUTTON, ATTR_SHORTCUT_KEY),
                     AttrText(p, NUM, ATTR_SHORTCUT_KEY),
                     Code(SetCtrlAttribute(p, NUM, ATTR_SHORTCUT_KEY, "F3")),
                     AttrText(p, FRAME, ATTR_LABEL_TEXT),
                     Code(SetCtrlAttribute(p, FRAME, ATTR_LABEL_TEXT, "x")),
                     AttrText(p, GROUP, ATTR_LABEL_TEXT),
                     Code(SetCtrlAttribute(p, GROUP, ATTR_LABEL_TEXT, "Box")),
                     AttrText(p, GROUP, ATTR_LABEL_TEXT),
                     AttrText(p, RING, ATTR_LABEL_TEXT),
                     AttrText(p, TOGGLE, ATTR_LABEL_TEXT),
                     AttrText(p, LED, ATTR_LABEL_TEXT),
                     Attr(p, DIMMED, ATTR_DIMMED),
                     Attr(p, BUTTON, ATTR_DIMMED),
                     Attr(p, BUTTON, ATTR_VISIBLE),
                     Code(SetCtrlAttribute(p, BUTTON, ATTR_HEIGHT, -5)),
                     Attr(p, BUTTON, ATTR_HEIGHT),
                     Code(SetCtrlAttribute(p, BUTTON, ATTR_TOP, -40)),
                     Attr(p, BUTTON, ATTR_TOP),
                     Attr(p, GROUP, ATTR_WIDTH),
                     Code(SetCtrlAttribute(p, BUTTON, ATTR_TITLE, 1)),
                     Code(SetCtrlAttribute(p, BUTTON, ATTR_CHECKED, 1)),
                     Code(SetCtrlAttribute(p, BUTTON, ATTR_LABEL_TEXT, 5)),
                     Code(SetCtrlAttribute(p, BUTTON, ATTR_VISIBLE, "1")),
                     Code(SetCtrlAttribute(p, 99, ATTR_VISIBLE, 1)),
                     Code(SetCtrlAttribute(p + 100, BUTTON, ATTR_VISIBLE, 1))});
       },
       "EFEFEF A9CBEF 00C000 bad-attr bad-attr ok FF0000 ok 0000FF 000000 ok 123456 'F1' ok 'F2' bad-attr bad-attr "
       "bad-attr bad-attr 'Group' ok 'Box' 'Ring' 'Go' 'On' 1 0 1 ok 0 ok -40 200 bad-attr bad-attr bad-attr bad-attr "
       "bad-control bad-handle"},

      {"PanelsVisibilityAndThePlaceOfAChildPanel",
       [](Session& r) {
         const int p = r.panel;
         const int child = r.Child(p);
         std::string out =
             Cat({PanelAttr(p, ATTR_VISIBLE), PanelAttr(p, ATTR_TOP), PanelAttr(p, ATTR_LEFT), PanelAttr(p, ATTR_WIDTH),
                  PanelAttr(p, ATTR_HEIGHT), PanelAttr(child, ATTR_TOP), PanelAttr(child, ATTR_LEFT)});
         SetPanelAttribute(child, ATTR_TOP, 50);
         SetPanelAttribute(child, ATTR_LEFT, 60);
         out = Cat({out, PanelAttr(child, ATTR_TOP), PanelAttr(child, ATTR_LEFT), Code(DisplayPanel(p)),
                    PanelAttr(p, ATTR_VISIBLE), Code(InstallPopup(child)), PanelAttr(child, ATTR_VISIBLE),
                    Code(RemovePopup(0)), PanelAttr(child, ATTR_VISIBLE), Code(RemovePopup(0)), Code(RemovePopup(p)),
                    Code(SetPanelAttribute(p, ATTR_HEIGHT, -3)), PanelAttr(p, ATTR_HEIGHT),
                    Code(SetPanelAttribute(p, ATTR_DIMMED, 1)), PanelAttr(p, ATTR_DIMMED),
                    Code(SetPanelAttribute(p, ATTR_VISIBLE, 0)), PanelAttr(p, ATTR_VISIBLE), Code(DisplayPanel(child)),
                    PanelAttr(child, ATTR_VISIBLE)});
         return Cat({out, Code(SetPanelAttribute(p, ATTR_TITLE, "New")), Code(SetPanelAttribute(p, ATTR_TOP, "1")),
                     Code(SetPanelAttribute(p, ATTR_CHECKED, 1)), PanelAttr(p, ATTR_TITLE), Code(HidePanel(p + 100)),
                     Code(LoadPanel(0, r.uir, 99)), Code(LoadPanel(p + 100, r.uir, AG)), Code(LoadMenuBar(p, r.uir, 9)),
                     Code(DiscardPanel(p)), Code(DiscardPanel(child)), PanelAttr(child, ATTR_VISIBLE)});
       },
       "0 100 120 400 300 30 40 50 60 ok 1 ok 1 ok 0 bad-handle bad-handle ok 0 ok 1 ok 0 ok 1 ok bad-attr bad-attr "
       "bad-attr "
       "bad-handle no-resource bad-handle no-resource ok bad-handle bad-handle"},

      {"UserEventsOnlyFromWhatTheUserCouldOperate",
       [](Session& r) {
         const int p = r.panel;
         DisplayPanel(p);
         std::string out;
         auto step = [&](const std::function<void()>& act) {
           act();
           out += r.Events() + " ";
         };
         step([&] { r.Click(p, BUTTON); });
         step([&] { r.Click(p, DIMMED); });
         step([&] { r.Click(p, MSG); });
         step([&] {
           SetInputMode(p, BUTTON, 0);
           r.Click(p, BUTTON);
         });
         step([&] {
           SetInputMode(p, BUTTON, 1);
           r.Click(p, BUTTON);
         });
         step([&] {
           r.Click(p, BUTTON);
           SetInputMode(p, BUTTON, 0);
         });  // dimmed before the program looked
         step([&] {
           SetInputMode(p, BUTTON, 1);
           SetCtrlAttribute(p, BUTTON, ATTR_VISIBLE, 0);
           r.Click(p, BUTTON);
         });
         step([&] {
           SetCtrlAttribute(p, BUTTON, ATTR_VISIBLE, 1);
           SetPanelAttribute(p, ATTR_DIMMED, 1);
           r.Click(p, BUTTON);
         });
         step([&] {
           SetPanelAttribute(p, ATTR_DIMMED, 0);
           HidePanel(p);
           r.Click(p, BUTTON);
         });
         const int child = r.Child(p);
         step([&] {
           DisplayPanel(child);
           r.Click(child, CHILD_OK);
         });  // its parent hidden
         step([&] {
           DisplayPanel(p);
           InstallPopup(child);
           r.Click(p, BUTTON);
           r.Click(child, CHILD_OK);
         });
         step([&] {
           RemovePopup(child);
           r.Click(child, CHILD_OK);
           r.Click(p, BUTTON);
         });
         step([&] {
           r.Click(p, BUTTON);
           DiscardPanel(p);
         });
         return out;
       },
       "main:10 none none none main:10 none none none none child:1 child:1 main:10 none "},

      {"ClosingAWindowIsAUserEvent",
       [](Session& r) {
         const int p = r.panel;
         DisplayPanel(p);
         r.CloseItem(EXIT);
         std::string out;
         auto step = [&](const std::function<void()>& act) {
           act();
           out += r.Events() + " ";
         };
         step([&] { r.Close(p); });  // the close item gets through although it is dimmed
         const int child = r.Child(p);
         step([&] {
           InstallPopup(child);
           r.Close(child);
         });                         // a dialog's close button is its Esc button
         step([&] { r.Close(p); });  // not past a popup
         step([&] {
           RemovePopup(child);
           DisplayPanel(child);
           r.Close(child);
         });
         step([&] {
           HidePanel(child);
           r.Close(child);
         });
         step([&] {
           r.CloseItem(0);
           r.Close(p);
         });
         return out;
       },
       "bar:5 child:2 none child:2 none none "},

      {"AWindowKeepsItsSmallestSize",
       [](Session& r) {
         const int p = r.panel;
         return Cat({Code(SetPanelAttribute(p, ATTR_MIN_WIDTH, 350)), PanelAttr(p, ATTR_WIDTH),
                     Code(SetPanelAttribute(p, ATTR_MIN_HEIGHT, 360)), PanelAttr(p, ATTR_HEIGHT),
                     Code(SetPanelAttribute(p, ATTR_WIDTH, 200)), PanelAttr(p, ATTR_WIDTH),
                     Code(SetPanelAttribute(p, ATTR_WIDTH, 500)), PanelAttr(p, ATTR_WIDTH),
                     PanelAttr(p, ATTR_MIN_WIDTH), PanelAttr(p, ATTR_MIN_HEIGHT),
                     Code(SetPanelAttribute(p, ATTR_MIN_WIDTH, 0)), Code(SetPanelAttribute(p, ATTR_WIDTH, 200)),
                     PanelAttr(p, ATTR_WIDTH), PanelAttr(p + 100, ATTR_MIN_WIDTH)});
       },
       "ok 400 ok 360 ok 350 ok 500 350 360 ok ok 200 bad-handle"},

      {"MenuEventsOnlyFromWhatTheUserCouldChoose",
       [](Session& r) {
         const int p = r.panel;
         DisplayPanel(p);
         std::string out;
         auto step = [&](const std::function<void()>& act) {
           act();
           out += r.Events() + " ";
         };
         step([&] { r.Choose(OPEN); });
         step([&] { r.Choose(EXIT); });
         step([&] {
           SetInputMode(r.bar, EXIT, 1);
           r.Choose(EXIT);
         });
         step([&] {
           SetMenuBarAttribute(r.bar, FILE_MENU, ATTR_DIMMED, 1);
           r.Choose(OPEN);
         });
         step([&] {
           SetMenuBarAttribute(r.bar, FILE_MENU, ATTR_DIMMED, 0);
           SetInputMode(r.bar, 0, 0);
           r.Choose(OPEN);
         });
         step([&] {
           SetInputMode(r.bar, 0, 1);
           r.Choose(SEP);
           r.Choose(FILE_MENU);
           r.Choose(XY);
         });
         step([&] {
           r.Choose(OPEN);
           SetInputMode(r.bar, OPEN, 0);
         });
         step([&] {
           SetInputMode(r.bar, OPEN, 1);
           HidePanel(p);
           r.Choose(OPEN);
         });
         const int child = r.Child(p);
         step([&] {
           DisplayPanel(p);
           InstallPopup(child);
           r.Choose(OPEN);
         });
         step([&] {
           RemovePopup(child);
           r.Choose(OPEN);
         });
         step([&] {
           r.Choose(OPEN);
           DiscardPanel(p);
         });
         return out;
       },
       "bar:3 none bar:5 none none bar:7 none none none bar:3 none "},

      {"MenuBarAttributesAndNewItems",
       [](Session& r) {
         const int b = r.bar;
         DisplayPanel(r.panel);
         const int added = NewMenuItem(b, FILE_MENU, "Diagnostics...", SEP);
         const int last = NewMenuItem(b, VIEW, "Last", -1);
         r.Choose(added);
         return Cat({MenuAttr(b, XY, ATTR_CHECKED),
                     MenuAttr(b, OPEN, ATTR_CHECKED),
                     MenuAttr(b, EXIT, ATTR_DIMMED),
                     MenuAttr(b, 0, ATTR_DIMMED),
                     Code(SetMenuBarAttribute(b, SEP, ATTR_CHECKED, 1)),
                     MenuAttr(b, SEP, ATTR_CHECKED),
                     Code(SetMenuBarAttribute(b, FILE_MENU, ATTR_CHECKED, 1)),
                     MenuAttr(b, FILE_MENU, ATTR_DIMMED),
                     Code(SetMenuBarAttribute(b, OPEN, ATTR_VISIBLE, 0)),
                     Code(SetMenuBarAttribute(b, 0, ATTR_CHECKED, 1)),
                     Code(SetMenuBarAttribute(b, 99, ATTR_DIMMED, 1)),
                     Code(SetMenuBarAttribute(b + 100, OPEN, ATTR_DIMMED, 1)),
                     Code(SetMenuBarAttribute(b, OPEN, ATTR_CHECKED, 1)),
                     MenuAttr(b, OPEN, ATTR_CHECKED),
                     std::to_string(added),
                     std::to_string(last),
                     Code(NewMenuItem(b, 99, "x", -1)),
                     Code(NewMenuItem(b, FILE_MENU, "x", XY)),
                     Code(NewMenuItem(r.panel, FILE_MENU, "x", -1)),
                     MenuAttr(b, added, ATTR_CHECKED),
                     r.Events()});
       },
       "1 0 1 0 bad-attr bad-attr bad-attr 0 bad-attr bad-attr bad-control bad-handle ok 1 8 9 bad-control bad-control "
       "bad-handle 0 bar:8"},

      {"PopupsAnsweredWithEscape",
       [](Session& r) {
         DisplayPanel(r.panel);
         std::string out;
         r.Escape();
         out += std::to_string(ConfirmPopup("", "This file exists. Do you want to overwrite it?")) + " ";
         r.Escape();
         out += std::to_string(MessagePopup("Error", "Can't open file")) + " ";
         for (const std::vector<std::string>& buttons : std::vector<std::vector<std::string>>{
                  {"Continue", "Change", "Cancel"}, {}, {"OK"}, {"a", "b", "c", "d"}}) {
           r.Escape();
           out += std::to_string(GenericMessagePopup("Meter", "No answer", buttons)) + " ";
         }
         r.Escape();
         std::string path = "unchanged";
         out += std::to_string(FileSelectPopup(r.dir.c_str(), "*.dat", "", "Open:", VAL_OK_BUTTON, 0, 1, 1, 0, &path));
         return out + " " + Quoted(path);
       },
       "0 0 3 1 1 3 0 ''"},

      {"FileDialogTakesTheTypedName",
       [](Session& r) {
         DisplayPanel(r.panel);
         test_files::WriteText(r.dir + "/meter.dev", "x\n");
         std::string out;
         struct Typed {
           const char* name;
           const char* pattern;
           int restrictExtension;
         };
         for (const Typed& t : {Typed{"meter.dev", "*.dev", 0}, Typed{"graph", "*.gph", 1},
                                Typed{"run.GPH", "*.gph", 1}, Typed{"new.dev", "*.dev", 0}}) {
           r.Type(t.name);
           std::string path;
           const int result = FileSelectPopup(r.dir.c_str(), t.pattern, "", "Choose:", VAL_SELECT_BUTTON, 0,
                                              t.restrictExtension, 1, 0, &path);
           if (path.rfind(r.dir + "/", 0) == 0) path = "DIR" + path.substr(r.dir.size());
           out += std::to_string(result) + ":" + path + " ";
         }
         return out;
       },
       "1:DIR/meter.dev 2:DIR/graph.gph 2:DIR/run.GPH 2:DIR/new.dev "},

      {"PanelStateOfAnotherPanelIsRefused",
       [](Session& r) {
         const std::string mine = r.dir + "/main.gph", other = r.dir + "/child.gph";
         SetCtrlVal(r.panel, NUM, 2.5);
         SavePanelState(r.panel, mine, 1);
         const int child = r.Load(AG_CHILD, 0, "child");
         SavePanelState(child, other, 1);
         SetCtrlVal(r.panel, NUM, 4.0);
         SetCtrlVal(r.panel, TEXT, "kept");
         return Cat({Code(RecallPanelState(child, mine, 1)), Code(RecallPanelState(r.panel, other, 1)),
                     Num(r.panel, NUM), Text(r.panel, TEXT), Code(RecallPanelState(r.panel, mine, 2)),
                     Code(RecallPanelState(r.panel, r.dir + "/none.gph", 1)), Code(RecallPanelState(r.panel, mine, 1)),
                     Num(r.panel, NUM), Text(r.panel, TEXT)});
       },
       "file-failed file-failed 4 'kept' file-failed file-failed ok 2.5 'start'"},

      {"PanelStateBringsBackListsWithTheirItems",
       [](Session& r) {
         const int p = r.panel;
         const std::string file = r.dir + "/lists.gph", empty = r.dir + "/empty.gph";
         ReplaceListItem(p, LIST, 0, "uno", 10);
         CheckListItem(p, LIST, 2, 1);
         SetCtrlIndex(p, LIST, 2);
         InsertListItem(p, RING, -1, "d", 3);
         SetCtrlVal(p, RING, 3);
         SetCtrlVal(p, TOGGLE, 0);
         SavePanelState(p, file, 1);
         ClearListCtrl(p, LIST);
         InsertListItem(p, LIST, -1, "x", 1);
         CheckListItem(p, LIST, 0, 1);
         ClearListCtrl(p, RING);
         SetCtrlVal(p, TOGGLE, 1);
         const std::string before = Cat({Items(p, LIST), Items(p, RING)});
         const std::string recalled = Code(RecallPanelState(p, file, 1));
         const std::string after = Cat({Items(p, LIST), Num(p, LIST), Checked(p, LIST, 0), Checked(p, LIST, 2),
                                        Items(p, RING), Num(p, RING), Num(p, TOGGLE)});
         ClearListCtrl(p, RING);
         SavePanelState(p, empty, 1);
         InsertListItem(p, RING, -1, "again", 1);
         return Cat({before, recalled, after, Code(RecallPanelState(p, empty, 1)), Items(p, RING), Items(p, LIST)});
       },
       "[x]@0 []@-1 ok [uno two three]@2 2 0 1 [a b c d]@3 3 0 ok []@-1 [uno two three]@2"},
  };
  return rows;
}

class BackendAgreement : public ::testing::TestWithParam<std::tuple<std::size_t, Backend>> {};

TEST_P(BackendAgreement, RowGivesWhatTheProgramExpects) {
  const Row& row = Rows()[std::get<0>(GetParam())];
  ScratchDir dir("backend_agreement_");
  std::string seen;
  {
    Session run(std::get<1>(GetParam()), dir.path());
    seen = row.run(run);
  }
  EXPECT_EQ(seen, row.expected);
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<std::size_t, Backend>>& info) {
  return std::string(Rows()[std::get<0>(info.param)].name) +
         (std::get<1>(info.param) == Backend::Headless ? "_Headless" : "_Qt");
}

INSTANTIATE_TEST_SUITE_P(Table, BackendAgreement,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Rows().size()),
                                            ::testing::Values(Backend::Headless, Backend::Qt)),
                         RowName);

}  // namespace
