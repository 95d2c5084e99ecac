/*
 * Builds the per-trace description of a source by querying its count, wavelengths, map and
 * headings in turn. Add keeps the parallel vectors equally long, so one index serves them all.
 */
#include "processing/trace_layout.h"

#include <algorithm>

#include "core/source.h"
#include "core/status.h"

bool TraceLayout::Has(TraceChannel channel) const {
  for (int i = 0; i < Count(); ++i) {
    if (channels[static_cast<std::size_t>(i)] == channel && measured[static_cast<std::size_t>(i)]) return true;
  }
  return false;
}

void TraceLayout::Add(const std::string& name, double wavelength, TraceChannel channel, bool isMeasured) {
  names.push_back(name);
  wavelengths.push_back(wavelength);
  channels.push_back(channel);
  measured.push_back(isMeasured);
}

TraceChannel ChannelOfHeading(const std::string& heading) {
  if (heading.empty()) return TraceChannel::kOther;
  // Only the first character counts, and case matters: "A440" gives kOther.
  if (heading[0] == 'a') return TraceChannel::kAbsorption;
  if (heading[0] == 'c') return TraceChannel::kAttenuation;
  return TraceChannel::kOther;
}

// The layout is cleared first; if a heading fails, it keeps the traces added before that one.
int DescribeTraces(Source& source, TraceLayout* layout) {
  *layout = TraceLayout();
  const int count = source.GetTraceCount();
  if (count < 0) return count;
  // Checked before the arrays of kMaxTraces entries are indexed up to count.
  if (count > Source::kMaxTraces) return ERR_BAD_ARGUMENT;
  std::vector<double> wavelengths(Source::kMaxTraces, 0.0);
  if (count > 0) {
    const int status = source.GetWavelengths(wavelengths.data());
    if (status != SUCCESS) return status;
  }
  std::vector<int> map(Source::kMaxTraces, 0);
  source.GetTraceMap(map.data());
  // Only the first count entries decide. A map of 0 0 0 makes all three traces measured, 1 0 0
  // only the first.
  const bool anyKind = std::any_of(map.begin(), map.begin() + count, [](int entry) { return entry != 0; });
  for (int i = 0; i < count; ++i) {
    std::string heading;
    const int status = source.GetHeading(i, heading);
    if (status != SUCCESS) return status;
    const std::size_t k = static_cast<std::size_t>(i);
    layout->Add(heading, wavelengths[k], ChannelOfHeading(heading), !anyKind || map[k] != 0);
  }
  return SUCCESS;
}
