// TraceLayout: what the corrections and the quality tests need to know of a source's traces: name,
// wavelength, channel (a or c) and whether the meter measured it at all.
#pragma once

#include <string>
#include <vector>

class Source;

enum class TraceChannel { kOther, kAbsorption, kAttenuation };

struct TraceLayout {
  std::vector<std::string> names;
  std::vector<double> wavelengths;  // nm
  std::vector<TraceChannel> channels;
  // False for a place the meter leaves empty (the hyperspectral meter at skip 2 to 4 measures only
  // every skip-th wavelength; its data file holds 0 at the others): missing, not zero.
  std::vector<bool> measured;

  int Count() const { return static_cast<int>(names.size()); }
  // True when at least one measured trace is of `channel`.
  bool Has(TraceChannel channel) const;
  // Adds one trace at the end.
  void Add(const std::string& name, double wavelength, TraceChannel channel, bool measured);
};

// The channel a trace's heading names: "a..." absorption, "c..." attenuation, else neither.
TraceChannel ChannelOfHeading(const std::string& heading);

// The layout of `source`'s traces from its headings, wavelengths and trace map. A map with non-zero
// entries marks the measured traces; a source whose map is all 0 (the single a and c meters' data
// files tell no trace kinds) has every trace measured. SUCCESS, or the status of the source.
int DescribeTraces(Source& source, TraceLayout* layout);
