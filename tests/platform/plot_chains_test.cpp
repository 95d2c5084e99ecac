// Runs of segments taken into chains: what joins and what stays an ordinary plot, memory within the
// budget however long the run, what drawing gives (every spike, a row's smallest to largest, the
// segments themselves when zoomed in to single bins) and plots handed back.
#include "platform/plot_chains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace {

const PlotStyle kLine{VAL_THIN_LINE, VAL_NO_POINT, VAL_SOLID, 0};
constexpr int kColors[] = {0xFF0000, 0x00FF00, 0x0000FF};

// What drawing gave.
struct Recorder : PlotChains::Sink {
  struct Span {
    std::uint32_t color;
    int first, last;
    double a, b;
  };
  struct Segment {
    std::uint32_t color;
    double ax, ay, bx, by;
  };
  std::vector<Span> runs, blocks;
  std::vector<Segment> lines;
  void Run(std::uint32_t color, int row, double a, double b) override {
    runs.push_back({color, row, row, std::min(a, b), std::max(a, b)});
  }
  void Block(std::uint32_t color, int first, int last, double a, double b) override {
    blocks.push_back({color, first, last, std::min(a, b), std::max(a, b)});
  }
  void Line(std::uint32_t color, double ax, double ay, double bx, double by) override {
    lines.push_back({color, ax, ay, bx, by});
  }
  // Largest and smallest column drawn on `row` in `color` by runs and blocks.
  bool Covered(std::uint32_t color, int row, double* a, double* b) const {
    bool found = false;
    for (const auto* spans : {&runs, &blocks}) {
      for (const Span& s : *spans) {
        if (s.color != color || row < s.first || row > s.last) continue;
        *a = found ? std::min(*a, s.a) : s.a;
        *b = found ? std::max(*b, s.b) : s.b;
        found = true;
      }
    }
    return found;
  }
};

// The XY graph's way: per bin, one segment per trace from its last point to its new one, y the time.
class Traces {
 public:
  Traces(PlotChains& chains, int traces) : chains_(chains), last_(static_cast<std::size_t>(traces)) {}
  // Adds a bin at time y; returns how many of its segments the chains took.
  int Bin(double y, const std::vector<double>& x) {
    int taken = 0;
    for (std::size_t t = 0; t < x.size(); ++t) {
      const double xs[2] = {first_ ? x[t] : last_[t], x[t]}, ys[2] = {first_ ? y : lastY_, y};
      taken += chains_.Offer(handle_++, xs, ys, 2, kLine, static_cast<std::uint32_t>(kColors[t % 3] + t)) ? 1 : 0;
      last_[t] = x[t];
    }
    first_ = false;
    lastY_ = y;
    return taken;
  }
  int NextHandle() const { return handle_; }

 private:
  PlotChains& chains_;
  std::vector<double> last_;
  double lastY_ = 0;
  bool first_ = true;
  int handle_ = 1;
};

// The run's first point counts as a segment (from the point to itself): the chains take the segments
// from this bin on, and hold the points from the bin before it.
constexpr long kFirstTaken = PlotChains::kChainAfter - 1;

std::uint32_t ColorOf(int trace) { return static_cast<std::uint32_t>(kColors[trace % 3] + trace); }

// Value of trace t at bin i: a slow wave with noise and a spike every 997 bins.
double Value(int t, long i) {
  const double spike = i % 997 == 500 ? 5.0 : 0.0;
  return t + 0.2 * std::sin(i * 0.001 + t) + 0.01 * std::sin(i * 1.7) + spike;
}

