#include "input/zephyl_buffer.h"

#include <cstring>
#include <new>
#include <span>

#include "core/status.h"
#include "input/dport.h"
#include "platform/system.h"

namespace {
// Pause between two looks at the port while a reply is awaited.
constexpr double kReplyPoll = 0.002;
// Pause between the last setting and reopening the line at its new speed.
constexpr double kSettleTime = 0.1;
}  // namespace

ZephylBuffer::ZephylBuffer(DPort* port, int recordCount) : port(port), recordCount(recordCount) {
  ref.serial = 0;
  ref.status = 0;
  ref.intTemp = 0.0;
}

int ZephylBuffer::New(std::unique_ptr<ZephylBuffer>& buffer, DPort* port, int recordCount) {
  buffer.reset();
  if (recordCount < 1) return ERR_BAD_ARGUMENT;
  std::unique_ptr<ZephylBuffer> made(new (std::nothrow) ZephylBuffer(port, recordCount));
  if (!made) return ERR_OUT_OF_MEMORY;
  made->frame.reset(new (std::nothrow) uint8_t[ZEPHYL_MAX_FRAME_LENGTH + ZEPHYL_CHECKSUM_LENGTH]());
  made->records.reset(new (std::nothrow) DataRecord[recordCount]);
  if (!made->frame || !made->records) return ERR_OUT_OF_MEMORY;
  buffer = std::move(made);
  return SUCCESS;
}

int ZephylBuffer::New(std::unique_ptr<DataBuffer>& buffer, DPort* port, int recordCount) {
  std::unique_ptr<ZephylBuffer> made;
  int status = New(made, port, recordCount);
  buffer = std::move(made);
  return status;
}

int ZephylBuffer_New(std::unique_ptr<DataBuffer>& buffer, DPort* port, int recordCount) {
  return ZephylBuffer::New(buffer, port, recordCount);
}

int ZephylBuffer::RejectFrame(int32_t* lastIndex) {
  MarkRecordsLost(records.get(), recordCount);
  *lastIndex = recordCount - 1;
  return SUCCESS;
}

int ZephylBuffer::ReadRecord(int32_t* lastIndex) {
  if (!port) return RS232_ERR_PORT_NOT_OPEN;
  const int waiting = port->BytesAvail();
  if (waiting < 0) return waiting;
  // Wait for a whole frame so that the reads below never wait on the line.
  if (waiting <= frameLength) return ERR_NO_DATA;

  int result = port->Search(ZEPHYL_SYNC, ZEPHYL_SYNC_LENGTH, 2 * frameLength);
  if (result != SUCCESS) return result;
  uint8_t* bytes = frame.get();
  std::memcpy(bytes, ZEPHYL_SYNC, ZEPHYL_SYNC_LENGTH);
  result = port->Read(bytes + ZEPHYL_LENGTH_OFFSET, 2);
  if (result != SUCCESS) return result;
  // A wrong length leaves the rest of that frame in the stream; the next search skips it.
  if (ReadBE16(bytes + ZEPHYL_LENGTH_OFFSET) != frameLength) return RejectFrame(lastIndex);

  result = port->Read(bytes + ZEPHYL_CONFIG2_OFFSET, frameLength - ZEPHYL_CONFIG2_OFFSET + ZEPHYL_CHECKSUM_LENGTH);
  if (result != SUCCESS) return result;
  const std::span<const uint8_t> whole(bytes, frameLength + ZEPHYL_CHECKSUM_LENGTH);
  if (DecodeZephylFrame(whole, skip, ref, records[0]) != FrameCheck::Good) return RejectFrame(lastIndex);
  for (int r = 1; r < recordCount; ++r) records[r] = records[0];
  *lastIndex = recordCount - 1;
  return SUCCESS;
}

int ZephylBuffer::LinesAvailable() {
  if (!port) return RS232_ERR_PORT_NOT_OPEN;
  const int waiting = port->BytesAvail();
  if (waiting < 0) return waiting;
  // As ReadRecord counts: a frame's length of bytes is no frame yet. Announcing its records would have
  // a reader that waits for them (the self-check) call ReadRecord, get ERR_NO_DATA, and call it again
  // at once, never noticing that the meter fell silent.
  if (waiting <= frameLength) return 0;
  return waiting / (frameLength / recordCount);
}

int ZephylBuffer::BytesAvailable() { return port ? port->BytesAvail() : RS232_ERR_PORT_NOT_OPEN; }

