/*
 * Converts between raw bytes and the values carried by the meter's frames and command packets. The
 * skip fixes the expected frame length, and the decoder tests size, sync pattern, length field and
 * checksum in that order before it stores a result. The encoder writes to the same offsets, so a
 * change of layout must be made on both sides. Temperature also goes both ways, with the inverse
 * searching the forward formula instead of solving it. No state is kept between calls.
 */
#include "input/zephyl_codec.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// The range test comes before the division, so a skip of 0 gives 0 and never divides.
int ZephylWavelengthsSent(int skip) { return skip >= 1 && skip <= ZEPHYL_MAX_SKIP ? ZEPHYL_WAVELENGTHS / skip : 0; }

int ZephylFrameLength(int skip) {
  const int sent = ZephylWavelengthsSent(skip);
  // An invalid skip gives 0, not the bare 32 bytes of header, so callers need only test for 0.
  return sent == 0 ? 0 : ZEPHYL_TRIPLES_OFFSET + 6 * sent;
}

uint16_t ReadBE16(const uint8_t* bytes) { return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]); }

uint32_t ReadBE32(const uint8_t* bytes) {
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

void PutBE16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value >> 8);
  bytes[1] = static_cast<uint8_t>(value);
}

void PutBE32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

double ZephylThermistorTemp(int divider, int reading) {
  double v = divider != 0 ? reading * 1.27 / divider : 0.0;
  if (v < 0.05) v = 0.05;
  // At 2.5 V the divisor would be zero and above it the resistance negative, hence the fixed
  // value. Readings of N = D = 1000 give 1.27 V and about 10325 ohm.
  double r = v >= 2.5 ? 100000.0 : 10000.0 * v / (2.5 - v);
  if (r < 500.0) r = 500.0;
  const double x = std::log(r);
  // The equation yields the reciprocal of the temperature in kelvins.
  return 1.0 / (0.00093135 + 0.000221631 * x + 0.000000125741 * x * x * x) - 273.16;
}

FrameCheck DecodeZephylFrame(std::span<const uint8_t> bytes, int skip, RefRecord& ref, DataRecord& record) {
  const int length = ZephylFrameLength(skip);
  // This size test must stay first: the later checks and reads rely on length + 2 bytes being
  // present.
  if (length == 0 || bytes.size() < static_cast<size_t>(length) + ZEPHYL_CHECKSUM_LENGTH) return FrameCheck::TooShort;
  const uint8_t* frame = bytes.data();
  if (std::memcmp(frame, ZEPHYL_SYNC, ZEPHYL_SYNC_LENGTH) != 0) return FrameCheck::BadSync;
  if (ReadBE16(frame + ZEPHYL_LENGTH_OFFSET) != length) return FrameCheck::BadLength;
  if (FrameChecksum(frame, length) != ReadBE16(frame + length)) return FrameCheck::BadChecksum;

  ref.status = ReadBE16(frame + ZEPHYL_STATUS_OFFSET);
  ref.serial = ReadBE32(frame + ZEPHYL_SERIAL_OFFSET);
  ref.sampleRate = 0.0;
  ref.extTemp = 0.0;
  // The cast to int16_t restores the sign: 0xFFF6 becomes -10 and so -1.0, where the unsigned
  // value would give 6552.6.
  ref.depthCounts = static_cast<int16_t>(ReadBE16(frame + ZEPHYL_DEPTH_OFFSET)) / 10.0;
  ref.intTemp = ZephylThermistorTemp(static_cast<int16_t>(ReadBE16(frame + ZEPHYL_DIVIDER_OFFSET)),
                                     static_cast<int16_t>(ReadBE16(frame + ZEPHYL_TEMP_OFFSET)));

  const int sent = ZephylWavelengthsSent(skip);
  const uint8_t* triple = frame + ZEPHYL_TRIPLES_OFFSET;
  int j = 0;
  for (int w = 0; w < ZEPHYL_WAVELENGTHS; ++w) {
    // The second test matters for skip 3: w = 99 is a multiple of 3, but a 34th triple would start
    // at offset 230, where the checksum lies.
    if (w % skip != 0 || j >= sent) {
      record.values[w] = 0.0;
      record.values[w + ZEPHYL_WAVELENGTHS] = 0.0;
      continue;
    }
    const uint16_t reference = ReadBE16(triple);
    ref.refValues[w] = reference == 0 ? 100.0 : reference;
    record.values[w] = ReadBE16(triple + 2);
    record.values[w + ZEPHYL_WAVELENGTHS] = ReadBE16(triple + 4);
    // Triples are packed without gaps, so the pointer moves only for a sent wavelength: with skip
    // 2, w = 0, 2, 4 take triples 0, 1, 2.
    triple += 6;
    ++j;
  }
  record.status = SUCCESS;
  // Dividing while still unsigned brings even the largest counter down to 429496729, which fits
  // int32_t.
  record.counter = static_cast<int32_t>(ReadBE32(frame + ZEPHYL_TIME_OFFSET) / 10);
  return FrameCheck::Good;
}

