// Taking runs of segments into chains, handing plots back, and memory; drawing is in
// plot_chains_draw.cpp.
#include "platform/plot_chains.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Runs hashes and compares these bits, so equal keys are sure to hash alike. Under plain == the
// values 0.0 and -0.0 would be equal yet land in different slots.
std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }
bool Same(double a, double b) { return Bits(a) == Bits(b); }

// The point frequency is not looked at, since without a point style there are no marks for it to
// space.
bool Chainable(const PlotStyle& style) {
  return style.plotStyle == VAL_THIN_LINE && style.pointStyle == VAL_NO_POINT && style.lineStyle == VAL_SOLID;
}

// Must be a power of two: Slot and the probing loops wrap round with size - 1 as a bit mask.
constexpr std::size_t kRunSlots = 4096;
// Memory is looked at every so many rows added.
constexpr std::int64_t kLimitEvery = 4096;
// The newest spans each level below the kept one holds: a screen's height or more.
constexpr std::int64_t kMinRing = 256, kMaxRing = 4096;
// How many of the newest groups a new chain may join.
constexpr int kGroupsSearched = 4;

}  // namespace

// ---- ends of runs ----

std::size_t PlotChains::Runs::Slot(std::uint32_t color, std::uint64_t x, std::uint64_t y) const {
  // The multiplications carry the mixing into the high bits, so the slot is taken from there: the
  // shift by 40 leaves 24 bits, of which the mask keeps 12 for 4096 slots.
  std::uint64_t h = x * 0x9E3779B97F4A7C15ull ^ std::rotl(y * 0xC2B2AE3D27D4EB4Full, 29) ^ color;
  h ^= h >> 31;
  return static_cast<std::size_t>(h * 0xBF58476D1CE4E5B9ull >> 40) & (table_.size() - 1);
}

// Looks up the run ending at this point in this colour and removes it, returning its length, or 0
// when there is none. The caller puts the run back under its new end.
int PlotChains::Runs::Take(std::uint32_t color, double x, double y) {
  // Also covers the table before the first Put, when it has no slots and size - 1 would wrap.
  if (used_ == 0) return 0;
  const std::uint64_t bx = Bits(x), by = Bits(y);
  const std::size_t mask = table_.size() - 1;
  std::size_t i = Slot(color, bx, by);
  // Length 0 marks a free slot. The search is sure to meet one because Put never lets the table
  // get more than half full.
  for (; table_[i].length != 0; i = (i + 1) & mask) {
    const Entry& e = table_[i];
    if (e.x == bx && e.y == by && e.color == color) break;
  }
  const int length = table_[i].length;
  if (length == 0) return 0;
  // Linear probing: entries after the hole that belong before it move into it.
  for (std::size_t j = (i + 1) & mask; table_[j].length != 0; j = (j + 1) & mask) {
    const std::size_t home = Slot(table_[j].color, table_[j].x, table_[j].y);
    // An entry may stay if its home slot lies after the hole, up to where it sits, counted round
    // the table's end. With the hole at 5, an entry at 6 whose home is 5 has to move, since a
    // search from 5 would stop at the hole; one whose home is 6 stays.
    const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (!between) {
      table_[i] = table_[j];
      i = j;
    }
  }
  table_[i].length = 0;
  --used_;
  return length;
}

// Length must be above 0, as 0 means a free slot. A second run ending at the same point in the
// same colour replaces the first one's length.
void PlotChains::Runs::Put(std::uint32_t color, double x, double y, int length) {
  if (table_.empty()) table_.assign(kRunSlots, Entry{0, 0, 0, 0});
  // A table half full (2048 entries) is emptied rather than grown. The runs in it merely start
  // counting again, so their chains begin later.
  if (used_ >= table_.size() / 2) Clear();
  const std::uint64_t bx = Bits(x), by = Bits(y);
  const std::size_t mask = table_.size() - 1;
  std::size_t i = Slot(color, bx, by);
  for (; table_[i].length != 0; i = (i + 1) & mask) {
    if (table_[i].x == bx && table_[i].y == by && table_[i].color == color) {
      table_[i].length = length;
      return;
    }
  }
  table_[i] = Entry{bx, by, color, length};
  ++used_;
}

void PlotChains::Runs::Clear() {
  for (Entry& e : table_) e.length = 0;
  used_ = 0;
}

// ---- chains ----

PlotChains::PlotChains(std::size_t budget) : budget_(budget), pool_(std::make_shared<EnvelopePool>()) {}

