// One column of a long recording, summarised at several resolutions, as audio editors and logic
// analysers keep their sample pyramids: a value per row (a bin), and at every level k >= 1 the smallest
// and largest value of each span of 2^k rows (span i of level k holds rows [i * 2^k, (i + 1) * 2^k)).
// A picture of any stretch of the column at any zoom then costs the spans that cover its pixels, not
// the rows behind them.
//
// Not every level is written down: the rows (level 0), level 4 and every second level above it. A span
// of the levels between is made when asked for, from its halves (levels 1 to 3 from the rows): at most
// a few spans to combine, for a column that holds a third of the spans it would otherwise.
//
// What is held: every span of the levels from `KeptLevel()` up, and of each written level below it
// only the newest `RingSpans()` spans (level 0: the newest rows at full resolution). With the kept
// level at 0 every row is held. Memory is thus bounded by the caller's choice of the two, whatever the
// length of the column: about 9.3 bytes a row with every row kept, 1.3 from level 4, a quarter of that
// for each step of two levels above.
//
// Rows are numbered from `FirstRow()` (a column may start in the middle of a table whose rows it shares
// with other columns); the spans that hold it are aligned on row 0, so the first one may hold fewer
// rows. Appending a row costs O(1) amortised (spans are written for a batch of rows at once); storage comes
// in chunks from a pool (platform/envelope_pool.h), to which a ring gives back its oldest chunk as it
// takes a new one, so a column in its steady state allocates nothing.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/envelope_pool.h"

class Envelope {
 public:
  // Smallest and largest value of a set of rows; empty (min > max) when it holds none.
  struct Span {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    bool Empty() const { return !(min <= max); }
    void Add(double v) {
      if (v < min) min = v;
      if (v > max) max = v;
    }
    void Add(const Span& s) {
      if (s.min < min) min = s.min;
      if (s.max > max) max = s.max;
    }
  };

  // `pool`: where the spans are kept (shared with the other columns of a chart); null for a pool of
  // the column's own.
  explicit Envelope(std::int64_t firstRow = 0, int keptLevel = 0, std::int64_t ringSpans = 4096,
                    std::shared_ptr<EnvelopePool> pool = nullptr);

  // Appends the next row's value (finite: the caller keeps other values out).
  void Append(double value) {
    rows_.Push(value, LimitOf(0));
    if ((++end_ & (kBatch - 1)) == 0) Summarise();
  }

  std::int64_t FirstRow() const { return first_; }
  // One past the last row appended.
  std::int64_t EndRow() const { return end_; }
  bool IsEmpty() const { return end_ == first_; }

  // The level at which a single span holds every row (0 for a single row).
  int TopLevel() const;
  // Span indices of `level` that hold rows of the column: [FirstSpan, LastSpan].
  std::int64_t FirstSpan(int level) const { return first_ >> level; }
  std::int64_t LastSpan(int level) const { return (end_ - 1) >> level; }

  // Whether span `index` of `level` is held (level 0: the row's value).
  bool Held(int level, std::int64_t index) const;
  // The smallest and largest value of the span's rows; the span must be held.
  Span At(int level, std::int64_t index) const;
  // The value of a row held at level 0.
  double Value(std::int64_t row) const;
  // The finest level at which the span holding `row` is held (TopLevel() at the latest).
  int FinestLevel(std::int64_t row) const;

  // From now on keeps every span of the levels from `keptLevel` up (raised to a written level: 0, 4,
  // 6, 8, ...) and the newest `ringSpans` (a power of two) of each written level below; what those
  // held beyond that is let go at once.
  void Limit(int keptLevel, std::int64_t ringSpans);
  // The kept level after `kept` that lets go of more: 4 after 0, then every second level.
  static int CoarserKept(int kept) { return kept < kFirstWritten ? kFirstWritten : WrittenAtOrAbove(kept + 1); }
  int KeptLevel() const { return kept_; }
  std::int64_t RingSpans() const { return ring_; }

  // Bytes held for the column's values and spans.
  std::size_t Bytes() const;

