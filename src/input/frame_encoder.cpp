/*
 * Builds frames that DecodeFrame can read back, and converts rates, times and temperatures to the
 * counts they carry. EncodeFrame sizes the buffer with FrameLength, fills it front to back and
 * computes the checksum last. Damage is added to single fields, so a test can provoke one chosen
 * check failure.
 */
#include "input/frame_encoder.h"

#include <cmath>

#include "input/frame_codec.h"

namespace {

// The vector must already reach past `at` + 1; nothing here grows it.
void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void EncodeValue3(double value, uint8_t* bytes) {
  constexpr double kScale = 16777216.0;  // 2^24
  // 0.5 becomes 8388608, or 0x800000, and travels as 00 80 00. A value of 1.0 is held at 0xFFFFFF,
  // because 2^24 would need a fourth byte.
  double scaled = std::nearbyint(value * kScale);
  if (!(scaled >= 0.0)) scaled = 0.0;  // also catches NaN
  if (scaled > kScale - 1.0) scaled = kScale - 1.0;
  const uint32_t raw = static_cast<uint32_t>(scaled);
  // The fraction byte travels last.
  bytes[0] = static_cast<uint8_t>(raw >> 8);
  bytes[1] = static_cast<uint8_t>(raw >> 16);
  bytes[2] = static_cast<uint8_t>(raw);
}

std::vector<uint8_t> EncodeFrame(const FrameContent& content, const FrameDamage& damage) {
  const int valueCount = static_cast<int>(content.refValues.size());
  const int recordCount = static_cast<int>(content.records.size());
  const int length = FrameLength(valueCount, recordCount);
  if (length == 0) return {};
  // Every record must match the reference count, since the buffer is sized from that count alone
  // and a longer record would write past its place.
  for (const FrameRecordFields& record : content.records)
    if (record.values.size() != content.refValues.size()) return {};

  std::vector<uint8_t> bytes(static_cast<size_t>(length) + FRAME_TRAILER_LENGTH, 0);
  for (int i = 0; i < FRAME_SYNC_LENGTH; ++i) bytes[i] = FRAME_SYNC[i];
  PutU16(bytes, FRAME_LENGTH_OFFSET, static_cast<uint16_t>(length + damage.lengthFieldDelta));
  const FrameHeaderFields& h = content.header;
  PutU32(bytes, FRAME_SERIAL_OFFSET, h.serial);
  PutU16(bytes, FRAME_STATUS_OFFSET, h.statusWord);
  PutU16(bytes, FRAME_PERIOD_OFFSET, h.periodCount);
  // The cast keeps the bit pattern of a negative count: -1 travels as 0xFFFF and ReadS16 gives -1
  // again.
  PutU16(bytes, FRAME_DEPTH_OFFSET, static_cast<uint16_t>(h.depthCounts));
  PutU16(bytes, FRAME_EXT_TEMP_OFFSET, static_cast<uint16_t>(h.extTempHundredths));
  size_t at = FRAME_HEADER_LENGTH;
  for (const FrameRecordFields& record : content.records) {
    PutU16(bytes, at, record.counter);
    at += 2;
    for (double value : record.values) {
      EncodeValue3(value, &bytes[at]);
      at += 3;
    }
  }
  for (double value : content.refValues) {
    EncodeValue3(value, &bytes[at]);
    at += 3;
  }
  PutU16(bytes, at, h.intTempCount);
  // Taken after the length field is written, damage included, so a wrong length alone fails as
  // BadLength and not as BadChecksum.
  const uint16_t checksum = FrameChecksum(bytes.data(), length);
  PutU16(bytes, length, static_cast<uint16_t>(checksum + damage.checksumDelta));
  PutU16(bytes, length + 2, damage.ignoredTrailer);
  return bytes;
}

uint16_t PeriodCountForRate(double rate) {
  if (!(rate > 0.0)) return 0;
  // A rate of 6 gives 5274.26, stored as 5274, which decodes to about 6.0003.
  const double count = std::nearbyint(1.0 / (rate * FRAME_PERIOD_SECONDS));
  if (count < 1.0) return 1;
  if (count > 65535.0) return 65535;
  return static_cast<uint16_t>(count);
}

uint16_t RecordCounterAt(uint16_t start, int64_t sample, double rate) {
  constexpr double kTicksPerSecond = 100.0;
  if (!(rate > 0.0)) return start;
  // Working from the sample number keeps rounding from piling up: at rate 6 the ticks run 0, 16,
  // 33, 50. A start of 65530 plus 16 ticks wraps to 10.
  const auto ticks = static_cast<int64_t>(std::floor(static_cast<double>(sample) * kTicksPerSecond / rate));
  return static_cast<uint16_t>((static_cast<uint64_t>(start) + static_cast<uint64_t>(ticks)) & 0xFFFFu);
}

uint16_t TempToCount(double celsius) {
  int lo = 100;
  int hi = 65535;
  // The negated test also sends NaN to the lowest count.
  if (!(celsius > CountToTemp(lo))) return static_cast<uint16_t>(lo);
  if (celsius >= CountToTemp(hi)) return static_cast<uint16_t>(hi);
  // CountToTemp(lo) < celsius <= CountToTemp(hi): narrow to neighbouring counts.
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (CountToTemp(mid) < celsius)
      lo = mid;
    else
      hi = mid;
  }
  // The two neighbours enclose the temperature; a tie takes the lower count.
  return static_cast<uint16_t>(celsius - CountToTemp(lo) <= CountToTemp(hi) - celsius ? lo : hi);
}
