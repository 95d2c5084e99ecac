#include "input/bin_moments.h"

#include <algorithm>
#include <utility>

namespace {

// Seconds of the meter's clock from `earlier` to `later`, as the time column wraps at 32 bits; a
// clock that stepped back (a meter gone wrong) counts as no time.
double MeterSeconds(int64_t earlier, int64_t later) {
  const auto step = static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
  return step > 0 ? step / 1000.0 : 0.0;
}

}  // namespace

void BinMoments::DropLast() {
  if (!bins_.empty()) bins_.pop_back();
}

std::vector<BinMoments::Bin> BinMoments::Take() {
  std::vector<Bin> bins = std::move(bins_);
  bins_.clear();
  // From the newest back: each bin no later than the next one less the meter's time between them.
  for (std::size_t i = bins.size(); i-- > 1;) {
    Bin& bin = bins[i - 1];
    const double own = std::min(bin.clock, bins[i].clock - MeterSeconds(bin.time, bins[i].time));
    bin.utc -= bin.clock - own;
    bin.clock = own;
  }
  return bins;
}
