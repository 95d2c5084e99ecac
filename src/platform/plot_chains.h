// The long curves of a graph control, kept as envelopes (platform/envelope.h) instead of points.
//
// The XY graph adds, for every trace and bin, a two-point plot from the trace's previous point to its
// new one, the y (the time) never going back: a trace is a chain of segments, each starting where the
// last ended. Once a run of such segments has gone on for `kChainAfter` segments, what follows of it is
// taken into a chain: a column of an envelope per trace, its rows shared with the other traces of the
// run through a key column holding each row's y (a group). A month of a meter then costs the control
// bounded memory (`kBudget`: when the envelopes outgrow it, their fine levels are let go for all but
// the newest spans), and a picture of it at any zoom costs the spans that cover its pixels: drawing
// takes, for each pixel row of the y axis, the span whose rows fall in it and draws the smallest to the
// largest x of that span, joined to its neighbours, so every spike shows; zoomed in to where the bins
// are a pixel or more apart, it draws the segments themselves.
//
// What joins a run: a plot of two finite points, a thin solid line without marks, whose first point is
// the last point of the run (the same bits, the same colour) and whose second y is not below its first.
// A polyline of that style of at least `kChainAfter` points with y never going back (a graph-state file
// read back) starts a chain of its own. Everything else stays an ordinary plot of the control, and so
// does the start of every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/envelope.h"
#include "platform/platform.h"
#include "platform/plot_rules.h"

class PlotChains {
 public:
  static constexpr int kChainAfter = 64;
  static constexpr std::size_t kBudget = std::size_t{128} << 20;
  static constexpr std::size_t kMaxChains = 1024;

  // `budget`: the bytes the chains may hold before their fine levels are let go.
  explicit PlotChains(std::size_t budget = kBudget);

  // Offers plot `handle`; true when a chain took it (the caller keeps nothing of it then).
  bool Offer(int handle, const double* x, const double* y, int count, const PlotStyle& style, std::uint32_t color);
  // Offers a bin of the XY graph at once: segments k = 0 .. count - 1, thin solid lines from (x0, y0) to
  // (x1, y1) in colour colors[k], as plots firstHandle + k. When they go on, in order, from as many open
  // chains of one group whose newest row is the bin before, they are taken as Offer would take them one
  // by one (the same chains, rows and handles) and true is returned; else nothing is taken and the
  // caller offers them one by one.
  bool OfferRow(int firstHandle, const double* x0, const double* x1, const std::uint32_t* colors, int count, double y0,
                double y1);
  void Clear();

  // Plots taken by the chains and still there.
  std::int64_t PlotCount() const { return plots_; }
  // Rows held in chains (a point each).
  std::int64_t PointCount() const;
  bool Empty() const { return chains_.empty(); }

  // An ordinary plot, as a chain hands back its plots.
  struct Plain {
    int handle;
    std::uint32_t color;
    std::vector<double> x, y;
  };
  enum class Removal {
    NotHere,     // no chain took that plot
    Summarised,  // its chain no longer holds every point: the plot cannot be taken out on its own
    Released     // the chain was given up: `rest` holds its other plots, to be kept as ordinary plots
  };
  Removal Remove(int handle, std::vector<Plain>* rest);

  // Smallest and largest x and y held.
  void Bounds(plot_rules::DataBounds* x, plot_rules::DataBounds* y) const;

  // Each chain as one line through its points: the points themselves where they are held, else the
  // smallest and largest of the finest spans held (at their first and last y), for saving what the
  // control shows. `visit(color, x, y)` is called once per chain.
  template <typename Fn>
  void ForEachChain(Fn&& visit) const;

