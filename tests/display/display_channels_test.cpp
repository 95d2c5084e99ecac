// Channel assignment, channel-button labels and the channel zoom of the main panel (headless).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/colors.h"
#include "display_info_test_util.h"

namespace {

using display_info_test::InfoTest;
using display_info_test::kButtons;
using display_info_test::kValues;

// Headings(3) gives t0, t1, t2. The number is the trace's index, so a button's label tells which
// trace it belongs to.
std::vector<std::string> Headings(int count) {
  std::vector<std::string> headings;
  for (int i = 0; i < count; ++i) headings.push_back("t" + std::to_string(i));
  return headings;
}

// The first selected trace must appear at the top of the column, the next below it, and so on: the
// button of channel 19 is the top one, each next channel lower, and each value beside its button.
TEST_F(InfoTest, ChannelsRunDownTheColumnFromNineteenWithEachValueBesideItsButton) {
  for (int channel = 0; channel < Display::kChannels; ++channel) {
    EXPECT_EQ(Attr(kValues[channel], ATTR_TOP), Attr(kButtons[channel], ATTR_TOP)) << "channel " << channel;
    EXPECT_LT(Attr(kButtons[channel], ATTR_LEFT), Attr(kValues[channel], ATTR_LEFT)) << "channel " << channel;
    // Channel 0 has no channel below it to compare with. A smaller ATTR_TOP is higher on the
    // panel, so the tops must fall as the channel number rises.
    if (channel > 0) {
      EXPECT_LT(Attr(kButtons[channel], ATTR_TOP), Attr(kButtons[channel - 1], ATTR_TOP)) << "channel " << channel;
    }
  }
}

TEST_F(InfoTest, SortTracesGivesTheSelectedTracesChannelsFromNineteenDown) {
  struct Case {
    const char* name;
    int traceCount;
    std::vector<int> selected;
    std::vector<std::pair<int, int>> expected;  // trace, channel; every other trace has -1
  };
  std::vector<std::pair<int, int>> twenty;
  // Trace 0 takes channel 19 and trace 19 takes channel 0. Traces 20 to 24 find no channel left
  // and keep the -1 of the expected array.
  for (int i = 0; i < 20; ++i) twenty.emplace_back(i, 19 - i);
  std::vector<int> all25;
  for (int i = 0; i < 25; ++i) all25.push_back(i);
  // Channels go out by rank among the selected traces, not by trace number: traces 2, 5 and 7 get
  // 19, 18 and 17. In the last case trace 4 is flagged but only three traces exist, so trace 1
  // alone gets a channel.
  const Case cases[] = {
      {"25 selected: the first 20 get channels", 25, all25, twenty},
      {"scattered selection in trace order", 10, {2, 5, 7}, {{2, 19}, {5, 18}, {7, 17}}},
      {"a selection flag past the trace count is stale", 3, {1, 4}, {{1, 19}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Attach(Headings(c.traceCount));
    Select(c.selected);
    // 7 is a valid channel, so an entry that SortTraces fails to reset shows up as a wrong
    // assignment. The whole array has to be written, past the trace count too.
    std::fill(std::begin(display_.channelSlot), std::end(display_.channelSlot), 7);
    SortTraces(display_);
    std::vector<int> expected(Display::kMaxTraces, -1);
    for (auto [trace, channel] : c.expected) expected[trace] = channel;
    for (int i = 0; i < Display::kMaxTraces; ++i) EXPECT_EQ(display_.channelSlot[i], expected[i]) << "trace " << i;
  }
}

// With nothing selected every trace is shown, and the shown traces take the channels.
TEST_F(InfoTest, SortTracesWithNothingSelectedGivesTheShownTracesChannels) {
  Attach(Headings(4));
  Select({});
  for (int i = 0; i < 4; ++i) display_.shown[i] = 1;
  SortTraces(display_);
  // Five entries are compared: the four shown traces and the first one past the trace count, which
  // must stay without a channel.
  EXPECT_EQ(std::vector<int>(display_.channelSlot, display_.channelSlot + 5), (std::vector<int>{19, 18, 17, 16, -1}));

  display_.ShowInfo();
  for (int channel = 0; channel < Display::kChannels; ++channel) {
    // Four traces fill channels 19 down to 16, so the buttons below 16 stay hidden.
    EXPECT_EQ(Visible(kButtons[channel]), channel >= 16) << "channel " << channel;
  }

  // With nothing selected and nothing shown, the channels given by the call above must be taken
  // back to -1.
  for (int i = 0; i < 4; ++i) display_.shown[i] = 0;
  SortTraces(display_);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(display_.channelSlot[i], -1) << "trace " << i;
}

TEST_F(InfoTest, TwentyFiveSelectedTracesShowTwentyButtonsAndValuesAndNoMore) {
  Attach(Headings(25));
  std::vector<int> all;
  for (int i = 0; i < 25; ++i) all.push_back(i);
  Select(all);
  // The order matters. SortTraces fills channelSlot, from which the later calls find the buttons
  // and values, and InitInfo empties the labels, so it has to come before PutUpLabels.
  SortTraces(display_);
  display_.InitInfo();
  display_.ShowInfo();
  PutUpLabels(display_);
  std::vector<double> values;
  for (int i = 0; i < 25; ++i) values.push_back(i + 0.5);
  // All 25 values are passed, but traces 20 to 24 have channel -1 and must not reach a control.
  // Trace 7, for one, is on channel 12 and reads "  7.5000".
  UpdateValues(display_, 25, display_.shown, display_.channelSlot, values.data(), 20.0, 20.0, 0.0);

  for (int i = 0; i < 20; ++i) {
    const int channel = 19 - i;
    EXPECT_TRUE(Visible(kButtons[channel])) << "trace " << i;
    EXPECT_EQ(Label(kButtons[channel]), "t" + std::to_string(i));
    char expected[32];
    std::snprintf(expected, sizeof expected, "%8.4lf", i + 0.5);
    EXPECT_EQ(Text(kValues[channel]), expected);
  }
}

TEST_F(InfoTest, PutUpLabelsLabelsShownTracesWithChannelsInTheirColours) {
  Attach({"a412", "a440", "a488", "c412"});
  // These are palette indexes, not RGB values: index 100 of trace 3 comes out as 0xFFFF00 on its
  // button. Trace 2 is not selected, so its 252 is not seen.
  const int colors[] = {0, 25, 252, 100};
  for (int i = 0; i < 4; ++i) display_.colors[i] = colors[i];
  Select({0, 1, 3});
  SortTraces(display_);  // 0 -> 19, 1 -> 18, 3 -> 17
  // Trace 1 keeps channel 18 but is no longer shown. A label needs both a channel and the shown
  // flag, so this button stays empty and trace 3 does not move up.
  display_.shown[1] = 0;
  display_.InitInfo();
  PutUpLabels(display_);

  EXPECT_EQ(Label(kButtons[19]), "a412");
  EXPECT_EQ(Attr(kButtons[19], ATTR_TEXT_COLOR), static_cast<int>(OrvaneColorToRGB[0]));
  EXPECT_EQ(Label(kButtons[18]), "");
  EXPECT_EQ(Label(kButtons[17]), "c412");
  EXPECT_EQ(Attr(kButtons[17], ATTR_TEXT_COLOR), 0xFFFF00);
  for (int channel = 0; channel < 17; ++channel) EXPECT_EQ(Label(kButtons[channel]), "") << "channel " << channel;
}

TEST_F(InfoTest, PutUpLabelsWithoutASourceChangesNothing) {
  // No source is attached, so there are no headings to fetch. The trace count is set by hand to
  // give SortTraces something to assign.
  display_.traceCount = 2;
  Select({0, 1});
  SortTraces(display_);
  display_.InitInfo();
  PutUpLabels(display_);
  for (int button : kButtons) EXPECT_EQ(Label(button), "") << "button " << button;
}

TEST_F(InfoTest, UpdateLabelIgnoresChannelsOutsideTheColumn) {
  Attach({"a412"});
  display_.InitInfo();
  // The column runs from 0 to 19, so these are the nearest numbers outside it on either side.
  for (int channel : {-1, 20}) display_.UpdateLabel(channel, "x", 0xFF0000);
  for (int button : kButtons) EXPECT_EQ(Label(button), "") << "button " << button;
  display_.UpdateLabel(0, "a412", 0x123456);
  // Channel 0 is the control PANEL_CHAN1: the control names count one above the channel.
  EXPECT_EQ(Label(PANEL_CHAN1), "a412");
  EXPECT_EQ(Attr(PANEL_CHAN1, ATTR_TEXT_COLOR), 0x123456);
}

// A run with trace 2 on channel 19 and trace 5 on channel 18, its extremes recorded.
class ZoomTest : public InfoTest {
 protected:
  ZoomTest() {
    Attach(Headings(8));
    Select({2, 5});
    SortTraces(display_);
    // Any count above zero will do here: AutoZoomChannel does nothing before the first sample.
    display_.samplesPlotted = 10;
  }
  // Sets the recorded extremes directly, so that a zoom can be tested without plotting data.
  void Extremes(int trace, double low, double high) {
    display_.traceMin[trace] = low;
    display_.traceMax[trace] = high;
  }
};

// The bounds are the extremes widened by half the span, then rounded to half the power of ten at
// or above the span. For 0.2 to 0.6 the span is 0.4, the margin 0.2 and the step 0.5: 0.0 stays
// and 0.8 becomes 1.0. For -3 to 5 the widened -7 and 9 go to -5 and 10.
TEST_F(ZoomTest, AutoZoomFitsTheChannelsTraceWithAMarginRoundedToHalfADecade) {
  struct Case {
    double min, max, lower, upper;
  };
  const Case cases[] = {
      {0.2, 0.6, 0.0, 1.0},
      {0.1234, 0.1567, 0.10, 0.15},               // rounding pulls the upper bound inside the data
      {-3.0, 5.0, -5.0, 10.0},                    // span 8: margin 4, step 5
      {1000.0, 1000.0, 999.999995, 1000.000005},  // no span: 1e-5 around the value
      {-1e6, 1e6, -1.05e6, 1.05e6},               // span limited to 1e5: margin 5e4, step 5e4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + " .. " + std::to_string(c.max));
    // Cleared so that the size check below counts this case's call alone.
    graph_->bounds.clear();
    Extremes(5, c.min, c.max);
    AutoZoomChannel(display_, 18);
    ASSERT_EQ(graph_->bounds.size(), 1u);
    // The tolerance grows with the bound, since a fixed 1e-9 would be too strict for bounds near a
    // million; there it is about 0.001.
    EXPECT_NEAR(graph_->bounds[0].first, c.lower, 1e-9 * std::max(1.0, std::fabs(c.lower)));
    EXPECT_NEAR(graph_->bounds[0].second, c.upper, 1e-9 * std::max(1.0, std::fabs(c.upper)));
  }
}

TEST_F(ZoomTest, AutoZoomWithMinEqualToMaxSpansOneHundredThousandth) {
  Extremes(2, 0.3, 0.3);
  AutoZoomChannel(display_, 19);
  ASSERT_EQ(graph_->bounds.size(), 1u);
  const auto [lower, upper] = graph_->bounds[0];
  // The bounds come out near 0.299995 and 0.300005, so a flat trace still gets an axis of some
  // height.
  EXPECT_NEAR(upper - lower, 1e-5, 1e-12);
  EXPECT_LT(lower, 0.3);
  EXPECT_GT(upper, 0.3);
}

TEST_F(ZoomTest, AllChannelsUsesTheExtremesOverAllTraces) {
  Extremes(2, 0.2, 0.3);
  Extremes(5, 0.4, 0.6);
  display_.allMin = 0.2;
  display_.allMax = 0.6;
  // Channel -1 stands for all channels and takes allMin and allMax instead of one trace's
  // extremes. 0.2 to 0.6 again rounds to 0 to 1.
  AutoZoomChannel(display_, -1);
  ASSERT_EQ(graph_->bounds.size(), 1u);
  EXPECT_DOUBLE_EQ(graph_->bounds[0].first, 0.0);
  EXPECT_DOUBLE_EQ(graph_->bounds[0].second, 1.0);
}

TEST_F(ZoomTest, AutoZoomDoesNothingWithoutSomethingToFit) {
  Extremes(2, 0.2, 0.6);
  struct Case {
    const char* name;
    int samplesPlotted;
    int channel;
  };
  // Trace 2 on channel 19 has usable extremes, so the first case fails to zoom purely for want of
  // samples. Channel 3 lies in the column but has no trace, 20 is one past its end, and -2 must
  // not be taken for all channels.
  const Case cases[] = {
      {"before the first sample", 0, 19},
      {"a channel without a trace", 10, 3},
      {"a channel outside the column", 10, 20},
      {"a negative channel other than all-channels", 10, -2},
  };
  for (const Case& c : cases) {
    display_.samplesPlotted = c.samplesPlotted;
    AutoZoomChannel(display_, c.channel);
    EXPECT_TRUE(graph_->bounds.empty()) << c.name;
  }
  // Records were counted but none was valid: the extremes still hold their start values.
  display_.samplesPlotted = 10;
  // The minimum lies above the maximum here, which marks extremes that no value has touched yet.
  // Fitting them would give the graph reversed bounds.
  Extremes(5, 1e10, -1e10);
  AutoZoomChannel(display_, 18);
  display_.allMin = 1e10;
  display_.allMax = -1e10;
  AutoZoomChannel(display_, -1);
  EXPECT_TRUE(graph_->bounds.empty());

  // Nothing is left to compare after this; the call just has to return without a current graph.
  display_.current = nullptr;
  AutoZoomChannel(display_, 19);
}

TEST_F(ZoomTest, ZoomAndMoveGoToTheCurrentGraph) {
  ZoomGraph(display_, 0.5);
  ZoomGraph(display_, 2.0);
  MoveGraph(display_, -0.25);
  MoveGraph(display_, 0.25);
  // The graph records its calls in order, which shows that the factors and shifts arrive
  // unchanged.
  EXPECT_EQ(graph_->zooms, (std::vector<double>{0.5, 2.0}));
  EXPECT_EQ(graph_->moves, (std::vector<double>{-0.25, 0.25}));
  display_.current = nullptr;
  ZoomGraph(display_, 0.5);
  MoveGraph(display_, 0.25);
  // Still two of each: without a current graph the calls are dropped, not sent to the graph used
  // before.
  EXPECT_EQ(graph_->zooms.size(), 2u);
  EXPECT_EQ(graph_->moves.size(), 2u);
}

// Ties go towards the larger number, not away from zero: 0.75 by 0.5 gives 1.0 but -0.75 gives
// -0.5. Other values go to the closer multiple, so 12 by 5, which is 2.4 steps, gives 10.
TEST(RoundToNearest, RoundsHalfwayUpToAMultipleOfTheStep) {
  struct Case {
    double x, step, expected;
  };
  const Case cases[] = {
      {0.8, 0.5, 1.0},   {0.74, 0.5, 0.5}, {0.75, 0.5, 1.0},  {-0.75, 0.5, -0.5},
      {-0.8, 0.5, -1.0}, {0.0, 0.05, 0.0}, {12.0, 5.0, 10.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundToNearest(c.x, c.step), c.expected) << c.x << " by " << c.step;
}

}  // namespace