// Goes back to full detail as well: kept_ and ring_ lose the coarsening that Limit has built up.
// The pool and the budget stay.
void PlotChains::Clear() {
  chains_.clear();
  groups_.clear();
  open_.clear();
  predicted_ = 0;
  runs_.Clear();
  plots_ = 0;
  sinceLimit_ = 0;
  kept_ = 0;
  ring_ = kMaxRing;
}

// True means the chains have taken the plot over under its handle; false means they do not hold
// it. A two-point plot first tries to continue an open chain, then counts towards a run that may
// become one.
bool PlotChains::Offer(int handle, const double* x, const double* y, int count, const PlotStyle& style,
                       std::uint32_t color) {
  if (!x || !y || !Chainable(style)) return false;
  if (count != 2) {
    if (count < kChainAfter) return false;
    // Rows must be finite and their y must never fall, because Bounds reads the smallest and
    // largest y from a chain's two ends. Equal neighbours are allowed.
    for (int i = 0; i < count; ++i) {
      if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || (i > 0 && y[i] < y[i - 1])) return false;
    }
    return Start(handle, x, y, count, color);
  }
  if (!std::isfinite(x[0]) || !std::isfinite(x[1]) || !std::isfinite(y[0]) || !std::isfinite(y[1])) return false;
  const bool rising = y[1] >= y[0];
  const int matched = Match(color, x[0], y[0]);
  if (matched >= 0) {
    if (rising && Continue(matched, handle, x[1], y[1])) return true;
    // The run turned back (or left its rows): its chain ends here.
    chains_[static_cast<std::size_t>(matched)].open = false;
    // The search always succeeds, since Match returned an element of open_. Erasing shifts later
    // positions, which is harmless: predicted_ is only a starting point for searches and is taken
    // modulo the size.
    open_.erase(std::find(open_.begin(), open_.end(), matched));
    // The run was already long enough for a chain, so a rising segment starts the next one at once
    // without being counted again in runs_.
    return rising && Start(handle, x, y, 2, color);
  }
  // The run's end moves with each segment, so the old entry is taken out and, unless a chain
  // starts, put back under the new end. A falling segment drops the run altogether.
  int length = runs_.Take(color, x[0], y[0]);
  if (!rising) return false;
  ++length;
  // Only this segment enters the new chain; the earlier ones of the run were already answered with
  // false. If Start refuses, the length is stored again and the next segment makes another
  // attempt.
  if (length >= kChainAfter && Start(handle, x, y, 2, color)) return true;
  runs_.Put(color, x[1], y[1], length);
  return false;
}

// Takes one row for several chains of a group at once, all or nothing. Everything is checked
// before the first append, so after false the chains are unchanged and the segments can still go
// through Offer singly.
bool PlotChains::OfferRow(int firstHandle, const double* x0, const double* x1, const std::uint32_t* colors, int count,
                          double y0, double y1) {
  const std::size_t n = open_.size();
  if (count < 1 || n < static_cast<std::size_t>(count) || !std::isfinite(y0) || !std::isfinite(y1) || !(y1 >= y0)) {
    return false;
  }
  // The chain Offer would match the first segment with; each further one it would match with the open
  // chain after the one before (the first it looks at), if that one goes on there.
  std::size_t start = n;
  for (std::size_t k = 0; k < n && start == n; ++k) {
    const std::size_t i = (predicted_ + k) % n;
    const Chain& chain = chains_[static_cast<std::size_t>(open_[i])];
    if (chain.color == colors[0] && Same(chain.lastX, x0[0]) && Same(chain.lastY, y0)) start = i;
  }
  if (start == n) return false;
  const int group = chains_[static_cast<std::size_t>(open_[start])].group;
  Group& rows = groups_[static_cast<std::size_t>(group)];
  const std::int64_t end = rows.keys.EndRow();
  for (int k = 0; k < count; ++k) {
    std::size_t i = start + static_cast<std::size_t>(k);
    if (i >= n) i -= n;
    const Chain& chain = chains_[static_cast<std::size_t>(open_[i])];
    // Each chain must end level with the group's keys, so that this row is new to all of them and
    // its y need be appended only once. A chain lagging behind is left to Continue.
    if (chain.group != group || chain.values.EndRow() != end || chain.color != colors[k] || !Same(chain.lastX, x0[k]) ||
        !Same(chain.lastY, y0) || !std::isfinite(x0[k]) || !std::isfinite(x1[k])) {
      return false;
    }
  }
  rows.keys.Append(y1);
  rows.newest = y1;
  for (int k = 0; k < count; ++k) {
    std::size_t i = start + static_cast<std::size_t>(k);
    // One subtraction is enough, as start is below n and count is at most n; for the same reason
    // no chain is visited twice.
    if (i >= n) i -= n;
    Chain& chain = chains_[static_cast<std::size_t>(open_[i])];
    chain.values.Append(x1[k]);
    chain.lastX = x1[k];
    chain.lastY = y1;
    AddHandle(chain, firstHandle + k);
    ++plots_;
    if (++sinceLimit_ >= kLimitEvery) {
      sinceLimit_ = 0;
      Limit();
    }
  }
  const std::size_t last = start + static_cast<std::size_t>(count) - 1;
  // Points just after the last chain used: with n = 4, start = 3 and count = 2, last is 4, which
  // wraps to 0, and the next search begins at 1.
  predicted_ = (last >= n ? last - n : last) + 1;
  return true;
}

