/*
 * Keeps one column as a pyramid of minimum and maximum spans. Each appended row enters a ring of
 * rows, and at every 64th row number Summarise carries the completed spans upwards, each level
 * built from the one just filled below it. A query takes a stored span where there is one and
 * otherwise combines halves, so Held and At must follow the same route. Rings start as small
 * private buffers and move to pool chunks when they outgrow one chunk.
 */
#include "platform/envelope.h"

#include <algorithm>
#include <bit>

namespace {

// A ring starts this small, so that a short column costs little.
constexpr std::size_t kInitialCapacity = 16;

}  // namespace

// The source is left without chunks, so its destructor gives none back twice when levels_ grows
// and moves its rings.
template <typename T>
Envelope::Ring<T>::Ring(Ring&& other) noexcept
    : pool_(other.pool_),
      small_(std::move(other.small_)),
      mask_(other.mask_),
      chunks_(std::move(other.chunks_)),
      head_(other.head_),
      base_(other.base_),
      tail_(other.tail_),
      begin_(other.begin_),
      end_(other.end_) {
  other.chunks_.clear();
  other.tail_ = nullptr;
}

template <typename T>
Envelope::Ring<T>& Envelope::Ring<T>::operator=(Ring&& other) noexcept {
  if (this != &other) {
    // The old chunks belong to the old pool, so they go back before pool_ is replaced.
    Release();
    pool_ = other.pool_;
    small_ = std::move(other.small_);
    mask_ = other.mask_;
    chunks_ = std::move(other.chunks_);
    head_ = other.head_;
    base_ = other.base_;
    tail_ = other.tail_;
    begin_ = other.begin_;
    end_ = other.end_;
    other.chunks_.clear();
    other.tail_ = nullptr;
  }
  return *this;
}

template <typename T>
void Envelope::Ring<T>::Release() {
  for (std::size_t i = head_; i < chunks_.size(); ++i) pool_->Give(chunks_[i]);
  chunks_.clear();
  head_ = 0;
  tail_ = nullptr;
}

// The capacity must be a power of two, because a span's slot is its number masked by capacity - 1.
// Copying by number lets slots change: span 20 sits in slot 4 of 16 but in slot 20 of 32.
template <typename T>
void Envelope::Ring<T>::Resize(std::size_t capacity) {
  // `new T[n]` of a plain type leaves the storage unwritten.
  std::unique_ptr<T[]> data(new T[capacity]);
  const std::size_t mask = capacity - 1;
  begin_ = std::max(begin_, end_ - static_cast<std::int64_t>(capacity));
  for (std::int64_t i = begin_; i < end_; ++i) {
    data[static_cast<std::size_t>(i) & mask] = small_[static_cast<std::size_t>(i) & mask_];
  }
  small_ = std::move(data);
  mask_ = mask;
}

// Chunks are aligned on span numbers, so the first may be filled only in part. If end_ is itself a
// chunk boundary, the last one taken is still empty.
template <typename T>
void Envelope::Ring<T>::ToChunks() {
  base_ = begin_ >> kShift;
  const std::int64_t last = end_ >> kShift;  // the chunk that the next span goes into
  for (std::int64_t c = base_; c <= last; ++c) {
    T* chunk = static_cast<T*>(pool_->Take());
    for (std::int64_t i = std::max(begin_, c << kShift); i < std::min(end_, (c + 1) << kShift); ++i) {
      chunk[i & (kChunk - 1)] = small_[static_cast<std::size_t>(i) & mask_];
    }
    chunks_.push_back(chunk);
  }
  head_ = 0;
  tail_ = chunks_.back();
  small_.reset();
  mask_ = 0;
}

// Takes every push into a small ring, where tail_ is null, and the first of each chunk. A full
// small ring reuses its oldest slot at the limit; otherwise it doubles from 16 up to a chunk's
// size, then becomes chunks.
template <typename T>
void Envelope::Ring<T>::Grow(const T& value, std::int64_t limit) {
  if (chunks_.empty()) {
    const std::size_t capacity = small_ ? mask_ + 1 : 0;
    if (static_cast<std::size_t>(end_ - begin_) < capacity) {
      small_[static_cast<std::size_t>(end_) & mask_] = value;
      ++end_;
      return;
    }
    const std::size_t wanted = limit > 0 ? std::bit_ceil(static_cast<std::size_t>(limit)) : 0;
    if (wanted && capacity >= wanted) {
      // A small ring at its limit: the oldest span makes room.
      ++begin_;
      small_[static_cast<std::size_t>(end_) & mask_] = value;
      ++end_;
      return;
    }
    if (capacity < static_cast<std::size_t>(kChunk)) {
      std::size_t grown = capacity ? 2 * capacity : kInitialCapacity;
      if (wanted) grown = std::min(grown, wanted);
      Resize(std::min(grown, static_cast<std::size_t>(kChunk)));
      small_[static_cast<std::size_t>(end_) & mask_] = value;
      ++end_;
      return;
    }
    ToChunks();
  }
  // The chunk for span end_ (a new one when end_ starts a chunk).
  if (base_ + static_cast<std::int64_t>(chunks_.size()) - 1 < (end_ >> kShift)) {
    chunks_.push_back(static_cast<T*>(pool_->Take()));
  }
  tail_ = chunks_.back();
  tail_[end_ & (kChunk - 1)] = value;
  ++end_;
  if (limit > 0) Trim(limit);
}

