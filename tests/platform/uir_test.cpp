/*
 * Exercises the reader of a text format for panels, controls and menu bars: from a string with
 * ParseUir, from a path with ReadUirFile, and through the cache behind CachedUirFile. ParseUir and
 * ReadUirFile return 0 or UIE_NO_RESOURCE and fill an output and an error text, while the cache
 * hands out a pointer that is null on failure. Parsed results are looked up by number with
 * FindPanel, FindMenuBar and Find, and a control's settings by key with Option and IntOption. The
 * string tests need no files; the fixture's tests write theirs into a temporary directory, and one
 * test loads the resource file of the source tree.
 */
#include "platform/uir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "marsolt_uir.h"

namespace {

const std::string kResourceFile = std::string(MARSOLT_SOURCE_DIR) + "/resources/marsolt.uir";

// Ties the constants used in code to the numbers and names in the resource file. Renumbering or
// renaming a checked entry on one side only makes a lookup or a name comparison fail here.
TEST(UirTest, RealResourceFileLoads) {
  UirFile file;
  std::string error;
  ASSERT_EQ(ReadUirFile(kResourceFile, &file, &error), 0) << error;
  // A successful read must leave the message empty, so a caller may pass in a fresh string and
  // show whatever it holds afterwards.
  EXPECT_TRUE(error.empty());

  const UirPanel* panel = file.FindPanel(PANEL);
  // ASSERT rather than EXPECT, because the following lines dereference the pointer and a failed
  // lookup would otherwise crash the whole test program.
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->name, "PANEL");
  EXPECT_FALSE(panel->title.empty());
  EXPECT_GT(panel->width, 0);
  EXPECT_GT(panel->height, 0);
  const UirControl* status = panel->Find(PANEL_STATUS);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->name, "PANEL_STATUS");
  EXPECT_EQ(status->kind, CtrlKind::TextMsg);

  ASSERT_NE(file.FindPanel(MSGPANEL), nullptr);
  EXPECT_NE(file.FindPanel(MSGPANEL)->Find(MSGPANEL_TEXT), nullptr);

  const UirMenuBar* bar = file.FindMenuBar(MENUBAR);
  ASSERT_NE(bar, nullptr);
  ASSERT_FALSE(bar->menus.empty());
  // The position counts as well as the number: the menu numbered MENUBAR_FILE has to be the first
  // one in the bar.
  EXPECT_EQ(bar->menus[0].number, MENUBAR_FILE);
  // The checks inside the loop run only for items that exist. This flag makes a missing exit item
  // a failure instead of a loop that silently checks nothing.
  bool foundExit = false;
  for (const auto& item : bar->menus[0].items) {
    if (item.number == MENUBAR_FILE_EXIT) {
      foundExit = true;
      EXPECT_FALSE(item.separator);
      EXPECT_FALSE(item.label.empty());
    }
    if (item.number == MENUBAR_FILE_SEP1) {
      EXPECT_TRUE(item.separator);
    }
  }
  EXPECT_TRUE(foundExit);
  // An unknown number gives null, not a default panel or bar, so callers can tell a wrong constant
  // from a real entry.
  EXPECT_EQ(file.FindPanel(9999), nullptr);
  EXPECT_EQ(file.FindMenuBar(9999), nullptr);
}

