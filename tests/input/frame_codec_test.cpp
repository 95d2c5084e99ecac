/*
 * Encodes frames from known contents, decodes them again and checks the fields, the rejections and
 * the number conversions on the way. A frame starts with a sync pattern and a length, followed by
 * records of a two-byte counter and three-byte values, then the reference values and a trailer.
 * Decoding first judges the whole frame and fills the caller's reference and records only if it is
 * good. Most tests start from one small frame and change a single thing in it, so the outcome can
 * be put down to that change.
 */
#include "input/frame_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/status.h"
#include "input/frame_encoder.h"

namespace {

// A frame of the three-value model with easily recognised values: value k of record r is
// (r * 16 + k + 1) / 256, reference value k is (k + 1) / 64.
FrameContent SmallContent(int valueCount = 3, int recordCount = 10) {
  // Multiples of 1/256 and 1/64 fit the three-byte format without rounding, so decoded values can
  // be compared exactly. They must stay below 1, the limit of the format; the largest used here is
  // 162/256.
  FrameContent content;
  content.header.serial = 0x53001234;
  content.header.statusWord = 7;
  content.header.periodCount = 1000;
  content.header.depthCounts = -321;
  content.header.extTempHundredths = -150;
  content.header.intTempCount = 500;
  for (int r = 0; r < recordCount; ++r) {
    FrameRecordFields record;
    // The cast wraps the counter: record 5 has 65535 and record 6 has 0.
    record.counter = static_cast<uint16_t>(65530 + r);
    for (int k = 0; k < valueCount; ++k) record.values.push_back((r * 16 + k + 1) / 256.0);
    content.records.push_back(record);
  }
  for (int k = 0; k < valueCount; ++k) content.refValues.push_back((k + 1) / 64.0);
  return content;
}

struct Decoded {
  RefRecord ref;
  std::vector<DataRecord> records;
  FrameCheck check;
};

// DecodeFrame gets a bare pointer to the records, so the vector must have recordCount entries
// before the call.
Decoded Decode(const std::vector<uint8_t>& bytes, int valueCount = 3, int recordCount = 10) {
  Decoded d;
  d.records.resize(recordCount);
  d.check = DecodeFrame(bytes, valueCount, recordCount, d.ref, d.records.data());
  return d;
}

TEST(FrameCodec, FrameLengthOfTheModels) {
  // Each record takes 2 + 3 * 18 = 56 bytes, so ten take 560; the reference values add 54 and the
  // fixed parts 20, which makes 634.
  EXPECT_EQ(FrameLength(18, 10), 634);
  EXPECT_EQ(FrameLength(6, 10), 238);
  EXPECT_EQ(FrameLength(3, 10), 139);
  EXPECT_EQ(FrameLength(0, 10), 0);
  EXPECT_EQ(FrameLength(MAX_RECORD_VALUES + 1, 10), 0);
  EXPECT_EQ(FrameLength(3, 0), 0);
  EXPECT_EQ(FrameLength(256, 1000), 0);  // would not fit the 16-bit length field
}

TEST(FrameCodec, ThreeByteValue) {
  // The first two bytes are a little-endian whole number and the third its fraction in 256ths:
  // 0x1234 + 128/256 = 4660.5, divided by 65536. This is not the order of a plain 24-bit number.
  const uint8_t example[3] = {0x34, 0x12, 0x80};
  EXPECT_NEAR(DecodeValue3(example), 0.0711135864, 1e-10);
  const uint8_t zero[3] = {0, 0, 0};
  EXPECT_EQ(DecodeValue3(zero), 0.0);
  const uint8_t top[3] = {0xFF, 0xFF, 0xFF};
  EXPECT_LT(DecodeValue3(top), 1.0);
  EXPECT_GT(DecodeValue3(top), 0.99999);
}

TEST(FrameCodec, ThreeByteValueEncoding) {
  uint8_t bytes[3];
  EncodeValue3(4660.5 / 65536.0, bytes);
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
  EXPECT_EQ(bytes[2], 0x80);
  EncodeValue3(1.5, bytes);  // held below 1
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[2], 0xFF);
  // Negative values are held at 0, because the format has no sign.
  EncodeValue3(-0.25, bytes);
  EXPECT_EQ(DecodeValue3(bytes), 0.0);
}

TEST(FrameCodec, LittleEndianFields) {
  const uint8_t bytes[4] = {0x01, 0x80, 0xFE, 0x7F};
  EXPECT_EQ(ReadU16(bytes), 0x8001);
  // 0x8001 is 32769, and as a signed number 32769 - 65536 = -32767.
  EXPECT_EQ(ReadS16(bytes), -32767);
  EXPECT_EQ(ReadU32(bytes), 0x7FFE8001u);
}

TEST(FrameCodec, CountToTempTable) {
  struct Case {
    int count;
    double celsius;
  };
  const Case cases[] = {{400, 17.7543}, {500, 24.2341}, {1000, 51.0493}};
  for (const Case& c : cases) EXPECT_NEAR(CountToTemp(c.count), c.celsius, 0.00005) << c.count;
}