TEST(PlotChainsTest, ARunIsTakenOnceItHasGoneOnForAWhileAndHoldsItsPointsExactly) {
  PlotChains chains;
  Traces run(chains, 3);
  const long bins = 1000;
  for (long i = 0; i < bins; ++i) {
    const int taken = run.Bin(i / 6.0, {Value(0, i), Value(1, i), Value(2, i)});
    // The first point and the first segments of a run stay ordinary plots.
    EXPECT_EQ(taken, i < kFirstTaken ? 0 : 3) << "bin " << i;
  }
  EXPECT_EQ(chains.PlotCount(), 3 * (bins - kFirstTaken));
  int chainCount = 0;
  chains.ForEachChain([&](std::uint32_t color, const std::vector<double>& x, const std::vector<double>& y) {
    const int t = chainCount++;
    EXPECT_EQ(color, ColorOf(t));
    // From the point where the chain took over (the start of its first segment) to the last.
    ASSERT_EQ(x.size(), static_cast<std::size_t>(bins - kFirstTaken + 1));
    for (std::size_t k = 0; k < x.size(); ++k) {
      const long i = kFirstTaken - 1 + static_cast<long>(k);
      ASSERT_EQ(x[k], Value(t, i)) << t << " " << k;
      ASSERT_EQ(y[k], i / 6.0) << t << " " << k;
    }
  });
  EXPECT_EQ(chainCount, 3);
  plot_rules::DataBounds x, y;
  chains.Bounds(&x, &y);
  EXPECT_EQ(y.min, (kFirstTaken - 1) / 6.0);
  EXPECT_EQ(y.max, (bins - 1) / 6.0);
}

TEST(PlotChainsTest, OnlyThinSolidSegmentsGoingOnFromTheLastPointJoin) {
  PlotChains chains;
  Traces run(chains, 1);
  for (long i = 0; i < 200; ++i) run.Bin(i, {Value(0, i)});
  ASSERT_GT(chains.PlotCount(), 0);
  const std::int64_t before = chains.PlotCount();
  const double lastX = Value(0, 199), lastY = 199;
  struct Case {
    const char* what;
    double x0, y0, x1, y1;
    PlotStyle style;
    std::uint32_t color;
  };
  const Case cases[] = {
      {"a dashed line", lastX, lastY, 1, 200, {VAL_THIN_LINE, VAL_NO_POINT, VAL_DASH, 0}, ColorOf(0)},
      {"marked points", lastX, lastY, 1, 200, {VAL_THIN_LINE, VAL_SOLID_CIRCLE, VAL_SOLID, 1}, ColorOf(0)},
      {"sticks", lastX, lastY, 1, 200, {VAL_VERTICAL_BAR, VAL_NO_POINT, VAL_SOLID, 0}, ColorOf(0)},
      {"another colour", lastX, lastY, 1, 200, kLine, ColorOf(1)},
      {"from elsewhere", lastX + 1e-9, lastY, 1, 200, kLine, ColorOf(0)},
      {"not a number", lastX, lastY, NAN, 200, kLine, ColorOf(0)},
  };
  int handle = 100000;
  for (const Case& c : cases) {
    const double x[] = {c.x0, c.x1}, y[] = {c.y0, c.y1};
    EXPECT_FALSE(chains.Offer(handle++, x, y, 2, c.style, c.color)) << c.what;
  }
  EXPECT_EQ(chains.PlotCount(), before);
  // Going back in y ends the chain: even going on from there is a new run that starts over.
  const double back[] = {lastX, 3.0}, backY[] = {lastY, lastY - 1};
  EXPECT_FALSE(chains.Offer(handle++, back, backY, 2, kLine, ColorOf(0)));
  const double on[] = {3.0, 4.0}, onY[] = {lastY - 1, lastY + 1};
  EXPECT_FALSE(chains.Offer(handle++, on, onY, 2, kLine, ColorOf(0)));
  // And a segment that goes on from where the chain ended finds no chain any more.
  const double late[] = {lastX, 5.0}, lateY[] = {lastY, lastY + 2};
  EXPECT_FALSE(chains.Offer(handle++, late, lateY, 2, kLine, ColorOf(0)));
  EXPECT_EQ(chains.PlotCount(), before);
}

