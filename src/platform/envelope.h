// One column of a long recording, summarised at several resolutions, as audio editors and logic
// analysers keep their sample pyramids: a value per row (a bin), and at every level k >= 1 the smallest
// and largest value of each span of 2^k rows (span i of level k holds rows [i * 2^k, (i + 1) * 2^k)).
// A picture of any stretch of the column at any zoom then costs the spans that cover its pixels, not
// the rows behind them.
//
// What is held: every span of the levels from `KeptLevel()` up, and of each level below it only the
// newest `RingSpans()` spans (level 0: the newest rows at full resolution). With the kept level at 0
// every row is held. Memory is thus bounded by the caller's choice of the two, whatever the length of
// the column; raising the kept level roughly halves what the column holds.
//
// Rows are numbered from `FirstRow()` (a column may start in the middle of a table whose rows it shares
// with other columns); the spans that hold it are aligned on row 0, so the first one may hold fewer
// rows. Appending a row costs O(1) amortised (a span is written when it is complete) and allocates
// only while a level's storage grows: a held ring, once full, overwrites its oldest span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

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

  explicit Envelope(std::int64_t firstRow = 0, int keptLevel = 0, std::int64_t ringSpans = 4096);

  // Appends the next row's value (finite: the caller keeps other values out).
  void Append(double value);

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

  // From now on keeps every span of the levels from `keptLevel` up and the newest `ringSpans` (a power
  // of two) of each level below; what the levels below held beyond that is let go at once.
  void Limit(int keptLevel, std::int64_t ringSpans);
  int KeptLevel() const { return kept_; }
  std::int64_t RingSpans() const { return ring_; }

  // Bytes held for the column's values and spans.
  std::size_t Bytes() const;

 private:
  // Spans [Begin, End) of one level in a ring of a power-of-two size, indexed by span number. With a
  // limit the ring, once that size, overwrites its oldest span; without one it doubles when full.
  template <typename T>
  class Ring {
   public:
    explicit Ring(std::int64_t start = 0) : begin_(start), end_(start) {}
    void Push(const T& value, std::int64_t limit);
    void Shrink(std::int64_t limit);
    const T& operator[](std::int64_t index) const { return data_[static_cast<std::size_t>(index) & mask_]; }
    std::int64_t Begin() const { return begin_; }
    std::int64_t End() const { return end_; }
    std::size_t Bytes() const { return (data_ ? mask_ + 1 : 0) * sizeof(T); }

   private:
    void Reallocate(std::size_t capacity);
    std::unique_ptr<T[]> data_;
    std::size_t mask_ = 0;
    std::int64_t begin_, end_;
  };
  // A span as stored: no initialisers, so that fresh storage is not written before it is used.
  struct Stored {
    double min, max;
  };

  std::int64_t LimitOf(int level) const { return level < kept_ ? ring_ : 0; }

  std::int64_t first_, end_;
  int kept_ = 0;
  std::int64_t ring_ = 1;
  Ring<double> rows_;
  std::vector<Ring<Stored>> levels_;  // levels_[k - 1]: complete spans of level k
  std::vector<Span> partial_;         // partial_[k - 1]: rows of level k's incomplete span not yet in a
                                      // complete span of level k - 1 (see Append)
};