TEST(FrameCodec, CountToTempOfZeroIsDefined) {
  // A count of 0 has a fixed result of its own, so that a missing reading cannot put an infinity
  // or NaN into the record.
  EXPECT_EQ(CountToTemp(0), 0.0);
  EXPECT_TRUE(std::isfinite(CountToTemp(1)));
}

TEST(FrameCodec, TempToCountInvertsCountToTemp) {
  for (int count : {150, 400, 500, 1000, 30000}) {
    EXPECT_EQ(TempToCount(CountToTemp(count)), count);
  }
  // Results are held between 100 and 65535, so the inversion above can only hold for counts in
  // that range.
  EXPECT_EQ(TempToCount(-1000.0), 100);
  EXPECT_EQ(TempToCount(1e9), 65535);
}

TEST(FrameCodec, EncodedFrameRoundTrip) {
  const FrameContent content = SmallContent();
  const std::vector<uint8_t> bytes = EncodeFrame(content);
  // The length field says 139, but the frame takes four bytes more, so the two numbers must not be
  // mixed up when a buffer is sized.
  ASSERT_EQ(bytes.size(), 139u + 4u);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[2], 0x00);
  EXPECT_EQ(bytes[3], 0xFF);
  EXPECT_EQ(ReadU16(&bytes[4]), 139);

  const Decoded d = Decode(bytes);
  ASSERT_EQ(d.check, FrameCheck::Good);
  EXPECT_EQ(d.ref.serial, 0x53001234u);
  EXPECT_EQ(d.ref.status, 7);
  // The period is counted in units of 0.0000316 s, so 1000 units give about 31.6 records per
  // second.
  EXPECT_DOUBLE_EQ(d.ref.sampleRate, 1.0 / (1000 * 0.0000316));
  EXPECT_EQ(d.ref.depthCounts, -321.0);
  EXPECT_DOUBLE_EQ(d.ref.extTemp, -1.5);
  EXPECT_NEAR(d.ref.intTemp, 24.2341, 0.00005);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(d.ref.refValues[k], (k + 1) / 64.0);
  for (int r = 0; r < 10; ++r) {
    EXPECT_EQ(d.records[r].status, SUCCESS);
    EXPECT_EQ(d.records[r].counter, (65530 + r) & 0xFFFF);  // wraps from 65535 to 0
    for (int k = 0; k < 3; ++k) EXPECT_EQ(d.records[r].values[k], (r * 16 + k + 1) / 256.0);
  }
}

TEST(FrameCodec, EighteenValueFrameRoundTrip) {
  const std::vector<uint8_t> bytes = EncodeFrame(SmallContent(18, 10));
  ASSERT_EQ(bytes.size(), 634u + 4u);
  const Decoded d = Decode(bytes, 18, 10);
  ASSERT_EQ(d.check, FrameCheck::Good);
  EXPECT_EQ(d.records[9].values[17], (9 * 16 + 18) / 256.0);
  EXPECT_EQ(d.ref.refValues[17], 18 / 64.0);
}

TEST(FrameCodec, StatusZeroAndPeriodZero) {
  FrameContent content = SmallContent();
  content.header.statusWord = 0;
  content.header.periodCount = 0;
  const Decoded d = Decode(EncodeFrame(content));
  ASSERT_EQ(d.check, FrameCheck::Good);
  // A status word of 0 is delivered as 1, and a period of 0 gives rate 0 instead of a division by
  // zero.
  EXPECT_EQ(d.ref.status, 1);
  EXPECT_EQ(d.ref.sampleRate, 0.0);
}

TEST(FrameCodec, ZeroCountsGiveDefinedValues) {
  FrameContent content = SmallContent();
  content.header.intTempCount = 0;
  for (FrameRecordFields& record : content.records) record.values.assign(3, 0.0);
  content.refValues.assign(3, 0.0);
  const Decoded d = Decode(EncodeFrame(content));
  ASSERT_EQ(d.check, FrameCheck::Good);
  EXPECT_EQ(d.ref.intTemp, 0.0);
  EXPECT_EQ(d.records[0].values[0], 0.0);
  EXPECT_EQ(d.ref.refValues[2], 0.0);
}

TEST(FrameCodec, IgnoredTrailerBytesDoNotMatter) {
  FrameDamage damage;
  damage.ignoredTrailer = 0xBEEF;
  EXPECT_EQ(Decode(EncodeFrame(SmallContent(), damage)).check, FrameCheck::Good);
}

