// Drawing the chains of a graph control from their envelopes.
//
// For each group the key column (the y of its rows) is walked from its top span down: a span whose
// y falls within one pixel row is taken whole, one that spreads over more rows is split into its two
// halves while they are held. That gives, in order of y, the spans to draw, each within a row or
// (where only a coarse span is held) over a few rows. Each chain of the group then draws, per row, a
// run from the smallest to the largest x of the spans in that row, and a line from each row's run to
// the next, as the segments between them would: what a picture of every segment shows at that zoom.
// Where the rows hold single points (zoomed in), the runs and lines are those segments themselves.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/plot_chains.h"

namespace {

// A row coordinate rounded to its pixel; rows far outside any picture stay far outside it, within int.
int Round(double v) { return static_cast<int>(std::floor(std::clamp(v, -1e9, 1e9) + 0.5)); }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

void PlotChains::Visit(const Envelope& keys, int level, std::int64_t index, double yLow, double yHigh,
                       const Pixels& pixels, std::vector<Item>* items) const {
  const Envelope::Span k = keys.At(level, index);
  if (k.max < yLow || k.min > yHigh) return;
  const double yA = pixels.yOrigin + pixels.yScale * k.min, yB = pixels.yOrigin + pixels.yScale * k.max;
  const int rowA = Round(yA), rowB = Round(yB);
  if (level > 0 && rowA != rowB) {
    const std::int64_t first = std::max(2 * index, keys.FirstSpan(level - 1));
    const std::int64_t last = std::min(2 * index + 1, keys.LastSpan(level - 1));
    bool held = true;
    for (std::int64_t c = first; c <= last; ++c) held = held && keys.Held(level - 1, c);
    if (held) {
      for (std::int64_t c = first; c <= last; ++c) Visit(keys, level - 1, c, yLow, yHigh, pixels, items);
      return;
    }
  }
  items->push_back(Item{level, index, yA, yB});
}

void PlotChains::Draw(const Pixels& pixels, double yLow, double yHigh, std::vector<double>* drawnY, Sink& sink) const {
  if (drawnY->size() < groups_.size()) drawnY->resize(groups_.size(), -std::numeric_limits<double>::infinity());
  const double pixelY = std::abs(1.0 / pixels.yScale);
  if (!std::isfinite(pixelY) || !std::isfinite(pixels.xScale)) return;
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const Group& group = groups_[g];
    const Envelope& keys = group.keys;
    if (keys.IsEmpty() || group.chains.empty()) continue;
    const double from = std::max(yLow, (*drawnY)[g] - 2 * pixelY);
    (*drawnY)[g] = keys.Value(keys.EndRow() - 1);
    if (from > yHigh) continue;
    items_.clear();
    const int top = keys.TopLevel();
    Visit(keys, top, keys.FirstSpan(top), from, yHigh, pixels, &items_);
    for (int c : group.chains) DrawChain(chains_[static_cast<std::size_t>(c)], keys, items_, pixels, sink);
  }
}

void PlotChains::DrawChain(const Chain& chain, const Envelope& keys, const std::vector<Item>& items,
                           const Pixels& pixels, Sink& sink) const {
  const Envelope& values = chain.values;
  const std::int64_t first = values.FirstRow(), end = values.EndRow();
  if (first >= end) return;
  // The run of the row being gathered: its columns, and (where it ends in a single point) that point.
  struct Run {
    bool valid = false;
    int row = 0;
    double a = 0, b = 0;
    double y = 0;     // row coordinate of its last point, unrounded where known
    double last = 0;  // column of its last point, NaN when it ends in a span
  } run;
  // Joins the run to what comes next, at (column range a..b, row y), starting at `point` if a single
  // point: as the segment from the run's last point to the next first point would.
  auto join = [&](double a, double b, double y, double point) {
    const double from = std::isnan(run.last) ? std::clamp((a + b) / 2, run.a, run.b) : run.last;
    const double to = std::isnan(point) ? std::clamp(from, a, b) : point;
    sink.Line(chain.color, from, run.y, to, y);
  };
  int coarseLevel = -1;
  std::int64_t coarseIndex = -1;
  const int top = values.TopLevel();
  for (const Item& item : items) {
    int level = item.level;
    std::int64_t index = item.index;
    if (((index + 1) << level) <= first || (index << level) >= end) continue;
    double yA = item.yA, yB = item.yB;
    if (!values.Held(level, index)) {
      // A chain that ended earlier than its rows may hold this part only coarser: draw that span once.
      while (level < top && !values.Held(level, index)) {
        ++level;
        index >>= 1;
      }
      if (!values.Held(level, index) || (level == coarseLevel && index == coarseIndex)) continue;
      coarseLevel = level;
      coarseIndex = index;
      if (keys.Held(level, index)) {
        const Envelope::Span k = keys.At(level, index);
        yA = pixels.yOrigin + pixels.yScale * k.min;
        yB = pixels.yOrigin + pixels.yScale * k.max;
      }
    }
    const int rowA = Round(yA), rowB = Round(yB);
    const Envelope::Span v = values.At(level, index);
    double a = pixels.xOrigin + pixels.xScale * v.min, b = pixels.xOrigin + pixels.xScale * v.max;
    if (a > b) std::swap(a, b);
    const double point = level == 0 ? a : kNaN;
    if (rowA == rowB) {
      if (run.valid && run.row == rowA) {
        run.a = std::min(run.a, a);
        run.b = std::max(run.b, b);
        run.y = level == 0 ? yA : rowA;
        run.last = point;
        continue;
      }
      if (run.valid) {
        sink.Run(chain.color, run.row, run.a, run.b);
        join(a, b, level == 0 ? yA : rowA, point);
      }
      run = Run{true, rowA, a, b, level == 0 ? yA : rowA, point};
    } else {
      // Only a coarse span holds these rows: all of them, from its smallest to its largest x.
      if (run.valid) {
        sink.Run(chain.color, run.row, run.a, run.b);
        join(a, b, rowA, kNaN);
      }
      sink.Block(chain.color, std::min(rowA, rowB), std::max(rowA, rowB), a, b);
      run = Run{true, rowB, a, b, static_cast<double>(rowB), kNaN};
    }
  }
  if (run.valid) sink.Run(chain.color, run.row, run.a, run.b);
}
