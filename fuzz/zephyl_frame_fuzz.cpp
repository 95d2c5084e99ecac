// The hyperspectral meter's frames: the bytes checked and decoded as one frame of a chosen skip, the
// same bytes as a stream that the record buffer synchronises on and reads frame after frame, the
// command-reply check, and the thermistor temperature from any pair of readings.
//
// Input: byte 0 picks the skip (1 to 4, or any byte to try a bad one); byte 1 how many bytes the port
// says are waiting; the rest is the stream.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/status.h"
#include "fuzz_util.h"
#include "input/data_record.h"
#include "input/ref_record.h"
#include "input/zephyl_buffer.h"
#include "input/zephyl_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int skip = data[0] < 128 ? data[0] % 4 + 1 : data[0] - 128;
  const int waitingLimit = data[1] < 250 ? data[1] * 16 : 1 << 20;
  const uint8_t* stream = data + 2;
  const std::size_t length = size - 2;

  static RefRecord ref;
  static DataRecord record;
  if (skip >= 1 && skip <= 4) {
    const FrameCheck check = DecodeZephylFrame(std::span<const uint8_t>(stream, length), skip, ref, record);
    if (check == FrameCheck::Good && length < static_cast<std::size_t>(ZephylFrameLength(skip))) __builtin_trap();
  }
  if (length >= ZEPHYL_PACKET_LENGTH) ZephylPacketValid(stream);
  if (length >= 4) {
    const int divider = static_cast<int16_t>(ReadBE16(stream));
    const int reading = static_cast<int16_t>(ReadBE16(stream + 2));
    // Any pair of readings gives a number (the readings are floored, never divided by zero).
    if (std::isnan(ZephylThermistorTemp(divider, reading))) __builtin_trap();
  }

  fuzz::MemoryPort port(stream, length, waitingLimit);
  std::unique_ptr<ZephylBuffer> buffer;
  if (ZephylBuffer::New(buffer, &port, 1) != SUCCESS) return 0;
  uint32_t serial = 0, second = 0, info[2] = {};
  int result = buffer->Sync(&serial, &second, info);
  for (int frames = 0; result == SUCCESS && frames < 1000; ++frames) {
    buffer->LinesAvailable();
    int32_t last = -1;
    result = buffer->ReadRecord(&last);
    if (result == SUCCESS) {
      const DataRecord* got = buffer->GetDatap(0);
      if (got->status != SUCCESS && got->status != ERR_RECORD_LOST) __builtin_trap();
    }
  }
  return 0;
}