  // Where values go in the picture: column = xOrigin + xScale * x, row = yOrigin + yScale * y.
  struct Pixels {
    double xOrigin, xScale, yOrigin, yScale;
  };
  // What drawing produces. Rows are whole pixels (the row coordinate rounded); columns are left as
  // they come, to be rounded by the sink.
  class Sink {
   public:
    virtual ~Sink() = default;
    // The columns from a to b (either order) of one row.
    virtual void Run(std::uint32_t color, int row, double a, double b) = 0;
    // The columns from a to b of rows first to last (first <= last).
    virtual void Block(std::uint32_t color, int first, int last, double a, double b) = 0;
    // A line between two points (column, row).
    virtual void Line(std::uint32_t color, double ax, double ay, double bx, double by) = 0;
  };
  // Draws the parts of the chains whose y lies in [yLow, yHigh]. `drawnY` holds, per group, the y up
  // to which it was drawn before (it grows with the groups; new ones start at -infinity): drawing
  // starts a pixel before it, so a picture can be brought up to date with what was added since, and
  // it is set to the newest y drawn.
  void Draw(const Pixels& pixels, double yLow, double yHigh, std::vector<double>* drawnY, Sink& sink) const;

  // Memory held by the chains, and the level from which every span is kept (0: everything).
  std::size_t Bytes() const;
  // Memory taken from the system for the envelopes' spans (in use or kept for reuse).
  std::size_t PoolBytes() const { return pool_->Bytes(); }
  int KeptLevel() const { return kept_; }

 private:
  struct HandleRun {
    int first, stride, count;
  };
  struct Chain {
    std::uint32_t color;
    int group;
    Envelope values;
    double lastX, lastY;
    int firstPlotRows;  // rows of the chain's first plot (2 for a segment)
    std::vector<HandleRun> handles;
    bool open;     // may still be continued
    bool removed;  // given back
  };
  struct Group {
    Envelope keys;  // y of each row
    double newest;  // y of the newest row
    std::vector<int> chains;
  };
  // Ends of runs not yet chained, by colour and point: how many segments each has run for. Open
  // addressing in a table of fixed size, emptied when it fills (what it forgets only starts late).
  class Runs {
   public:
    int Take(std::uint32_t color, double x, double y);  // the run ending there (0 if none), removed
    void Put(std::uint32_t color, double x, double y, int length);
    void Clear();

   private:
    struct Entry {
      std::uint64_t x, y;
      std::uint32_t color;
      int length;  // 0: free
    };
    std::size_t Slot(std::uint32_t color, std::uint64_t x, std::uint64_t y) const;
    std::vector<Entry> table_;
    std::size_t used_ = 0;
  };
  // A span of a group's rows to draw: where its first and last y fall (row coordinates, unrounded).
  struct Item {
    int level;
    std::int64_t index;
    double yA, yB;
  };

  int Match(std::uint32_t color, double x, double y);
  bool Continue(int chain, int handle, double x, double y);
  bool Start(int handle, const double* x, const double* y, int count, std::uint32_t color);
  static void AddHandle(Chain& chain, int handle);
  bool HoldsHandle(const Chain& chain, int handle, int* ordinal) const;
  int HandleAt(const Chain& chain, int ordinal) const;
  void Limit();
  void Visit(const Envelope& keys, int level, std::int64_t index, double yLow, double yHigh, const Pixels& pixels,
             std::vector<Item>* items) const;
  void DrawChain(const Chain& chain, const Envelope& keys, const std::vector<Item>& items, const Pixels& pixels,
                 Sink& sink) const;
  // The line through a chain's points or finest spans, as ForEachChain gives it.
  void Outline(const Chain& chain, std::vector<double>* x, std::vector<double>* y) const;

  std::size_t budget_;
  std::shared_ptr<EnvelopePool> pool_;  // storage of every envelope here, kept from run to run
  std::vector<Chain> chains_;
  std::vector<Group> groups_;
  std::vector<int> open_;      // chains that may still be continued, oldest first
  std::size_t predicted_ = 0;  // place in open_ of the chain the next segment most likely continues
  Runs runs_;
  std::int64_t plots_ = 0;
  std::int64_t sinceLimit_ = 0;
  int kept_ = 0;
  std::int64_t ring_ = 4096;
  mutable std::vector<Item> items_;
};

template <typename Fn>
void PlotChains::ForEachChain(Fn&& visit) const {
  std::vector<double> x, y;
  for (const Chain& chain : chains_) {
    if (chain.removed) continue;
    Outline(chain, &x, &y);
    visit(chain.color, x, y);
  }
}
