// The pace of a meter's records, measured from their times: what gives the samples per second of a
// meter whose frames carry no sample rate, and what the records missing from a gap in the line are
// counted in.
#pragma once

#include <array>
#include <cstdint>

class RecordPace {
 public:
  // Notes a bin of `binsize` records whose last record has the meter's time `timeMs` (milliseconds,
  // following the 32-bit time field through its wrap). A time that goes back starts the steps afresh.
  void Note(int32_t timeMs, int binsize);
  // Milliseconds from one record to the next: the mean of the recent steps, leaving out those that a
  // lost record or a gap lengthened (more than half again the shortest step seen); 0 while unknown.
  double PeriodMs() const;
  // Records per second at that pace; 0 while unknown.
  double Rate() const;
  // Milliseconds from one record to the next for a meter whose frames carry `sampleRate` (that rate
  // when above 0, else the pace measured here); 0 while unknown.
  double PeriodMs(double sampleRate) const;
  void Clear();

 private:
  static constexpr int kSteps = 32;
  bool have_ = false;
  int32_t last_ = 0;
  double shortest_ = 0.0;
  std::array<double, kSteps> steps_{};
  int count_ = 0;
  int next_ = 0;
};