TEST(UirTest, ParsesEveryFormOfTheFormat) {
  const std::string text =
      "; comment line\n"
      "panel P 7 \"A \\\"quoted\\\" \\\\ title;\" top=-5 left=2 height=30 width=40 ; trailing comment\r\n"
      "  control P_NUM 3 numeric top=1 left=2 height=3 width=4 value=2.5 min=-1 max=1e3 precision=2 dimmed=1\n"
      "  control P_RING 4 ring top=0 left=0 height=0 width=0 items=\"a|b|c\" value=1 label=\"Two\\nlines\"\n"
      "  control P_LED 5 led top=0 left=0 height=1 width=1 color=0x00FF00 oncolor=0xff0000 visible=0\n"
      "  control P_STRIP 6 stripchart top=0 left=0 height=1 width=1 traces=18 points=100 xname=\"t\"\n"
      "  control P_GRAPH 7 graph top=0 left=0 height=1 width=1 xname=\"x\" yname=\"y\"\n"
      "  control P_GO 8 command top=0 left=0 height=1 width=1 shortcut=\"F5\"\n"
      "end\n"
      "menubar BAR 7\n"
      "  menu BAR_M 2 \"&Menu\"\n"
      "    item BAR_M_A 3 \"A\" shortcut=\"Ctrl+A\" checked=1 dimmed=1\n"
      "    separator BAR_M_S 4\n"
      "  end\n"
      "end\n";
  UirFile file;
  std::string error;
  ASSERT_EQ(ParseUir(text, &file, &error), 0) << error;
  ASSERT_EQ(file.panels.size(), 1u);
  const UirPanel& panel = file.panels[0];
  EXPECT_EQ(panel.title, "A \"quoted\" \\ title;");
  // A position may be negative; a height may not, as the refused texts below show.
  EXPECT_EQ(panel.top, -5);
  EXPECT_EQ(panel.width, 40);
  ASSERT_EQ(panel.controls.size(), 6u);

  // Find takes the control's number, not its index: 3 is the first control in the panel.
  const UirControl* numeric = panel.Find(3);
  ASSERT_NE(numeric, nullptr);
  EXPECT_EQ(numeric->kind, CtrlKind::Numeric);
  // Option hands back the text as written in the file, so 2.5 stays a string and converting it is
  // left to the caller.
  EXPECT_EQ(numeric->Option("value"), "2.5");
  // The fallback 6 differs from the 2 in the file, so the check passes only when the value was
  // really read. The other lookups of present keys choose their fallbacks the same way.
  EXPECT_EQ(numeric->IntOption("precision", 6), 2);
  EXPECT_EQ(numeric->IntOption("dimmed", 0), 1);
  EXPECT_EQ(numeric->IntOption("absent", 42), 42);
  EXPECT_EQ(numeric->Option("absent", "fallback"), "fallback");
  EXPECT_EQ(numeric->IntOption("value", 9), 9);  // not a whole number: the fallback

  const UirControl* ring = panel.Find(4);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->Option("items"), "a|b|c");
  // The escape in the file has become one real line break.
  EXPECT_EQ(ring->Option("label"), "Two\nlines");

  const UirControl* led = panel.Find(5);
  ASSERT_NE(led, nullptr);
  // IntOption reads the 0x form too, with upper or lower case digits: 0x00FF00 gives 65280.
  EXPECT_EQ(led->IntOption("color", 0), 0x00FF00);
  EXPECT_EQ(led->IntOption("oncolor", 0), 0xFF0000);
  EXPECT_EQ(led->IntOption("visible", 1), 0);

  EXPECT_EQ(panel.Find(6)->IntOption("traces", 0), 18);
  EXPECT_EQ(panel.Find(7)->Option("yname"), "y");
  EXPECT_EQ(panel.Find(8)->Option("shortcut"), "F5");

  ASSERT_EQ(file.menuBars.size(), 1u);
  const UirMenuBar& bar = file.menuBars[0];
  // The same number as the panel's, which is no clash because panels and menu bars are looked up
  // separately.
  EXPECT_EQ(bar.number, 7);
  ASSERT_EQ(bar.menus.size(), 1u);
  EXPECT_EQ(bar.menus[0].label, "&Menu");
  // A separator takes a place in the items list like an ordinary item, so one item and one
  // separator make two.
  ASSERT_EQ(bar.menus[0].items.size(), 2u);
  const UirMenuItem& item = bar.menus[0].items[0];
  EXPECT_EQ(item.label, "A");
  EXPECT_EQ(item.shortcut, "Ctrl+A");
  EXPECT_TRUE(item.checked);
  EXPECT_TRUE(item.dimmed);
  EXPECT_TRUE(bar.menus[0].items[1].separator);
}

