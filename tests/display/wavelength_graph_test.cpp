// The stick spectrum (SpectGraph) and the a/c spectrum (SpectGraph2).
#include "display/wavelength_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/colors.h"
#include "core/status.h"
#include "display/ac_wavelength_graph.h"
#include "graph_test_util.h"

namespace {

using graph_test::GraphTest;
using graph_test::WavelengthSource;

// The styles each plot is compared with: bars for the stick spectrum, solid circles for the a/c
// spectrum.
const PlotStyle kStick{VAL_VERTICAL_BAR, VAL_EMPTY_SQUARE, VAL_SOLID, 0};
const PlotStyle kMarks{VAL_SCATTER, VAL_SOLID_CIRCLE, VAL_SOLID, 1};

// The wavelengths of a nine-wavelength a/c meter: the a traces, then the c traces.
const std::vector<double> kNine = {412, 440, 488, 510, 532, 555, 650, 676, 715};

// The same in the meter's own trace order (its sample configuration): a412 a440 a488 c412 c440 c488,
// then the same for 510 to 555 nm and for 650 to 715 nm.
const std::vector<double> kNineInterleaved = {412, 440, 488, 412, 440, 488, 510, 532, 555,
                                              510, 532, 555, 650, 676, 715, 650, 676, 715};

std::vector<int> Range(int count) {
  std::vector<int> all(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) all[static_cast<std::size_t>(i)] = i;
  return all;
}

// Lays out a meter with all a traces before all c traces: trace i and trace i + half.size() share
// a wavelength.
std::vector<double> Twice(const std::vector<double>& half) {
  std::vector<double> all = half;
  all.insert(all.end(), half.begin(), half.end());
  return all;
}

class SpectTest : public GraphTest {
 protected:
  SpectTest() {
    stick_.SetDefaults();
    marks_.SetDefaults();
  }
  // Replaces the source and keeps the trace count in step with it. Call it before InitPlot, which
  // works out the x range from these wavelengths.
  void UseSource(const std::vector<double>& wavelengths) {
    display_.source = std::make_unique<WavelengthSource>(wavelengths);
    display_.traceCount = static_cast<int>(wavelengths.size());
  }

  SpectGraph stick_{panel_, PANEL_GRAPH_SPECT, MENUBAR_GRAPH_SPECT};
  SpectGraph2 marks_{panel_, PANEL_GRAPH_ACSPECT, MENUBAR_GRAPH_ACSPECT};
};

// The x range covers the wavelength of every trace drawn, wherever the source lists it, with room to
// the frame (2.5 % of the span, at least 2 nm) and whole tens at its ends; both spectra alike.
TEST_F(SpectTest, TheXRangeCoversEveryDrawnTraceWithRoomToTheFrame) {
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::vector<double> wavelengths;
    std::vector<int> selected;  // empty: none chosen, the computed traces (map non-zero) count
    std::vector<int> computed;
    double xMin, xMax;
  };
  // For 412 to 715 nm the span is 303, so the margin is 7.575: 404.425 goes down to 400 and
  // 722.575 up to 730. For 412 nm alone the 2 nm minimum gives 410 to 414, which ends as 410 to
  // 420. For 410 nm alone, 408 to 412 widens to 400 to 420.
  const Case cases[] = {
      // The nine-wavelength meter's own order: three a traces, three c traces, and so on.
      {"interleaved a and c", kNineInterleaved, Range(18), {}, 400, 730},
      {"a and c halves", Twice(kNine), Range(18), {}, 400, 730},
      {"only the red end chosen", kNineInterleaved, {12, 13, 14}, {}, 640, 720},
      {"nothing chosen: the computed traces", kNineInterleaved, {}, {0, 1, 2}, 410, 490},
      {"every second of 400 to 730 nm", {400.0, 406.7, 413.3, 723.3, 730.0}, Range(5), {}, 390, 740},
      {"one wavelength", {412.0, 412.0}, Range(2), {}, 410, 420},
      {"one wavelength on a ten", {410.0}, Range(1), {}, 400, 420},
      {"a wavelength that is no number", {412.0, nan, 715.0}, Range(3), {}, 400, 730},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseSource(c.wavelengths);
    Select(c.selected);
    // The map outlives a case, so old marks are wiped; otherwise they would count as computed
    // traces in the case where nothing is chosen.
    std::fill(std::begin(display_.traceMap), std::end(display_.traceMap), 0);
    for (int i : c.computed) display_.traceMap[i] = 3;
    // The cast gives both list elements one pointer type, which the braced list needs.
    for (SpectGraph* graph : {&stick_, static_cast<SpectGraph*>(&marks_)}) {
      // Leaves only the axis call of the next InitPlot to be counted.
      ui_->ClearRecords();
      EXPECT_EQ(graph->InitPlot(display_, display_.traceCount), 1);
      EXPECT_EQ(graph->xMin, c.xMin);
      EXPECT_EQ(graph->xMax, c.xMax);
      ASSERT_EQ(ui_->axisCalls.size(), 1u);
      EXPECT_EQ(ui_->axisCalls[0].xMode, VAL_MANUAL);
      // The wavelength range is set by hand while the y axis is locked, so InitPlot does not
      // disturb the y scaling.
      EXPECT_EQ(ui_->axisCalls[0].yMode, VAL_LOCK);
      EXPECT_EQ(ui_->axisCalls[0].xmin, c.xMin);
      EXPECT_EQ(ui_->axisCalls[0].xmax, c.xMax);
      EXPECT_EQ(ui_->Attribute(panel_, graph->control, ATTR_SMOOTH_UPDATE), 1);
    }
  }
  // The last case has its NaN at index 1; the wavelength after it must still be stored under its
  // own trace index.
  EXPECT_EQ(marks_.wavelengths[2], 715.0);
}

