// BinBuffer: the record buffer of the meters that send binary frames (nine-wavelength,
// three-wavelength, a and c models). Frame layout and decoding: frame_codec.h. This class only
// finds frames in the port's stream and reads them; a frame that fails its length or checksum test
// turns every one of its records into a lost record rather than an error.
#pragma once

#include <cstdint>
#include <memory>

#include "input/data_buffer.h"

class DPort;

class BinBuffer : public DataBuffer {
 public:
  // Builds a buffer for `valueCount` values per record and `recordCount` records per frame, reading
  // from `port` (not owned). Leaves `buffer` empty and returns ERR_OUT_OF_MEMORY when its storage
  // cannot be allocated, ERR_BAD_ARGUMENT for counts that form no frame (see FrameLength).
  static int New(std::unique_ptr<DataBuffer>& buffer, DPort* port, int valueCount, int recordCount);

  // ERR_NO_DATA (nothing consumed) until more than one frame's worth of bytes waits at the port.
  int ReadRecord(int32_t* lastIndex) override;
  // Records waiting at the port: 0 until ReadRecord would take a frame (more than frameLength bytes),
  // then the waiting bytes in records of frameLength / recordCount bytes.
  int LinesAvailable() override;
  int BytesAvailable() override;
  // Empties or rewinds the port, finds a frame and reports the header words at offsets 6, 10 and 14;
  // the rest of that frame is skipped by the next ReadRecord.
  int Sync(uint32_t* serial, uint32_t* second, uint32_t* info) override;
  int BufferSize() override;
  RefRecord* GetRefp() override { return &ref; }
  DataRecord* GetDatap(int index) override { return &records[index]; }

  int ValueCount() const { return valueCount; }
  int RecordCount() const { return recordCount; }
  int FrameLength() const { return frameLength; }

 private:
  BinBuffer(DPort* port, int valueCount, int recordCount, int frameLength);
  // Every record of the frame just read is lost; the last good header stays in `ref`.
  int RejectFrame(int32_t* lastIndex);

  DPort* port;
  int32_t valueCount;
  int32_t recordCount;
  int32_t frameLength;
  std::unique_ptr<uint8_t[]> frame;  // the whole frame as on the line: frameLength + trailer bytes
  RefRecord ref;
  std::unique_ptr<DataRecord[]> records;
};

int BinBuffer_New(std::unique_ptr<DataBuffer>& buffer, DPort* port, int valueCount, int recordCount);
