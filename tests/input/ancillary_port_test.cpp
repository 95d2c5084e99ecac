// The ancillary inputs' UDP port on the loopback address: datagrams cut into lines, and with a named
// sender, only that sender's taken.
#include "input/ancillary_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/status.h"
#include "platform/udp.h"

namespace {

// A UDP port of the loopback address that no one is bound to now.
int FreeUdpPort() {
  std::string reason;
  const int probe = UdpOpenReceiver("127.0.0.1", 0, &reason);
  const int port = UdpLocalPort(probe);
  UdpClose(probe);
  return port;
}

// Sends each datagram to `port` from the loopback address, then reads lines until `lines` of them came
// and `refused` datagrams were dropped (or nothing more comes for 2 s), and once more without waiting.
std::vector<std::string> SendAndRead(AncillaryPort& port, int number, const std::vector<std::string>& datagrams,
                                     std::size_t lines, long refused) {
  std::string reason;
  const int sender = UdpOpenSender("127.0.0.1", number, &reason);
  EXPECT_GE(sender, 0) << reason;
  for (const std::string& datagram : datagrams) {
    EXPECT_EQ(UdpSend(sender, datagram.data(), static_cast<int>(datagram.size()), &reason), 1) << reason;
  }
  UdpClose(sender);
  std::vector<std::string> read;
  while ((read.size() < lines || port.Refused() < refused) && UdpWait(port.Descriptor(), 2.0) == 1) {
    EXPECT_EQ(port.ReadLines(&read), SUCCESS);
  }
  EXPECT_EQ(port.ReadLines(&read), SUCCESS);
  return read;
}

TEST(AncillaryPort, UdpDatagramsFromTheNamedSenderOnly) {
  const int number = FreeUdpPort();
  ASSERT_GT(number, 0);
  struct Case {
    std::string suffix;  // after udp:127.0.0.1:PORT
    std::vector<std::string> lines;
    long refused;
  };
  const std::vector<std::string> datagrams = {"$GPGGA,1*00\r\n$GPRMC,2*00\r\n", "15.2,35.1", "last\n"};
  const Case cases[] = {
      {"", {"$GPGGA,1*00", "$GPRMC,2*00", "15.2,35.1", "last"}, 0},
      {"@127.0.0.1", {"$GPGGA,1*00", "$GPRMC,2*00", "15.2,35.1", "last"}, 0},
      {"@10.11.12.13", {}, 3},
  };
  for (const Case& c : cases) {
    const std::string text = "udp:127.0.0.1:" + std::to_string(number) + c.suffix;
    SCOPED_TRACE(text);
    AncillaryPortSpec where;
    std::string reason;
    ASSERT_TRUE(AncillaryPortSpec::Parse(text, &where, &reason)) << reason;
    AncillaryPort port(where, 4800, 0, 200);
    ASSERT_EQ(port.Open(&reason), SUCCESS) << reason;
    EXPECT_EQ(port.ComNumber(), 0);
    EXPECT_EQ(SendAndRead(port, number, datagrams, c.lines.size(), c.refused), c.lines);
    EXPECT_EQ(port.Refused(), c.refused);
  }
}

}  // namespace