TEST(FrameCodec, RejectedFrames) {
  struct Case {
    const char* what;
    FrameDamage damage;
    FrameCheck expected;
  };
  const Case cases[] = {
      {"checksum off by one", {0, 1, 0}, FrameCheck::BadChecksum},
      {"length one short", {-1, 0, 0}, FrameCheck::BadLength},
      {"length one long", {1, 0, 0}, FrameCheck::BadLength},
  };
  for (const Case& c : cases) {
    // The Decode helper is not used here because the outputs need recognisable contents before the
    // call.
    Decoded d;
    d.records.resize(10);
    d.ref.serial = 42;
    d.records[0].status = SUCCESS;
    d.records[0].counter = 99;
    d.check = DecodeFrame(EncodeFrame(SmallContent(), c.damage), 3, 10, d.ref, d.records.data());
    EXPECT_EQ(d.check, c.expected) << c.what;
    EXPECT_EQ(d.ref.serial, 42u) << c.what;  // nothing of a rejected frame is taken
    EXPECT_EQ(d.records[0].counter, 99) << c.what;
  }
}

TEST(FrameCodec, CorruptedValueByteFailsTheChecksum) {
  std::vector<uint8_t> bytes = EncodeFrame(SmallContent());
  // Flipping one bit changes the sum by 16 up or down, which the 16-bit checksum cannot miss.
  bytes[40] ^= 0x10;
  EXPECT_EQ(Decode(bytes).check, FrameCheck::BadChecksum);
}

TEST(FrameCodec, BadSyncAndShortFrame) {
  std::vector<uint8_t> bytes = EncodeFrame(SmallContent());
  std::vector<uint8_t> half(bytes.begin(), bytes.begin() + 70);
  EXPECT_EQ(Decode(half).check, FrameCheck::TooShort);
  // 142 bytes are more than the 139 of the length field, yet the frame is too short until its
  // trailer is complete.
  std::vector<uint8_t> noTrailer(bytes.begin(), bytes.end() - 1);
  EXPECT_EQ(Decode(noTrailer).check, FrameCheck::TooShort);
  // Done after the two copies were cut, so that their only fault is the missing end.
  bytes[1] = 0xFE;
  EXPECT_EQ(Decode(bytes).check, FrameCheck::BadSync);
}

TEST(FrameCodec, ChecksumCountsTheSyncPattern) {
  EXPECT_EQ(FrameChecksum(FRAME_SYNC, 4), 510);
  std::vector<uint8_t> many(300, 0xFF);
  // The sum is kept to 16 bits: 76500 - 65536 = 10964.
  EXPECT_EQ(FrameChecksum(many.data(), 300), (300 * 255) % 65536);
  std::vector<uint8_t> wraps(600, 0xFF);  // 153000 wraps past 65536 twice
  EXPECT_EQ(FrameChecksum(wraps.data(), 600), 153000 % 65536);
}

TEST(FrameCodec, SyncPatternInsideTheDataDecodes) {
  FrameContent content = SmallContent();
  // A counter of 0xFF00 followed by a value whose bytes are 00 FF .. puts 00 FF 00 FF on the line.
  content.records[2].counter = 0xFF00;
  content.records[2].values[0] = 0xFF00 / 65536.0;
  const std::vector<uint8_t> bytes = EncodeFrame(content);
  // Skips the header and two records, each with 2 counter bytes and 3 * 3 value bytes, to reach
  // the counter of record 2.
  const size_t at = FRAME_HEADER_LENGTH + 2 * (2 + 9);
  EXPECT_EQ(bytes[at], 0x00);
  EXPECT_EQ(bytes[at + 1], 0xFF);
  EXPECT_EQ(bytes[at + 2], 0x00);
  EXPECT_EQ(bytes[at + 3], 0xFF);
  const Decoded d = Decode(bytes);
  ASSERT_EQ(d.check, FrameCheck::Good);
  EXPECT_EQ(d.records[2].counter, 0xFF00);
  EXPECT_EQ(d.records[2].values[0], 0xFF00 / 65536.0);
}

TEST(FrameCodec, EncoderRefusesInconsistentContent) {
  FrameContent content = SmallContent();
  // Record 3 now has two values where the others have three. The encoder answers with an empty
  // vector, as it does for content without any records.
  content.records[3].values.pop_back();
  EXPECT_TRUE(EncodeFrame(content).empty());
  EXPECT_TRUE(EncodeFrame(FrameContent{}).empty());
}

TEST(FrameCodec, PeriodCountForRate) {
  EXPECT_EQ(PeriodCountForRate(0.0), 0);
  EXPECT_EQ(PeriodCountForRate(6.0), 5274);  // 1 / (6 * 0.0000316) = 5274.26
  // The exact result would round to 0, which stands for no rate at all, so the count is held at 1.
  // At the other end 0.001 would need about 31.6 million and is held at the 16-bit limit.
  EXPECT_EQ(PeriodCountForRate(1e9), 1);
  EXPECT_EQ(PeriodCountForRate(0.001), 65535);
}

TEST(FrameCodec, MarkRecordsLost) {
  std::vector<DataRecord> records(4);
  for (DataRecord& record : records) record.status = SUCCESS;
  // The count is one less than the number of records, so the last one shows that marking stops in
  // time.
  MarkRecordsLost(records.data(), 3);
  EXPECT_EQ(records[0].status, ERR_RECORD_LOST);
  EXPECT_EQ(records[2].status, ERR_RECORD_LOST);
  EXPECT_EQ(records[3].status, SUCCESS);
}

}  // namespace
