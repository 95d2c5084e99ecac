// Frames, command packets and replies of the hyperspectral a/c meter (Zephyl). Every multi-byte field
// is big-endian (most significant byte first).
//
// Frame. skip s (1 to 4) says that every s-th of the meter's 100 wavelengths is sent: m = 100 / s
// (whole numbers: 100, 50, 33, 25) wavelengths, L = 32 + 6m bytes (632, 332, 230, 182), then the
// checksum; a frame on the line is L + 2 bytes.
//
//   offset  size  field
//   0       4     sync pattern 0xFF 0x00 0xFF 0x00
//   4       2     frame length L, unsigned (bytes 0 .. L - 1); never above 700
//   6       1     second configuration byte (reported by Sync, otherwise unused)
//   7       1     wavelength skip s
//   8       4     serial number, unsigned
//   12      2     status word, unsigned
//   14      2     unused
//   16      2     depth reading in tenths, signed
//   18      2     temperature divider reading D, signed
//   20      2     temperature reading N, signed
//   22      4     unused
//   26      4     time counter, unsigned (milliseconds)
//   30      2     unused
//   32      6m    m triples: reference count, c signal count, a signal count (2 bytes each, unsigned);
//                 triple j belongs to wavelength index j * s
//   L       2     checksum, unsigned: sum modulo 65536 of bytes 0 .. L - 1
//
// Decoded (one data record per frame): refValues[w] = reference count (0 is stored as 100.0),
// values[w] = c count, values[100 + w] = a count for every sent wavelength w; the others have values
// 0.0 and keep their previous reference. With skip 3 index 99 is a multiple of 3 that is not sent:
// values[99] and values[199] are 0.0. The record's counter is the time counter / 10 (whole numbers);
// depth counts are the depth reading / 10; the internal temperature comes from the thermistor
// (ZephylThermistorTemp); status word as sent; sample rate and external temperature 0.0.
//
// Command packet (12 bytes, to the meter) and reply (12 bytes, from the meter):
//
//   offset  size  field
//   0       4     header 0xFF 0x00 0xCC 0x00
//   4       2     command code (reply: not examined)
//   6       2     first argument (reply: not examined)
//   8       2     second argument (reply: not examined)
//   10      2     checksum: sum modulo 65536 of bytes 0 .. 9
//
// Commands: 0x0808 (0, 0) first; 0x0F0F (skip, 0); 0x0404 (low 16 bits of the line speed, 0); 0x0707
// (0, 0) once the line runs at the new speed.
//
// Everything here is a pure function over bytes: reading them from a port is ZephylBuffer's job.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "input/data_record.h"
#include "input/frame_codec.h"
#include "input/ref_record.h"

constexpr uint8_t ZEPHYL_SYNC[4] = {0xFF, 0x00, 0xFF, 0x00};
constexpr uint8_t ZEPHYL_PACKET_HEADER[4] = {0xFF, 0x00, 0xCC, 0x00};
constexpr int ZEPHYL_SYNC_LENGTH = 4;
constexpr int ZEPHYL_WAVELENGTHS = 100;
constexpr int ZEPHYL_MAX_SKIP = 4;
constexpr int ZEPHYL_MAX_FRAME_LENGTH = 632;  // L for skip 1
constexpr int ZEPHYL_LENGTH_LIMIT = 700;      // a larger length field is no frame of this meter
constexpr int ZEPHYL_CHECKSUM_LENGTH = 2;
constexpr int ZEPHYL_LENGTH_OFFSET = 4;
constexpr int ZEPHYL_CONFIG2_OFFSET = 6;
constexpr int ZEPHYL_SKIP_OFFSET = 7;
constexpr int ZEPHYL_SERIAL_OFFSET = 8;
constexpr int ZEPHYL_STATUS_OFFSET = 12;
constexpr int ZEPHYL_DEPTH_OFFSET = 16;
constexpr int ZEPHYL_DIVIDER_OFFSET = 18;
constexpr int ZEPHYL_TEMP_OFFSET = 20;
constexpr int ZEPHYL_TIME_OFFSET = 26;
constexpr int ZEPHYL_TRIPLES_OFFSET = 32;
constexpr int ZEPHYL_PACKET_LENGTH = 12;

constexpr uint16_t ZEPHYL_CMD_HELLO = 0x0808;
constexpr uint16_t ZEPHYL_CMD_SKIP = 0x0F0F;
constexpr uint16_t ZEPHYL_CMD_LINE_SPEED = 0x0404;
constexpr uint16_t ZEPHYL_CMD_RESUME = 0x0707;

// Wavelengths sent (100 / skip) and the frame length L for a skip; 0 for a skip outside 1 .. 4.
int ZephylWavelengthsSent(int skip);
int ZephylFrameLength(int skip);

uint16_t ReadBE16(const uint8_t* bytes);
uint32_t ReadBE32(const uint8_t* bytes);
void PutBE16(uint8_t* bytes, uint16_t value);
void PutBE32(uint8_t* bytes, uint32_t value);

// Internal temperature (degrees Celsius) of the thermistor from the divider reading D and the reading
// N: V = N * 1.27 / D (at least 0.05), R = 100000 ohm for V >= 2.5 else 10000 V / (2.5 - V) (at least
// 500 ohm), then the Steinhart-Hart equation. A divider reading of 0 gives no voltage: it counts as
// the 0.05 V floor.
double ZephylThermistorTemp(int divider, int reading);

// Checks a frame as it came off the line (L + 2 bytes from the sync pattern on) against the frame
// length of `skip`, and decodes it into `ref` and `record` (record status SUCCESS). A frame that is
// not Good leaves both untouched.
FrameCheck DecodeZephylFrame(std::span<const uint8_t> bytes, int skip, RefRecord& ref, DataRecord& record);

// The 12 bytes of a command packet.
std::array<uint8_t, ZEPHYL_PACKET_LENGTH> ZephylPacket(uint16_t code, uint16_t first, uint16_t second);
// True when 12 bytes start with the packet header and carry a matching checksum.
bool ZephylPacketValid(const uint8_t* bytes);

// What a frame carries, as it travels (for the simulator and for hand-made frames in tests).
struct ZephylFrameFields {
  uint8_t config2 = 0;
  uint8_t skip = 1;
  uint32_t serial = 0;
  uint16_t statusWord = 0;
  int16_t depthTenths = 0;
  int16_t divider = 0;
  int16_t reading = 0;
  uint32_t timeCounter = 0;
  // One triple per sent wavelength: reference, c and a count.
  std::vector<std::array<uint16_t, 3>> triples;
};

// The L + 2 bytes of a frame (L from the number of triples). `lengthDelta` is added to the length
// field and `checksumDelta` to the checksum, to make damaged frames.
std::vector<uint8_t> EncodeZephylFrame(const ZephylFrameFields& fields, int lengthDelta = 0, int checksumDelta = 0);

// A temperature reading N that, over `divider`, gives about `celsius` (the inverse of
// ZephylThermistorTemp within the thermistor's range).
int16_t ZephylReadingForTemp(double celsius, int16_t divider);