TEST_F(SpectTest, WithoutAWavelengthToShowTheXRangeStays) {
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::vector<double> wavelengths;
    std::vector<int> selected;
  };
  // In the second case 530 nm is valid but not chosen, so it must not set the range in place of
  // the chosen NaN.
  const Case cases[] = {
      {"nothing chosen and nothing computed", {530.0}, {}},
      {"only a wavelength that is no number", {nan, 530.0}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseSource(c.wavelengths);
    Select(c.selected);
    // A range that the rule of whole tens would not give for 530 nm (510 to 550 at the widest is
    // not it either), so a recomputed range shows up.
    stick_.xMin = 400.0;
    stick_.xMax = 700.0;
    stick_.InitPlot(display_, display_.traceCount);
    EXPECT_EQ(stick_.xMin, 400.0);
    EXPECT_EQ(stick_.xMax, 700.0);
  }
}

// The a and c sticks of one wavelength start at zero and share their x: the longer one is drawn
// first, so that the shorter one stays in front of it, whichever channel it is.
TEST_F(SpectTest, NoStickHidesBehindALongerOneOfTheSameWavelength) {
  UseSource(kNineInterleaved);
  std::vector<double> values(18);
  // Makes both orders occur. Below 600 nm the values rise with the index, so the c stick is
  // longer: at 412 nm trace 0 has 0.10 and trace 3 has 0.13. Above it they fall, so the a stick is
  // longer: at 650 nm trace 12 has 0.88 and trace 15 has 0.85.
  for (int i = 0; i < 18; ++i) values[i] = kNineInterleaved[i] < 600 ? 0.1 + 0.01 * i : 1.0 - 0.01 * i;
  // One colour per trace, so that a drawn stick can be traced back to its index below.
  for (int i = 0; i < 18; ++i) display_.colors[i] = i;
  Select(Range(18));
  stick_.InitPlot(display_, 18);
  ASSERT_EQ(stick_.Plot(display_, Line(values)), 1);
  const auto& sticks = Plots(PANEL_GRAPH_SPECT);
  ASSERT_EQ(sticks.size(), 18u);
  // Compares each stick with the ones drawn after it at the same x. A later one must be strictly
  // shorter, since one of equal length would cover it completely.
  for (std::size_t k = 0; k < sticks.size(); ++k) {
    for (std::size_t later = k + 1; later < sticks.size(); ++later) {
      if (sticks[later].x != sticks[k].x) continue;
      EXPECT_LT(std::fabs(sticks[later].y[1]), std::fabs(sticks[k].y[1]))
          << "the stick at " << sticks[k].x[0] << " nm drawn " << k << " is hidden by the one drawn " << later;
    }
  }
  // Each trace drawn once, at its wavelength, with its mean and colour.
  std::vector<bool> drawn(18, false);
  for (const auto& stick : sticks) {
    // Turns the colour back into a trace index. A colour outside the first 18 entries gives 18,
    // which the assertion below stops before it is used as an index.
    const int i = static_cast<int>(
        std::find(OrvaneColorToRGB, OrvaneColorToRGB + 18, static_cast<uint32_t>(stick.color)) - OrvaneColorToRGB);
    ASSERT_LT(i, 18);
    // With 18 sticks and no index seen twice, every trace is proved to be drawn.
    EXPECT_FALSE(drawn[i]);
    drawn[i] = true;
    EXPECT_EQ(stick.x, (std::vector<double>{kNineInterleaved[i], kNineInterleaved[i]}));
    EXPECT_EQ(stick.y, (std::vector<double>{0.0, values[i]}));
  }
}