// One refused text and the part of the message that proves it was refused for the intended cause
// and at the intended line.
struct Malformed {
  const char* text;
  const char* reason;  // expected within the error message, which starts with the line number
};

// Runs a table of broken texts through ParseUir and checks the return value, the message and the
// untouched output for each. An error is reported at the line where it is found, except that a
// block still open at the end of the text is reported at the line that opened it.
TEST(UirTest, MalformedTextsAreRefusedWithTheirReason) {
  // A panel header without its closing "end". It is completed only after the loop, as the
  // counterpart that must be accepted.
  const std::string ok = "panel P 1 \"T\" top=0 left=0 height=10 width=10\n";
  const Malformed cases[] = {
      {"widget W 1\n", "line 1: unknown keyword \"widget\""},
      {"control C 1 command top=0 left=0 height=1 width=1\n", "line 1: control outside a panel"},
      {"panel P 1 \"T\" top=0 left=0 height=10 width=10\n  control C 1 knob top=0 left=0 height=1 width=1\nend\n",
       "line 2: control C: unknown control kind \"knob\""},
      {"panel P 1 \"T\" top=0 left=0 height=10 width=10\nend\npanel Q 1 \"T\" top=0 left=0 height=1 width=1\nend\n",
       "line 3: panel Q: panel number 1 used twice"},
      {"panel P 1 \"T\" top=0 left=0 height=10 width=10\n"
       "  control A 2 led top=0 left=0 height=1 width=1\n"
       "  control B 2 led top=0 left=0 height=1 width=1\nend\n",
       "line 3: control B: control number 2 used twice in panel P"},
      {"panel P 1 \"T\" top=0 left=0 height=10 width=10\n  control P 2 led top=0 left=0 height=1 width=1\nend\n",
       "line 2: name P used twice"},
      {"panel P 1 \"Title top=0 left=0 height=10 width=10\nend\n", "line 1: unterminated text"},
      {"panel P 1 \"T\" top=0 left=0 height=10 width=10\n  control C 2 led top=0 left=0 height=1 width=1\n",
       "line 1: panel not closed by \"end\""},
      {"menubar M 1\n  menu M_A 2 \"A\"\n    item M_A_X 3 \"X\"\nend\n", "line 1: menubar not closed by \"end\""},
      {"end\n", "line 1: \"end\" without an open block"},
      {"panel P 1 top=0 left=0 height=10 width=10\nend\n", "line 1: panel P: missing \"Title\""},
      {"panel P 1 \"T\" top=0 left=0 height=10\nend\n", "line 1: panel P: missing width="},
      {"panel P 1 \"T\" top=0 left=0 height=10 width=ten\nend\n", "line 1: panel P: width=ten is not a whole number"},
      {"panel P 1 \"T\" top=0 left=0 height=-1 width=10\nend\n", "line 1: panel P: height must not be negative"},
      {"panel P 0 \"T\" top=0 left=0 height=1 width=10\nend\n", "line 1: panel P: number \"0\" is not a whole number"},
      {"panel 9P 1 \"T\" top=0 left=0 height=1 width=10\nend\n", "line 1: \"9P\" is not a valid name"},
      {"panel P \"T\" top=0 left=0 height=1 width=10\nend\n", "line 1: panel needs a NAME and a NUMBER"},
      {"panel P 1 \"T\" top=0 left=0 height=1 width=10 colour=1\nend\n", "line 1: panel P: unknown key colour"},
      {"panel P 1 \"T\" top=0 top=0 left=0 height=1 width=10\nend\n", "line 1: panel P: key top given twice"},
      {"panel P 1 \"T\" top=0 left=0 height=1 width=10\n  control C 2 led top=0 left=0 height=1 width=1 size=3\nend\n",
       "line 2: control C: unknown key size"},
      {"panel P 1 \"T\" top=0 left=0 height=1 width=10\n  control C 2 led top=0 left=0 height=1 width=1 "
       "items=\"a\"\nend\n",
       "line 2: control C: items= is only for ring and checklist controls"},
      {"panel P 1 \"T\" top=0 left=0 height=1 width=10\n  control C 2 led top=0 left=0 height=1 width=1 "
       "color=red\nend\n",
       "line 2: control C: color=red is not a colour 0xRRGGBB"},
      {"panel P 1 \"T\" top=0 left=0 height=1 width=10\n  control C 2 led top=0 left=0 height=1 width=1 "
       "dimmed=2\nend\n",
       "line 2: control C: dimmed must be 0 or 1"},
      {"panel P 1 \"T\" top=0 left=0 height=1 width=10\n  control C 2 numeric top=0 left=0 height=1 width=1 "
       "value=abc\nend\n",
       "line 2: control C: value= is not a number"},
      {"panel P 1 \"T\" top=0 left=0 height=1 width=10\n  control C 2 graph top=0 left=0 height=1 width=1 "
       "value=1\nend\n",
       "line 2: control C: this kind of control has no value="},
      {"panel P 1 \"T\" top=0 left=0 height=1 width=10\n  control C 2 graph top=0 left=0 height=1 width=1 "
       "shortcut=\"F5\"\nend\n",
       "line 2: control C: shortcut= is only for command and toggle controls"},
      {"panel P 1 \"T\" top=0 left=0 height=1 width=10\n  control C 2 numeric top=0 left=0 height=1 width=1 "
       "readonly=1\nend\n",
       "line 2: control C: readonly= is only for string controls"},
      {"panel P 1 \"T\" top=0 left=0 height=1 width=10\n  control C 2 numeric top=0 left=0 height=1 width=1 min=2 "
       "max=1\nend\n",
       "line 2: control C: min= is above max="},
      {"panel P 1 \"T\" top=0 left=0 height=1 width=10\n  control C 2 numeric top=0 left=0 height=1 width=1 "
       "max=nan\nend\n",
       "line 2: control C: max= is not a number"},
      {"panel P 1 \"T\" top=0 left=0 height=1 width=10\n  control C 2 stripchart top=0 left=0 height=1 width=1 "
       "traces=0\nend\n",
       "line 2: control C: traces= must be at least 1"},
      {"panel P 1 \"T\" top=0 left=0 height=1 width=10\n  control C 2 string top=0 left=0 height=1 width=1 "
       "label=\"a\\tb\"\nend\n",
       "line 2: unknown escape \\t in text"},
      {"panel P 1 \"T\" top=0 left=0 height=1 width=10\n  control C 2 string top=0 left=0 height=1 width=1 "
       "label=\nend\n",
       "line 2: key \"label\" without a value"},
      {"panel P 1 \"T\"x top=0 left=0 height=1 width=10\nend\n", "line 1: text must be followed by a blank"},
      {"panel P 1 \"T\" top=0 left=0 height=1 width=10\n  menu M 2 \"M\"\nend\n", "line 2: menu outside a menubar"},
      {"panel P 1 \"T\" top=0 left=0 height=1 width=10\n  panel Q 2 \"T\" top=0 left=0 height=1 width=10\nend\nend\n",
       "line 2: panel inside a panel"},
      {"menubar M 1\n  item M_X 3 \"X\"\nend\n", "line 2: item outside a menu"},
      {"menubar M 1\n  menu M_A 2 \"A\"\n    item M_A_X 2 \"X\"\n  end\nend\n",
       "line 3: item M_A_X: number 2 used twice in menu bar M"},
      {"menubar M 1\n  menu M_A 2 \"A\"\n    item M_A_X 3 \"X\" hotkey=\"F1\"\n  end\nend\n",
       "line 3: item M_A_X: unknown key hotkey"},
      {"menubar M 1\n  menu M_A 2 \"A\"\n    separator M_A_S 3 \"-\"\n  end\nend\n",
       "line 3: separator M_A_S: unexpected \"-\""},
      {"menubar M 1\n  menu M_A 2\n  end\nend\n", "line 2: menu M_A: missing \"Label\""},
      {"menubar M 1\nend\nmenubar N 1\nend\n", "line 3: menubar N: menu bar number 1 used twice"},
      {"menubar M 1\nend extra\n", "line 2: \"end\" takes nothing after it"},
  };
  for (const auto& c : cases) {
    UirFile file;
    file.panels.push_back(UirPanel{});  // a refused text must leave the output as it was
    // Fresh for each row, so that a message from an earlier row cannot satisfy the search below.
    std::string error;
    EXPECT_EQ(ParseUir(c.text, &file, &error), UIE_NO_RESOURCE) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << "text:\n" << c.text << "error: " << error;
    // Searching backwards from position 0 can match only at the start, which makes this a "starts
    // with" test.
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    // The row with panels P and Q holds one complete, valid panel before its error. A parser that
    // stored panels as it went would leave two here, so results may reach the output only once the
    // whole text has been accepted.
    EXPECT_EQ(file.panels.size(), 1u);
  }
  UirFile file;
  std::string error;
  // Shows that the header most rows build on is valid in itself, so the refusals come from what
  // the rows change.
  EXPECT_EQ(ParseUir(ok + "end\n", &file, &error), 0) << error;
}

