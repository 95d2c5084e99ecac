// The main panel's layout on the headless backend with the real resource file. The controls expected
// to move are found from the resource's own geometry, not from the layout's lists: everything in the
// right-hand column (left of 780 or more) follows the right edge, and the part of it from the channel
// frame down (top of 196 or more) follows the bottom edge too; the graphs grow; the rest stays.
#include "app/layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "core/main_panel.h"
#include "marsolt_uir.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

namespace {

const std::string kResources = std::string(MARSOLT_SOURCE_DIR) + "/resources/marsolt.uir";
constexpr int kRightColumnLeft = 780;
constexpr int kChannelBlockTop = 196;

struct Geometry {
  int top = 0;
  int left = 0;
  int height = 0;
  int width = 0;
  bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Geometry& g) {
  return os << "top " << g.top << " left " << g.left << " height " << g.height << " width " << g.width;
}

// The main panel's controls by name, read from the resource file.
std::map<std::string, int> MainPanelControls() {
  std::ifstream in(kResources);
  const std::regex panel_line(R"(^panel (\w+) )");
  const std::regex control_line(R"(^\s*control (\w+) (\d+) )");
  std::map<std::string, int> controls;
  bool in_main = false;
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, panel_line)) in_main = m[1] == "PANEL";
    if (in_main && std::regex_search(line, m, control_line)) controls[m[1]] = std::stoi(m[2]);
  }
  return controls;
}

bool IsGraph(int control) {
  return control == PANEL_GRAPH_ACSPECT || control == PANEL_GRAPH_SPECT || control == PANEL_GRAPH_DEPTH ||
         control == PANEL_GRAPH_XY || control == PANEL_GRAPH_TEMP || control == PANEL_STRIPCHART;
}

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessBackend::InstallHeadless();
    MainPanelID = LoadPanel(0, kResources, PANEL);
    ASSERT_GT(MainPanelID, 0);
    controls_ = MainPanelControls();
    ASSERT_GE(controls_.size(), 77u);  // the parse found the whole panel
    for (const auto& [name, control] : controls_) start_[control] = GeometryOf(control);
    Layout_Init();
  }

  void TearDown() override {
    DiscardPanel(MainPanelID);
    MainPanelID = 0;
  }

  static Geometry GeometryOf(int control) {
    Geometry g;
    GetCtrlAttribute(MainPanelID, control, ATTR_TOP, &g.top);
    GetCtrlAttribute(MainPanelID, control, ATTR_LEFT, &g.left);
    GetCtrlAttribute(MainPanelID, control, ATTR_HEIGHT, &g.height);
    GetCtrlAttribute(MainPanelID, control, ATTR_WIDTH, &g.width);
    return g;
  }

  static void SetPanelSize(int height, int width) {
    SetPanelAttribute(MainPanelID, ATTR_HEIGHT, height);
    SetPanelAttribute(MainPanelID, ATTR_WIDTH, width);
  }

  // Where a control belongs when the panel has grown by grow_h and grow_w over its start-up size.
  Geometry Expected(int control, int grow_h, int grow_w) const {
    Geometry g = start_.at(control);
    if (IsGraph(control)) {
      g.height += grow_h;
      g.width += grow_w;
    } else if (g.left >= kRightColumnLeft) {
      g.left += grow_w;
      if (g.top >= kChannelBlockTop) g.top += grow_h;
    }
    return g;
  }

  void ExpectLayout(int grow_h, int grow_w) const {
    for (const auto& [name, control] : controls_) {
      EXPECT_EQ(GeometryOf(control), Expected(control, grow_h, grow_w))
          << name << " after growing by " << grow_h << " x " << grow_w;
    }
  }

  std::map<std::string, int> controls_;
  std::map<int, Geometry> start_;
};

TEST_F(LayoutTest, InitRemembersThePanelAndGraphSizes) {
  EXPECT_EQ(origPnlHt, 700);
  EXPECT_EQ(origPnlWt, 1100);
  EXPECT_EQ(origGphHt, 612);
  EXPECT_EQ(origGphWt, 760);
  EXPECT_EQ(oldPnlHt, origPnlHt);
  EXPECT_EQ(oldPnlWt, origPnlWt);
}

// The geometric rule of this file picks exactly the controls the layout is meant to move.
TEST_F(LayoutTest, TheResourceHasTheExpectedColumnAndChannelBlock) {
  int right = 0;
  int right_and_bottom = 0;
  for (const auto& [name, control] : controls_) {
    const Geometry& g = start_.at(control);
    if (IsGraph(control) || g.left < kRightColumnLeft) continue;
    ++right;
    if (g.top >= kChannelBlockTop) ++right_and_bottom;
  }
  EXPECT_EQ(right, 65);
  EXPECT_EQ(right_and_bottom, 47);
}