int PlotChains::Match(std::uint32_t color, double x, double y) {
  // The XY graph draws its traces in the same order for every bin: the chain after the last one
  // continued is nearly always the one.
  const std::size_t n = open_.size();
  // Starts at the predicted position and goes once round, so a wrong prediction costs time but not
  // a match. With no open chains the loop, and its modulo by n, is skipped.
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (predicted_ + k) % n;
    const Chain& chain = chains_[static_cast<std::size_t>(open_[i])];
    if (chain.color == color && Same(chain.lastX, x) && Same(chain.lastY, y)) {
      predicted_ = i + 1;
      return open_[i];
    }
  }
  return -1;
}

// Adds one point to a chain, or returns false with nothing changed. The first chain to reach a row
// writes its y into the group's keys; the others must bring the same y. With keys ending at row
// 10, the first trace appends row 10, and the next finds its own row 10 equal to rows - 1 and
// compares with newest.
bool PlotChains::Continue(int index, int handle, double x, double y) {
  Chain& chain = chains_[static_cast<std::size_t>(index)];
  Group& group = groups_[static_cast<std::size_t>(chain.group)];
  const std::int64_t row = chain.values.EndRow(), rows = group.keys.EndRow();
  if (row == rows) {
    group.keys.Append(y);
    group.newest = y;
  } else if (!(row == rows - 1 ? group.newest == y
                               : row < rows && group.keys.Held(0, row) && group.keys.Value(row) == y)) {
    return false;  // another chain of the run put a different y in this row
  }
  chain.values.Append(x);
  chain.lastX = x;
  chain.lastY = y;
  AddHandle(chain, handle);
  ++plots_;
  if (++sinceLimit_ >= kLimitEvery) {
    sinceLimit_ = 0;
    Limit();
  }
  return true;
}

bool PlotChains::Start(int handle, const double* x, const double* y, int count, std::uint32_t color) {
  // Removed chains count too, because their slots remain until Clear.
  if (chains_.size() >= kMaxChains) return false;
  // The rows of a run whose newest row has this segment's first y (or, when other traces of the bin
  // have gone on already, whose last two rows are the segment's two y); else rows of its own.
  int group = -1;
  std::int64_t start = 0;
  const int groups = static_cast<int>(groups_.size());
  for (int g = groups - 1; count == 2 && g >= 0 && g >= groups - kGroupsSearched && group < 0; --g) {
    const Envelope& keys = groups_[static_cast<std::size_t>(g)].keys;
    const std::int64_t end = keys.EndRow();
    // With keys 1, 2, 3, a segment from 3 to 4 starts at row 2 and appends one key; a segment from
    // 2 to 3 takes the branch below, starts at row 1 and appends none.
    if (end >= 1 && keys.Held(0, end - 1) && keys.Value(end - 1) == y[0]) {
      group = g;
      start = end - 1;
    } else if (end >= 2 && keys.Held(0, end - 2) && keys.Value(end - 2) == y[0] && keys.Value(end - 1) == y[1]) {
      group = g;
      start = end - 2;
    }
  }
  if (group < 0) {
    groups_.push_back(Group{Envelope(0, kept_, ring_, pool_), 0.0, {}});
    group = groups;
  }
  // Taken only after the push_back above, which may move the groups in memory.
  Group& rows = groups_[static_cast<std::size_t>(group)];
  const int id = static_cast<int>(chains_.size());
  chains_.push_back(
      Chain{color, group, Envelope(start, kept_, ring_, pool_), x[count - 1], y[count - 1], count, {}, true, false});
  Chain& chain = chains_.back();
  for (int i = 0; i < count; ++i) {
    // Rows shared with the joined group already have their key, so only those past its end are
    // appended.
    if (start + i == rows.keys.EndRow()) {
      rows.keys.Append(y[i]);
      rows.newest = y[i];
    }
    chain.values.Append(x[i]);
  }
  AddHandle(chain, handle);
  ++plots_;
  rows.chains.push_back(id);
  open_.push_back(id);
  return true;
}

