// AncillaryPort: the text lines of a GPS or a thermosalinograph, from a serial port (through the
// platform's serial library, like the meter's) or from UDP datagrams. Reading never waits: it takes
// what has arrived and cuts it into lines (LineSplitter).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/ancillary_settings.h"
#include "input/line_splitter.h"

class AncillaryPort {
 public:
  // `comNumber`: the serial port number (1 to 4) a device path is read through (ignored otherwise);
  // `maxLine`: the longest line kept.
  AncillaryPort(const AncillaryPortSpec& where, long baudRate, int comNumber, std::size_t maxLine);
  ~AncillaryPort();
  AncillaryPort(const AncillaryPort&) = delete;
  AncillaryPort& operator=(const AncillaryPort&) = delete;

  // SUCCESS, or a negative code with the system's reason (where there is one) in *reason.
  int Open(std::string* reason);
  void Close();
  bool IsOpen() const { return open_; }

  // Every line that has arrived: SUCCESS, or a negative code when the line failed (a device that went
  // away); the port is closed then, the lines before the failure delivered.
  int ReadLines(std::vector<std::string>* lines);
  // The descriptor to wait on, -1 when closed.
  int Descriptor() const;

  // Datagrams dropped because another sender than the one named sent them.
  long Refused() const { return refused_; }
  // Lines too long to keep.
  long TooLong() const { return splitter_.TooLong(); }
  // The serial port number used, 0 for UDP.
  int ComNumber() const { return spec_.kind == AncillaryPortSpec::Kind::kSerial ? comNumber_ : 0; }

 private:
  AncillaryPortSpec spec_;
  long baudRate_;
  int comNumber_;
  int udp_ = -1;
  bool open_ = false;
  LineSplitter splitter_;
  long refused_ = 0;
};
