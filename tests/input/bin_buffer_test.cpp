/*
 * Checks how a BinBuffer finds, verifies and decodes binary frames of ten records and one
 * reference record. Frames are encoded from known content, joined into one run of bytes and served
 * either from memory or from a capture file replayed through RawFilPort. The port's position
 * carries over from call to call, so the order of the frames and of the Sync and ReadRecord calls
 * decides which frame comes next. A damaged frame still gives SUCCESS with its records marked
 * lost, while missing data, port failures and an absent sync pattern come back as error codes.
 */
#include "input/bin_buffer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/status.h"
#include "input/dport.h"
#include "input/frame_codec.h"
#include "input/frame_encoder.h"
#include "input/raw_fil_port.h"
#include "test_files_util.h"

namespace {

// A port over bytes held in memory. It can report a different number of waiting bytes than it holds,
// as a serial line does while a frame is still arriving.
class MemoryPort : public DPort {
 public:
  explicit MemoryPort(std::vector<uint8_t> bytes = {}) : data(std::move(bytes)) {}

  // When reported is set it replaces the true count, and may even be a port error code; Read and
  // Search still work on the bytes really held.
  int BytesAvail() override {
    return reported ? *reported : static_cast<int>(data.size() - position);
  }
  // Only counts the calls. The position stays, so a Sync goes on from the current place and the
  // tests can check that it did reset the port.
  int Reset() override {
    ++resets;
    return SUCCESS;
  }
  int BufferSize() override { return 4096; }
  int Read(void* buffer, int count) override {
    // A read that runs past the end uses up what is left and copies nothing.
    if (position + count > data.size()) {
      position = data.size();
      return ERR_UNEXPECTED_EOF;
    }
    std::memcpy(buffer, data.data() + position, count);
    position += count;
    return SUCCESS;
  }
  int Search(const void* pattern, int length, int maxBytes) override {
    // ScanFor takes one byte at a time from the lambda, so the position ends just behind the last
    // byte examined and the next Read goes on from there.
    return ScanFor(pattern, length, maxBytes,
                   [this] { return position < data.size() ? data[position++] : ERR_UNEXPECTED_EOF; });
  }

