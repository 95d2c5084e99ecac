// Carries a live recording across a gap in the meter's line (a silence, noise, a port opened again):
// the first bin after the gap tells how many records the gap took, and the times written keep
// increasing across it.
//
// Where the meter's clock went on, its time has moved about as far as the computer's clock says the
// gap lasted (give or take two frames and a second, and a quarter of the gap): the records missing
// are counted from the meter's time at its pace. Where it started again (the meter was restarted, or
// its counter jumped anywhere), the records are estimated from the computer's clock at the meter's
// pace, and the times written from then on are moved so that they go on from the last bin before the
// gap by the time the gap lasted. Records the meter already counted as lost (damaged frames) within
// the gap are not counted twice.
#pragma once

#include <cstdint>

#include "core/record_pace.h"

struct SourceLine;

class GapBridge {
 public:
  // What the first bin after a gap found.
  struct Crossing {
    bool crossed = false;    // this bin is the first after a gap
    long lost = 0;           // records the gap took that were not counted as lost already
    bool estimated = false;  // counted from the computer's clock: the meter's clock started again
    double seconds = 0.0;    // how long the gap lasted by the computer's clock
  };

  // A gap has begun, with `lostSoFar` records counted as lost by the source until now. A gap that is
  // already open stays as it began; before the first bin there is nothing to bridge.
  void MarkGap(long lostSoFar);
  bool InGap() const { return gap_; }
  // Every valid bin, before it is written: its time is moved on by what earlier gaps required, and
  // the gap is measured when this is the first bin after one. `recordsPerFrame` is the meter's records
  // per frame; `sampleRate` the rate its frames carry (0 when none); `lostNow` the source's count of
  // lost records now; `now` the computer's clock in seconds.
  Crossing OnBin(SourceLine& line, int binsize, int recordsPerFrame, double sampleRate, long lostNow, double now);
  // The meter's pace as measured from the bins seen (see RecordPace).
  const RecordPace& Pace() const { return pace_; }
  // Starts afresh for a new run.
  void Clear();

 private:
  RecordPace pace_;
  bool havePrev_ = false;
  int32_t prevTime_ = 0;
  double prevClock_ = 0.0;
  bool gap_ = false;
  long lostAtGap_ = 0;
  int64_t offset_ = 0;
};
