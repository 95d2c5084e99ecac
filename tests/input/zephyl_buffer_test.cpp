// The hyperspectral record buffer: frames found in a replayed capture, and the command exchange with a
// meter on a real pseudo-terminal (the simulator, a silent meter, one that streams and never answers).
#include "input/zephyl_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/status.h"
#include "files/zephyl_meter_config.h"
#include "input/raw_fil_port.h"
#include "input/rs232_port.h"
#include "input/zephyl_codec.h"
#include "input/zephyl_simulator.h"
#include "pty_pair.h"
#include "test_files_util.h"

namespace {

// The triples hold reference, c and a counts numbered by their place j in the frame, not by
// wavelength. With skip 3, the triple j = 1 belongs to wavelength 3, so 20001 is expected in
// values[3]. The time counter is stored divided by ten: the default 1000 becomes counter 100.
ZephylFrameFields Fields(int skip, uint32_t time = 1000) {
  ZephylFrameFields fields;
  fields.config2 = 9;
  fields.skip = static_cast<uint8_t>(skip);
  fields.serial = 0xF1000125;
  fields.statusWord = 0x1234;
  fields.divider = 1270;
  fields.reading = 1250;
  fields.timeCounter = time;
  for (int j = 0; j < ZephylWavelengthsSent(skip); ++j)
    fields.triples.push_back(
        {static_cast<uint16_t>(30000 + j), static_cast<uint16_t>(20000 + j), static_cast<uint16_t>(10000 + j)});
  return fields;
}

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
// The deltas falsify the length field and the checksum of an otherwise good frame; 0 leaves them
// right.
std::string Frame(const ZephylFrameFields& fields, int lengthDelta = 0, int checksumDelta = 0) {
  return Bytes(EncodeZephylFrame(fields, lengthDelta, checksumDelta));
}

// A raw capture replayed through a RawFilPort, with a buffer on it.
class ZephylCapture : public ::testing::Test {
 protected:
  // May be called several times in one test: each call writes the capture anew and replaces port
  // and buffer. The port comes first because the buffer is built on its raw pointer, so the old
  // buffer must not be used once the port has been replaced.
  void Load(const std::string& bytes) {
    const std::string path = (scratch_.path() / "capture.raw").string();
    test_files::WriteText(path, bytes);
    ASSERT_EQ(RawFilPort::New(port_), SUCCESS);
    ASSERT_EQ(port_->SetName(path), SUCCESS);
    ASSERT_EQ(port_->Open(0), SUCCESS);
    ASSERT_EQ(ZephylBuffer::New(buffer_, port_.get(), 1), SUCCESS);
  }
  int Sync() { return buffer_->Sync(&serial_, &second_, info_); }
  int Read() {
    // Starts at a value that ReadRecord does not give, so the 0 expected on success must have been
    // written by the call.
    int32_t last = -5;
    int result = buffer_->ReadRecord(&last);
    if (result == SUCCESS) {
      EXPECT_EQ(last, 0);
    }
    return result;
  }

