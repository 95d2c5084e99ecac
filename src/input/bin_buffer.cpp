#include "input/bin_buffer.h"

#include <cstring>
#include <new>
#include <span>

#include "core/status.h"
#include "input/dport.h"
#include "input/frame_codec.h"

BinBuffer::BinBuffer(DPort* port, int valueCount, int recordCount, int frameLength)
    : port(port), valueCount(valueCount), recordCount(recordCount), frameLength(frameLength) {}

int BinBuffer::New(std::unique_ptr<DataBuffer>& buffer, DPort* port, int valueCount, int recordCount) {
  buffer.reset();
  const int length = ::FrameLength(valueCount, recordCount);
  if (length == 0) return ERR_BAD_ARGUMENT;
  std::unique_ptr<BinBuffer> made(new (std::nothrow) BinBuffer(port, valueCount, recordCount, length));
  if (!made) return ERR_OUT_OF_MEMORY;
  made->frame.reset(new (std::nothrow) uint8_t[length + FRAME_TRAILER_LENGTH]());
  made->records.reset(new (std::nothrow) DataRecord[recordCount]);
  if (!made->frame || !made->records) return ERR_OUT_OF_MEMORY;
  buffer = std::move(made);
  return SUCCESS;
}

int BinBuffer_New(std::unique_ptr<DataBuffer>& buffer, DPort* port, int valueCount, int recordCount) {
  return BinBuffer::New(buffer, port, valueCount, recordCount);
}

int BinBuffer::RejectFrame(int32_t* lastIndex) {
  MarkRecordsLost(records.get(), recordCount);
  *lastIndex = recordCount - 1;
  return SUCCESS;
}

int BinBuffer::ReadRecord(int32_t* lastIndex) {
  const int waiting = port->BytesAvail();
  if (waiting < 0) return waiting;
  // Wait for a whole frame so that the reads below never wait on the line.
  if (waiting <= frameLength) return ERR_NO_DATA;

  int result = port->Search(FRAME_SYNC, FRAME_SYNC_LENGTH, 2 * frameLength);
  if (result != SUCCESS) return result;
  uint8_t* bytes = frame.get();
  std::memcpy(bytes, FRAME_SYNC, FRAME_SYNC_LENGTH);
  result = port->Read(bytes + FRAME_LENGTH_OFFSET, 2);
  if (result != SUCCESS) return result;
  // A wrong length leaves the rest of that frame in the stream; the next search skips it.
  if (ReadU16(bytes + FRAME_LENGTH_OFFSET) != frameLength) return RejectFrame(lastIndex);

  result = port->Read(bytes + FRAME_SERIAL_OFFSET, frameLength - FRAME_SERIAL_OFFSET);
  if (result != SUCCESS) return result;
  result = port->Read(bytes + frameLength, FRAME_TRAILER_LENGTH);
  if (result != SUCCESS) return result;

  const std::span<const uint8_t> whole(bytes, frameLength + FRAME_TRAILER_LENGTH);
  if (DecodeFrame(whole, valueCount, recordCount, ref, records.get()) != FrameCheck::Good)
    return RejectFrame(lastIndex);
  *lastIndex = recordCount - 1;
  return SUCCESS;
}

int BinBuffer::LinesAvailable() {
  const int waiting = port->BytesAvail();
  if (waiting < 0) return waiting;
  // No record can be read before ReadRecord takes a frame: counting the bytes of a frame still
  // arriving would announce its records up to frameLength mod recordCount + recordCount bytes early
  // (630 of the 634 bytes of a nine-wavelength frame already count ten records).
  if (waiting <= frameLength) return 0;
  return waiting / (frameLength / recordCount);
}

int BinBuffer::BytesAvailable() { return port->BytesAvail(); }

int BinBuffer::BufferSize() { return port->BufferSize(); }

int BinBuffer::Sync(uint32_t* serial, uint32_t* second, uint32_t* info) {
  port->Reset();
  int result = port->Search(FRAME_SYNC, FRAME_SYNC_LENGTH, 4 * frameLength);
  if (result != SUCCESS) return result;
  uint8_t bytes[4];
  result = port->Read(bytes, 2);
  if (result != SUCCESS) return result;
  if (ReadU16(bytes) != frameLength) return ERR_UNRECOGNIZED_DATA;
  uint32_t* outputs[3] = {serial, second, info};
  for (uint32_t* output : outputs) {
    result = port->Read(bytes, 4);
    if (result != SUCCESS) return result;
    *output = ReadU32(bytes);
  }
  return SUCCESS;
}
