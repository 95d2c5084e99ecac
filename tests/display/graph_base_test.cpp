/*
 * Checks behaviour that the graph kinds share: the base class's fallback results, the colour
 * lookup, visibility, disposal and the saved state. One table gives the type, control, menu item
 * and factory of each kind, and the later tests run the same steps over it with graphs built on
 * the panel that the fixture loads. Visibility is read back from the control itself, not from the
 * graph object. The state test picks graphs by index, so it depends on the order of the table.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/colors.h"
#include "display/depth_graph.h"
#include "display/graph.h"
#include "display/wavelength_graph.h"
#include "display/ac_wavelength_graph.h"
#include "display/strip.h"
#include "display/temp_graph.h"
#include "display/xy_graph.h"
#include "graph_test_util.h"

namespace {

using graph_test::GraphTest;

// The base leaves every operation a kind must provide to its internal code.
TEST(GraphBase, OperationsAKindMustProvideGiveTheirInternalCodes) {
  Graph graph;
  Display display;
  SourceLine line;
  EXPECT_EQ(graph.GetType(), GRAPH_NONE);
  // Each operation is wrapped in a lambda, so nothing runs until the loop below calls it and a
  // wrong result can be reported with its index.
  const std::vector<std::pair<std::function<int()>, int>> cases = {
      {[&] { return graph.UserConfigure(); }, -14001},
      {[&] { return graph.SetConfig(0); }, -14002},
      {[&] { return graph.Hide(); }, -14003},
      {[&] { return graph.WriteConfig(stdout); }, -14004},
      {[&] { return graph.ReadConfig(stdin); }, -14005},
      {[&] { return graph.InitPlot(display, 3); }, -14006},
      {[&] { return graph.Plot(display, line); }, -14007},
      {[&] { return graph.Show(); }, -14008},
      {[&] { return graph.DeletePlots(); }, -14009},
      {[&] { return graph.GetMenu(); }, -14010},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].first(), cases[i].second) << "operation " << i;
}

TEST(GraphBase, ColourNumbersGoThroughTheColourTable) {
  EXPECT_EQ(TraceRGB(0), static_cast<int>(OrvaneColorToRGB[0]));
  // The literal pins the content of the table; the checks around it only show that the lookup
  // agrees with the table.
  EXPECT_EQ(TraceRGB(25), 0x0000FF);
  EXPECT_EQ(TraceRGB(255), static_cast<int>(OrvaneColorToRGB[255]));
  // A number outside the table is no colour: black rather than a read past the table.
  EXPECT_EQ(TraceRGB(-1), 0x000000);
  EXPECT_EQ(TraceRGB(256), 0x000000);
}

// The factory takes the panel as an argument because its handle exists only once the fixture has
// loaded the main panel, while the rest of the row is constant.
struct Kind {
  int type;
  int control;
  int menuItem;
  std::function<std::unique_ptr<Graph>(int panel)> make;
};

// The order matters: the state line test addresses these rows by index, from 0 for XYGraph to 5
// for SpectGraph2.
std::vector<Kind> AllKinds() {
  return {
      {GRAPH_XY, PANEL_GRAPH_XY, MENUBAR_GRAPH_XY,
       [](int p) { return std::make_unique<XYGraph>(p, PANEL_GRAPH_XY, MENUBAR_GRAPH_XY); }},
      {GRAPH_STRIP, PANEL_STRIPCHART, MENUBAR_GRAPH_STRIP,
       [](int p) { return std::make_unique<Strip>(p, PANEL_STRIPCHART, MENUBAR_GRAPH_STRIP); }},
      {GRAPH_TEMP, PANEL_GRAPH_TEMP, MENUBAR_GRAPH_TEMP,
       [](int p) { return std::make_unique<TempGraph>(p, PANEL_GRAPH_TEMP, MENUBAR_GRAPH_TEMP); }},
      {GRAPH_DEPTH, PANEL_GRAPH_DEPTH, MENUBAR_GRAPH_DEPTH,
       [](int p) { return std::make_unique<DepthGraph>(p, PANEL_GRAPH_DEPTH, MENUBAR_GRAPH_DEPTH); }},
      {GRAPH_SPECT, PANEL_GRAPH_SPECT, MENUBAR_GRAPH_SPECT,
       [](int p) { return std::make_unique<SpectGraph>(p, PANEL_GRAPH_SPECT, MENUBAR_GRAPH_SPECT); }},
      {GRAPH_SPECT2, PANEL_GRAPH_ACSPECT, MENUBAR_GRAPH_ACSPECT,
       [](int p) { return std::make_unique<SpectGraph2>(p, PANEL_GRAPH_ACSPECT, MENUBAR_GRAPH_ACSPECT); }},
  };
}

TEST_F(GraphTest, EveryKindKnowsItsTypeAndMenuItemAndShowsAndHidesItsOwnControl) {
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.type);
    std::unique_ptr<Graph> graph = kind.make(panel_);
    EXPECT_EQ(graph->GetType(), kind.type);
    EXPECT_EQ(graph->GetMenu(), kind.menuItem);
    // -1 is neither shown nor hidden, so an attribute read that stores nothing fails the check.
    int visible = -1;
    EXPECT_EQ(graph->Show(), 1);
    GetCtrlAttribute(panel_, kind.control, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(graph->Hide(), 1);
    GetCtrlAttribute(panel_, kind.control, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 0);
  }
}

TEST_F(GraphTest, DisposeHidesTheControlAndClearsTheOwnersPointer) {
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.type);
    std::unique_ptr<Graph> graph = kind.make(panel_);
    // Shown first, so that the 0 read after disposal is the work of Dispose. The control belongs
    // to the panel and can still be queried once the graph is gone.
    graph->Show();
    Graph::Dispose(graph);
    EXPECT_EQ(graph, nullptr);
    int visible = -1;
    GetCtrlAttribute(panel_, kind.control, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 0);
  }
  std::unique_ptr<Graph> none;
  Graph::Dispose(none);  // nothing to release
  EXPECT_EQ(none, nullptr);
}

// Every kind's state line survives a write and a read, the way the display settings file chains them.
TEST_F(GraphTest, TheSixStateLinesReadBackInTheirOrder) {
  // Both sets start from the defaults and only the written one is changed afterwards, so equal
  // text at the end must have come through the file.
  std::vector<std::unique_ptr<Graph>> written, read;
  for (const Kind& kind : AllKinds()) {
    written.push_back(kind.make(panel_));
    read.push_back(kind.make(panel_));
    written.back()->SetDefaults();
    read.back()->SetDefaults();
  }
  written[0]->XBounds(-1.5, 2.25);
  written[1]->XBounds(0.125, 0.5);
  written[2]->XZoom(2.0);
  written[3]->XMove(0.5);
  written[4]->XBounds(0.0, 0.75);
  written[5]->XBounds(-0.5, 0.75);
  std::string text;
  for (auto& graph : written) {
    int status = 0;
    text += Written(*graph, &status);
    EXPECT_EQ(status, 1);
  }
  const auto path = dir_.path() / "six.RTC";
  test_files::WriteText(path, text);
  FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  // The graphs share one open stream, so each must stop where the next line begins; reading too
  // much or too little would shift the graphs after it.
  for (auto& graph : read) EXPECT_EQ(graph->ReadConfig(file), 1);
  std::fclose(file);
  for (std::size_t i = 0; i < read.size(); ++i) {
    int status = 0;
    // Comparing the written text covers the saved fields of each kind without naming them.
    EXPECT_EQ(Written(*read[i], &status), Written(*written[i], &status)) << "graph " << i;
  }
}

}  // namespace
