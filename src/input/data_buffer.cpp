/*
 * Fallbacks for operations a concrete buffer does not override: the int calls return their own
 * negative codes and the record getters null. Sync also zeroes the serial number.
 */
#include "input/data_buffer.h"

int DataBuffer::ReadRecord(int32_t*) { return DATABUFFER_ERR_READ_RECORD; }

int DataBuffer::LinesAvailable() { return DATABUFFER_ERR_LINES_AVAILABLE; }

int DataBuffer::BytesAvailable() { return DATABUFFER_ERR_BYTES_AVAILABLE; }

int DataBuffer::Sync(uint32_t* serial, uint32_t*, uint32_t*) {
  if (serial) *serial = 0;
  return DATABUFFER_ERR_SYNC;
}

int DataBuffer::BufferSize() { return DATABUFFER_ERR_BUFFER_SIZE; }

RefRecord* DataBuffer::GetRefp() { return nullptr; }

DataRecord* DataBuffer::GetDatap(int) { return nullptr; }
