/*
 * Turns the bytes of one meter frame into header, record and reference values. FrameLength fixes
 * the expected size from the two counts, and CheckFrame relies on it before DecodeFrame writes any
 * output. The byte readers and the checksum keep no state.
 */
#include "input/frame_codec.h"

#include <cstring>

int FrameLength(int valueCount, int recordCount) {
  if (valueCount < 1 || valueCount > MAX_RECORD_VALUES || recordCount < 1) return 0;
  // Nine values and one record give 1 * 29 + 27 + 18 + 2 = 76. The 64-bit product keeps a huge
  // record count from overflowing before the limit test.
  const long long length = static_cast<long long>(recordCount) * (2 + 3 * valueCount) +
                           3 * valueCount + FRAME_HEADER_LENGTH + 2;
  return length > 0xFFFF ? 0 : static_cast<int>(length);
}

double CountToTemp(int count) {
  if (count == 0) return 0.0;
  // As a double, x can be squared and cubed without the overflow an int would meet at 65535.
  const double x = count;
  return 10.61831 + 0.045113 * x - 4891.32 / x + 208130.2 / (x * x) + 1171473.0 / (x * x * x);
}

uint16_t ReadU16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

int16_t ReadS16(const uint8_t* bytes) { return static_cast<int16_t>(ReadU16(bytes)); }

uint32_t ReadU32(const uint8_t* bytes) {
  // Each byte is widened before its shift, since a high byte of 0x80 or more would reach an int's
  // sign bit.
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

double DecodeValue3(const uint8_t* bytes) {
  // Bytes 00 80 00 give 256 * 128 / 65536 = 0.5.
  return (bytes[0] + 256.0 * bytes[1] + bytes[2] / 256.0) / 65536.0;
}

uint16_t FrameChecksum(const uint8_t* bytes, int length) {
  uint32_t sum = 0;
  for (int i = 0; i < length; ++i) sum += bytes[i];
  return static_cast<uint16_t>(sum & 0xFFFF);
}

FrameCheck CheckFrame(std::span<const uint8_t> bytes, int valueCount, int recordCount) {
  const int length = FrameLength(valueCount, recordCount);
  // The size test comes first because the later checks read up to the checksum at offset L.
  // Impossible counts also end here, and extra bytes after the frame are accepted.
  if (length == 0 || bytes.size() < static_cast<size_t>(length) + FRAME_TRAILER_LENGTH)
    return FrameCheck::TooShort;
  if (std::memcmp(bytes.data(), FRAME_SYNC, FRAME_SYNC_LENGTH) != 0) return FrameCheck::BadSync;
  if (ReadU16(bytes.data() + FRAME_LENGTH_OFFSET) != length) return FrameCheck::BadLength;
  if (FrameChecksum(bytes.data(), length) != ReadU16(bytes.data() + length))
    return FrameCheck::BadChecksum;
  return FrameCheck::Good;
}

void DecodeHeader(const uint8_t* frame, RefRecord& ref) {
  ref.serial = ReadU32(frame + FRAME_SERIAL_OFFSET);
  const uint16_t status = ReadU16(frame + FRAME_STATUS_OFFSET);
  ref.status = status == 0 ? 1 : status;
  const uint16_t period = ReadU16(frame + FRAME_PERIOD_OFFSET);
  // A period count of 0 means no rate and must not reach the division.
  ref.sampleRate = period > 0 ? 1.0 / (period * FRAME_PERIOD_SECONDS) : 0.0;
  ref.depthCounts = ReadS16(frame + FRAME_DEPTH_OFFSET);
  ref.extTemp = ReadS16(frame + FRAME_EXT_TEMP_OFFSET) / 100.0;
}

FrameCheck DecodeFrame(std::span<const uint8_t> bytes, int valueCount, int recordCount,
                       RefRecord& ref, DataRecord* records) {
  const FrameCheck check = CheckFrame(bytes, valueCount, recordCount);
  if (check != FrameCheck::Good) return check;
  const uint8_t* frame = bytes.data();
  DecodeHeader(frame, ref);
  const uint8_t* p = frame + FRAME_HEADER_LENGTH;
  for (int r = 0; r < recordCount; ++r) {
    DataRecord& record = records[r];
    record.counter = ReadU16(p);
    p += 2;
    for (int k = 0; k < valueCount; ++k, p += 3) record.values[k] = DecodeValue3(p);
    record.status = SUCCESS;
  }
  // The cursor now stands just past the last record. With nine values and one record it goes from
  // 47 to 74 here, which is L - 2, where the temperature count lies.
  for (int k = 0; k < valueCount; ++k, p += 3) ref.refValues[k] = DecodeValue3(p);
  ref.intTemp = CountToTemp(ReadU16(p));
  return FrameCheck::Good;
}

void MarkRecordsLost(DataRecord* records, int recordCount) {
  // Only the status changes; Meter::ReadRecord then skips the time and absorbance of such a
  // record.
  for (int r = 0; r < recordCount; ++r) records[r].status = ERR_RECORD_LOST;
}