int ZephylBuffer::BufferSize() { return port ? port->BufferSize() : RS232_ERR_PORT_NOT_OPEN; }

int ZephylBuffer::Sync(uint32_t* serial, uint32_t* second, uint32_t* info) {
  if (!port) return RS232_ERR_PORT_NOT_OPEN;
  port->Reset();
  return ReadHeader(serial, second, info);
}

int ZephylBuffer::ReadHeader(uint32_t* serial, uint32_t* second, uint32_t* info) {
  if (!port) return RS232_ERR_PORT_NOT_OPEN;
  // The meter's skip may have changed since the last Sync: look as far as the longest frame needs.
  int result = port->Search(ZEPHYL_SYNC, ZEPHYL_SYNC_LENGTH, 2 * ZEPHYL_MAX_FRAME_LENGTH);
  if (result != SUCCESS) return result;
  uint8_t bytes[12];
  result = port->Read(bytes, 2);
  if (result != SUCCESS) return result;
  if (ReadBE16(bytes) > ZEPHYL_LENGTH_LIMIT) return ERR_UNRECOGNIZED_DATA;
  result = port->Read(bytes, 10);
  if (result != SUCCESS) return result;
  const int reportedSkip = bytes[1];
  // A skip of 0 would divide by zero, and one above 4 is no setting of this meter: not its frame.
  if (ZephylFrameLength(reportedSkip) == 0) return ERR_UNRECOGNIZED_DATA;
  info[0] = bytes[1];
  info[1] = bytes[0];
  *serial = ReadBE32(bytes + 2);
  *second = ReadBE16(bytes + 6);
  skip = reportedSkip;
  frameLength = ZephylFrameLength(skip);
  return SUCCESS;
}

int ZephylBuffer::SendCommand(uint16_t code, uint16_t first, uint16_t second) {
  if (!port) return RS232_ERR_PORT_NOT_OPEN;
  int result = port->Reset();
  if (result != SUCCESS) return result;
  const auto packet = ZephylPacket(code, first, second);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    result = port->Write(packet.data(), ZEPHYL_PACKET_LENGTH);
    if (result != SUCCESS) return result;
    result = WaitReply();
    if (result != ERR_TIMED_OUT && result != ERR_NO_ACK) return result;
  }
  return ERR_UNRECOGNIZED_DATA;
}

int ZephylBuffer::WaitReply() {
  if (!port) return RS232_ERR_PORT_NOT_OPEN;
  const double start = Timer();
  int waiting = port->BytesAvail();
  while (waiting >= 0 && waiting < ZEPHYL_PACKET_LENGTH && Timer() - start < kReplyWait) {
    Delay(kReplyPoll);
    waiting = port->BytesAvail();
  }
  if (waiting < 0) return waiting;
  if (waiting < ZEPHYL_PACKET_LENGTH) return ERR_NO_DATA;
  int result = port->Search(ZEPHYL_PACKET_HEADER, 4, 2 * frameLength);
  if (result == ERR_UNRECOGNIZED_DATA) return ERR_NO_ACK;
  if (result != SUCCESS) return result;
  uint8_t reply[ZEPHYL_PACKET_LENGTH];
  std::memcpy(reply, ZEPHYL_PACKET_HEADER, 4);
  result = port->Read(reply + 4, ZEPHYL_PACKET_LENGTH - 4);
  if (result != SUCCESS) return result;
  return ZephylPacketValid(reply) ? SUCCESS : ERR_UNRECOGNIZED_DATA;
}

int ZephylBuffer::SetParams(int newSkip, int32_t lineSpeed, ZephylSettings* now) {
  int status = ERR_UNRECOGNIZED_DATA;
  for (int attempt = 0; attempt < kAttempts && status != SUCCESS; ++attempt)
    status = SendCommand(ZEPHYL_CMD_HELLO, 0, 0);
  if (status != SUCCESS) return status;
  status = SendCommand(ZEPHYL_CMD_SKIP, static_cast<uint16_t>(newSkip), 0);
  if (status == SUCCESS) {
    if (now) now->skip = newSkip;
    status = SendCommand(ZEPHYL_CMD_LINE_SPEED, static_cast<uint16_t>(lineSpeed & 0xFFFF), 0);
    if (status == SUCCESS && now) now->lineSpeed = lineSpeed;
  }
  Delay(kSettleTime);
  if (status != SUCCESS) return status;
  port->Close();
  status = port->Open(lineSpeed);
  if (status != SUCCESS) return status;
  return SendCommand(ZEPHYL_CMD_RESUME, 0, 0);
}
