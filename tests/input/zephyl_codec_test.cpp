// Frames and packets of the hyperspectral meter, decoded from byte arrays without any port.
#include "input/zephyl_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/status.h"

namespace {

// Fields of a frame of `skip` whose counts say where they belong: the triple of wavelength w holds
// reference 1000 + w, c count 2000 + w, a count 3000 + w.
ZephylFrameFields Fields(int skip) {
  ZephylFrameFields fields;
  fields.config2 = 7;
  fields.skip = static_cast<uint8_t>(skip);
  fields.serial = 0xF1000123;
  fields.statusWord = 0;
  fields.depthTenths = 15;
  fields.divider = 16000;
  // The voltage is 1.27 * reading / divider, here 1.27 * 15748 / 16000 = 1.249998.
  fields.reading = 15748;  // V = 1.25 V: R = 10000 ohm
  // The largest 32-bit value; divided by ten it fits the signed counter.
  fields.timeCounter = 4294967295u;
  for (int j = 0; j < ZephylWavelengthsSent(skip); ++j) {
    // The j-th triple sent belongs to wavelength j * skip: with skip 4, j = 24 is wavelength 96.
    const uint16_t w = static_cast<uint16_t>(j * skip);
    fields.triples.push_back(
        {static_cast<uint16_t>(1000 + w), static_cast<uint16_t>(2000 + w), static_cast<uint16_t>(3000 + w)});
  }
  return fields;
}

// The Steinhart-Hart temperature of the thermistor at resistance r (ohm).
double TempAtResistance(double r) {
  const double x = std::log(r);
  return 1.0 / (0.00093135 + 0.000221631 * x + 0.000000125741 * x * x * x) - 273.16;
}

struct Decoded {
  FrameCheck check;
  RefRecord ref;
  DataRecord record;
};

// The markers -1 and -2 differ from anything the frames hold, so a test can tell a place that was
// written, even with 0, from one left alone.
Decoded Decode(const std::vector<uint8_t>& bytes, int skip) {
  Decoded d;
  // Reference values left from an earlier frame must survive where nothing is sent.
  for (double& value : d.ref.refValues) value = -1.0;
  for (double& value : d.record.values) value = -2.0;
  d.check = DecodeZephylFrame(bytes, skip, d.ref, d.record);
  return d;
}

TEST(ZephylCodec, FrameLengthsForEverySkip) {
  struct Case {
    int skip, sent, length;
  };
  // A length is 32 bytes of header plus 6 per wavelength sent: 32 + 6 * 33 = 230 for skip 3. The
  // encoded frame has two more for the checksum. A skip outside 1 to 4 gives 0 for both numbers.
  for (const Case& c : {Case{1, 100, 632}, Case{2, 50, 332}, Case{3, 33, 230}, Case{4, 25, 182}, Case{0, 0, 0},
                        Case{5, 0, 0}, Case{-1, 0, 0}}) {
    EXPECT_EQ(ZephylWavelengthsSent(c.skip), c.sent) << "skip " << c.skip;
    EXPECT_EQ(ZephylFrameLength(c.skip), c.length) << "skip " << c.skip;
    if (c.length > 0) {
      EXPECT_EQ(EncodeZephylFrame(Fields(c.skip)).size(), static_cast<size_t>(c.length + 2));
    }
  }
}

TEST(ZephylCodec, DecodesEverySkipIntoTheWavelengthPlaces) {
  for (int skip = 1; skip <= 4; ++skip) {
    SCOPED_TRACE("skip " + std::to_string(skip));
    Decoded d = Decode(EncodeZephylFrame(Fields(skip)), skip);
    ASSERT_EQ(d.check, FrameCheck::Good);
    int sent = 0;
    for (int w = 0; w < 100; ++w) {
      // Skip 3 sends 33 wavelengths, 0 to 96, so 99 is left out although it divides by 3. Places
      // not sent become 0 in the data record but keep their earlier value in the reference.
      const bool measured = w % skip == 0 && !(skip == 3 && w == 99);
      sent += measured;
      EXPECT_EQ(d.ref.refValues[w], measured ? 1000.0 + w : -1.0) << "wavelength " << w;
      EXPECT_EQ(d.record.values[w], measured ? 2000.0 + w : 0.0) << "wavelength " << w;
      EXPECT_EQ(d.record.values[100 + w], measured ? 3000.0 + w : 0.0) << "wavelength " << w;
    }
    EXPECT_EQ(sent, ZephylWavelengthsSent(skip));
    EXPECT_EQ(d.record.values[200], -2.0) << "nothing is written past the 200 values";
    EXPECT_EQ(d.record.status, SUCCESS);
    EXPECT_EQ(d.ref.serial, 0xF1000123u);
    EXPECT_EQ(d.ref.status, 0) << "a status word of 0 stays 0";
    EXPECT_EQ(d.ref.sampleRate, 0.0);
    EXPECT_EQ(d.ref.extTemp, 0.0);
    EXPECT_DOUBLE_EQ(d.ref.depthCounts, 1.5);
    // The reading is a whole number, so the voltage only comes close to 1.25 V; hence the wider
    // tolerance.
    EXPECT_NEAR(d.ref.intTemp, TempAtResistance(10000.0), 1e-3);
  }
}

TEST(ZephylCodec, HeaderFieldsAtTheirLimits) {
  struct Case {
    uint32_t time;
    int32_t counter;
    int16_t depth;
    double depthCounts;
    uint16_t status;
  };
  // The time counter must be divided as an unsigned number: 2147483673 / 10 = 214748367, while a
  // signed reading would turn it negative. Depth is signed, in tenths, and the status word keeps
  // its top bit without becoming negative.
  for (const Case& c :
       {Case{0, 0, -7, -0.7, 1}, Case{2147483647u, 214748364, 32767, 3276.7, 0x8001},
        Case{2147483648u + 25, 214748367, -32768, -3276.8, 0xFFFF}, Case{4294967295u, 429496729, 3, 0.3, 2}}) {
    ZephylFrameFields fields = Fields(4);
    fields.timeCounter = c.time;
    fields.depthTenths = c.depth;
    fields.statusWord = c.status;
    Decoded d = Decode(EncodeZephylFrame(fields), 4);
    ASSERT_EQ(d.check, FrameCheck::Good);
    EXPECT_EQ(d.record.counter, c.counter) << "time counter " << c.time;
    EXPECT_DOUBLE_EQ(d.ref.depthCounts, c.depthCounts);
    EXPECT_EQ(d.ref.status, c.status);
  }
}

TEST(ZephylCodec, ReferenceCountOfZeroIsStoredAs100) {
  ZephylFrameFields fields = Fields(2);
  // Triple 3 at skip 2 is wavelength 6, hence places 6 and 106 below. Only the reference is
  // replaced; the c and a counts stay 0.
  fields.triples[3] = {0, 0, 0};
  Decoded d = Decode(EncodeZephylFrame(fields), 2);
  ASSERT_EQ(d.check, FrameCheck::Good);
  EXPECT_EQ(d.ref.refValues[6], 100.0);
  EXPECT_EQ(d.record.values[6], 0.0);
  EXPECT_EQ(d.record.values[106], 0.0);
}

TEST(ZephylCodec, ChecksumIsTheByteSumModulo65536) {
  ZephylFrameFields fields = Fields(1);
  // Each count adds 0xFE + 0xFF = 509, so the 300 counts alone come to 152700, and the sum passes
  // 65536 twice.
  for (auto& triple : fields.triples) triple = {0xFEFF, 0xFEFF, 0xFEFF};
  std::vector<uint8_t> bytes = EncodeZephylFrame(fields);
  long sum = 0;
  for (int i = 0; i < 632; ++i) sum += bytes[i];
  ASSERT_GT(sum, 65535);
  EXPECT_EQ(ReadBE16(&bytes[632]), sum % 65536);
  EXPECT_EQ(Decode(bytes, 1).check, FrameCheck::Good);
}

TEST(ZephylCodec, DamagedFramesLeaveTheRecordsAlone) {
  struct Case {
    int lengthDelta, checksumDelta, skip;
    FrameCheck check;
  };
  // The third case decodes a good skip 1 frame as skip 2, where 632 does not match the expected
  // 332. In each case the values stay untouched, but the status is set to ERR_RECORD_LOST.
  for (const Case& c : {Case{0, 1, 1, FrameCheck::BadChecksum}, Case{-1, 0, 1, FrameCheck::BadLength},
                        Case{0, 0, 2, FrameCheck::BadLength}, Case{0, 0, 0, FrameCheck::TooShort}}) {
    Decoded d = Decode(EncodeZephylFrame(Fields(1), c.lengthDelta, c.checksumDelta), c.skip);
    EXPECT_EQ(d.check, c.check);
    EXPECT_EQ(d.ref.refValues[0], -1.0);
    EXPECT_EQ(d.record.values[0], -2.0);
    EXPECT_EQ(d.record.status, ERR_RECORD_LOST);
  }
  std::vector<uint8_t> shortFrame = EncodeZephylFrame(Fields(3));
  // One byte less than the 232 of a whole skip 3 frame, so part of the checksum is gone.
  shortFrame.pop_back();
  EXPECT_EQ(Decode(shortFrame, 3).check, FrameCheck::TooShort);
}

TEST(ZephylCodec, ThermistorReadingsWithoutARealTemperature) {
  struct Case {
    int divider, reading;
    double resistance;
    const char* what;
  };
  // Resistance is 10000 * V / (2.5 - V), kept between 500 and 100000 ohm: 0.2 V gives 10000 * 0.2
  // / 2.3, about 870 ohm. At 2.5 V and above the upper limit applies, and a divider of zero or
  // less gives the lower one.
  for (const Case& c :
       {Case{1270, 1250, 10000.0, "1.25 V"}, Case{1270, 2540, 100000.0, "2.54 V"},
        Case{1000, 30000, 100000.0, "far above 2.5 V"},
        Case{16000, -5000, 500.0, "negative: the 0.05 V floor, then 500 ohm"}, Case{16000, 1, 500.0, "tiny"},
        Case{-16000, 15748, 500.0, "negative divider"}, Case{0, 15748, 500.0, "no divider reading"},
        Case{0, 0, 500.0, "nothing at all"}, Case{1270, 200, 10000.0 * 0.2 / 2.3, "0.2 V"}}) {
    EXPECT_NEAR(ZephylThermistorTemp(c.divider, c.reading), TempAtResistance(c.resistance), 1e-9) << c.what;
  }
}

TEST(ZephylCodec, ReadingForTempInvertsTheThermistor) {
  for (double celsius : {0.0, 12.5, 22.0, 35.0}) {
    const int16_t reading = ZephylReadingForTemp(celsius, 16000);
    // The reading is rounded to a whole count, so the way back is only near the start value.
    EXPECT_NEAR(ZephylThermistorTemp(16000, reading), celsius, 0.01) << celsius;
  }
}

TEST(ZephylCodec, CommandPacketBytes) {
  const auto packet = ZephylPacket(ZEPHYL_CMD_SKIP, 3, 0);
  // Four header bytes, the command, two parameters and the sum of the ten bytes before it: 0x1CB +
  // 0x1E + 3 = 0x1EC.
  const std::vector<uint8_t> expected = {0xFF, 0x00, 0xCC, 0x00, 0x0F, 0x0F, 0x00, 0x03, 0x00, 0x00, 0x01, 0xEC};
  EXPECT_EQ(std::vector<uint8_t>(packet.begin(), packet.end()), expected);
  EXPECT_TRUE(ZephylPacketValid(packet.data()));
  const auto speed = ZephylPacket(ZEPHYL_CMD_LINE_SPEED, static_cast<uint16_t>(115200 & 0xFFFF), 0);
  EXPECT_EQ(ReadBE16(&speed[6]), 0xC200);
  auto bad = packet;
  bad[11] ^= 1;
  EXPECT_FALSE(ZephylPacketValid(bad.data()));
  bad = packet;
  bad[2] = 0xCD;
  // Raises the checksum by the same one as the header byte, so that only the header can cause the
  // refusal.
  bad[11] += 1;
  EXPECT_FALSE(ZephylPacketValid(bad.data())) << "a wrong header with a matching sum is no packet";
}

}  // namespace
