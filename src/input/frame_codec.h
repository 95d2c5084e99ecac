// Binary frames of the a/c meters (nine-wavelength, three-wavelength, a and c models).
//
// A frame carries a header, r data records of n detector values each, n reference detector values
// and the internal temperature count, followed by a checksum trailer. Every multi-byte field is
// little-endian (least significant byte first). n = values per record, r = records per frame,
// L = FrameLength(n, r) = r * (2 + 3n) + 3n + 20; a whole frame on the line is L + 4 bytes.
//
//   offset              size       field
//   0                   4          sync pattern 0x00 0xFF 0x00 0xFF
//   4                   2          frame length, unsigned: bytes from offset 0 through the
//                                  internal temperature count; must equal L
//   6                   4          serial number, unsigned
//   10                  2          status word, unsigned (0 is stored as 1)
//   12                  2          sample period count p, unsigned: rate = 1 / (p * 0.0000316) Hz
//   14                  2          depth counts, signed
//   16                  2          external temperature in hundredths of a degree, signed
//   18                  r*(2+3n)   data records: counter (2, unsigned), then n 3-byte values
//   18 + r*(2+3n)       3n         n reference detector values of 3 bytes
//   L - 2               2          internal temperature count, unsigned (see CountToTemp)
//   L                   2          checksum, unsigned: sum modulo 65536 of bytes 0 .. L - 1
//   L + 2               2          ignored
//
// A 3-byte detector value b0 b1 b2 (in transmission order) is (b0 + 256 b1 + b2 / 256) / 65536:
// a 16-bit little-endian word and a fraction byte, from 0 up to but not including 1.
//
// Everything here is a pure function over bytes: reading them from a port is BinBuffer's job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "input/data_record.h"
#include "input/ref_record.h"

constexpr uint8_t FRAME_SYNC[4] = {0x00, 0xFF, 0x00, 0xFF};
constexpr int FRAME_SYNC_LENGTH = 4;
constexpr int FRAME_LENGTH_OFFSET = 4;
constexpr int FRAME_SERIAL_OFFSET = 6;
constexpr int FRAME_STATUS_OFFSET = 10;
constexpr int FRAME_PERIOD_OFFSET = 12;
constexpr int FRAME_DEPTH_OFFSET = 14;
constexpr int FRAME_EXT_TEMP_OFFSET = 16;
constexpr int FRAME_HEADER_LENGTH = 18;
constexpr int FRAME_TRAILER_LENGTH = 4;
constexpr double FRAME_PERIOD_SECONDS = 0.0000316;  // seconds per sample period count

// Outcome of checking the bytes of one frame.
enum class FrameCheck {
  Good,
  TooShort,     // fewer bytes than a whole frame (L + 4)
  BadSync,      // the first four bytes are not the sync pattern
  BadLength,    // the length field differs from L
  BadChecksum,  // the checksum field differs from the sum of the frame's bytes
};

// Frame length L for n values per record and r records per frame; 0 when n is outside
// 1 .. MAX_RECORD_VALUES, r is below 1, or L does not fit the 16-bit length field.
int FrameLength(int valueCount, int recordCount);

// Internal temperature count to degrees Celsius:
// T = 10.61831 + 0.045113 x - 4891.32 / x + 208130.2 / x^2 + 1171473.0 / x^3.
// The formula has no value at a count of 0 (a dead sensor): that count gives 0.0.
double CountToTemp(int count);

uint16_t ReadU16(const uint8_t* bytes);
int16_t ReadS16(const uint8_t* bytes);
uint32_t ReadU32(const uint8_t* bytes);
// The 3-byte detector value at `bytes`.
double DecodeValue3(const uint8_t* bytes);

// Sum modulo 65536 of the first `length` bytes.
uint16_t FrameChecksum(const uint8_t* bytes, int length);

// Checks a whole frame as it came off the line (at least L + 4 bytes, starting at the sync pattern).
FrameCheck CheckFrame(std::span<const uint8_t> bytes, int valueCount, int recordCount);

// Decodes the header fields of a frame (serial, status, sample rate, depth counts, external
// temperature) into `ref`; `frame` must hold at least FRAME_HEADER_LENGTH bytes.
void DecodeHeader(const uint8_t* frame, RefRecord& ref);

// Checks and decodes a whole frame: the header, the reference values and internal temperature into
// `ref`, and `recordCount` data records (status SUCCESS) into `records`. A frame that is not Good
// leaves `ref` and `records` untouched.
FrameCheck DecodeFrame(std::span<const uint8_t> bytes, int valueCount, int recordCount,
                       RefRecord& ref, DataRecord* records);

// Marks the records of a rejected frame lost.
void MarkRecordsLost(DataRecord* records, int recordCount);