// Stores handles as runs of first, stride and count, since several traces drawn in turn give each
// chain every n-th handle. 10, 13, 16 become one run with stride 3; a following 20 is not the
// expected 19 and opens a new run.
void PlotChains::AddHandle(Chain& chain, int handle) {
  if (!chain.handles.empty()) {
    HandleRun& run = chain.handles.back();
    if (run.count == 1 && handle > run.first) {
      run.stride = handle - run.first;
      run.count = 2;
      return;
    }
    if (run.count > 1 && handle == run.first + run.stride * run.count) {
      ++run.count;
      return;
    }
  }
  chain.handles.push_back(HandleRun{handle, 0, 1});
}

bool PlotChains::HoldsHandle(const Chain& chain, int handle, int* ordinal) const {
  int base = 0;
  for (const HandleRun& run : chain.handles) {
    const int offset = handle - run.first;
    // A run of one handle has stride 0, so it must be tested without dividing. For first 10,
    // stride 3, count 3, handle 16 has offset 6 and is number 2 of the run.
    if (run.count == 1 ? offset == 0 : offset >= 0 && offset % run.stride == 0 && offset / run.stride < run.count) {
      *ordinal = base + (run.count == 1 ? 0 : offset / run.stride);
      return true;
    }
    base += run.count;
  }
  return false;
}

// The inverse of HoldsHandle: gives the handle of the chain's plot number `ordinal`, counted from
// 0, or 0 past the end.
int PlotChains::HandleAt(const Chain& chain, int ordinal) const {
  for (const HandleRun& run : chain.handles) {
    if (ordinal < run.count) return run.first + run.stride * ordinal;
    ordinal -= run.count;
  }
  return 0;
}

// Taking one plot out dissolves its whole chain: the others are appended to `rest` as separate
// plots with their old handles, in the order they were added.
PlotChains::Removal PlotChains::Remove(int handle, std::vector<Plain>* rest) {
  for (std::size_t c = 0; c < chains_.size(); ++c) {
    Chain& chain = chains_[c];
    int ordinal = 0;
    if (chain.removed || !HoldsHandle(chain, handle, &ordinal)) continue;
    const Envelope& keys = groups_[static_cast<std::size_t>(chain.group)].keys;
    const std::int64_t first = chain.values.FirstRow();
    // Once the first row is no longer held exactly, the separate plots cannot be rebuilt, so the
    // chain is left as it was.
    if (!chain.values.Held(0, first) || !keys.Held(0, first)) return Removal::Summarised;
    int plots = 0;
    for (const HandleRun& run : chain.handles) plots += run.count;
    for (int k = 0; k < plots; ++k) {
      if (k == ordinal) continue;
      Plain plain{HandleAt(chain, k), chain.color, {}, {}};
      // The first plot is the chain's first points; each later one joins the point before to its own.
      const std::int64_t from = k == 0 ? first : first + chain.firstPlotRows - 2 + k;
      const std::int64_t to = k == 0 ? first + chain.firstPlotRows : from + 2;
      for (std::int64_t r = from; r < to; ++r) {
        plain.x.push_back(chain.values.Value(r));
        plain.y.push_back(keys.Value(r));
      }
      rest->push_back(std::move(plain));
    }
    plots_ -= plots;
    // The slot itself stays in chains_, because open_ and the groups refer to chains by index.
    chain.removed = true;
    chain.open = false;
    chain.values = Envelope();
    chain.handles = {};
    const int id = static_cast<int>(c);
    if (auto it = std::find(open_.begin(), open_.end(), id); it != open_.end()) open_.erase(it);
    auto& members = groups_[static_cast<std::size_t>(chain.group)].chains;
    members.erase(std::find(members.begin(), members.end(), id));
    return Removal::Released;
  }
  return Removal::NotHere;
}

