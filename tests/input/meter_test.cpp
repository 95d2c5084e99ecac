#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "input/a_meter.h"
#include "input/frame_codec.h"
#include "input/frame_encoder.h"
#include "input/dport.h"
#include "input/meter.h"
#include "input/raw_fil_port.h"
#include "meter_test_util.h"

using namespace meter_test;

namespace {

// An absorption meter that lets the tests see whether its configuration file is open.
class ProbeMeter : public AMeter {
 public:
  ProbeMeter(const std::string& filename, const std::string& portname) : AMeter(filename, portname) {}
  static int Make(std::unique_ptr<ProbeMeter>& meter, const std::string& filename, const std::string& portname) {
    return Create<ProbeMeter>(meter, filename, portname);
  }
  bool ConfigFileOpen() const { return configFile != nullptr; }
};

// A capture port that counts the reads it serves and can pretend any number of waiting bytes.
class CountingPort : public DPort {
 public:
  static constexpr int kSize = 4096;
  explicit CountingPort(const std::string& path) {
    RawFilPort::New(inner);
    inner->SetName(path);
  }
  ~CountingPort() override { inner->Close(); }
  int Open(int32_t speed) override { return inner->Open(speed); }
  int Close() override { return inner->Close(); }
  int BytesAvail() override { return bytesAvail == kForward ? inner->BytesAvail() : bytesAvail; }
  int Reset() override { return inner->Reset(); }
  int BufferSize() override { return kSize; }
  int Search(const void* pattern, int length, int maxBytes) override {
    ++reads;
    return inner->Search(pattern, length, maxBytes);
  }
  int Read(void* buffer, int count) override {
    ++reads;
    return inner->Read(buffer, count);
  }

  static constexpr int kForward = -1000000;
  int bytesAvail = kForward;
  int reads = 0;

 private:
  std::unique_ptr<DPort> inner;
};

// The value the meter must report for signal s and reference r of trace k (no temperature slope).
double Expected(int k, double signal, double reference) {
  return 0.1 * (k + 1) + std::log(reference / signal) / 0.25;
}

// The text of the first record of a frame of AFrame.
std::string FirstRecordText(double depth) {
  char text[256];
  int used = std::snprintf(text, sizeof text, "%.2lf\t%.1lf\t%.2lf\t%.2lf", CountToTemp(kIntTempCount),
                           1.0 / (kPeriodCount * 0.0000316), depth, kExtTempHundredths / 100.0);
  for (double ref : kRefs) used += std::snprintf(text + used, sizeof text - used, "\t%.5lf", ref);
  return text;
}

class MeterTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    devPath = Path("a.dev");
    rawPath = Path("capture.raw");
    WriteText(devPath, AMeterConfig());
  }

  // Writes the capture and opens a meter on it; the meter is reset when `reset` is set.
  void OpenOn(const std::vector<uint8_t>& capture, bool reset = true) {
    WriteBytes(rawPath, capture);
    ASSERT_EQ(ProbeMeter::Make(meter, devPath, rawPath), SUCCESS);
    ASSERT_EQ(meter->Open(), SUCCESS);
    if (reset) {
      ASSERT_EQ(meter->Reset(), SUCCESS);
    }
    line = SourceLine_New(meter->GetTraceCount());
    ASSERT_NE(line, nullptr);
  }

  // Frame f of the capture starts with counter firstCounters[f] and carries the signals of Signal(f, ...).
  // Reset synchronises on frame 0 (only its header is read); the first record read comes from frame 1.
  std::vector<uint8_t> Frames(std::initializer_list<uint16_t> firstCounters) {
    std::vector<uint8_t> bytes;
    int frame = 0;
    for (uint16_t first : firstCounters) Append(bytes, EncodeFrame(AFrame(frame++, first)));
    return bytes;
  }

  void TearDown() override {
    if (meter) meter->Close();
    meter.reset();
    ScratchDirTest::TearDown();
  }

  std::string devPath;
  std::string rawPath;
  std::unique_ptr<ProbeMeter> meter;
  std::unique_ptr<SourceLine> line;
};

