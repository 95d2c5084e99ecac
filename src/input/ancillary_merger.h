// AncillaryMerger: what the GPS and the thermosalinograph said, matched to the meter's bins by time.
//
// Times are the computer's monotonic clock in seconds (Timer()), taken when a sample arrived and when
// a bin arrived. A bin at time t gets
//   - the newest position that arrived at or before t, if it is no older than the tolerance;
//   - the newest water sample that arrived at or before t - lag, if it is no older than the tolerance
//     at that moment. The lag is how long the water takes from the thermosalinograph to the meter
//     along the ship's flow-through system: the bin's water passed the thermosalinograph lag seconds
//     before it reached the meter.
// Otherwise that part of the bin is missing. The ages say how old the sample was at t (position) or
// at t - lag (water).
//
// Samples are kept only as long as a bin can still ask for them (lag plus tolerance plus a margin),
// so memory stays bounded over any length of run.
#pragma once

#include <deque>

struct PositionSample {
  double clock = 0.0;
  double latitude = 0.0;
  double longitude = 0.0;
};

struct WaterSample {
  double clock = 0.0;
  double temperature = 0.0;
  double salinity = 0.0;
  double conductivity = 0.0;  // NaN when not read
};

struct MergedValues {
  bool position = false;
  PositionSample fix;
  double positionAge = 0.0;
  bool water = false;
  WaterSample sample;
  double waterAge = 0.0;
};

class AncillaryMerger {
 public:
  // Seconds; a negative lag or tolerance counts as 0.
  AncillaryMerger(double lag, double tolerance);

  // Samples in the order they arrived.
  void AddPosition(const PositionSample& sample);
  void AddWater(const WaterSample& sample);
  // What the bin that arrived at `clock` gets. Bins come in the order they arrived too; a bin older
  // than what was kept for it finds nothing.
  MergedValues At(double clock) const;

  double Lag() const { return lag_; }
  double Tolerance() const { return tolerance_; }
  // The newest of each kind (for the window's indicators); false when none came yet.
  bool NewestPosition(PositionSample* sample) const;
  bool NewestWater(WaterSample* sample) const;
  std::size_t Kept() const { return positions_.size() + water_.size(); }

 private:
  template <class Sample>
  static const Sample* NewestAt(const std::deque<Sample>& samples, double at, double tolerance);
  template <class Sample>
  void Keep(std::deque<Sample>& samples, const Sample& sample, double span);

  double lag_;
  double tolerance_;
  std::deque<PositionSample> positions_;
  std::deque<WaterSample> water_;
};