  // Members are destroyed in reverse order: the buffer goes before the port it points to, and the
  // port before the directory that holds its file.
  test_files::ScratchDir scratch_{"zbuf-"};
  std::unique_ptr<DPort> port_;
  std::unique_ptr<ZephylBuffer> buffer_;
  uint32_t serial_ = 0, second_ = 0, info_[2] = {};
};

TEST_F(ZephylCapture, StartsWithTheLongestFrameAndNoReference) {
  Load("");
  EXPECT_EQ(buffer_->FrameLength(), 632);
  EXPECT_EQ(buffer_->GetRefp()->serial, 0u);
  EXPECT_EQ(buffer_->GetRefp()->status, 0);
  EXPECT_EQ(buffer_->GetRefp()->intTemp, 0.0);
  std::unique_ptr<ZephylBuffer> none;
  // A last argument of 0 is refused, and the caller's pointer stays null.
  EXPECT_EQ(ZephylBuffer::New(none, port_.get(), 0), ERR_BAD_ARGUMENT);
  EXPECT_EQ(none, nullptr);
}

TEST_F(ZephylCapture, SyncReportsTheHeaderAndFrameLengthFollowsTheSkip) {
  for (int skip = 1; skip <= 4; ++skip) {
    SCOPED_TRACE("skip " + std::to_string(skip));
    // Forty foreign bytes lead the capture, and the three time counters tell the frames apart.
    // Sync uses up the frame with 100, so the reads give 350 / 10 = 35 and 600 / 10 = 60, and a
    // third read meets the end of the file.
    Load(std::string(40, '\x11') + Frame(Fields(skip, 100)) + Frame(Fields(skip, 350)) + Frame(Fields(skip, 600)));
    ASSERT_EQ(Sync(), SUCCESS);
    EXPECT_EQ(serial_, 0xF1000125u);
    EXPECT_EQ(second_, 0x1234u);
    EXPECT_EQ(info_[0], static_cast<uint32_t>(skip));
    EXPECT_EQ(info_[1], 9u);
    EXPECT_EQ(buffer_->FrameLength(), ZephylFrameLength(skip));
    EXPECT_EQ(buffer_->Skip(), skip);
    // The frame Sync looked at is skipped; the next two are read whole.
    ASSERT_EQ(Read(), SUCCESS);
    EXPECT_EQ(buffer_->GetDatap(0)->counter, 35);
    EXPECT_EQ(buffer_->GetDatap(0)->values[skip], 20001.0);
    EXPECT_EQ(buffer_->GetDatap(0)->values[100 + skip], 10001.0);
    EXPECT_EQ(buffer_->GetRefp()->refValues[skip], 30001.0);
    ASSERT_EQ(Read(), SUCCESS);
    EXPECT_EQ(buffer_->GetDatap(0)->counter, 60);
    EXPECT_EQ(Read(), ERR_UNEXPECTED_EOF);
  }
}

TEST_F(ZephylCapture, SyncRefusesWhatIsNoFrameOfThisMeter) {
  struct Case {
    int lengthDelta;
    int skipByte;
    int result;
  };
  // Length fields up to 700 pass (the frame itself is checked when read); the skip must be 1 to 4.
  for (const Case& c : {Case{700 - 632, 1, SUCCESS}, Case{701 - 632, 1, ERR_UNRECOGNIZED_DATA},
                        Case{0xFFFF - 632, 1, ERR_UNRECOGNIZED_DATA}, Case{0, 0, ERR_UNRECOGNIZED_DATA},
                        Case{0, 5, ERR_UNRECOGNIZED_DATA}, Case{0, 4, SUCCESS}}) {
    ZephylFrameFields fields = Fields(1);
    // Set after the triples were built, so only the header byte changes and the frame keeps its
    // 100 triples. The case with skip 4 passes although its length field says 632 and not 182:
    // Sync does not compare the two.
    fields.skip = static_cast<uint8_t>(c.skipByte);
    Load(Frame(fields, c.lengthDelta));
    EXPECT_EQ(Sync(), c.result) << "length " << 632 + c.lengthDelta << ", skip " << c.skipByte;
  }
}

TEST_F(ZephylCapture, SyncPatternMustEndWithinTwoLongestFrames) {
  // The pattern is four bytes long: 1260 + 4 = 1264 = 2 * 632 is the last place where it is still
  // found.
  Load(std::string(1260, '\x22') + Frame(Fields(2)));
  EXPECT_EQ(Sync(), SUCCESS) << "pattern ending at byte 1264";
  Load(std::string(1261, '\x22') + Frame(Fields(2)));
  EXPECT_EQ(Sync(), ERR_UNRECOGNIZED_DATA) << "pattern ending at byte 1265";
}

TEST_F(ZephylCapture, DamagedFramesBecomeLostRecords) {
  // In order: a good frame that Sync uses up, one with length field 631, a good one, one with a
  // wrong checksum, 17 foreign bytes, a good one. ReadRecord returns SUCCESS for the damaged ones
  // too; the loss shows only in the record's status, so each still takes up one record.
  const std::string frames = Frame(Fields(1, 10)) + Frame(Fields(1, 20), -1) + Frame(Fields(1, 30)) +
                             Frame(Fields(1, 40), 0, 1) + std::string(17, '\x33') + Frame(Fields(1, 50));
  Load(frames);
  ASSERT_EQ(Sync(), SUCCESS);
  ASSERT_EQ(Read(), SUCCESS);
  EXPECT_EQ(buffer_->GetDatap(0)->status, ERR_RECORD_LOST) << "length field 631";
  ASSERT_EQ(Read(), SUCCESS);
  EXPECT_EQ(buffer_->GetDatap(0)->status, SUCCESS);
  EXPECT_EQ(buffer_->GetDatap(0)->counter, 3);
  ASSERT_EQ(Read(), SUCCESS);
  EXPECT_EQ(buffer_->GetDatap(0)->status, ERR_RECORD_LOST) << "checksum";
  EXPECT_EQ(buffer_->GetRefp()->serial, 0xF1000125u) << "the last good header stays";
  ASSERT_EQ(Read(), SUCCESS);
  EXPECT_EQ(buffer_->GetDatap(0)->status, SUCCESS) << "foreign bytes in front of a frame";
  EXPECT_EQ(buffer_->GetDatap(0)->counter, 5);
}

// The meter on the master side of a pseudo-terminal; the buffer talks to it through COM1.
class ZephylLine : public ::testing::Test {
 protected:
  // Reads pty_ while dir_ is being built, so pty_ must stay declared before dir_.
  ZephylLine() : dir_({{"COM1", pty_.SlavePath()}}) {}
  void SetUp() override {
    ASSERT_EQ(port_.SetName("COM1"), SUCCESS);
    ASSERT_EQ(port_.Open(9600), SUCCESS);
    ASSERT_EQ(ZephylBuffer::New(buffer_, &port_, 1), SUCCESS);
  }
  void TearDown() override {
    // Needed even when a test has stopped the meter itself, because a failed ASSERT may leave
    // early and destroying a joinable thread ends the program. It comes before Close because the
    // wake-up bytes go out through the port.
    StopMeter();
    port_.Close();
  }