TEST_F(MeterTest, WithoutPortNameOnlyTheConfigurationIsRead) {
  ASSERT_EQ(ProbeMeter::Make(meter, devPath, ""), SUCCESS);
  ASSERT_EQ(meter->Open(), SUCCESS);
  std::string id;
  EXPECT_EQ(meter->GetID(id), SUCCESS);
  EXPECT_EQ(id, "Test absorption meter");
  EXPECT_EQ(meter->GetSerialnum(), 0u);  // the serial number is taken only with a port
  EXPECT_TRUE(meter->ConfigFileOpen());
  DPort* port = reinterpret_cast<DPort*>(1);
  EXPECT_EQ(meter->GetPort(port), SUCCESS);
  EXPECT_EQ(port, nullptr);

  auto record = SourceLine_New(3);
  EXPECT_EQ(meter->Reset(), ERR_NOT_CONNECTED);
  EXPECT_EQ(meter->ReadData(*record), ERR_NOT_CONNECTED);
  EXPECT_EQ(meter->ReadUnCorrData(*record), ERR_NOT_CONNECTED);
  double refs[3];
  EXPECT_EQ(meter->ReadRefs(refs), ERR_NOT_CONNECTED);
  EXPECT_EQ(meter->DataAvailable(), 0);
  EXPECT_EQ(meter->BufNearFull(), 0);
  std::unique_ptr<DPort> spare;
  RawFilPort::New(spare);
  EXPECT_EQ(meter->SetPort(spare), ERR_NOT_CONNECTED);
  EXPECT_NE(spare, nullptr);  // still the caller's
  EXPECT_EQ(meter->Close(), ERR_NOT_CONNECTED);
  EXPECT_FALSE(meter->ConfigFileOpen());
  meter.reset();
}

