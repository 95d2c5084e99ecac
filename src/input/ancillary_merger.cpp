#include "input/ancillary_merger.h"

#include <algorithm>
#include <cmath>

namespace {

// Seconds kept beyond what the newest bin can ask for: bins arrive a little after their samples.
constexpr double kMargin = 30.0;

double NotNegative(double seconds) { return std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0; }

}  // namespace

AncillaryMerger::AncillaryMerger(double lag, double tolerance)
    : lag_(NotNegative(lag)), tolerance_(NotNegative(tolerance)) {}

template <class Sample>
void AncillaryMerger::Keep(std::deque<Sample>& samples, const Sample& sample, double span) {
  // A clock that went back (it should not) starts the history afresh rather than disorder it.
  if (!samples.empty() && sample.clock < samples.back().clock) samples.clear();
  samples.push_back(sample);
  // One sample older than the span stays: it may still be the newest at the oldest time asked for.
  while (samples.size() > 1 && samples[1].clock < sample.clock - span) samples.pop_front();
}

void AncillaryMerger::AddPosition(const PositionSample& sample) { Keep(positions_, sample, tolerance_ + kMargin); }

void AncillaryMerger::AddWater(const WaterSample& sample) { Keep(water_, sample, lag_ + tolerance_ + kMargin); }

template <class Sample>
const Sample* AncillaryMerger::NewestAt(const std::deque<Sample>& samples, double at, double tolerance) {
  // The first sample that arrived after `at`; the one before it is the newest at `at`.
  const auto after = std::upper_bound(samples.begin(), samples.end(), at,
                                      [](double time, const Sample& sample) { return time < sample.clock; });
  if (after == samples.begin()) return nullptr;
  const Sample& newest = *(after - 1);
  return at - newest.clock <= tolerance ? &newest : nullptr;
}

MergedValues AncillaryMerger::At(double clock) const {
  MergedValues values;
  if (const PositionSample* fix = NewestAt(positions_, clock, tolerance_)) {
    values.position = true;
    values.fix = *fix;
    values.positionAge = clock - fix->clock;
  }
  const double passed = clock - lag_;
  if (const WaterSample* sample = NewestAt(water_, passed, tolerance_)) {
    values.water = true;
    values.sample = *sample;
    values.waterAge = passed - sample->clock;
  }
  return values;
}

bool AncillaryMerger::NewestPosition(PositionSample* sample) const {
  if (positions_.empty()) return false;
  *sample = positions_.back();
  return true;
}

bool AncillaryMerger::NewestWater(WaterSample* sample) const {
  if (water_.empty()) return false;
  *sample = water_.back();
  return true;
}
