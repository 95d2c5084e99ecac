// The decoded header and reference part of one meter frame, kept until the next good frame.
#pragma once

#include <cstdint>

// Values per record and reference set that any record buffer can hold.
constexpr int MAX_RECORD_VALUES = 256;

struct RefRecord {
  uint32_t serial = 0;        // meter serial number from the frame
  int32_t status = 1;         // meter status word (0 on the line is kept as 1)
  double sampleRate = 0.0;    // samples per second; 0.0 when the meter sent no period
  double depthCounts = 0.0;   // raw depth reading
  double extTemp = 0.0;       // external temperature, degrees Celsius
  double refValues[MAX_RECORD_VALUES] = {};  // reference detector values, first valueCount used
  double intTemp = 0.0;       // internal temperature, degrees Celsius
};