TEST_F(MeterTest, OpenFailuresLeaveTheMeterClosed) {
  struct Case {
    const char* what;
    std::string config;  // empty: no configuration file
    bool capture;
    int expected;
  };
  const Case cases[] = {
      {"missing configuration", "", true, ERR_CANT_OPEN_FILE},
      {"malformed depth line", AMeterConfig("0.5"), true, ERR_CFG_DEPTH_CAL},
      {"missing capture", AMeterConfig(), false, ERR_CANT_OPEN_FILE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(devPath);
    std::filesystem::remove(rawPath);
    if (!c.config.empty()) WriteText(devPath, c.config);
    if (c.capture) WriteBytes(rawPath, Frames({0}));
    ASSERT_EQ(ProbeMeter::Make(meter, devPath, rawPath), SUCCESS);
    EXPECT_EQ(meter->Open(), c.expected);
    EXPECT_FALSE(meter->ConfigFileOpen());
    DPort* port = nullptr;
    meter->GetPort(port);
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(meter->Reset(), ERR_NOT_CONNECTED);
    EXPECT_EQ(meter->Close(), ERR_NOT_CONNECTED);
  }
  meter.reset();
}

TEST_F(MeterTest, OneFrameGivesTenRecordsWithoutReadingThePortAgain) {
  OpenOn(Frames({90, 100, 110}), false);
  // The same capture through a port that counts the reads.
  auto counting = std::make_unique<CountingPort>(rawPath);
  CountingPort* watch = counting.get();
  ASSERT_EQ(counting->Open(0), SUCCESS);
  std::unique_ptr<DPort> port = std::move(counting);
  ASSERT_EQ(meter->SetPort(port), SUCCESS);
  ASSERT_EQ(port, nullptr);
  DPort* held = nullptr;
  ASSERT_EQ(meter->GetPort(held), SUCCESS);
  EXPECT_EQ(held, watch);
  ASSERT_EQ(meter->Reset(), SUCCESS);
  EXPECT_EQ(meter->GetSerialnum(), kASerial);

  ASSERT_EQ(meter->ReadData(*line), SUCCESS);
  EXPECT_EQ(line->status, SUCCESS);
  EXPECT_EQ(line->time, 0);
  const int reads = watch->reads;
  for (int i = 1; i < 10; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(meter->ReadData(*line), SUCCESS);
    EXPECT_EQ(line->status, SUCCESS);
    EXPECT_EQ(line->time, 10 * i);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(line->values[k], Expected(k, Signal(1, i, k), kRefs[k]), 1e-9);
  }
  EXPECT_EQ(watch->reads, reads);
  ASSERT_EQ(meter->ReadData(*line), SUCCESS);
  EXPECT_GT(watch->reads, reads);
  EXPECT_EQ(line->time, 100);
}

TEST_F(MeterTest, BufNearFullAboveThreeQuartersOfTheInputBuffer) {
  OpenOn(Frames({0, 0}));
  // A capture port never fills up.
  EXPECT_EQ(meter->BufNearFull(), 0);
  auto counting = std::make_unique<CountingPort>(rawPath);
  CountingPort* watch = counting.get();
  ASSERT_EQ(counting->Open(0), SUCCESS);
  std::unique_ptr<DPort> port = std::move(counting);
  ASSERT_EQ(meter->SetPort(port), SUCCESS);
  const struct {
    int bytes;
    int nearFull;
  } cases[] = {{0, 0}, {3071, 0}, {3072, 0}, {3073, 1}, {4096, 1}, {-3, 0}};
  for (const auto& c : cases) {
    watch->bytesAvail = c.bytes;
    EXPECT_EQ(meter->BufNearFull(), c.nearFull) << c.bytes << " of " << CountingPort::kSize;
    EXPECT_EQ(meter->MustRead(), c.nearFull);
  }
}

TEST_F(MeterTest, DataAvailableHandsOutTheDecodedFrameThenWaitsForTheNext) {
  OpenOn(Frames({0, 0, 10}));
  auto counting = std::make_unique<CountingPort>(rawPath);
  CountingPort* watch = counting.get();
  ASSERT_EQ(counting->Open(0), SUCCESS);
  std::unique_ptr<DPort> port = std::move(counting);
  ASSERT_EQ(meter->SetPort(port), SUCCESS);
  ASSERT_EQ(meter->Reset(), SUCCESS);
  ASSERT_EQ(meter->ReadData(*line), SUCCESS);
  // The rest of the decoded frame waits whatever the port holds: a stop after the last frame of a
  // run must not leave its records unread.
  watch->bytesAvail = 0;
  for (int i = 1; i < 10; ++i) {
    EXPECT_EQ(meter->DataAvailable(), 1) << "record " << i;
    ASSERT_EQ(meter->Read(*line), SUCCESS);
  }
  // Then a new frame is announced exactly when it can be read: more than the 139 bytes of the
  // three-value frame at the port (ten records of 13 bytes, 130 bytes, are not enough).
  for (int waiting : {129, 130, 139}) {
    watch->bytesAvail = waiting;
    const int reads = watch->reads;
    EXPECT_EQ(meter->DataAvailable(), 0) << waiting;
    EXPECT_EQ(meter->CanRead(), 0) << waiting;
    EXPECT_EQ(meter->ReadData(*line), ERR_NO_DATA) << waiting;
    EXPECT_EQ(watch->reads, reads) << waiting;
  }
  watch->bytesAvail = 140;
  EXPECT_EQ(meter->DataAvailable(), 1);
  EXPECT_EQ(meter->CanRead(), 1);
  ASSERT_EQ(meter->Read(*line), SUCCESS);
  EXPECT_EQ(line->status, SUCCESS);
}

TEST_F(MeterTest, ReadingAfterOpenWithoutResetStartsWithAFrame) {
  // No Reset: the first read takes the first frame (no stale records of a frame never read), and
  // the time base starts at it.
  OpenOn(Frames({300, 310, 320}), false);
  EXPECT_EQ(meter->DataAvailable(), 1);
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(meter->Read(*line), SUCCESS) << i;
    EXPECT_EQ(line->status, SUCCESS) << i;
    EXPECT_EQ(line->time, 10 * i) << i;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(line->values[k], Expected(k, Signal(i / 10, i % 10, k), kRefs[k]), 1e-9);
  }
  EXPECT_EQ(meter->GetLostCount(), 0);
  EXPECT_EQ(meter->Read(*line), ERR_UNEXPECTED_EOF);
}

