// DiagData: the working record of one self-check run. It keeps the newest kHistory good samples in a
// ring and the statistics and limits per wavelength position of each channel (absorption a,
// attenuation c, reference). Only the first `n` of each per-wavelength array are used.
#pragma once

#include <memory>

struct DiagData {
  static constexpr int kHistory = 30;
  static constexpr int kMaxWavelengths = 256;
  using Row = double[kMaxWavelengths];

  int n = 0;        // wavelengths per channel
  int samples = 0;  // good samples taken so far

  // Labels of each channel's positions (nm): the a and c channels' own traces, and for the reference
  // values (the first n of the frame) the wavelengths of the first n traces.
  Row aWavelengths = {}, cWavelengths = {}, refWavelengths = {};
  // Nonzero where the channel has a trace at that position (graphs skip the others).
  int aMask[kMaxWavelengths] = {}, cMask[kMaxWavelengths] = {}, refMask[kMaxWavelengths] = {};

  Row aCounts[kHistory] = {}, cCounts[kHistory] = {};
  Row refCounts[kHistory] = {};
  Row aRaw[kHistory] = {}, cRaw[kHistory] = {};
  Row aValues[kHistory] = {}, cValues[kHistory] = {};
  double temps[kHistory] = {};
  double depths[kHistory] = {};

  Row aRawMean = {}, cRawMean = {};
  Row aValueMean = {}, cValueMean = {};
  Row aNoise = {}, cNoise = {};
  // Hyperspectral meter only: how far each wavelength departs from the line through its neighbours.
  Row aNonConf = {}, cNonConf = {};
  Row aCountsMax = {}, cCountsMax = {}, refCountsMax = {};
  Row aCountsMin = {}, cCountsMin = {}, refCountsMin = {};
  Row aNoiseLimit = {}, cNoiseLimit = {};
  Row aNonConfLimit = {}, cNonConfLimit = {};
  Row aDiffMax = {}, cDiffMax = {};
  Row aDiffMin = {}, cDiffMin = {};
  Row aCountsLimit = {}, cCountsLimit = {}, refCountsLimit = {};
  double tempSdev = 0.0, depthSdev = 0.0;
  double tempMean = 0.0, depthMean = 0.0;
};

// A zeroed record on the heap (it is about half a megabyte); null when memory is exhausted.
std::unique_ptr<DiagData> DiagData_New();