TEST_F(SpectTest, EveryFourthRecordRedrawsTheSticksAtTheMeans) {
  UseSource(Twice({440.0, 550.0, 650.0}));
  for (int i = 0; i < 6; ++i) display_.colors[i] = 40 + i;
  Select({0, 2, 4});
  // Eight records make two full bins of four, so the second drawing can be told from the first.
  display_.binsPerUpdate = 4;
  stick_.InitPlot(display_, 6);
  for (int r = 1; r <= 8; ++r) {
    std::vector<double> values(6);
    for (int i = 0; i < 6; ++i) values[i] = 0.1 * i + 0.01 * r;
    EXPECT_EQ(stick_.Plot(display_, Line(values)), 1);
    // Nothing appears before record 4, then three sticks stay. Record 8 leaves three and not six,
    // because the old sticks are removed before the new ones are drawn.
    EXPECT_EQ(Plots(PANEL_GRAPH_SPECT).size(), r < 4 ? 0u : 3u) << r;
  }
  // The second spectrum replaced the first: the means of records 5 to 8.
  const auto& sticks = Plots(PANEL_GRAPH_SPECT);
  // The chosen traces have three different wavelengths and appear in trace order, although trace 4
  // has the longest stick.
  const int traces[] = {0, 2, 4};
  const double x[] = {440.0, 650.0, 550.0};
  for (int s = 0; s < 3; ++s) {
    const int i = traces[s];
    EXPECT_EQ(sticks[s].x, (std::vector<double>{x[s], x[s]}));
    ASSERT_EQ(sticks[s].y.size(), 2u);
    EXPECT_EQ(sticks[s].y[0], 0.0);
    // Records 5 to 8 add 0.05, 0.06, 0.07 and 0.08, whose mean is 0.065. A mean over all eight
    // records would add 0.045.
    EXPECT_NEAR(sticks[s].y[1], 0.1 * i + 0.065, 1e-12);
    EXPECT_EQ(sticks[s].color, static_cast<int>(OrvaneColorToRGB[40 + i]));
    EXPECT_EQ(sticks[s].style, kStick);
  }
  EXPECT_EQ(display_.pendingBins, 0);
}

TEST_F(SpectTest, TheACSpectrumDrawsTheAChannelRedAndTheCChannelBlue) {
  UseSource(Twice({412.0, 532.0, 715.0}));
  // The map value decides the channel: traces marked 3 end up in the red series and those marked 5
  // in the blue one.
  for (int i = 0; i < 3; ++i) display_.traceMap[i] = 3;
  for (int i = 3; i < 6; ++i) display_.traceMap[i] = 5;
  // Trace 1 is left out, so the red series must skip 532 nm while the blue one keeps it.
  Select({0, 2, 3, 4, 5});
  display_.binsPerUpdate = 2;
  marks_.InitPlot(display_, 6);
  EXPECT_EQ(marks_.Plot(display_, Line({1, 2, 3, 4, 5, 6})), 1);
  // One record only half fills the bin, so nothing is drawn yet.
  EXPECT_TRUE(Plots(PANEL_GRAPH_ACSPECT).empty());
  EXPECT_EQ(marks_.Plot(display_, Line({3, 4, 5, 6, 7, 8})), 1);
  const auto& series = Plots(PANEL_GRAPH_ACSPECT);
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ(series[0].color, 0xFF0000);
  EXPECT_EQ(series[0].x, (std::vector<double>{412.0, 715.0}));
  // Means of the two records: (1 + 3) / 2 = 2 for trace 0 and (3 + 5) / 2 = 4 for trace 2.
  EXPECT_EQ(series[0].y, (std::vector<double>{2.0, 4.0}));
  EXPECT_EQ(series[1].color, 0x0000FF);
  EXPECT_EQ(series[1].x, (std::vector<double>{412.0, 532.0, 715.0}));
  EXPECT_EQ(series[1].y, (std::vector<double>{5.0, 6.0, 7.0}));
  for (const auto& s : series) EXPECT_EQ(s.style, kMarks);
}

TEST_F(SpectTest, WithOnlyCTracesVisibleThereIsOneBlueSeries) {
  UseSource(Twice({412.0, 532.0}));
  display_.traceMap[0] = display_.traceMap[1] = 3;
  display_.traceMap[2] = display_.traceMap[3] = 5;
  Select({2, 3});
  marks_.InitPlot(display_, 4);
  EXPECT_EQ(marks_.Plot(display_, Line({1, 2, 3, 4})), 1);
  const auto& series = Plots(PANEL_GRAPH_ACSPECT);
  // A channel without visible traces makes no plot at all, so the blue series moves up to index 0.
  ASSERT_EQ(series.size(), 1u);
  EXPECT_EQ(series[0].color, 0x0000FF);
  EXPECT_EQ(series[0].y, (std::vector<double>{3.0, 4.0}));
}

