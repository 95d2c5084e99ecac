// BinMoments: each bin's own moment on the computer's clock, for matching it with the GPS and the
// thermosalinograph.
//
// A meter sends its records in frames (the simulated one ten records, 1.5 s of measuring, at a time),
// and a backlog after a stall comes in at once: the bins of such a burst are handed out within a few
// milliseconds of each other, though they were measured over seconds. The burst's newest bin was
// measured about when the burst arrived; each earlier one as much earlier as the meter's own clock
// (the bins' time column, milliseconds) says. So a bin's moment is the moment the newest bin of its
// burst was handed out, less the meter's time from the bin to that one; and never later than the
// moment the bin itself was handed out (a burst that grew while it was read).
//
// The logger adds each bin as it is handed out and takes the moments once the burst has ended (no
// bin waiting any more): only then is its newest bin known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class BinMoments {
 public:
  struct Bin {
    int64_t time = 0;    // the bin's time column: milliseconds of the meter's clock, kept to 32 bits
    double clock = 0.0;  // the computer's monotonic clock, seconds (Timer())
    double utc = 0.0;    // the computer's UTC clock, seconds since 1970
  };

  // A bin as it is handed out, at the clocks read then.
  void Add(const Bin& bin) { bins_.push_back(bin); }
  // Forgets the bin added last (one that did not reach the file after all).
  void DropLast();
  std::size_t Size() const { return bins_.size(); }
  bool Empty() const { return bins_.empty(); }
  // The bins added since the last Take, in order, each with its clocks moved back to its own moment;
  // none is kept.
  std::vector<Bin> Take();

 private:
  std::vector<Bin> bins_;
};