TEST_F(MeterTest, ACounterSteppingBackAtEveryRecordKeepsTheTimeInItsThirtyTwoBits) {
  // A meter gone wrong: every record's counter is one below the last, so every record counts as a
  // wrap of the 16-bit counter. 33,000 such wraps pass the 32-bit range of the wrap sum; the time
  // goes on modulo 2^32, as the time field keeps it, and nothing overflows.
  constexpr int kFrames = 3301;
  std::vector<uint8_t> bytes;
  for (int f = 0; f < kFrames; ++f) {
    FrameContent frame = AFrame(f % 8, 0);
    for (int i = 0; i < 10; ++i) frame.records[static_cast<std::size_t>(i)].counter = static_cast<uint16_t>(65535 - (10 * f + i));
    Append(bytes, EncodeFrame(frame));
  }
  OpenOn(bytes);
  // Reset synchronised on frame 0; the records come from frame 1 on, counter 65525 first.
  for (uint32_t k = 0; k < 10u * (kFrames - 1); ++k) {
    ASSERT_EQ(meter->ReadData(*line), SUCCESS) << k;
    ASSERT_EQ(line->status, SUCCESS) << k;
    // Each record is 65535 counts after the one before it.
    ASSERT_EQ(line->time, static_cast<int32_t>(k * 655350u)) << k;
  }
}

TEST_F(MeterTest, TheEleventhReadTakesTheNextFrame) {
  OpenOn(Frames({90, 100, 110, 120}));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(meter->ReadData(*line), SUCCESS);
  ASSERT_EQ(meter->ReadData(*line), SUCCESS);
  EXPECT_EQ(line->time, 100);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(line->values[k], Expected(k, Signal(2, 0, k), kRefs[k]), 1e-9);
  EXPECT_EQ(meter->GetStatus(), 4);
  EXPECT_NEAR(meter->GetDepth(), 2.5, 1e-12);
  EXPECT_NEAR(meter->GetSampleRate(), 1.0 / (kPeriodCount * 0.0000316), 1e-9);
}

TEST_F(MeterTest, TimeFollowsTheCounterThroughItsWrap) {
  OpenOn(Frames({0, 65534}));
  const int expected[] = {0, 10, 20, 30, 40};
  for (int time : expected) {
    ASSERT_EQ(meter->ReadData(*line), SUCCESS);
    EXPECT_EQ(line->time, time);
  }
}

TEST_F(MeterTest, ResetRestartsTheTimeBase) {
  OpenOn(Frames({490, 500, 510, 520, 530}));
  for (int i = 0; i < 12; ++i) ASSERT_EQ(meter->ReadData(*line), SUCCESS);
  EXPECT_EQ(line->time, 110);
  // The capture is not at its end: the search goes on from where it is, to the fourth frame, whose
  // header alone is read; the records then come from the fifth.
  ASSERT_EQ(meter->Reset(), SUCCESS);
  ASSERT_EQ(meter->ReadData(*line), SUCCESS);
  EXPECT_EQ(line->time, 0);
}

TEST_F(MeterTest, OnlyTheFirstRecordOfEachFrameCarriesTheText) {
  OpenOn(Frames({0, 0, 10}));
  for (int frame = 0; frame < 2; ++frame) {
    for (int i = 0; i < 10; ++i) {
      SCOPED_TRACE(frame * 10 + i);
      std::snprintf(line->text, sizeof line->text, "left over");
      ASSERT_EQ(meter->ReadData(*line), SUCCESS);
      EXPECT_EQ(std::string(line->text), i == 0 ? FirstRecordText(2.5) : "");
    }
  }
  EXPECT_NEAR(line->intTemp, CountToTemp(kIntTempCount), 1e-12);
  EXPECT_NEAR(line->extTemp, 12.34, 1e-12);
  EXPECT_NEAR(line->depth, 2.5, 1e-12);
}

