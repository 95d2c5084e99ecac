// DataBuffer: a record buffer between a port and a meter. It finds the meter's frames in the port's
// byte stream, checks them, and holds the last frame decoded as one RefRecord (header, reference
// values, temperatures) and a fixed number of DataRecords. It never owns its port.
#pragma once

#include <cstdint>

#include "input/data_record.h"
#include "input/ref_record.h"

// Internal codes of the base operations that a concrete buffer must provide.
constexpr int DATABUFFER_ERR_SYNC = -10501;
constexpr int DATABUFFER_ERR_READ_RECORD = -10502;
constexpr int DATABUFFER_ERR_LINES_AVAILABLE = -10503;
constexpr int DATABUFFER_ERR_BYTES_AVAILABLE = -10504;
constexpr int DATABUFFER_ERR_BUFFER_SIZE = -10506;

class DataBuffer {
 public:
  virtual ~DataBuffer() = default;
  DataBuffer(const DataBuffer&) = delete;
  DataBuffer& operator=(const DataBuffer&) = delete;

  // Reads and decodes the next frame; `lastIndex` receives the index of its last data record.
  virtual int ReadRecord(int32_t* lastIndex);
  // Data records whose bytes are waiting at the port.
  virtual int LinesAvailable();
  // Bytes waiting at the port.
  virtual int BytesAvailable();
  // Finds the first frame after emptying or rewinding the port: the meter's serial number, the
  // second header word and the configuration-information word(s).
  virtual int Sync(uint32_t* serial, uint32_t* second, uint32_t* info);
  // Size of the port's input buffer.
  virtual int BufferSize();
  virtual RefRecord* GetRefp();
  // Data record `index` of the last frame (0 <= index < records per frame).
  virtual DataRecord* GetDatap(int index);

 protected:
  DataBuffer() = default;
};
