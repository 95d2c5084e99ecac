// ZephylBuffer: the record buffer of the hyperspectral a/c meter. It finds and checks the meter's
// frames in the port's stream (one data record per frame) and talks to the meter with command packets
// that set its wavelength skip and line speed. Frame, packet and reply layout: zephyl_codec.h. A frame
// that fails its length or checksum test turns its records into lost records rather than an error.
#pragma once

#include <cstdint>
#include <memory>

#include "input/data_buffer.h"
#include "input/zephyl_codec.h"

class DPort;

// What a meter runs at: the skip of its frames (1 to 4) and its line speed.
struct ZephylSettings {
  int skip = 1;
  int32_t lineSpeed = 0;
};

class ZephylBuffer : public DataBuffer {
 public:
  // Seconds a command waits for its reply.
  static constexpr double kReplyWait = 2.0;
  static constexpr int kAttempts = 3;

  // A buffer reading from `port` (not owned) with `recordCount` data records per frame (1 for the
  // meter). Leaves `buffer` empty: ERR_OUT_OF_MEMORY, or ERR_BAD_ARGUMENT for a count below 1.
  static int New(std::unique_ptr<ZephylBuffer>& buffer, DPort* port, int recordCount);
  static int New(std::unique_ptr<DataBuffer>& buffer, DPort* port, int recordCount);

  // ERR_NO_DATA (nothing consumed) until more than one frame's worth of bytes waits at the port.
  int ReadRecord(int32_t* lastIndex) override;
  // The records of the frames waiting at the port: 0 until ReadRecord would take a frame.
  int LinesAvailable() override;
  int BytesAvailable() override;
  // Empties or rewinds the port and reads the first frame's header: its serial number, status word
  // (into `second`) and info[0] = skip, info[1] = second configuration byte (two words). The frame
  // length follows the skip. ERR_UNRECOGNIZED_DATA for a length field above 700 or a skip outside
  // 1 .. 4; the rest of that frame is skipped by the next ReadRecord. The sync pattern is looked for
  // within two frames of skip 1, whatever the last skip was.
  int Sync(uint32_t* serial, uint32_t* second, uint32_t* info) override;
  // Sync without emptying the port first: the header of the next frame among the bytes waiting.
  int ReadHeader(uint32_t* serial, uint32_t* second, uint32_t* info);
  // Bytes that always hold a frame's header for ReadHeader, whatever the skip.
  static constexpr int kHeaderBytes = 2 * ZEPHYL_MAX_FRAME_LENGTH + 1 + 12;
  int BufferSize() override;
  RefRecord* GetRefp() override { return &ref; }
  DataRecord* GetDatap(int index) override { return &records[index]; }

  // Sends the meter its skip and line speed, then reopens the port at `lineSpeed` and tells the meter
  // to go on. The last exchange's status. `now`, when given, holds what the meter runs at before and
  // takes each setting the meter acknowledged, however far the exchange got.
  int SetParams(int skip, int32_t lineSpeed, ZephylSettings* now = nullptr);
  // One command with up to three attempts: 1; ERR_UNRECOGNIZED_DATA after three attempts whose reply
  // had no header (or timed out); any other failure at once.
  int SendCommand(uint16_t code, uint16_t first, uint16_t second);
  // The reply to the packet just sent: 1; ERR_NO_DATA when fewer than 12 bytes came within 2 seconds;
  // ERR_NO_ACK when no reply header is found; ERR_UNRECOGNIZED_DATA on a checksum mismatch.
  int WaitReply();

  int FrameLength() const { return frameLength; }
  int Skip() const { return skip; }

 private:
  ZephylBuffer(DPort* port, int recordCount);
  int RejectFrame(int32_t* lastIndex);

  DPort* port;
  int32_t recordCount;
  int32_t frameLength = ZEPHYL_MAX_FRAME_LENGTH;
  int32_t skip = 1;
  std::unique_ptr<uint8_t[]> frame;  // one frame and its checksum
  RefRecord ref;
  std::unique_ptr<DataRecord[]> records;
};

int ZephylBuffer_New(std::unique_ptr<DataBuffer>& buffer, DPort* port, int recordCount);
