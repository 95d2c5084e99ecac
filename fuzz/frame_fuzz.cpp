// The a/c meters' frame decoding: the bytes checked and decoded as one frame, and the same bytes as
// a stream on a port that the record buffer synchronises on and reads frame after frame.
//
// Input: byte 0 picks the frame shape (one of the four models, or any value and record count from
// bytes 1 and 2); byte 3 how many bytes the port says are waiting; the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "core/status.h"
#include "fuzz_util.h"
#include "input/bin_buffer.h"
#include "input/data_record.h"
#include "input/dport.h"
#include "input/frame_codec.h"
#include "input/ref_record.h"

namespace {

struct Shape {
  int values;
  int records;
};
constexpr Shape kModels[] = {{18, 10}, {6, 10}, {3, 10}, {3, 10}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  Shape shape = kModels[data[0] % 4];
  if (data[0] >= 128) shape = Shape{data[1] % (MAX_RECORD_VALUES + 2), data[2] % 34};
  // Anything from "nothing waiting" to "far more than a frame".
  const int waitingLimit = data[3] < 250 ? data[3] * 16 : 1 << 20;
  const uint8_t* stream = data + 4;
  const std::size_t length = size - 4;

  static RefRecord ref;
  static DataRecord records[40];
  const int recordCount = shape.records < 40 ? shape.records : 40;
  const FrameCheck check = DecodeFrame(std::span<const uint8_t>(stream, length), shape.values, recordCount, ref, records);
  if (check == FrameCheck::Good && FrameLength(shape.values, recordCount) == 0) __builtin_trap();

  fuzz::MemoryPort port(stream, length, waitingLimit);
  std::unique_ptr<DataBuffer> buffer;
  if (BinBuffer::New(buffer, &port, shape.values, shape.records) != SUCCESS) return 0;
  uint32_t serial = 0, second = 0, info = 0;
  int result = buffer->Sync(&serial, &second, &info);
  for (int frames = 0; result == SUCCESS && frames < 1000; ++frames) {
    buffer->LinesAvailable();
    int32_t last = -1;
    result = buffer->ReadRecord(&last);
    if (result == SUCCESS) {
      // Every record of the frame is handed out, good or lost.
      if (last != shape.records - 1) __builtin_trap();
      for (int i = 0; i <= last; ++i) {
        const DataRecord* record = buffer->GetDatap(i);
        if (record->status != SUCCESS && record->status != ERR_RECORD_LOST) __builtin_trap();
      }
    }
  }
  return 0;
}
