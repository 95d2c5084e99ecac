// Builds the bytes of a/c meter frames (layout in frame_codec.h): for the meter simulator and for
// hand-made frames in tests, optionally damaged the way a noisy line damages them.
#pragma once

#include <cstdint>
#include <vector>

// Header fields exactly as they travel on the line.
struct FrameHeaderFields {
  uint32_t serial = 0;
  uint16_t statusWord = 0;
  uint16_t periodCount = 0;        // sample period count; 0 = no rate
  int16_t depthCounts = 0;
  int16_t extTempHundredths = 0;   // external temperature in 1/100 degree
  uint16_t intTempCount = 0;       // internal temperature count (CountToTemp)
};

struct FrameRecordFields {
  uint16_t counter = 0;
  std::vector<double> values;  // detector values in [0, 1); one per reference value
};

struct FrameContent {
  FrameHeaderFields header;
  std::vector<FrameRecordFields> records;
  std::vector<double> refValues;  // its size is the frame's value count
};

struct FrameDamage {
  int lengthFieldDelta = 0;      // added to the length field; the checksum still matches the bytes
  int checksumDelta = 0;         // added to the checksum field
  uint16_t ignoredTrailer = 0;   // the last two trailer bytes, which receivers ignore
};

// The L + 4 bytes of the frame. Empty when the content cannot form a frame (no records, a value
// count outside 1 .. MAX_RECORD_VALUES, or a record whose value count differs from refValues).
std::vector<uint8_t> EncodeFrame(const FrameContent& content, const FrameDamage& damage = {});

// Writes the 3-byte form of a detector value, rounded to the nearest 1/2^24 and held inside [0, 1).
void EncodeValue3(double value, uint8_t* bytes);

// The sample period count nearest to a rate in samples per second (0 for a rate that is not
// positive, held inside 1 .. 65535 otherwise).
uint16_t PeriodCountForRate(double rate);

// The record counter of a meter sampling `rate` times a second, `sample` samples after it read
// `start`: the counter counts the meter's time in 10 ms units (the unit of the records' times) and
// wraps at 65536, so it advances by 100 / rate a sample, not by one.
uint16_t RecordCounterAt(uint16_t start, int64_t sample, double rate);

// The internal temperature count (100 .. 65535, where CountToTemp rises steadily) whose
// temperature is nearest to `celsius`.
uint16_t TempToCount(double celsius);
