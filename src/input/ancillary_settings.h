// AncillarySettings: which GPS and thermosalinograph are read beside the meter, and how.
//
// A port is given as
//   "COM1" ... "COM4"             a serial port, mapped to a device by the startup settings' [Ports]
//                                 as the meter's are
//   "udp:PORT"                    datagrams to UDP port PORT on every interface of the computer (ships
//   "udp:ADDRESS:PORT"            spread their navigation on the local network), or on one address
//   "udp:...@SENDER"              ... taking only datagrams sent from the IPv4 address SENDER; others
//                                 are dropped and counted
//   anything else                 the path of a serial device (marsolt-cli only)
// or left empty for none.
//
// The window keeps them in the startup settings file, section "Ancillary": GpsPort, GpsBaud, TsgPort,
// TsgBaud, TsgFields ("2,3" or "2,3,4"), TsgDelimiter ("," "tab" "blank" ...), LagSeconds,
// ToleranceSeconds.
#pragma once

#include <cstdint>
#include <string>

#include "input/tsg_parser.h"

struct AncillaryPortSpec {
  enum class Kind { kNone, kSerial, kUdp };
  Kind kind = Kind::kNone;
  int comNumber = 0;       // kSerial by name: 1 to 4; 0 for a device path
  std::string devicePath;  // kSerial by path
  std::string address;     // kUdp: the address bound to, "" for every interface
  int udpPort = 0;
  bool fromOneSender = false;
  uint32_t sender = 0;

  // Reads `text`; false (with what is wrong in *reason) when it cannot be a port.
  static bool Parse(const std::string& text, AncillaryPortSpec* where, std::string* reason);
};

struct AncillarySettings {
  static constexpr long kGpsBaud = 4800;  // NMEA 0183's own line speed
  static constexpr long kTsgBaud = 9600;
  static constexpr double kTolerance = 3.0;
  // The longest lag and tolerance taken: a day.
  static constexpr double kLongest = 86400.0;

  std::string gpsPort;
  long gpsBaud = kGpsBaud;
  std::string tsgPort;
  long tsgBaud = kTsgBaud;
  TsgFormat tsgFormat;
  double lag = 0.0;
  double tolerance = kTolerance;

  bool Any() const { return !gpsPort.empty() || !tsgPort.empty(); }
  // Why these settings cannot be used (a port that does not read, both inputs on one port), or "".
  std::string Problem() const;

  // The section "Ancillary" of the startup settings file; what is absent or unreadable keeps its
  // default.
  static AncillarySettings ReadStartup();
  // Writes the section: false when the file could not be written.
  bool WriteStartup() const;
};
