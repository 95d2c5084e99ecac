#include "platform/envelope.h"

#include <algorithm>
#include <bit>

namespace {

// A ring starts this small, so that a short column costs little.
constexpr std::size_t kInitialCapacity = 16;

}  // namespace

template <typename T>
void Envelope::Ring<T>::Reallocate(std::size_t capacity) {
  // `new T[n]` of a plain type leaves the storage unwritten: the system gives it pages only as spans
  // are written into it.
  std::unique_ptr<T[]> data(new T[capacity]);
  const std::size_t mask = capacity - 1;
  begin_ = std::max(begin_, end_ - static_cast<std::int64_t>(capacity));
  for (std::int64_t i = begin_; i < end_; ++i) {
    data[static_cast<std::size_t>(i) & mask] = data_[static_cast<std::size_t>(i) & mask_];
  }
  data_ = std::move(data);
  mask_ = mask;
}

template <typename T>
void Envelope::Ring<T>::Push(const T& value, std::int64_t limit) {
  const std::size_t capacity = data_ ? mask_ + 1 : 0;
  if (static_cast<std::size_t>(end_ - begin_) == capacity) {
    if (limit > 0 && capacity >= static_cast<std::size_t>(limit)) {
      ++begin_;
    } else {
      std::size_t grown = capacity ? 2 * capacity : kInitialCapacity;
      if (limit > 0) grown = std::min(grown, static_cast<std::size_t>(limit));
      Reallocate(grown);
    }
  }
  data_[static_cast<std::size_t>(end_) & mask_] = value;
  ++end_;
}

template <typename T>
void Envelope::Ring<T>::Shrink(std::int64_t limit) {
  if (limit <= 0) return;
  if (end_ - begin_ > limit) begin_ = end_ - limit;
  if (data_ && mask_ + 1 > static_cast<std::size_t>(limit)) Reallocate(static_cast<std::size_t>(limit));
}

Envelope::Envelope(std::int64_t firstRow, int keptLevel, std::int64_t ringSpans)
    : first_(firstRow), end_(firstRow), rows_(firstRow) {
  Limit(keptLevel, ringSpans);
}

void Envelope::Append(double value) {
  const std::int64_t row = end_;
  rows_.Push(value, LimitOf(0));
  end_ = row + 1;
  // Level k's partial span gathers the spans of level k - 1 as they complete; when the new row
  // completes a span of level k, that span is written and handed on to level k + 1.
  Span carry{value, value};
  for (int k = 1;; ++k) {
    if (static_cast<std::size_t>(k) > partial_.size()) {
      partial_.emplace_back();
      levels_.emplace_back(FirstSpan(k));
    }
    Span& partial = partial_[static_cast<std::size_t>(k - 1)];
    partial.Add(carry);
    if ((end_ & ((std::int64_t{1} << k) - 1)) != 0) break;
    carry = partial;
    partial = Span{};
    levels_[static_cast<std::size_t>(k - 1)].Push(Stored{carry.min, carry.max}, LimitOf(k));
  }
}

int Envelope::TopLevel() const {
  if (end_ - first_ <= 1) return 0;
  return static_cast<int>(std::bit_width(static_cast<std::uint64_t>(first_ ^ (end_ - 1))));
}

bool Envelope::Held(int level, std::int64_t index) const {
  if (IsEmpty() || level < 0 || level > TopLevel() || index < FirstSpan(level) || index > LastSpan(level)) {
    return false;
  }
  if (level == 0) return index >= rows_.Begin();
  // The incomplete newest span (at End) is always held.
  return index >= levels_[static_cast<std::size_t>(level - 1)].Begin();
}

Envelope::Span Envelope::At(int level, std::int64_t index) const {
  if (level == 0) {
    const double v = rows_[index];
    return Span{v, v};
  }
  const Ring<Stored>& ring = levels_[static_cast<std::size_t>(level - 1)];
  if (index < ring.End()) {
    const Stored& s = ring[index];
    return Span{s.min, s.max};
  }
  // The incomplete newest span: what each level below has gathered of it.
  Span span;
  for (int k = 0; k < level; ++k) span.Add(partial_[static_cast<std::size_t>(k)]);
  return span;
}

double Envelope::Value(std::int64_t row) const { return rows_[row]; }

int Envelope::FinestLevel(std::int64_t row) const {
  const int top = TopLevel();
  for (int k = 0; k < top; ++k) {
    if (Held(k, row >> k)) return k;
  }
  return top;
}

void Envelope::Limit(int keptLevel, std::int64_t ringSpans) {
  kept_ = std::max(0, keptLevel);
  ring_ = static_cast<std::int64_t>(std::bit_ceil(static_cast<std::uint64_t>(std::max<std::int64_t>(1, ringSpans))));
  rows_.Shrink(LimitOf(0));
  for (std::size_t k = 0; k < levels_.size(); ++k) levels_[k].Shrink(LimitOf(static_cast<int>(k) + 1));
}

std::size_t Envelope::Bytes() const {
  std::size_t bytes = rows_.Bytes() + partial_.capacity() * sizeof(Span) + levels_.capacity() * sizeof(Ring<Stored>);
  for (const Ring<Stored>& ring : levels_) bytes += ring.Bytes();
  return bytes;
}
