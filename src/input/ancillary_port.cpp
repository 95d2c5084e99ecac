#include "input/ancillary_port.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/status.h"
#include "platform/serial.h"
#include "platform/udp.h"

namespace {

// Queues of the ancillary serial ports: their lines are short and read many times a second.
constexpr int kQueueSize = 4096;
// The largest datagram taken whole (a UDP datagram cannot be longer).
constexpr int kDatagramSize = 65536;
// Bytes or datagrams taken in one ReadLines, so that a flood cannot hold the meter up.
constexpr int kMostPerRead = 64;

}  // namespace

AncillaryPort::AncillaryPort(const AncillaryPortSpec& where, long baudRate, int comNumber, std::size_t maxLine)
    : spec_(where),
      baudRate_(baudRate),
      comNumber_(where.kind == AncillaryPortSpec::Kind::kSerial && where.comNumber > 0 ? where.comNumber : comNumber),
      splitter_(maxLine) {}

AncillaryPort::~AncillaryPort() { Close(); }

int AncillaryPort::Open(std::string* reason) {
  Close();
  splitter_.Clear();
  if (spec_.kind == AncillaryPortSpec::Kind::kUdp) {
    udp_ = UdpOpenReceiver(spec_.address, spec_.udpPort, reason);
    if (udp_ < 0) return RS232_ERR_CANT_OPEN_PORT;
    open_ = true;
    return SUCCESS;
  }
  if (spec_.kind != AncillaryPortSpec::Kind::kSerial) return ERR_BAD_ARGUMENT;
  if (!spec_.devicePath.empty()) SetComDevicePath(comNumber_, spec_.devicePath);
  const int status = OpenComConfig(comNumber_, nullptr, baudRate_, 0, 8, 1, kQueueSize, kQueueSize);
  if (status < 0) {
    // Why, where the system can tell: a device that is not there (yet) is the usual case.
    const std::string device = ComDevicePath(comNumber_);
    struct stat info {};
    if (reason)
      *reason = device +
                (::stat(device.c_str(), &info) != 0 ? ": " + std::string(std::strerror(errno)) : " cannot be opened");
    return status;
  }
  // Reads here never wait for bytes that have not come.
  SetComTime(comNumber_, 0.0);
  open_ = true;
  return SUCCESS;
}

void AncillaryPort::Close() {
  if (!open_) return;
  if (spec_.kind == AncillaryPortSpec::Kind::kUdp) {
    UdpClose(udp_);
    udp_ = -1;
  } else {
    CloseCom(comNumber_);
  }
  open_ = false;
}

int AncillaryPort::Descriptor() const {
  if (!open_) return -1;
  return spec_.kind == AncillaryPortSpec::Kind::kUdp ? UdpDescriptor(udp_) : ComDescriptor(comNumber_);
}

int AncillaryPort::ReadLines(std::vector<std::string>* lines) {
  if (!open_) return ERR_NOT_CONNECTED;
  if (spec_.kind == AncillaryPortSpec::Kind::kUdp) {
    static char datagram[kDatagramSize];
    for (int i = 0; i < kMostPerRead; ++i) {
      int length = 0;
      uint32_t sender = 0;
      bool truncated = false;
      const int got = UdpReceive(udp_, datagram, sizeof datagram, &length, &sender, &truncated);
      if (got == 0) break;
      if (got < 0) {
        Close();
        return RS232_ERR_GENERAL_IO;
      }
      if (spec_.fromOneSender && sender != spec_.sender) {
        ++refused_;
        continue;
      }
      splitter_.Feed(datagram, static_cast<std::size_t>(length), lines);
      splitter_.EndOfDatagram(lines);
    }
    return SUCCESS;
  }
  char bytes[kQueueSize];
  for (int i = 0; i < kMostPerRead; ++i) {
    const int waiting = GetInQLen(comNumber_);
    if (waiting < 0) {
      Close();
      return waiting;
    }
    if (waiting == 0) break;
    const int got = ComRd(comNumber_, bytes, std::min(waiting, kQueueSize));
    if (got < 0) {
      Close();
      return got;
    }
    splitter_.Feed(bytes, static_cast<std::size_t>(got), lines);
  }
  return SUCCESS;
}