TEST(PlotChainsTest, MemoryStaysWithinTheBudgetHoweverLongTheRun) {
  const std::size_t budget = std::size_t{2} << 20;
  PlotChains chains(budget);
  Traces run(chains, 4);
  const long bins = 600000;
  std::size_t most = 0;
  for (long i = 0; i < bins; ++i) {
    run.Bin(i / 360.0, {Value(0, i), Value(1, i), Value(2, i), Value(3, i)});
    if (i % 50000 == 0) most = std::max(most, chains.Bytes());
  }
  most = std::max(most, chains.Bytes());
  EXPECT_GT(chains.KeptLevel(), 0);
  // The check runs every few thousand rows: a little over at times, never by much.
  EXPECT_LT(most, budget + budget / 4);
  // What the chains let go of is used again: the memory taken from the system stays near the budget
  // (it comes 2 MiB at a time).
  EXPECT_LE(chains.PoolBytes(), budget + (std::size_t{4} << 20));
  EXPECT_EQ(chains.PlotCount(), 4 * (bins - kFirstTaken));
  // The whole run is still there: every spike shows at the whole-run zoom.
  Recorder sink;
  std::vector<double> drawn;
  const double rows = 500;  // the run over 500 pixel rows
  const double minutes = (bins - 1) / 360.0;
  chains.Draw({0, 100, 0, rows / minutes}, 0, minutes, &drawn, sink);
  for (long i = 500 + 997 * 100; i < bins; i += 997) {
    const int row = static_cast<int>(std::floor(i / 360.0 * rows / minutes + 0.5));
    for (int t = 0; t < 4; ++t) {
      double a = 0, b = 0;
      ASSERT_TRUE(sink.Covered(ColorOf(t), row, &a, &b)) << "bin " << i << " trace " << t;
      EXPECT_GE(b, 100 * Value(t, i)) << "the spike at bin " << i << " of trace " << t;
    }
  }
}

TEST(PlotChainsTest, TwoHundredTracesStayWithinTheBudgetToo) {
  // The hyperspectral meter: 200 traces a bin.
  const std::size_t budget = std::size_t{32} << 20;
  PlotChains chains(budget);
  const int traces = 200;
  Traces run(chains, traces);
  std::vector<double> x(traces);
  const long bins = 20000;
  std::size_t most = 0;
  for (long i = 0; i < bins; ++i) {
    for (int t = 0; t < traces; ++t) x[static_cast<std::size_t>(t)] = Value(t, i);
    run.Bin(i / 360.0, x);
    if (i % 1000 == 0) most = std::max(most, chains.PoolBytes());
  }
  most = std::max(most, chains.PoolBytes());
  EXPECT_GT(chains.KeptLevel(), 0);
  // Blocks of the pool come 2 MiB at a time.
  EXPECT_LE(most, budget + budget / 4);
  EXPECT_EQ(chains.PlotCount(), traces * (bins - kFirstTaken));
  Recorder sink;
  std::vector<double> drawn;
  const double minutes = (bins - 1) / 360.0;
  chains.Draw({0, 10, 0, 400 / minutes}, 0, minutes, &drawn, sink);
  for (int t : {0, 57, 199}) {
    for (long i = 500 + 997 * 5; i < bins; i += 997 * 5) {
      double a = 0, b = 0;
      ASSERT_TRUE(sink.Covered(ColorOf(t), static_cast<int>(std::floor(i / 360.0 * 400 / minutes + 0.5)), &a, &b));
      EXPECT_GE(b, 10 * Value(t, i)) << "the spike at bin " << i << " of trace " << t;
    }
  }
}

TEST(PlotChainsTest, EachRowRunsFromTheSmallestToTheLargestOfItsPointsAndEverySpikeShows) {
  PlotChains chains;
  Traces run(chains, 2);
  const long bins = 50000;
  for (long i = 0; i < bins; ++i) run.Bin(i * 0.01, {Value(0, i), Value(1, i)});
  // 0.01 per bin and 0.5 per pixel row: 50 bins a row. A column per 1/1000 of x.
  const PlotChains::Pixels pixels{0, 1000, 0, 2};
  for (int zoom : {0, 1}) {
    Recorder sink;
    std::vector<double> drawn;
    const double low = zoom ? 200 : 0, high = zoom ? 230 : bins * 0.01;
    chains.Draw(pixels, low, high, &drawn, sink);
    std::map<int, std::pair<double, double>> want[2];
    for (long i = kFirstTaken - 1; i < bins; ++i) {
      if (i * 0.01 < low || i * 0.01 > high) continue;
      const int row = static_cast<int>(std::floor(2 * (i * 0.01) + 0.5));
      for (int t = 0; t < 2; ++t) {
        const double v = 1000 * Value(t, i);
        auto [it, added] = want[t].try_emplace(row, v, v);
        it->second.first = std::min(it->second.first, v);
        it->second.second = std::max(it->second.second, v);
      }
    }
    EXPECT_TRUE(sink.blocks.empty()) << "every row is held at full resolution";
    for (int t = 0; t < 2; ++t) {
      for (const auto& [row, range] : want[t]) {
        // The rows at the ends of the window hold only some of their points.
        if (row <= 2 * low + 1 || row >= 2 * high - 1) continue;
        double a = 0, b = 0;
        ASSERT_TRUE(sink.Covered(ColorOf(t), row, &a, &b)) << row;
        EXPECT_DOUBLE_EQ(a, range.first) << "trace " << t << " row " << row;
        EXPECT_DOUBLE_EQ(b, range.second) << "trace " << t << " row " << row;
      }
    }
  }
}