TEST_F(SpectTest, AChannelSeriesHoldsAtMost128Points) {
  std::vector<double> wavelengths(200);
  for (int i = 0; i < 200; ++i) wavelengths[i] = 400.0 + i;
  UseSource(wavelengths);
  std::vector<int> all;
  for (int i = 0; i < 200; ++i) {
    // Puts all 200 traces into the a channel, more than one series takes.
    display_.traceMap[i] = 3;
    all.push_back(i);
  }
  Select(all);
  marks_.InitPlot(display_, 200);
  EXPECT_EQ(marks_.Plot(display_, Line(std::vector<double>(200, 1.0))), 1);
  ASSERT_EQ(Plots(PANEL_GRAPH_ACSPECT).size(), 1u);
  // The series is cut at 128 points; the surplus does not go into a second series and is not
  // reported as an error.
  EXPECT_EQ(Plots(PANEL_GRAPH_ACSPECT)[0].x.size(), 128u);
  // The traces not drawn start the next bin afresh like the others.
  EXPECT_EQ(marks_.lastX[199], 0.0);
}

TEST_F(SpectTest, AFailingPlotIsReturned) {
  UseSource(Twice({412.0, 532.0}));
  Select({0, 1});
  stick_.InitPlot(display_, 4);
  // Queues two failures for the coming plot calls, so that one failed call cannot be the whole
  // story.
  ui_->plotFailures = {UIE_NO_MEMORY, UIE_NO_MEMORY};
  EXPECT_EQ(stick_.Plot(display_, Line({1, 2, 3, 4})), UIE_NO_MEMORY);
  // The bin is closed in spite of the error: the count and the stored trace values are back at
  // zero, so the next spectrum does not mix in these records.
  EXPECT_EQ(display_.pendingBins, 0);
  EXPECT_EQ(stick_.lastX[0], 0.0);
  EXPECT_EQ(stick_.lastX[1], 0.0);
}

TEST_F(SpectTest, ZoomMoveAndBoundsActOnTheYRangeAndLockTheWavelengthAxis) {
  for (SpectGraph* graph : {&stick_, static_cast<SpectGraph*>(&marks_)}) {
    // Both graphs start from the same ranges, as the steps below build on one another.
    graph->xMin = 400.0;
    graph->xMax = 720.0;
    graph->yMin = 0.0;
    graph->yMax = 0.8;
    ui_->ClearRecords();
    graph->XMove(0.25);
    // A move shifts by a fraction of the range: 0.25 of 0.8 is 0.2, which gives 0.2 to 1.0.
    EXPECT_NEAR(graph->yMin, 0.2, 1e-12);
    EXPECT_NEAR(graph->yMax, 1.0, 1e-12);
    graph->XZoom(0.5);
    // A zoom keeps the centre, here 0.6, and scales the width from 0.8 to 0.4, which gives 0.4 to
    // 0.8.
    EXPECT_NEAR(graph->yMin, 0.4, 1e-12);
    EXPECT_NEAR(graph->yMax, 0.8, 1e-12);
    graph->XZoom(0.0);  // refused
    graph->XBounds(-0.1, 0.3);
    EXPECT_EQ(graph->yMin, -0.1);
    EXPECT_EQ(graph->yMax, 0.3);
    EXPECT_EQ(graph->xMin, 400.0);
    EXPECT_EQ(graph->xMax, 720.0);
    // Move, zoom and bounds make one call each; the refused zoom makes none.
    ASSERT_EQ(ui_->axisCalls.size(), 3u);
    for (const auto& call : ui_->axisCalls) {
      EXPECT_EQ(call.xMode, VAL_LOCK);
      EXPECT_EQ(call.yMode, VAL_MANUAL);
    }
  }
  // A reversed range moves by its size all the same.
  stick_.yMin = 1.0;
  stick_.yMax = 0.0;
  // The shift is half the size of the range, +0.5. Taking the signed difference 0 - 1 would move
  // it the other way, to 0.5 and -0.5.
  stick_.XMove(0.5);
  EXPECT_EQ(stick_.yMin, 1.5);
  EXPECT_EQ(stick_.yMax, 0.5);
}

TEST_F(SpectTest, TheKindsAndTheirSettingsAreTheXYGraphs) {
  EXPECT_EQ(stick_.GetType(), GRAPH_SPECT);
  EXPECT_EQ(marks_.GetType(), GRAPH_SPECT2);
  int status = 0;
  // Only the kind differs from the XY graph; the line and its default values are the same.
  EXPECT_EQ(Written(marks_, &status), "0.00000\t5.00000\t0.00000\t7.00000\t0\t0\t1\t1\t5\t5\t; graph state\n");
}

}  // namespace
