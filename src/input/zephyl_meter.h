// ZephylMeter: the hyperspectral a/c meter, up to 100 wavelengths per channel (an attenuation and an
// absorption channel: 200 traces from 100 input channels). Only its constant properties exist so far;
// the factories name it through them.
#pragma once

class ZephylMeter {
 public:
  static constexpr int kTraceCount = 200;
  static constexpr int kInTraceCount = 100;
};