TEST(PlotChainsTest, ZoomedInToSingleBinsItDrawsTheSegmentsThemselves) {
  PlotChains chains;
  Traces run(chains, 1);
  for (long i = 0; i < 5000; ++i) run.Bin(i, {Value(0, i)});
  // 4 rows per bin: each bin a point of its own, joined to the next by its segment.
  Recorder sink;
  std::vector<double> drawn;
  chains.Draw({0, 100, 0, 4}, 3000, 3010, &drawn, sink);
  for (long i = 3000; i < 3010; ++i) {
    const double x0 = 100 * Value(0, i), x1 = 100 * Value(0, i + 1);
    const bool found = std::any_of(sink.lines.begin(), sink.lines.end(), [&](const Recorder::Segment& s) {
      return s.ax == x0 && s.ay == 4.0 * i && s.bx == x1 && s.by == 4.0 * (i + 1);
    });
    EXPECT_TRUE(found) << "the segment from bin " << i;
    // A bin alone in its row: the row shows just the bin's value.
    double a = 0, b = 0;
    ASSERT_TRUE(sink.Covered(ColorOf(0), static_cast<int>(4 * i), &a, &b));
    EXPECT_EQ(a, x0);
    EXPECT_EQ(b, x0);
  }
  // Drawing again from where it was drawn to adds only the rows since.
  const std::size_t before = sink.runs.size();
  chains.Draw({0, 100, 0, 4}, 3000, 3010, &drawn, sink);
  EXPECT_EQ(sink.runs.size(), before);
}

TEST(PlotChainsTest, APlotOfAChainCanBeTakenOutWhileTheChainHoldsEveryPoint) {
  PlotChains chains;
  Traces run(chains, 2);
  for (long i = 0; i < 100; ++i) run.Bin(i, {Value(0, i), Value(1, i)});
  // Bin 80's segment of trace 1: handle 2 * 80 + 2.
  std::vector<PlotChains::Plain> rest;
  ASSERT_EQ(chains.Remove(2 * 80 + 2, &rest), PlotChains::Removal::Released);
  // The chain's other plots come back as they were plotted.
  ASSERT_EQ(rest.size(), static_cast<std::size_t>(100 - kFirstTaken - 1));
  for (const PlotChains::Plain& plain : rest) {
    const long i = (plain.handle - 2) / 2;
    EXPECT_EQ(plain.handle % 2, 0);
    EXPECT_EQ(plain.color, ColorOf(1));
    EXPECT_EQ(plain.x, (std::vector<double>{Value(1, i - 1), Value(1, i)})) << i;
    EXPECT_EQ(plain.y, (std::vector<double>{i - 1.0, 1.0 * i})) << i;
    EXPECT_NE(i, 80);
  }
  EXPECT_EQ(chains.PlotCount(), 100 - kFirstTaken);
  EXPECT_EQ(chains.Remove(2 * 80 + 2, &rest), PlotChains::Removal::NotHere);
  EXPECT_EQ(chains.Remove(3, &rest), PlotChains::Removal::NotHere);  // an ordinary plot

  // Once a chain holds only summaries of its first points, its plots stay in it.
  PlotChains small(std::size_t{64} << 10);
  Traces longRun(small, 1);
  for (long i = 0; i < 100000; ++i) longRun.Bin(i, {Value(0, i)});
  ASSERT_GT(small.KeptLevel(), 0);
  EXPECT_EQ(small.Remove(PlotChains::kChainAfter + 1, &rest), PlotChains::Removal::Summarised);
}