// The last chunk stays whatever the limit, as tail_ points to it. With chunks of 4 spans, a limit
// of 4 and end_ at 9, the chunk ending at 4 goes (4 <= 9 - 4) and the one ending at 8 stays.
template <typename T>
void Envelope::Ring<T>::Trim(std::int64_t limit) {
  // Chunks whose every span is older than the newest `limit` go back to the pool.
  while (chunks_.size() - head_ > 1 && ((base_ + static_cast<std::int64_t>(head_) + 1) << kShift) <= end_ - limit) {
    pool_->Give(chunks_[head_]);
    chunks_[head_] = nullptr;
    ++head_;
    begin_ = (base_ + static_cast<std::int64_t>(head_)) << kShift;
  }
  // Null entries are erased in bulk to keep this cheap; base_ moves along so that span numbers
  // still find their chunks.
  if (head_ >= 64 && head_ * 2 >= chunks_.size()) {
    chunks_.erase(chunks_.begin(), chunks_.begin() + static_cast<std::ptrdiff_t>(head_));
    base_ += static_cast<std::int64_t>(head_);
    head_ = 0;
  }
}

template <typename T>
void Envelope::Ring<T>::Shrink(std::int64_t limit) {
  if (limit <= 0) return;
  if (!chunks_.empty()) {
    Trim(limit);
    return;
  }
  if (end_ - begin_ > limit) begin_ = end_ - limit;
  const std::size_t wanted = std::bit_ceil(static_cast<std::size_t>(limit));
  if (small_ && mask_ + 1 > wanted) Resize(wanted);
}

template <typename T>
std::size_t Envelope::Ring<T>::Bytes() const {
  if (chunks_.empty()) return (small_ ? mask_ + 1 : 0) * sizeof(T);
  return (chunks_.size() - head_) * EnvelopePool::kChunkBytes + chunks_.capacity() * sizeof(T*);
}

// The header's inline code calls these templates, which are defined here, so a ring of another
// type needs its own line.
template class Envelope::Ring<double>;
template class Envelope::Ring<Envelope::Stored>;

Envelope::Envelope(std::int64_t firstRow, int keptLevel, std::int64_t ringSpans, std::shared_ptr<EnvelopePool> pool)
    : pool_(pool ? std::move(pool) : std::make_shared<EnvelopePool>()),
      first_(firstRow),
      end_(firstRow),
      rows_(pool_.get(), firstRow) {
  Limit(keptLevel, ringSpans);
}

void Envelope::Summarise() {
  // Every span of the written levels that the rows so far complete: level 4 from the rows, each written
  // level above from the four spans of the one below.
  for (int level = kFirstWritten;; level += 2) {
    const std::size_t slot = Slot(level);
    if (slot == levels_.size()) {
      // A level is created only with its first complete span. Growing levels_ can move the rings,
      // so references are taken afterwards.
      if (((FirstSpan(level) + 1) << level) > end_) return;
      levels_.emplace_back(pool_.get(), FirstSpan(level));
    }
    Ring<Stored>& ring = levels_[slot];
    const std::int64_t from = ring.End(), to = end_ >> level;  // spans [from, to) are now complete
    // No new span at this level means none at the coarser ones either.
    if (from >= to) return;
    const std::int64_t limit = LimitOf(level);
    if (level == kFirstWritten) {
      for (std::int64_t i = from; i < to; ++i) {
        // The first span may begin before first_, and 16 rows may not be adjacent in memory;
        // FromRows handles both.
        const double* rows = (i << level) >= first_ ? rows_.Contiguous(i << level, 16) : nullptr;
        if (!rows) {
          const Span span = FromRows(level, i);
          ring.Push(Stored{span.min, span.max}, limit);
          continue;
        }
        double low = rows[0], high = rows[0];
        for (int r = 1; r < 16; ++r) {
          low = rows[r] < low ? rows[r] : low;
          high = rows[r] > high ? rows[r] : high;
        }
        ring.Push(Stored{low, high}, limit);
      }
      continue;
    }
    const Ring<Stored>& below = levels_[slot - 1];
    const std::int64_t firstBelow = FirstSpan(level - 2);
    for (std::int64_t i = from; i < to; ++i) {
      // With first_ at 40, span 0 of level 6 has only spans 2 and 3 of level 4 beneath it.
      const std::int64_t start = std::max(4 * i, firstBelow);
      Stored span = below[start];
      for (std::int64_t c = start + 1; c < 4 * i + 4; ++c) {
        const Stored& s = below[c];
        span.min = s.min < span.min ? s.min : span.min;
        span.max = s.max > span.max ? s.max : span.max;
      }
      ring.Push(span, limit);
    }
  }
}