  // Plays the meter: each 12-byte packet that arrives is kept and handed to `answer`.
  template <class Answer>
  void PlayMeter(Answer answer) {
    // The answer is copied into the thread, but what it captures by reference is not: those locals
    // must live until StopMeter has joined.
    meter_ = std::thread([this, answer] {
      while (!stop_) {
        std::string packet = pty_.Receive(12);
        // Drops the wake-up bytes, so they are neither counted in packets_ nor answered.
        if (stop_ || packet.size() < 12) continue;
        packets_.push_back(packet);
        answer(packet);
      }
    });
  }
  void StopMeter() {
    // Makes a second call harmless, as when TearDown follows a test that stopped the meter.
    if (!meter_.joinable()) return;
    // Set before the bytes are written, so the meter finds the flag when its wait ends.
    stop_ = true;
    // Twelve bytes wake the meter from its wait for the next packet.
    const char wake[12] = {};
    port_.Write(wake, sizeof wake);
    meter_.join();
  }
  // A packet carries the command in bytes 4 and 5 and its first parameter in bytes 6 and 7, high
  // byte first.
  static uint16_t Code(const std::string& packet) { return ReadBE16(reinterpret_cast<const uint8_t*>(&packet[4])); }
  static uint16_t First(const std::string& packet) { return ReadBE16(reinterpret_cast<const uint8_t*>(&packet[6])); }