std::array<uint8_t, ZEPHYL_PACKET_LENGTH> ZephylPacket(uint16_t code, uint16_t first, uint16_t second) {
  std::array<uint8_t, ZEPHYL_PACKET_LENGTH> packet{};
  std::memcpy(packet.data(), ZEPHYL_PACKET_HEADER, 4);
  PutBE16(&packet[4], code);
  PutBE16(&packet[6], first);
  PutBE16(&packet[8], second);
  // Comes last because it sums the ten bytes before it.
  PutBE16(&packet[10], FrameChecksum(packet.data(), 10));
  return packet;
}

bool ZephylPacketValid(const uint8_t* bytes) {
  return std::memcmp(bytes, ZEPHYL_PACKET_HEADER, 4) == 0 && FrameChecksum(bytes, 10) == ReadBE16(bytes + 10);
}

std::vector<uint8_t> EncodeZephylFrame(const ZephylFrameFields& fields, int lengthDelta, int checksumDelta) {
  // The skip field is not consulted here; the number of triples must match the skip given to
  // DecodeZephylFrame for the frame to decode.
  const int length = ZEPHYL_TRIPLES_OFFSET + 6 * static_cast<int>(fields.triples.size());
  std::vector<uint8_t> bytes(static_cast<size_t>(length) + ZEPHYL_CHECKSUM_LENGTH, 0);
  uint8_t* frame = bytes.data();
  std::memcpy(frame, ZEPHYL_SYNC, ZEPHYL_SYNC_LENGTH);
  PutBE16(frame + ZEPHYL_LENGTH_OFFSET, static_cast<uint16_t>(length + lengthDelta));
  frame[ZEPHYL_CONFIG2_OFFSET] = fields.config2;
  frame[ZEPHYL_SKIP_OFFSET] = fields.skip;
  PutBE32(frame + ZEPHYL_SERIAL_OFFSET, fields.serial);
  PutBE16(frame + ZEPHYL_STATUS_OFFSET, fields.statusWord);
  PutBE16(frame + ZEPHYL_DEPTH_OFFSET, static_cast<uint16_t>(fields.depthTenths));
  PutBE16(frame + ZEPHYL_DIVIDER_OFFSET, static_cast<uint16_t>(fields.divider));
  PutBE16(frame + ZEPHYL_TEMP_OFFSET, static_cast<uint16_t>(fields.reading));
  PutBE32(frame + ZEPHYL_TIME_OFFSET, fields.timeCounter);
  uint8_t* at = frame + ZEPHYL_TRIPLES_OFFSET;
  for (const auto& triple : fields.triples) {
    for (uint16_t count : triple) {
      PutBE16(at, count);
      at += 2;
    }
  }
  // Summed after the length field is written, so a lengthDelta alone still leaves a matching
  // checksum.
  PutBE16(frame + length, static_cast<uint16_t>(FrameChecksum(frame, length) + checksumDelta));
  return bytes;
}

int16_t ZephylReadingForTemp(double celsius, int16_t divider) {
  if (divider == 0) return 0;
  // The temperature falls as the reading (and so the resistance) rises: bisect over the readings.
  int lo = 0;
  // The far end takes the divider's sign, which keeps N / D, and so the voltage, from going
  // negative.
  int hi = divider > 0 ? 32767 : -32768;
  auto temp = [divider](int n) { return ZephylThermistorTemp(divider, n); };
  // The distance may be negative, hence std::abs. Halving at most 32768 down to 1 takes fewer than
  // the 20 steps allowed.
  for (int step = 0; step < 20 && std::abs(hi - lo) > 1; ++step) {
    const int mid = lo + (hi - lo) / 2;
    if (temp(mid) > celsius)
      lo = mid;
    else
      hi = mid;
  }
  return static_cast<int16_t>(std::fabs(temp(lo) - celsius) <= std::fabs(temp(hi) - celsius) ? lo : hi);
}
