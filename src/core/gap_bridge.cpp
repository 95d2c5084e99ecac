#include "core/gap_bridge.h"

#include <algorithm>
#include <cmath>

#include "core/source_line.h"

namespace {

// Leeway between the meter's clock and the computer's over a gap: a share of the gap, two frames
// (records come a frame at a time) and a second.
constexpr double kClockShare = 0.25;
constexpr double kFramesLeeway = 2.0;
constexpr double kLeewayMs = 1000.0;

int32_t Wrap(int64_t time) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(time))); }

}  // namespace

void GapBridge::MarkGap(long lostSoFar) {
  if (gap_ || !havePrev_) return;
  gap_ = true;
  lostAtGap_ = lostSoFar;
}

GapBridge::Crossing GapBridge::OnBin(SourceLine& line, int binsize, int recordsPerFrame, double sampleRate,
                                     long lostNow, double now) {
  Crossing crossing;
  const int records = std::max(1, binsize);
  int32_t time = Wrap(static_cast<int64_t>(line.time) + offset_);
  if (gap_ && havePrev_) {
    gap_ = false;
    crossing.crossed = true;
    const double clockMs = std::max(0.0, (now - prevClock_) * 1000.0);
    crossing.seconds = clockMs / 1000.0;
    const double period = pace_.PeriodMs(sampleRate);
    // Modulo 2^32, as the time field runs: a time that went back comes out huge.
    const double jump = static_cast<double>(static_cast<uint32_t>(time) - static_cast<uint32_t>(prevTime_));
    const double leeway = kClockShare * clockMs + kFramesLeeway * period * std::max(1, recordsPerFrame) + kLeewayMs;
    const bool goesOn = jump >= 1.0 && jump <= clockMs + leeway;
    const long lostInGap = lostNow - lostAtGap_;
    double spanned = jump;
    if (!goesOn) {
      crossing.estimated = true;
      spanned = std::max(clockMs, period * records);
      const auto moved = static_cast<int64_t>(prevTime_) + std::llround(spanned);
      offset_ += moved - static_cast<int64_t>(time);
      time = Wrap(moved);
    }
    if (period > 0.0) {
      const long long missing = std::llround(spanned / period) - records - lostInGap;
      crossing.lost = missing > 0 ? static_cast<long>(missing) : 0;
    }
  }
  line.time = time;
  pace_.Note(time, records);
  havePrev_ = true;
  prevTime_ = time;
  prevClock_ = now;
  return crossing;
}

void GapBridge::Clear() { *this = GapBridge(); }