// Gives a test a directory of its own for real files, made before the body and removed after it,
// even when an assertion ended the body early.
class UirFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name in the path keeps tests of this fixture apart when they run at the same time
    // in separate processes.
    dir_ = std::filesystem::temp_directory_path() /
           ("marsolt_uir_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Writes or replaces a file and returns its full path. The stream is a temporary, so it is
  // closed and flushed before the return and the reader sees the complete text. Binary mode keeps
  // line ends as given on platforms that would translate them.
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(UirFileTest, MissingFileIsNoResourceWithThePath) {
  UirFile file;
  std::string error;
  std::string path = (dir_ / "absent.uir").string();
  // A file that cannot be opened gives the same code as one that cannot be parsed; only the
  // message tells them apart, so it has to carry the path.
  EXPECT_EQ(ReadUirFile(path, &file, &error), UIE_NO_RESOURCE);
  EXPECT_NE(error.find(path), std::string::npos);
  EXPECT_EQ(CachedUirFile(path, &error), nullptr);
  EXPECT_NE(error.find(path), std::string::npos);
}

TEST_F(UirFileTest, ReadErrorNamesFileAndLine) {
  std::string path = Write("bad.uir", "; ok\n\npanel P 1 \"T\" top=0 left=0 height=1 width=1\n  oops\nend\n");
  UirFile file;
  std::string error;
  EXPECT_EQ(ReadUirFile(path, &file, &error), UIE_NO_RESOURCE);
  // The whole message is compared: ReadUirFile puts the path and a colon before the parser's own
  // "line N:" text.
  EXPECT_EQ(error, path + ": line 4: unknown keyword \"oops\"");
  EXPECT_EQ(CachedUirFile(path), nullptr);
}

TEST_F(UirFileTest, CacheKeepsOneCopyAndRereadsAChangedFile) {
  std::string path = Write("a.uir", "panel P 1 \"One\" top=0 left=0 height=1 width=1\nend\n");
  const UirFile* first = CachedUirFile(path);
  ASSERT_NE(first, nullptr);
  // The same address, not merely equal content: an unchanged file is served from the copy already
  // held.
  EXPECT_EQ(CachedUirFile(path), first);
  EXPECT_EQ(first->FindPanel(1)->title, "One");

  Write("a.uir", "panel P 1 \"Second\" top=0 left=0 height=1 width=1\nend\n");
  // Two writes in quick succession can get the same time stamp on a file system with coarse times.
  // Moving the time five seconds ahead makes the change visible without waiting.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  const UirFile* second = CachedUirFile(path);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->FindPanel(1)->title, "Second");
  // Callers may keep the pointer across a reread, so the cache must neither free nor overwrite the
  // older copy when it loads a new one.
  EXPECT_EQ(first->FindPanel(1)->title, "One");  // an earlier result stays valid
}

}  // namespace