  PtyPair pty_;
  ScratchProgramDir dir_;
  RS232Port port_;
  std::unique_ptr<ZephylBuffer> buffer_;
  std::thread meter_;
  std::atomic<bool> stop_{false};
  // Filled by the meter thread without a lock, so tests read it only after StopMeter has joined
  // that thread.
  std::vector<std::string> packets_;
};

TEST_F(ZephylLine, ReadRecordWaitsForAWholeFrame) {
  const std::string frame = Frame(Fields(1, 70));
  // The whole frame is 634 bytes: 632 that the checksum covers and the two of the checksum, which
  // are held back here.
  pty_.Send(frame.substr(0, 632));
  // Bytes cross the pseudo-terminal with a delay; without this wait the read could see fewer and
  // prove nothing.
  ASSERT_EQ(WaitForBytes([this] { return port_.BytesAvail(); }, 632), 632);
  int32_t last = -1;
  EXPECT_EQ(buffer_->ReadRecord(&last), ERR_NO_DATA);
  EXPECT_EQ(port_.BytesAvail(), 632) << "nothing consumed";
  pty_.Send(frame.substr(632));
  ASSERT_EQ(WaitForBytes([this] { return port_.BytesAvail(); }, 634), 634);
  ASSERT_EQ(buffer_->ReadRecord(&last), SUCCESS);
  EXPECT_EQ(buffer_->GetDatap(0)->status, SUCCESS);
  EXPECT_EQ(buffer_->GetDatap(0)->counter, 7);
}

// A frame's length of bytes is no frame yet, for LinesAvailable as for ReadRecord: a reader that waits
// for records (the self-check) would otherwise call ReadRecord again and again and never notice that
// the meter fell silent.
TEST_F(ZephylLine, LinesAvailableCountsOnlyWhatReadRecordTakes) {
  const std::string frame = Frame(Fields(1, 70));
  struct Case {
    std::size_t bytes;
    int lines;
    int read;
  };
  std::size_t sent = 0;
  for (const Case& c : {Case{631, 0, ERR_NO_DATA}, Case{632, 0, ERR_NO_DATA}, Case{634, 1, SUCCESS}}) {
    SCOPED_TRACE(c.bytes);
    // Sends only what is new since the last case, so a single frame grows in the port from 631 to
    // 632 to 634 bytes.
    pty_.Send(frame.substr(sent, c.bytes - sent));
    sent = c.bytes;
    ASSERT_EQ(WaitForBytes([this] { return port_.BytesAvail(); }, static_cast<int>(c.bytes)),
              static_cast<int>(c.bytes));
    EXPECT_EQ(buffer_->LinesAvailable(), c.lines);
    int32_t last = -1;
    EXPECT_EQ(buffer_->ReadRecord(&last), c.read);
  }
}

// How far SetParams got decides what the meter runs at: each setting it acknowledged.
TEST_F(ZephylLine, SetParamsReportsWhatTheMeterTook) {
  struct Case {
    uint16_t spoiled;  // the command whose reply comes back with a wrong checksum
    int status;
    int skip;
    int32_t lineSpeed;
  };
  // The commands go out in the order hello, skip, line speed, resume. A spoiled line speed reply
  // therefore leaves the new skip 3 beside the old speed 9600, and a spoiled resume reply comes
  // after both were taken. No command is spoiled in the row with 0.
  const Case cases[] = {
      {ZEPHYL_CMD_HELLO, ERR_UNRECOGNIZED_DATA, 1, 9600},
      {ZEPHYL_CMD_SKIP, ERR_UNRECOGNIZED_DATA, 1, 9600},
      {ZEPHYL_CMD_LINE_SPEED, ERR_UNRECOGNIZED_DATA, 3, 9600},
      {ZEPHYL_CMD_RESUME, ERR_UNRECOGNIZED_DATA, 3, 38400},
      {0, SUCCESS, 3, 38400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spoiled);
    // StopMeter left the flag set; without the reset the new meter thread would end at once.
    stop_ = false;
    PlayMeter([&](std::string packet) {
      // Flips the lowest bit of the checksum's last byte. Replies not spoiled are plain echoes of
      // the packet, which the buffer takes as an acknowledgement.
      if (Code(packet) == c.spoiled) packet[11] = static_cast<char>(packet[11] ^ 1);
      pty_.Send(packet);
    });
    ZephylSettings now{1, 9600};
    EXPECT_EQ(buffer_->SetParams(3, 38400, &now), c.status);
    StopMeter();
    EXPECT_EQ(now.skip, c.skip);
    EXPECT_EQ(now.lineSpeed, c.lineSpeed);
  }
}

TEST_F(ZephylLine, SetParamsWithTheSimulatedMeter) {
  std::unique_ptr<ZephylMeterConfig> config;
  ASSERT_EQ(ZephylMeterConfig::New(config, 200, 100), SUCCESS);
  ZephylSimulator simulator(*config, 1, 1, 0);
  PlayMeter([&](const std::string& packet) {
    // The simulator works out the replies, so the test can compare the packets on the line with
    // the settings the simulator ended up with.
    auto reply = simulator.Receive(reinterpret_cast<const uint8_t*>(packet.data()), packet.size(), 0.0);
    pty_.Send(Bytes(reply));
  });
  EXPECT_EQ(buffer_->SetParams(3, 38400), SUCCESS);
  StopMeter();
  ASSERT_EQ(packets_.size(), 4u);
  EXPECT_EQ(Code(packets_[0]), ZEPHYL_CMD_HELLO);
  EXPECT_EQ(Code(packets_[1]), ZEPHYL_CMD_SKIP);
  EXPECT_EQ(First(packets_[1]), 3);
  EXPECT_EQ(Code(packets_[2]), ZEPHYL_CMD_LINE_SPEED);
  EXPECT_EQ(First(packets_[2]), 38400);
  EXPECT_EQ(Code(packets_[3]), ZEPHYL_CMD_RESUME);
  EXPECT_EQ(simulator.Skip(), 3);
  EXPECT_EQ(simulator.LineSpeed(), 38400);
  EXPECT_EQ(simulator.CommandsAnswered(), 4);
  // The port was opened again and still works.
  pty_.Send("abc");
  ASSERT_EQ(WaitForBytes([this] { return port_.BytesAvail(); }, 3), 3);
}

TEST_F(ZephylLine, LowSixteenBitsOfTheLineSpeedAreSent) {
  // An echo is enough of a reply here, since only the packets sent matter.
  PlayMeter([&](const std::string& packet) { pty_.Send(packet); });
  EXPECT_EQ(buffer_->SetParams(2, 115200), SUCCESS);
  StopMeter();
  ASSERT_EQ(packets_.size(), 4u);
  // 115200 does not fit the 16-bit parameter: 115200 - 65536 = 49664 goes out.
  EXPECT_EQ(First(packets_[2]), 115200 & 0xFFFF);
}

TEST_F(ZephylLine, ASilentMeterGetsTheFirstCommandThreeTimes) {
  PlayMeter([](const std::string&) {});
  const auto start = std::chrono::steady_clock::now();
  // No reply within two seconds is no data; SetParams tries its first command three times.
  EXPECT_EQ(buffer_->SetParams(2, 9600), ERR_NO_DATA);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  StopMeter();
  // Each of the three attempts must wait out its full time; the tenth of a second allows for
  // timing slack.
  EXPECT_GE(seconds, 3 * ZephylBuffer::kReplyWait - 0.1);
  ASSERT_EQ(packets_.size(), 3u);
  for (const std::string& packet : packets_) EXPECT_EQ(Code(packet), ZEPHYL_CMD_HELLO);
}

TEST_F(ZephylLine, AMeterThatStreamsButNeverAnswersGivesUpAfterThreeAttempts) {
  // Two frames after every packet: enough bytes, but no reply header within the search.
  const std::string frames = Frame(Fields(1)) + Frame(Fields(1));
  PlayMeter([&](const std::string&) { pty_.Send(frames); });
  EXPECT_EQ(buffer_->SendCommand(ZEPHYL_CMD_HELLO, 0, 0), ERR_UNRECOGNIZED_DATA);
  StopMeter();
  EXPECT_EQ(packets_.size(), 3u);
}

TEST_F(ZephylLine, AReplyWithAWrongChecksumEndsTheCommand) {
  PlayMeter([&](const std::string& packet) {
    std::string reply = packet;
    reply[11] = static_cast<char>(reply[11] + 1);
    pty_.Send(reply);
  });
  EXPECT_EQ(buffer_->SendCommand(ZEPHYL_CMD_HELLO, 0, 0), ERR_UNRECOGNIZED_DATA);
  StopMeter();
  // A reply that is found but has a bad checksum is not asked for again, unlike a missing one,
  // which takes three packets.
  EXPECT_EQ(packets_.size(), 1u);
}

TEST(ZephylBufferPort, WithoutAPortEveryExchangeFails) {
  std::unique_ptr<ZephylBuffer> buffer;
  // New accepts a null port; the error comes only with the first exchange.
  ASSERT_EQ(ZephylBuffer::New(buffer, nullptr, 1), SUCCESS);
  EXPECT_EQ(buffer->SendCommand(ZEPHYL_CMD_HELLO, 0, 0), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(buffer->WaitReply(), RS232_ERR_PORT_NOT_OPEN);
}

}  // namespace