// Counts rows, so a point shared by two successive plots counts once: three joined segments make 4
// points.
std::int64_t PlotChains::PointCount() const {
  std::int64_t points = 0;
  for (const Chain& chain : chains_) points += chain.values.EndRow() - chain.values.FirstRow();
  return points;
}

// Widens the given bounds without resetting them. Where keys are summarised, the span around an
// end row may reach beyond the chain, so the y range can come out too wide but not too narrow.
void PlotChains::Bounds(plot_rules::DataBounds* x, plot_rules::DataBounds* y) const {
  for (const Chain& chain : chains_) {
    if (chain.removed || chain.values.IsEmpty()) continue;
    const Envelope& values = chain.values;
    const Envelope::Span all = values.At(values.TopLevel(), values.FirstSpan(values.TopLevel()));
    x->Add(all.min);
    x->Add(all.max);
    // y never goes back along a chain: its first and last rows hold its smallest and largest.
    const Envelope& keys = groups_[static_cast<std::size_t>(chain.group)].keys;
    for (std::int64_t row : {values.FirstRow(), values.EndRow() - 1}) {
      const int level = keys.FinestLevel(row);
      const Envelope::Span k = keys.At(level, row >> level);
      y->Add(row == values.FirstRow() ? k.min : k.max);
    }
  }
}

void PlotChains::Outline(const Chain& chain, std::vector<double>* x, std::vector<double>* y) const {
  x->clear();
  y->clear();
  const Envelope& values = chain.values;
  const Envelope& keys = groups_[static_cast<std::size_t>(chain.group)].keys;
  for (std::int64_t r = values.FirstRow(); r < values.EndRow();) {
    const int level = values.FinestLevel(r);
    const std::int64_t index = r >> level;
    // The keys may be held more coarsely at this row than the chain's values, so the search climbs
    // until it meets a held level or the top.
    int keyLevel = level;
    while (keyLevel < keys.TopLevel() && !keys.Held(keyLevel, r >> keyLevel)) ++keyLevel;
    const Envelope::Span k = keys.At(keyLevel, r >> keyLevel);
    if (level == 0) {
      x->push_back(values.Value(r));
      y->push_back(keyLevel == 0 ? k.min : k.max);
      ++r;
      continue;
    }
    const Envelope::Span v = values.At(level, index);
    // A summarised span becomes two points, its smallest x at the lower y and its largest at the
    // upper, which keeps its extent but not its shape.
    x->push_back(v.min);
    y->push_back(k.min);
    x->push_back(v.max);
    y->push_back(k.max);
    // Jumps to the first row of the next span: from row 37 at level 4, index is 2 and r becomes
    // 48.
    r = (index + 1) << level;
  }
}

// Uses capacities rather than sizes, so reserved but unused room counts against the budget too.
std::size_t PlotChains::Bytes() const {
  std::size_t bytes = chains_.capacity() * sizeof(Chain) + groups_.capacity() * sizeof(Group);
  for (const Chain& chain : chains_) bytes += chain.values.Bytes() + chain.handles.capacity() * sizeof(HandleRun);
  for (const Group& group : groups_) bytes += group.keys.Bytes() + group.chains.capacity() * sizeof(int);
  return bytes;
}

// Coarsens all chains and keys together, step by step, until they fit the budget or kept_ reaches
// 62. The new kept_ and ring_ remain in force, so chains started later begin with them.
void PlotChains::Limit() {
  std::size_t total = Bytes();
  while (total > budget_ && kept_ < 62) {
    kept_ = Envelope::CoarserKept(kept_);
    // The rings of the written levels below the kept one (the rows, level 4, 6, ...) take a quarter of
    // the budget at most.
    std::size_t columns = groups_.size();
    for (const Chain& chain : chains_) columns += chain.removed ? 0 : 1;
    const std::size_t rings = static_cast<std::size_t>(kept_ / 2);
    const std::size_t perRing = budget_ / 4 / (std::max<std::size_t>(columns, 1) * rings * sizeof(Envelope::Span));
    // Rounding down and both clamp limits give powers of two. For example, a budget of 16 MiB, 100
    // columns, kept_ 8 and spans of 16 bytes would give 4194304 / 6400 = 655, rounded down to 512.
    ring_ = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::bit_floor(std::max<std::size_t>(perRing, 1))),
                                     kMinRing, kMaxRing);
    for (Group& group : groups_) group.keys.Limit(kept_, ring_);
    for (Chain& chain : chains_) chain.values.Limit(kept_, ring_);
    total = Bytes();
  }
}