TEST(PlotChainsTest, ALongPolylineReadBackIsAChainOfItsOwn) {
  PlotChains chains;
  std::vector<double> x, y;
  for (int i = 0; i < 300; ++i) {
    x.push_back(Value(0, i));
    y.push_back(i / 2);  // y may stay the same from one point to the next
  }
  EXPECT_TRUE(chains.Offer(7, x.data(), y.data(), 300, kLine, 0x123456));
  EXPECT_EQ(chains.PlotCount(), 1);
  y[100] = -1;
  EXPECT_FALSE(chains.Offer(8, x.data(), y.data(), 300, kLine, 0x123456)) << "y goes back";
  EXPECT_FALSE(chains.Offer(9, x.data(), y.data(), 20, kLine, 0x123456)) << "too short to matter";
  std::vector<PlotChains::Plain> rest;
  ASSERT_EQ(chains.Remove(7, &rest), PlotChains::Removal::Released);
  EXPECT_TRUE(rest.empty());
  EXPECT_EQ(chains.PlotCount(), 0);
}

}  // namespace

namespace {

// Everything the chains hold, as saving the panel state and drawing see it.
struct Held {
  std::int64_t plots, points;
  std::size_t bytes;
  double xMin, xMax, yMin, yMax;
  std::vector<std::vector<double>> outlines;
  bool operator==(const Held&) const = default;
};
Held HeldBy(const PlotChains& chains) {
  plot_rules::DataBounds x, y;
  chains.Bounds(&x, &y);
  Held held{chains.PlotCount(), chains.PointCount(), chains.Bytes(), x.min, x.max, y.min, y.max, {}};
  chains.ForEachChain([&](std::uint32_t color, const std::vector<double>& xs, const std::vector<double>& ys) {
    held.outlines.push_back({static_cast<double>(color)});
    held.outlines.back().insert(held.outlines.back().end(), xs.begin(), xs.end());
    held.outlines.back().insert(held.outlines.back().end(), ys.begin(), ys.end());
  });
  return held;
}

}  // namespace

// A bin offered whole is taken as its segments offered one by one would be, or not at all: the same
// chains, rows, handles and memory, with traces that jump, one that starts late, time that turns back
// and a budget small enough to let fine levels go meanwhile.
TEST(PlotChainsTest, ABinOfferedWholeIsTakenAsItsSegmentsOneByOne) {
  const std::size_t budget = std::size_t{1} << 20;
  PlotChains single(budget), whole(budget);
  constexpr int kTraces = 5;
  const long bins = 150000;
  double lastX[kTraces] = {}, lastY = 0.0;
  int handle = 1;
  long wholeRows = 0;
  for (long i = 0; i < bins; ++i) {
    // Time goes back once (a new run on the same control) and trace 3 joins only after a while.
    const double y = (i < bins / 2 ? i : i - bins / 3) / 360.0;
    const int traces = i < 1000 ? kTraces - 1 : kTraces;
    double x0[kTraces], x1[kTraces];
    std::uint32_t colors[kTraces];
    for (int t = 0; t < traces; ++t) {
      x1[t] = Value(t, i);
      // Every trace jumps once (its segment does not start where it ended), and near the end trace 1
      // alone, after which its chain comes last among the open ones.
      const bool jumps = i == 20000 || (t == 1 && i == bins - 3000);
      x0[t] = i == 0 ? x1[t] : jumps ? lastX[t] + 1.0 : lastX[t];
      colors[t] = ColorOf(t);
    }
    const double y0 = i == 0 ? y : lastY;
    for (int t = 0; t < traces; ++t) {
      const double xs[2] = {x0[t], x1[t]}, ys[2] = {y0, y};
      single.Offer(handle + t, xs, ys, 2, kLine, colors[t]);
    }
    if (whole.OfferRow(handle, x0, x1, colors, traces, y0, y)) {
      ++wholeRows;
    } else {
      for (int t = 0; t < traces; ++t) {
        const double xs[2] = {x0[t], x1[t]}, ys[2] = {y0, y};
        whole.Offer(handle + t, xs, ys, 2, kLine, colors[t]);
      }
    }
    handle += traces;
    for (int t = 0; t < traces; ++t) lastX[t] = x1[t];
    lastY = y;
    if (i % 10000 == 0) {
      ASSERT_EQ(HeldBy(whole), HeldBy(single)) << "bin " << i;
    }
  }
  EXPECT_EQ(HeldBy(whole), HeldBy(single));
  EXPECT_GT(whole.KeptLevel(), 0);
  EXPECT_GT(wholeRows, bins * 9 / 10);
  // A plot taken with its bin is held as one taken alone: taken out again alike.
  std::vector<PlotChains::Plain> restSingle, restWhole;
  EXPECT_EQ(whole.Remove(handle - 2, &restWhole), single.Remove(handle - 2, &restSingle));
}