  std::vector<uint8_t> data;
  size_t position = 0;
  std::optional<int> reported;
  int resets = 0;
};

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// A frame whose records carry counters first .. first + recordCount - 1 and values that tell the
// frame apart: value k of record r is (tag + r * 8 + k) / 1024.
FrameContent Content(int valueCount, uint32_t serial, uint16_t first, int tag) {
  FrameContent content;
  content.header.serial = serial;
  content.header.statusWord = static_cast<uint16_t>(tag);
  content.header.periodCount = 5274;
  content.header.depthCounts = static_cast<int16_t>(100 + tag);
  content.header.extTempHundredths = static_cast<int16_t>(-150 + tag);
  content.header.intTempCount = 500;
  for (int r = 0; r < 10; ++r) {
    FrameRecordFields record;
    record.counter = static_cast<uint16_t>(first + r);
    // For tag 1, value 1 of record 2 is (1 + 16 + 1) / 1024. Dividing by a power of two leaves no
    // rounding error, so the decoded values can be compared with EXPECT_EQ.
    for (int k = 0; k < valueCount; ++k) record.values.push_back((tag + r * 8 + k) / 1024.0);
    content.records.push_back(record);
  }
  // The reference values use another divisor and start one higher: with tag 1 the first is 2 /
  // 512, where the first record starts with 1 / 1024.
  for (int k = 0; k < valueCount; ++k) content.refValues.push_back((tag + k + 1) / 512.0);
  return content;
}

std::vector<uint8_t> Frame(int valueCount, uint32_t serial, uint16_t first, int tag,
                           const FrameDamage& damage = {}) {
  return EncodeFrame(Content(valueCount, serial, first, tag), damage);
}

// The buffer keeps a pointer to the port, so the port is declared first and outlives it. One
// Fixture serves one run of bytes, and successive reads move through it.
struct Fixture {
  explicit Fixture(std::vector<uint8_t> bytes, int valueCount = 3)
      : port(std::move(bytes)) {
    EXPECT_EQ(BinBuffer_New(buffer, &port, valueCount, 10), SUCCESS);
  }
  int Read() {
    // No frame gives -7 as its last index, so a test can tell that ReadRecord left the value
    // alone.
    last = -7;
    return buffer->ReadRecord(&last);
  }
  MemoryPort port;
  std::unique_ptr<DataBuffer> buffer;
  int32_t last = -7;
};

// Works out again from first and tag what Content put into the frame, so the arguments must be
// those given to Frame. The mask follows the 16-bit counter: from 65530, record 6 has counter 0.
void ExpectFrame(DataBuffer& buffer, int valueCount, uint16_t first, int tag) {
  for (int r = 0; r < 10; ++r) {
    const DataRecord* record = buffer.GetDatap(r);
    EXPECT_EQ(record->status, SUCCESS) << r;
    EXPECT_EQ(record->counter, (first + r) & 0xFFFF) << r;
    for (int k = 0; k < valueCount; ++k)
      EXPECT_EQ(record->values[k], (tag + r * 8 + k) / 1024.0) << r << " " << k;
  }
  const RefRecord* ref = buffer.GetRefp();
  EXPECT_EQ(ref->status, tag);
  EXPECT_EQ(ref->depthCounts, 100 + tag);
  for (int k = 0; k < valueCount; ++k) EXPECT_EQ(ref->refValues[k], (tag + k + 1) / 512.0);
}

void ExpectAllLost(DataBuffer& buffer) {
  for (int r = 0; r < 10; ++r) EXPECT_EQ(buffer.GetDatap(r)->status, ERR_RECORD_LOST) << r;
}

TEST(BinBuffer, NewSizesTheFrameForTheModel) {
  MemoryPort port;
  std::unique_ptr<DataBuffer> buffer;
  struct Case {
    int values;
    int length;
  };
  // The length grows by 33 bytes per value on top of a fixed 40: 40 + 33 * 3 = 139, 40 + 33 * 6 =
  // 238 and 40 + 33 * 18 = 634.
  for (const Case c : {Case{18, 634}, Case{6, 238}, Case{3, 139}}) {
    ASSERT_EQ(BinBuffer_New(buffer, &port, c.values, 10), SUCCESS);
    auto* bin = dynamic_cast<BinBuffer*>(buffer.get());
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(bin->FrameLength(), c.length);
    EXPECT_EQ(bin->ValueCount(), c.values);
    EXPECT_EQ(bin->RecordCount(), 10);
    // A new buffer holds the constructed reference record.
    EXPECT_EQ(buffer->GetRefp()->serial, 0u);
    EXPECT_EQ(buffer->GetRefp()->status, 1);
    EXPECT_NE(buffer->GetDatap(9), buffer->GetDatap(0));
  }
}

TEST(BinBuffer, NewRefusesCountsThatFormNoFrame) {
  MemoryPort port;
  std::unique_ptr<DataBuffer> buffer;
  ASSERT_EQ(BinBuffer_New(buffer, &port, 3, 10), SUCCESS);
  EXPECT_EQ(BinBuffer_New(buffer, &port, MAX_RECORD_VALUES + 1, 10), ERR_BAD_ARGUMENT);
  // A refused call also clears the pointer, so the good buffer made just before is gone.
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(BinBuffer_New(buffer, &port, 3, 0), ERR_BAD_ARGUMENT);
  EXPECT_EQ(BinBuffer_New(buffer, &port, 0, 10), ERR_BAD_ARGUMENT);
}

TEST(BinBuffer, ReadsConsecutiveFrames) {
  std::vector<uint8_t> bytes;
  Append(bytes, Frame(18, 0x01000007, 65530, 1));  // counters wrap inside the frame
  Append(bytes, Frame(18, 0x01000007, 4, 2));
  bytes.push_back(0);  // one byte more than the last frame, so it is read
  Fixture f(bytes, 18);
  ASSERT_EQ(f.Read(), SUCCESS);
  EXPECT_EQ(f.last, 9);
  ExpectFrame(*f.buffer, 18, 65530, 1);
  EXPECT_EQ(f.buffer->GetRefp()->serial, 0x01000007u);
  // Content stores -150 + 1 = -149 hundredths of a degree for tag 1.
  EXPECT_DOUBLE_EQ(f.buffer->GetRefp()->extTemp, -1.49);
  EXPECT_NEAR(f.buffer->GetRefp()->intTemp, 24.2341, 0.00005);
  EXPECT_NEAR(f.buffer->GetRefp()->sampleRate, 6.0, 0.001);
  ASSERT_EQ(f.Read(), SUCCESS);
  ExpectFrame(*f.buffer, 18, 4, 2);
  // Both frames are used up exactly; the spare byte only met the rule of more than one frame
  // waiting and stays unread.
  EXPECT_EQ(f.port.position, bytes.size() - 1);
}

TEST(BinBuffer, WaitsForMoreThanOneFrame) {
  std::vector<uint8_t> bytes = Frame(3, 9, 0, 1);
  Fixture f(bytes);
  // The buffer wants strictly more than a frame: 139 bytes are refused without moving the port or
  // touching last, and 140 are enough.
  f.port.reported = 139;  // exactly frameLength waiting
  EXPECT_EQ(f.Read(), ERR_NO_DATA);
  EXPECT_EQ(f.port.position, 0u);
  EXPECT_EQ(f.last, -7);
  f.port.reported = 140;
  EXPECT_EQ(f.Read(), SUCCESS);
  ExpectFrame(*f.buffer, 3, 0, 1);
}

TEST(BinBuffer, RecordsCountAsAvailableOnlyWhenTheirFrameCanBeRead) {
  // Whatever the model, the records of a frame are announced exactly when ReadRecord takes the frame:
  // the nine-wavelength frame's 634 bytes hold ten records of 63 bytes from 630 bytes on.
  struct Case {
    int values;
    int frameLength;
  };
  for (const Case c : {Case{18, 634}, Case{6, 238}, Case{3, 139}}) {
    // For 18 values this covers 624 to 635 bytes. Between 630 and 634 a plain division by 63 would
    // already announce ten records that ReadRecord still refuses.
    for (int waiting = c.frameLength - 10; waiting <= c.frameLength + 1; ++waiting) {
      Fixture f(Frame(c.values, 9, 0, 1), c.values);
      f.port.reported = waiting;
      const int lines = f.buffer->LinesAvailable();
      const int read = f.Read();
      if (waiting <= c.frameLength) {
        EXPECT_EQ(lines, 0) << c.values << " values, " << waiting << " bytes";
        EXPECT_EQ(read, ERR_NO_DATA) << c.values << " values, " << waiting << " bytes";
      } else {
        EXPECT_GE(lines, 10) << c.values << " values, " << waiting << " bytes";
        EXPECT_EQ(read, SUCCESS) << c.values << " values, " << waiting << " bytes";
      }
    }
  }
}

TEST(BinBuffer, PortFailureOfBytesAvailPassesThrough) {
  Fixture f(Frame(3, 9, 0, 1));
  // The error code must not be taken for a number of bytes, neither compared with the frame length
  // nor divided into lines.
  f.port.reported = PORT_ERR_NOT_OPEN;
  EXPECT_EQ(f.Read(), PORT_ERR_NOT_OPEN);
  EXPECT_EQ(f.buffer->LinesAvailable(), PORT_ERR_NOT_OPEN);
  EXPECT_EQ(f.buffer->BytesAvailable(), PORT_ERR_NOT_OPEN);
}

TEST(BinBuffer, CorruptedFrameLosesItsRecordsAndKeepsTheLastHeader) {
  std::vector<uint8_t> bytes;
  Append(bytes, Frame(3, 0x11, 0, 1));
  std::vector<uint8_t> damaged = Frame(3, 0x22, 10, 2);
  // One flipped bit is enough to fail the checksum. The length field is still right, so the whole
  // frame is used up and the next read starts at the third frame.
  damaged[60] ^= 0x01;  // one value byte
  Append(bytes, damaged);
  Append(bytes, Frame(3, 0x33, 20, 3));
  Append(bytes, std::vector<uint8_t>(8, 0));
  Fixture f(bytes);
  ASSERT_EQ(f.Read(), SUCCESS);
  ASSERT_EQ(f.Read(), SUCCESS);
  EXPECT_EQ(f.last, 9);
  ExpectAllLost(*f.buffer);
  // The reference record is replaced only by a frame that passes its checks, so after the damaged
  // one it still shows serial 0x11 and status 1.
  EXPECT_EQ(f.buffer->GetRefp()->serial, 0x11u);
  EXPECT_EQ(f.buffer->GetRefp()->status, 1);
  ASSERT_EQ(f.Read(), SUCCESS);
  ExpectFrame(*f.buffer, 3, 20, 3);
  EXPECT_EQ(f.buffer->GetRefp()->serial, 0x33u);
}

TEST(BinBuffer, BadChecksumAndIgnoredTrailer) {
  FrameDamage checksum;
  checksum.checksumDelta = 1;
  FrameDamage trailer;
  // The trailer takes no part in the check: a changed value there doesn't cost the frame its
  // records.
  trailer.ignoredTrailer = 0xA5A5;
  std::vector<uint8_t> bytes;
  Append(bytes, Frame(3, 5, 0, 1, checksum));
  Append(bytes, Frame(3, 5, 10, 2, trailer));
  bytes.push_back(0);
  Fixture f(bytes);
  ASSERT_EQ(f.Read(), SUCCESS);
  ExpectAllLost(*f.buffer);
  ASSERT_EQ(f.Read(), SUCCESS);
  ExpectFrame(*f.buffer, 3, 10, 2);
}

TEST(BinBuffer, WrongLengthFieldResynchronisesOnTheNextFrame) {
  FrameDamage shortLength;
  shortLength.lengthFieldDelta = -1;  // 633 where 634 is expected
  std::vector<uint8_t> bytes;
  Append(bytes, Frame(18, 5, 0, 1));
  Append(bytes, Frame(18, 5, 10, 2, shortLength));
  Append(bytes, Frame(18, 5, 20, 3));
  bytes.push_back(0);
  Fixture f(bytes, 18);
  ASSERT_EQ(f.Read(), SUCCESS);
  const size_t afterFirst = f.port.position;
  ASSERT_EQ(f.Read(), SUCCESS);
  EXPECT_EQ(f.last, 9);
  ExpectAllLost(*f.buffer);
  // A wrong length can't be used to skip the frame, so only 4 + 2 bytes are consumed. The next
  // read searches through the remaining 628 and finds the third frame well within its limit of two
  // frame lengths.
  EXPECT_EQ(f.port.position, afterFirst + 6);  // only the sync pattern and the length consumed
  EXPECT_EQ(f.buffer->GetRefp()->status, 1);   // the first frame's header is kept
  ASSERT_EQ(f.Read(), SUCCESS);
  ExpectFrame(*f.buffer, 18, 20, 3);
}

TEST(BinBuffer, SyncPatternInsideTheDataDoesNotMatter) {
  FrameContent tricky = Content(3, 5, 0, 1);
  // Numbers go low byte first, so counter and value together form the sync pattern. Once a frame
  // has begun it is read by its length and not searched, so this does no harm.
  tricky.records[4].counter = 0xFF00;
  tricky.records[4].values[0] = 0xFF00 / 65536.0;  // 00 FF 00 FF on the line
  std::vector<uint8_t> bytes;
  // The 00 begins a match that the 34 breaks; the search has to start over and still find the real
  // pattern.
  Append(bytes, {0x12, 0x00, 0x34});  // foreign bytes, a false start of the pattern
  Append(bytes, EncodeFrame(tricky));
  Append(bytes, Frame(3, 5, 10, 2));
  bytes.push_back(0);
  Fixture f(bytes);
  ASSERT_EQ(f.Read(), SUCCESS);
  EXPECT_EQ(f.buffer->GetDatap(4)->counter, 0xFF00);
  EXPECT_EQ(f.buffer->GetDatap(4)->values[0], 0xFF00 / 65536.0);
  EXPECT_EQ(f.buffer->GetDatap(5)->status, SUCCESS);
  ASSERT_EQ(f.Read(), SUCCESS);
  ExpectFrame(*f.buffer, 3, 10, 2);
}

TEST(BinBuffer, PatternOverlappingTheSyncLosesThatFrameOnly) {
  // Foreign bytes 00 FF right before a frame complete the pattern two bytes early: the frame's own
  // sync bytes are then taken for a length field, its records are lost, and the next frame is read.
  std::vector<uint8_t> bytes = {0x12, 0x00, 0xFF};
  Append(bytes, Frame(3, 5, 0, 1));
  Append(bytes, Frame(3, 5, 10, 2));
  bytes.push_back(0);
  Fixture f(bytes);
  ASSERT_EQ(f.Read(), SUCCESS);
  ExpectAllLost(*f.buffer);
  ASSERT_EQ(f.Read(), SUCCESS);
  ExpectFrame(*f.buffer, 3, 10, 2);
}

TEST(BinBuffer, SearchLimitIsTwoFrameLengths) {
  // The pattern must end within the first 2 x 139 bytes examined.
  for (const int foreign : {274, 275}) {
    std::vector<uint8_t> bytes(foreign, 0x55);
    Append(bytes, Frame(3, 5, 0, 1));
    bytes.push_back(0);
    Fixture f(bytes);
    EXPECT_EQ(f.Read(), foreign == 274 ? SUCCESS : ERR_UNRECOGNIZED_DATA) << foreign;
  }
}

TEST(BinBuffer, FrameEndingHalfWayReportsThePortFailure) {
  std::vector<uint8_t> bytes = Frame(3, 5, 0, 1);
  bytes.resize(70);
  Fixture f(bytes);
  // Reporting 2047 gets past the check for waiting bytes, so the shortage appears only inside the
  // frame. The port's code is then passed on and the records aren't merely marked lost.
  f.port.reported = 2047;
  EXPECT_EQ(f.Read(), ERR_UNEXPECTED_EOF);
}

TEST(BinBuffer, SyncReportsTheHeaderWords) {
  FrameContent content = Content(6, 0x02000123, 0, 1);
  content.header.statusWord = 0x0004;
  content.header.periodCount = 0x1234;
  content.header.depthCounts = -2;             // 0xFFFE
  content.header.extTempHundredths = 0x0102;
  std::vector<uint8_t> bytes = {0xAA, 0xBB};
  Append(bytes, EncodeFrame(content));
  Append(bytes, Frame(6, 0x02000123, 10, 2));
  bytes.push_back(0);
  Fixture f(bytes, 6);
  uint32_t serial = 0, second = 0, info = 0;
  ASSERT_EQ(f.buffer->Sync(&serial, &second, &info), SUCCESS);
  EXPECT_EQ(f.port.resets, 1);
  EXPECT_EQ(serial, 0x02000123u);
  // Each word joins two 16-bit header fields: the period count above the status word here, and the
  // external temperature above the depth counts in info.
  EXPECT_EQ(second, 0x12340004u);
  EXPECT_EQ(info, 0x0102FFFEu);
  // Sync decodes nothing; the next read skips the rest of that frame.
  EXPECT_EQ(f.buffer->GetRefp()->serial, 0u);
  // Sync has used up the first header, so the search runs through the rest of that frame and the
  // second one is the first to be decoded.
  ASSERT_EQ(f.Read(), SUCCESS);
  ExpectFrame(*f.buffer, 6, 10, 2);
}

TEST(BinBuffer, SyncRefusesAWrongLengthAndAMissingPattern) {
  FrameDamage longer;
  longer.lengthFieldDelta = 1;
  Fixture wrong(Frame(3, 5, 0, 1, longer));
  uint32_t serial = 77, second = 0, info = 0;
  EXPECT_EQ(wrong.buffer->Sync(&serial, &second, &info), ERR_UNRECOGNIZED_DATA);
  // On a wrong length the output stays as the caller set it.
  EXPECT_EQ(serial, 77u);

  // Sync searches up to four frame lengths.
  for (const int foreign : {552, 553}) {
    std::vector<uint8_t> bytes(foreign, 0x55);
    Append(bytes, Frame(3, 5, 0, 1));
    Fixture f(bytes);
    EXPECT_EQ(f.buffer->Sync(&serial, &second, &info), foreign == 552 ? SUCCESS : ERR_UNRECOGNIZED_DATA)
        << foreign;
  }

  // With no bytes at all the port's end-of-data code comes through, not the code for unrecognised
  // data.
  Fixture empty({});
  EXPECT_EQ(empty.buffer->Sync(&serial, &second, &info), ERR_UNEXPECTED_EOF);
}

TEST(BinBuffer, AvailabilityFollowsThePort) {
  Fixture f({});
  f.port.reported = 2047;
  // The bytes per line are a whole-number division, 139 / 10 = 13, so 2047 bytes count as 157
  // lines.
  EXPECT_EQ(f.buffer->LinesAvailable(), 2047 / (139 / 10));
  EXPECT_EQ(f.buffer->BytesAvailable(), 2047);
  EXPECT_EQ(f.buffer->BufferSize(), 4096);
  f.port.reported = 12;
  EXPECT_EQ(f.buffer->LinesAvailable(), 0);
}

// A buffer that provides nothing: every base operation reports its own internal code.
class BareBuffer : public DataBuffer {};

TEST(DataBuffer, BaseOperationsReportInternalCodes) {
  BareBuffer buffer;
  int32_t last = 0;
  uint32_t serial = 55, second = 0, info = 0;
  EXPECT_EQ(buffer.ReadRecord(&last), -10502);
  EXPECT_EQ(buffer.LinesAvailable(), -10503);
  EXPECT_EQ(buffer.BytesAvailable(), -10504);
  EXPECT_EQ(buffer.Sync(&serial, &second, &info), -10501);
  // The base Sync sets the serial to zero although it fails, unlike BinBuffer, which left 77 in
  // place after a wrong length.
  EXPECT_EQ(serial, 0u);
  EXPECT_EQ(buffer.BufferSize(), -10506);
  EXPECT_EQ(buffer.GetRefp(), nullptr);
  EXPECT_EQ(buffer.GetDatap(0), nullptr);
}

// A capture file replayed through the raw-file port.
class BinBufferCapture : public ::testing::Test {
 protected:
  // The port closes its capture before the scratch directory goes.
  void TearDown() override { port.reset(); }
  // Writes the bytes to a file and closes it before the port opens it, so that the replay sees
  // them all. The port needs its name before Open, and the buffer is made last on the open port.
  void OpenCapture(const std::vector<uint8_t>& bytes) {
    const std::string path = (dir / "capture.raw").string();
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // An empty vector may return a null data pointer, so fwrite is skipped for it.
    const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    ASSERT_EQ(written, bytes.size());
    std::fclose(file);
    ASSERT_EQ(RawFilPort::New(port), SUCCESS);
    ASSERT_EQ(port->SetName(path), SUCCESS);
    ASSERT_EQ(port->Open(9600), SUCCESS);
    ASSERT_EQ(BinBuffer_New(buffer, port.get(), 3, 10), SUCCESS);
  }
  int Read() { return buffer->ReadRecord(&last); }

