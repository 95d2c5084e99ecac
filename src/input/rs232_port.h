// RS232Port: a serial line ("COM1" to "COM4") read through the platform's serial-line library. Line
// settings: the given speed, no parity, 8 data bits, 1 stop bit, 4096-byte input and output queues.
// Library failures come back as the library's own negative codes.
#pragma once

#include <memory>
#include <string>

#include "input/dport.h"

class RS232Port : public DPort {
 public:
  static constexpr int kQueueSize = 4096;

  // A fresh, unnamed port in `port`.
  static int New(std::unique_ptr<DPort>& port);

  int Open(int32_t lineSpeed) override;
  int Close() override;
  int BytesAvail() override;
  int ReadLine(char* buffer) override;
  int Sync() override;
  int Reset() override;
  // The port-selection dialog: "COM1" to "COM4", or through "file" a capture chosen with
  // RawFilPort::PromptForPort, into *name. 1, or ERR_CANCELLED (also after a failed file choice,
  // which is reported here), or ERR_OUT_OF_MEMORY when the dialog cannot be loaded.
  static int PromptForPort(const std::string& description, std::string* name);
  int BufferSize() override;
  int Search(const void* pattern, int length, int maxBytes) override;
  // 1 once all `count` bytes were delivered; RS232_ERR_TIMEOUT when the line's time-out passed first.
  int Read(void* buffer, int count) override;
  int Write(const void* buffer, int count) override;
  // "COM1" to "COM4", in any case; another name gives ERR_BAD_PORT_NUMBER and keeps the number.
  int SetName(const std::string& name) override;
  int GetName(std::string* name) override;

  // Serial port number 1 to 4; -1 until named.
  int portNumber = -1;
};