TEST_F(LayoutTest, GrowingBy100By50MovesTheColumnAndTheChannelBlock) {
  SetPanelSize(750, 1200);
  CheckPanelSize();

  const struct {
    const char* name;
    int control;
    Geometry geometry;
  } cases[] = {
      {"a/c spectrum graph", PANEL_GRAPH_ACSPECT, {80, 8, 662, 860}},
      {"strip chart", PANEL_STRIPCHART, {80, 8, 662, 860}},
      {"channel button", PANEL_CHAN1, {629, 892, 18, 150}},
      {"channel value", PANEL_VAL20, {268, 1050, 18, 134}},
      {"zoom frame", PANEL_ZOOMFRAME, {694, 880, 48, 316}},
      {"date", PANEL_DATE, {82, 884, 18, 96}},
      {"lost", PANEL_LOST, {170, 884, 18, 158}},
      {"latitude", PANEL_ANCLAT, {108, 1046, 18, 146}},
      {"notice", PANEL_NOTICE, {58, 884, 18, 308}},
      {"Start/Stop", PANEL_STARTSTOP, {8, 8, 40, 150}},
      {"replay pace", PANEL_PACE, {52, 8, 22, 150}},
      {"title", PANEL_TITLE, {12, 174, 20, 494}},
      {"status", PANEL_STATUS, {52, 440, 18, 320}},
      {"diagnostics", PANEL_DIAGENABLE, {11, 674, 22, 88}},
  };
  for (const auto& c : cases) EXPECT_EQ(GeometryOf(c.control), c.geometry) << c.name;
  EXPECT_EQ(oldPnlHt, 750);
  EXPECT_EQ(oldPnlWt, 1200);
}

// Successive window sizes, each laid out from the one before it; below the start-up size the
// start-up layout holds, and growing again starts from there.
TEST_F(LayoutTest, SuccessiveSizesKeepEveryControlInPlace) {
  const struct {
    int height;
    int width;
    int grow_h;
    int grow_w;
  } steps[] = {
      {750, 1200, 50, 100},  // larger both ways
      {700, 1100, 0, 0},     // back to the start-up size
      {600, 900, 0, 0},      // smaller than at start-up
      {650, 1000, 0, 0},     // still smaller
      {780, 1000, 80, 0},    // taller only, width still below
      {500, 1150, 0, 50},    // wider only, height below
      {900, 1400, 200, 300}, {701, 1099, 1, 0}, {640, 1000, 0, 0},
  };
  for (const auto& s : steps) {
    SetPanelSize(s.height, s.width);
    CheckPanelSize();
    ExpectLayout(s.grow_h, s.grow_w);
    EXPECT_EQ(oldPnlHt, 700 + s.grow_h);
    EXPECT_EQ(oldPnlWt, 1100 + s.grow_w);
  }
}

// Called on every pass of the event loop: an unchanged size must lay nothing out again, so a graph
// resized by someone else keeps its size.
TEST_F(LayoutTest, CheckPanelSizeWithTheSameSizeDoesNothing) {
  SetPanelSize(760, 1130);
  CheckPanelSize();
  SetCtrlAttribute(MainPanelID, PANEL_GRAPH_XY, ATTR_WIDTH, 123);
  SetCtrlAttribute(MainPanelID, PANEL_CHAN5, ATTR_LEFT, 17);
  for (int pass = 0; pass < 3; ++pass) CheckPanelSize();
  EXPECT_EQ(GeometryOf(PANEL_GRAPH_XY).width, 123);
  EXPECT_EQ(GeometryOf(PANEL_CHAN5).left, 17);
  EXPECT_EQ(GeometryOf(PANEL_CHAN6).left, 792 + 30);
}

TEST_F(LayoutTest, CheckPanelSizeWithoutAMainPanelDoesNothing) {
  const int panel = MainPanelID;
  SetPanelSize(800, 1300);
  MainPanelID = 0;
  CheckPanelSize();
  MainPanelID = panel;
  ExpectLayout(0, 0);
  EXPECT_EQ(oldPnlHt, 700);
  EXPECT_EQ(oldPnlWt, 1100);
}

TEST_F(LayoutTest, MoveElementsShiftOnlyTheirOwnControls) {
  MoveXElements(-30);
  MoveYElements(25);
  for (const auto& [name, control] : controls_) {
    Geometry expected = start_.at(control);
    if (!IsGraph(control) && expected.left >= kRightColumnLeft) {
      if (expected.top >= kChannelBlockTop) expected.top += 25;
      expected.left -= 30;
    }
    EXPECT_EQ(GeometryOf(control), expected) << name;
  }
}

}  // namespace