// The highest bit in which the first and last rows differ gives the level: for rows 5 and 12, 0101
// ^ 1100 = 1001 is four bits wide, and both rows shifted right by 4 give 0.
int Envelope::TopLevel() const {
  if (end_ - first_ <= 1) return 0;
  return static_cast<int>(std::bit_width(static_cast<std::uint64_t>(first_ ^ (end_ - 1))));
}

Envelope::Span Envelope::FromRows(int level, std::int64_t index) const {
  Span span;
  const std::int64_t to = std::min(end_, (index + 1) << level);
  for (std::int64_t r = std::max(first_, index << level); r < to; ++r) span.Add(rows_[r]);
  return span;
}

bool Envelope::Held(int level, std::int64_t index) const {
  if (IsEmpty() || level < 0 || level > TopLevel() || index < FirstSpan(level) || index > LastSpan(level)) {
    return false;
  }
  // Rows are let go oldest first, so the span's first row decides.
  if (level < kFirstWritten) return std::max(first_, index << level) >= rows_.Begin();
  if (Written(level) && Slot(level) < levels_.size() && index < levels_[Slot(level)].End()) {
    return index >= levels_[Slot(level)].Begin();
  }
  // Made from its halves: a level between written ones, or the newest rows not summarised yet.
  for (std::int64_t half = 2 * index; half <= 2 * index + 1; ++half) {
    if (half >= FirstSpan(level - 1) && half <= LastSpan(level - 1) && !Held(level - 1, half)) return false;
  }
  return true;
}

// After 100 rows from row 0 the last batch ended at 64, so span 5 of level 4 (rows 80 to 95) is
// not stored yet and is made from spans 10 and 11 of level 3.
Envelope::Span Envelope::At(int level, std::int64_t index) const {
  if (level == 0) {
    const double v = rows_[index];
    return Span{v, v};
  }
  if (level < kFirstWritten) return FromRows(level, index);
  if (Written(level) && Slot(level) < levels_.size() && index < levels_[Slot(level)].End()) {
    const Stored& s = levels_[Slot(level)][index];
    return Span{s.min, s.max};
  }
  Span span;
  for (std::int64_t half = 2 * index; half <= 2 * index + 1; ++half) {
    if (half >= FirstSpan(level - 1) && half <= LastSpan(level - 1)) span.Add(At(level - 1, half));
  }
  return span;
}

double Envelope::Value(std::int64_t row) const { return rows_[row]; }

// Coarser rings reach further back: 4096 spans cover 4096 rows at level 0 but 65536 at level 4.
int Envelope::FinestLevel(std::int64_t row) const {
  const int top = TopLevel();
  for (int k = 0; k < top; ++k) {
    if (Held(k, row >> k)) return k;
  }
  return top;
}

// A kept level of 5 becomes 6, and 1000 spans become 1024. Both fields are set before shrinking
// because LimitOf reads them. Lowering the kept level later does not bring back spans already let
// go.
void Envelope::Limit(int keptLevel, std::int64_t ringSpans) {
  kept_ = WrittenAtOrAbove(keptLevel);
  ring_ = static_cast<std::int64_t>(std::bit_ceil(static_cast<std::uint64_t>(std::max<std::int64_t>(1, ringSpans))));
  rows_.Shrink(LimitOf(0));
  for (std::size_t slot = 0; slot < levels_.size(); ++slot) {
    levels_[slot].Shrink(LimitOf(kFirstWritten + 2 * static_cast<int>(slot)));
  }
}

std::size_t Envelope::Bytes() const {
  std::size_t bytes = rows_.Bytes() + levels_.capacity() * sizeof(Ring<Stored>);
  for (const Ring<Stored>& ring : levels_) bytes += ring.Bytes();
  return bytes;
}
