/*
 * Turns the port texts and numbers of the ancillary inputs into settings and keeps them in the
 * startup file. ReadStartup is lenient: a number or format that does not read falls back to its
 * default without a word, and port texts are taken as they stand. Problem is the strict check,
 * running both port texts through Parse and testing the ranges. WriteStartup stores the same keys
 * that ReadStartup looks up.
 */
#include "input/ancillary_settings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/device_types.h"
#include "platform/system.h"
#include "platform/udp.h"

namespace {

constexpr const char* kSection = "Ancillary";
constexpr int kValueSize = 1024;

// Upper and lower case both count, so "UDP:4001" matches. The cast to unsigned char is needed
// because tolower is undefined for negative values other than EOF.
bool StartsWithUdp(const std::string& text) {
  if (text.size() < 4) return false;
  std::string head = text.substr(0, 4);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head == "udp:";
}

// The whole text must be the number: "80x" fails because reading stops at the x, "70000" because
// of the range. *port may have been changed even when the result is false.
bool PortNumber(const std::string& text, int* port) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *port);
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size() && *port >= 1 &&
         *port <= 65535;
}

std::string Read(const char* key, const std::string& fallback) {
  char value[kValueSize] = {};
  GetPrivateProfileStringA(kSection, key, fallback.c_str(), value, sizeof value, StartupFilePath().c_str());
  return value;
}

// A number of the settings file, or `fallback` when it is absent or does not read as one in [low, high].
double ReadNumber(const char* key, double fallback, double low, double high) {
  const std::string text = Read(key, "");
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The comparisons are negated so that "nan", which from_chars accepts, fails them and gives the
  // fallback.
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !(value >= low) ||
      !(value <= high)) {
    return fallback;
  }
  return value;
}

// Ten significant digits without trailing zeros keep the file readable: 0.1 is written as "0.1",
// 10.0 as "10".
std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

}  // namespace

// The order of the cases matters: whatever is neither empty, a port name nor "udp:" text is taken
// as a device path, without checking that it exists. *where is written only on success. For
// "udp:ADDRESS:4001@SENDER" the sender is cut off at the @, then the address at the last colon,
// which leaves "4001" as the port.
bool AncillaryPortSpec::Parse(const std::string& text, AncillaryPortSpec* where, std::string* reason) {
  AncillaryPortSpec read;
  if (text.empty()) {
    *where = read;
    return true;
  }
  if (IsPortName(text)) {
    read.kind = Kind::kSerial;
    read.comNumber = text[3] - '0';
    *where = read;
    return true;
  }
  if (!StartsWithUdp(text)) {
    read.kind = Kind::kSerial;
    read.devicePath = text;
    *where = read;
    return true;
  }
  read.kind = Kind::kUdp;
  std::string rest = text.substr(4);
  const std::size_t at = rest.find('@');
  if (at != std::string::npos) {
    if (!UdpParseAddress(rest.substr(at + 1), &read.sender)) {
      if (reason) *reason = "\"" + rest.substr(at + 1) + "\" after @ is not an IPv4 address";
      return false;
    }
    read.fromOneSender = true;
    rest.resize(at);
  }
  const std::size_t colon = rest.rfind(':');
  if (colon != std::string::npos) {
    read.address = rest.substr(0, colon);
    // Parsed only to check it; the spec keeps the address as text, which AncillaryPort::Open
    // passes on.
    uint32_t ignored = 0;
    if (!UdpParseAddress(read.address, &ignored)) {
      if (reason) *reason = "\"" + read.address + "\" is not an IPv4 address of this computer";
      return false;
    }
    rest = rest.substr(colon + 1);
  }
  if (!PortNumber(rest, &read.udpPort)) {
    if (reason) *reason = "a UDP port is a number from 1 to 65535 (udp:PORT, udp:ADDRESS:PORT), not \"" + rest + "\"";
    return false;
  }
  *where = read;
  return true;
}

// Gives the first problem found, or "" when there is none.
std::string AncillarySettings::Problem() const {
  AncillaryPortSpec gps;
  AncillaryPortSpec tsg;
  std::string reason;
  if (!AncillaryPortSpec::Parse(gpsPort, &gps, &reason)) return "GPS port " + gpsPort + ": " + reason;
  if (!AncillaryPortSpec::Parse(tsgPort, &tsg, &reason)) return "thermosalinograph port " + tsgPort + ": " + reason;
  // Two unused inputs do not count as shared. For UDP the same port number is enough, even with
  // different addresses. Serial ports must match in both number and path, since two device paths
  // can differ in the path alone.
  const bool shared =
      gps.kind != AncillaryPortSpec::Kind::kNone && gps.kind == tsg.kind &&
      (gps.kind == AncillaryPortSpec::Kind::kUdp ? gps.udpPort == tsg.udpPort
                                                 : gps.comNumber == tsg.comNumber && gps.devicePath == tsg.devicePath);
  if (shared) {
    return "the GPS and the thermosalinograph cannot share the port " + gpsPort;
  }
  // Written as a negated range so that NaN is refused too.
  if (!(lag >= 0.0 && lag <= kLongest)) return "the lag must be 0 to 86400 seconds";
  if (!(tolerance > 0.0 && tolerance <= kLongest)) return "the tolerance must be above 0 and at most 86400 seconds";
  if (gpsBaud <= 0 || tsgBaud <= 0) return "a line speed must be above 0";
  return "";
}

AncillarySettings AncillarySettings::ReadStartup() {
  AncillarySettings settings;
  settings.gpsPort = Read("GpsPort", "");
  settings.tsgPort = Read("TsgPort", "");
  // The cast drops a fraction, so "4800.7" gives 4800; the lower limit of 1 keeps the result above
  // 0.
  settings.gpsBaud = static_cast<long>(ReadNumber("GpsBaud", kGpsBaud, 1, 4000000));
  settings.tsgBaud = static_cast<long>(ReadNumber("TsgBaud", kTsgBaud, 1, 4000000));
  TsgFormat format;
  if (format.SetFields(Read("TsgFields", settings.tsgFormat.FieldsText()))) settings.tsgFormat = format;
  // Only the delimiter is copied, so whatever a refused SetFields left in `format` does not come
  // along with it.
  if (format.SetDelimiter(Read("TsgDelimiter", settings.tsgFormat.DelimiterText()))) {
    settings.tsgFormat.delimiter = format.delimiter;
  }
  settings.lag = ReadNumber("LagSeconds", 0.0, 0.0, kLongest);
  // A 0 in the file is below the lower limit and gives kTolerance, not a value that Problem would
  // refuse.
  settings.tolerance = ReadNumber("ToleranceSeconds", kTolerance, 1.0e-3, kLongest);
  return settings;
}

bool AncillarySettings::WriteStartup() const {
  const std::string file = StartupFilePath();
  const auto write = [&](const char* key, const std::string& value) {
    return WritePrivateProfileStringA(kSection, key, value.c_str(), file.c_str()) != 0;
  };
  bool written = write("GpsPort", gpsPort);
  // The call stands before && so that it runs even when an earlier key failed; the other way
  // round, the first failure would skip all later keys.
  written = write("GpsBaud", std::to_string(gpsBaud)) && written;
  written = write("TsgPort", tsgPort) && written;
  written = write("TsgBaud", std::to_string(tsgBaud)) && written;
  written = write("TsgFields", tsgFormat.FieldsText()) && written;
  written = write("TsgDelimiter", tsgFormat.DelimiterText()) && written;
  written = write("LagSeconds", NumberText(lag)) && written;
  written = write("ToleranceSeconds", NumberText(tolerance)) && written;
  return written;
}