  test_files::ScratchDir scratch{"marsolt-frames-"};
  // Initialised from scratch, which therefore has to be declared before it.
  const std::filesystem::path dir = scratch.path();
  std::unique_ptr<DPort> port;
  std::unique_ptr<DataBuffer> buffer;
  int32_t last = -1;
};

TEST_F(BinBufferCapture, ReplaysACaptureWithDamageAndATruncatedEnd) {
  FrameDamage badChecksum;
  badChecksum.checksumDelta = 7;
  std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
  Append(bytes, Frame(3, 0x04000042, 0, 1));
  Append(bytes, Frame(3, 0x04000042, 10, 2));
  Append(bytes, Frame(3, 0x04000042, 20, 3, badChecksum));
  Append(bytes, Frame(3, 0x04000042, 30, 4));
  std::vector<uint8_t> half = Frame(3, 0x04000042, 40, 5);
  // 139 / 2 leaves 69 bytes, so the last frame has its sync pattern and length but no end.
  half.resize(half.size() / 2);
  Append(bytes, half);
  OpenCapture(bytes);

  uint32_t serial = 0, second = 0, info = 0;
  ASSERT_EQ(buffer->Sync(&serial, &second, &info), SUCCESS);
  EXPECT_EQ(serial, 0x04000042u);
  // The port reports 2047 waiting bytes although the capture holds only 630. The availability
  // check therefore passes near the end too, and the cut frame gives ERR_UNEXPECTED_EOF below
  // instead of ERR_NO_DATA.
  EXPECT_EQ(buffer->LinesAvailable(), 2047 / 13);

  // Sync took the header of the first frame, so reading begins with the second; the one after it
  // has the bad checksum and loses its records.
  ASSERT_EQ(Read(), SUCCESS);
  ExpectFrame(*buffer, 3, 10, 2);
  ASSERT_EQ(Read(), SUCCESS);
  ExpectAllLost(*buffer);
  ASSERT_EQ(Read(), SUCCESS);
  ExpectFrame(*buffer, 3, 30, 4);
  EXPECT_EQ(Read(), ERR_UNEXPECTED_EOF);

  // At the end of the capture a new Sync starts the replay again from the first frame.
  ASSERT_EQ(buffer->Sync(&serial, &second, &info), SUCCESS);
  ASSERT_EQ(Read(), SUCCESS);
  ExpectFrame(*buffer, 3, 10, 2);
}

TEST_F(BinBufferCapture, EmptyCapture) {
  OpenCapture({});
  uint32_t serial = 0, second = 0, info = 0;
  EXPECT_EQ(buffer->Sync(&serial, &second, &info), ERR_UNEXPECTED_EOF);
}

}  // namespace