TEST_F(MeterTest, UncorrectedRecordsHaveNoOffsetsAndNoText) {
  OpenOn(Frames({0, 0}));
  ASSERT_EQ(meter->ReadUnCorrData(*line), SUCCESS);
  EXPECT_EQ(line->time, 0);
  EXPECT_EQ(std::string(line->text), "");
  EXPECT_NEAR(line->depth, 2.0, 1e-12);  // depth scale only
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(line->values[k], Expected(k, Signal(1, 0, k), kRefs[k]) - 0.1 * (k + 1), 1e-9);
  double refs[3] = {};
  ASSERT_EQ(meter->ReadRefs(refs), SUCCESS);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(refs[k], kRefs[k]);
}

TEST_F(MeterTest, SerialMismatchIsReportedAndTheMeterStaysUsable) {
  std::vector<uint8_t> capture = EncodeFrame(AFrame(0, 0, 0x06000099));
  Append(capture, EncodeFrame(AFrame(1, 10, 0x06000099)));
  OpenOn(capture, false);
  EXPECT_EQ(meter->GetSerialnum(), kASerial);
  EXPECT_EQ(meter->Reset(), ERR_SERIAL_MISMATCH);
  EXPECT_EQ(meter->GetSerialnum(), 0x06000099u);
  int map[Source::kMaxTraces] = {};
  ASSERT_EQ(meter->GetTraceMap(map), 3);
  ASSERT_EQ(meter->ReadData(*line), SUCCESS);
  EXPECT_EQ(line->status, SUCCESS);
  // The trace map was filled in spite of the mismatch, so the values are computed.
  EXPECT_NEAR(line->values[0], Expected(0, Signal(1, 0, 0), kRefs[0]), 1e-9);
}

TEST_F(MeterTest, ConfigurationInformationIsTheHeaderWordAfterTheStatus) {
  OpenOn(Frames({0}));
  int info[16];
  ASSERT_EQ(meter->GetConfigInfo(info), SUCCESS);
  // Offset 14 of the frame: depth counts, then the external temperature field.
  EXPECT_EQ(static_cast<uint32_t>(info[0]), (uint32_t{kExtTempHundredths} << 16) | uint32_t{kDepthCounts});
  for (int i = 1; i < 16; ++i) EXPECT_EQ(info[i], 0);
}

TEST_F(MeterTest, RecordsOfADamagedFrameAreLost) {
  std::vector<uint8_t> capture = Frames({0, 0});
  FrameDamage damage;
  damage.checksumDelta = 1;
  Append(capture, EncodeFrame(AFrame(2, 10), damage));
  Append(capture, EncodeFrame(AFrame(3, 20)));
  OpenOn(capture);

  for (int i = 0; i < 10; ++i) ASSERT_EQ(meter->ReadData(*line), SUCCESS);
  const double lastValue = line->values[0];
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(meter->ReadData(*line), SUCCESS);
    EXPECT_EQ(line->status, ERR_RECORD_LOST);
    EXPECT_EQ(line->time, 90);  // time and values stay as they were
    EXPECT_EQ(line->values[0], lastValue);
    EXPECT_EQ(std::string(line->text), "");
  }
  ASSERT_EQ(meter->ReadData(*line), SUCCESS);
  EXPECT_EQ(line->status, SUCCESS);
  EXPECT_EQ(line->time, 200);
  EXPECT_EQ(std::string(line->text), FirstRecordText(2.5));
}