 private:
  // Spans [Begin, End) of one level, indexed by span number. A short level lives in a small buffer of
  // its own; a long one in chunks of the pool. With a limit, spans older than the newest `limit` are
  // let go (a chunk at a time: a few more may stay); without one the level grows.
  template <typename T>
  class Ring {
   public:
    Ring(EnvelopePool* pool, std::int64_t start) : pool_(pool), begin_(start), end_(start) {}
    Ring(Ring&& other) noexcept;
    Ring& operator=(Ring&& other) noexcept;
    ~Ring() { Release(); }

    void Push(const T& value, std::int64_t limit) {
      if (tail_ && (end_ & (kChunk - 1)) != 0) {
        tail_[end_ & (kChunk - 1)] = value;
        ++end_;
        return;
      }
      Grow(value, limit);
    }
    void Shrink(std::int64_t limit);
    const T& operator[](std::int64_t index) const {
      if (!chunks_.empty()) {
        return chunks_[static_cast<std::size_t>((index >> kShift) - base_)][index & (kChunk - 1)];
      }
      return small_[static_cast<std::size_t>(index) & mask_];
    }
    std::int64_t Begin() const { return begin_; }
    std::int64_t End() const { return end_; }
    std::size_t Bytes() const;
    // Spans [from, from + count) where they lie one after the other in memory (held, and within one
    // chunk or without wrapping round the small ring); else null.
    const T* Contiguous(std::int64_t from, std::int64_t count) const {
      if (from < begin_ || from + count > end_) return nullptr;
      if (!chunks_.empty()) {
        if ((from >> kShift) != ((from + count - 1) >> kShift)) return nullptr;
        return &(*this)[from];
      }
      const std::size_t start = static_cast<std::size_t>(from) & mask_;
      return start + static_cast<std::size_t>(count) <= mask_ + 1 ? &small_[start] : nullptr;
    }

   private:
    static constexpr std::int64_t kChunk = static_cast<std::int64_t>(EnvelopePool::kChunkBytes / sizeof(T));
    static constexpr int kShift = std::countr_zero(static_cast<std::uint64_t>(kChunk));
    void Grow(const T& value, std::int64_t limit);
    void Resize(std::size_t capacity);
    void ToChunks();
    void Trim(std::int64_t limit);
    void Release();

    EnvelopePool* pool_;
    std::unique_ptr<T[]> small_;  // before chunks: a ring of mask_ + 1 spans
    std::size_t mask_ = 0;
    std::vector<T*> chunks_;  // chunks_[i] holds spans of chunk number base_ + i (null once let go)
    std::size_t head_ = 0;    // chunks_[head_] is the oldest still held
    std::int64_t base_ = 0;
    T* tail_ = nullptr;  // the chunk the next span goes into, when it has room
    std::int64_t begin_, end_;
  };
  // A span as stored: no initialisers, so that fresh storage is not written before it is used.
  struct Stored {
    double min, max;
  };

  // Spans are written a batch of rows at a time; the spans of the newest rows are made when asked for.
  static constexpr std::int64_t kBatch = 64;
  static constexpr int kFirstWritten = 4;
  static bool Written(int level) { return level == 0 || (level >= kFirstWritten && (level - kFirstWritten) % 2 == 0); }
  static int WrittenAtOrAbove(int level) {
    if (level <= 0) return 0;
    if (level <= kFirstWritten) return kFirstWritten;
    return level + (level - kFirstWritten) % 2;
  }
  // levels_[Slot(level)] holds written level `level` >= kFirstWritten.
  static std::size_t Slot(int level) { return static_cast<std::size_t>((level - kFirstWritten) / 2); }
  void Summarise();
  // The smallest and largest of the rows of span `index` of `level`, which are all held.
  Span FromRows(int level, std::int64_t index) const;
  std::int64_t LimitOf(int level) const { return level < kept_ ? ring_ : 0; }

  std::shared_ptr<EnvelopePool> pool_;  // first: the rings give their chunks back to it
  std::int64_t first_, end_;
  int kept_ = 0;
  std::int64_t ring_ = 1;
  Ring<double> rows_;
  std::vector<Ring<Stored>> levels_;  // the written levels from 4 up, to the last batch (see Slot)
};
