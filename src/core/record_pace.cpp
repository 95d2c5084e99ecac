#include "core/record_pace.h"

#include <algorithm>

namespace {
// A step longer than this many shortest steps held a lost record or a gap.
constexpr double kLongestNormalStep = 1.5;
}  // namespace

void RecordPace::Note(int32_t timeMs, int binsize) {
  const int records = std::max(1, binsize);
  if (have_) {
    // The time field wraps at 32 bits: the step is taken modulo 2^32, and one that comes out beyond
    // half the range is a time that went back.
    const auto delta = static_cast<int32_t>(static_cast<uint32_t>(timeMs) - static_cast<uint32_t>(last_));
    if (delta <= 0) {
      count_ = 0;
      next_ = 0;
    } else {
      const double step = static_cast<double>(delta) / records;
      if (shortest_ <= 0.0 || step < shortest_) shortest_ = step;
      if (step <= kLongestNormalStep * shortest_) {
        steps_[static_cast<std::size_t>(next_)] = step;
        next_ = (next_ + 1) % kSteps;
        count_ = std::min(count_ + 1, kSteps);
      }
    }
  }
  have_ = true;
  last_ = timeMs;
}

double RecordPace::PeriodMs() const {
  double sum = 0.0;
  int used = 0;
  for (int i = 0; i < count_; ++i) {
    const double step = steps_[static_cast<std::size_t>(i)];
    // The shortest step may have shrunk since a step was kept.
    if (step > kLongestNormalStep * shortest_) continue;
    sum += step;
    ++used;
  }
  return used > 0 ? sum / used : 0.0;
}

double RecordPace::Rate() const {
  const double period = PeriodMs();
  return period > 0.0 ? 1000.0 / period : 0.0;
}

double RecordPace::PeriodMs(double sampleRate) const { return sampleRate > 0.0 ? 1000.0 / sampleRate : PeriodMs(); }

void RecordPace::Clear() { *this = RecordPace(); }