TEST_F(MeterTest, BinningReadOverAMeter) {
  std::vector<uint8_t> capture = Frames({0, 0});
  FrameDamage damage;
  damage.lengthFieldDelta = -1;
  Append(capture, EncodeFrame(AFrame(2, 10), damage));
  Append(capture, EncodeFrame(AFrame(3, 20)));
  OpenOn(capture);
  ASSERT_EQ(meter->SetBinsize(5), SUCCESS);

  // Bin 1: records 0..4 of the first frame, with the frame's text.
  ASSERT_EQ(meter->Read(*line), SUCCESS);
  EXPECT_EQ(line->status, SUCCESS);
  EXPECT_EQ(line->time, 40);
  double mean = 0.0;
  for (int i = 0; i < 5; ++i) mean += Expected(1, Signal(1, i, 1), kRefs[1]) / 5;
  EXPECT_NEAR(line->values[1], mean, 1e-9);
  EXPECT_EQ(std::string(line->text), FirstRecordText(2.5));
  // Bin 2: records 5..9, no text.
  ASSERT_EQ(meter->Read(*line), SUCCESS);
  EXPECT_EQ(line->time, 90);
  EXPECT_EQ(std::string(line->text), "");
  // Bin 3: the lost frame lengthens it and marks it.
  ASSERT_EQ(meter->Read(*line), SUCCESS);
  EXPECT_EQ(line->status, ERR_RECORD_LOST);
  EXPECT_EQ(line->time, 240);
  EXPECT_EQ(meter->GetLostCount(), 10);
  EXPECT_EQ(std::string(line->text), FirstRecordText(2.5));
}

TEST_F(MeterTest, HasDepthFollowsTheDepthScaleOnly) {
  struct Case {
    const char* depthLine;
    int hasDepth;
  };
  const Case cases[] = {{"5.000000\t0.000000", 0}, {"0.000000\t0.000000", 0}, {"0.000000\t0.010000", 1},
                        {"0.000000\t-0.200000", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depthLine);
    WriteText(devPath, AMeterConfig(c.depthLine));
    ASSERT_EQ(ProbeMeter::Make(meter, devPath, ""), SUCCESS);
    ASSERT_EQ(meter->Open(), SUCCESS);
    EXPECT_EQ(meter->HasDepth(), c.hasDepth);
    meter->Close();
  }
  meter.reset();
}

TEST_F(MeterTest, EndOfCaptureEndsTheReadAndResetRewinds) {
  OpenOn(Frames({0, 7}));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(meter->ReadData(*line), SUCCESS);
  EXPECT_EQ(meter->ReadData(*line), ERR_UNEXPECTED_EOF);
  EXPECT_EQ(meter->ReadData(*line), ERR_UNEXPECTED_EOF);
  ASSERT_EQ(meter->Reset(), SUCCESS);
  ASSERT_EQ(meter->ReadData(*line), SUCCESS);
  EXPECT_EQ(line->time, 0);
}

TEST_F(MeterTest, CloseReleasesEverythingAndTheMeterOpensAgain) {
  OpenOn(Frames({0, 0}));
  EXPECT_TRUE(meter->ConfigFileOpen());
  EXPECT_EQ(meter->Close(), SUCCESS);
  EXPECT_FALSE(meter->ConfigFileOpen());
  DPort* port = nullptr;
  meter->GetPort(port);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(meter->ReadData(*line), ERR_NOT_CONNECTED);
  EXPECT_EQ(meter->Close(), ERR_NOT_CONNECTED);
  ASSERT_EQ(meter->Open(), SUCCESS);
  ASSERT_EQ(meter->Reset(), SUCCESS);
  ASSERT_EQ(meter->ReadData(*line), SUCCESS);
}

TEST_F(MeterTest, OpeningAgainWithoutCloseReleasesTheOldPort) {
  OpenOn(Frames({0, 0}));
  ASSERT_EQ(meter->ReadData(*line), SUCCESS);
  // The capture is gone: the second Open fails at the port and must leave nothing reading the old one.
  std::filesystem::remove(rawPath);
  EXPECT_EQ(meter->Open(), ERR_CANT_OPEN_FILE);
  DPort* port = nullptr;
  meter->GetPort(port);
  EXPECT_EQ(port, nullptr);
  EXPECT_FALSE(meter->ConfigFileOpen());
  EXPECT_EQ(meter->ReadData(*line), ERR_NOT_CONNECTED);
  EXPECT_EQ(meter->Close(), ERR_NOT_CONNECTED);
}

}  // namespace
