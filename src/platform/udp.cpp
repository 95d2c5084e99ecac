// UDP on the system's sockets: a handle is the socket's descriptor. (Windows would need Winsock here;
// the rest of the program sees only these functions.)
#include "platform/udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Opens non-blocking IPv4 UDP sockets and hands out their descriptors as plain int handles, which
// the caller owns and ends with UdpClose. A receiver is bound to an address and port and then read
// with UdpReceive, which returns at once; UdpWait is the call that sleeps until something arrives.
// A sender is connected to its target when opened, so UdpSend takes no address. Callers see
// addresses and ports in host order; they are converted at the socket calls. Failures while
// opening or sending put a text into the reason string, which may be null.
void SetReason(std::string* reason, int error) {
  if (reason) *reason = std::strerror(error);
}

// The socket of a sender or receiver: datagrams, not inherited by child processes, never blocking.
int NewSocket(std::string* reason) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) SetReason(reason, errno);
  return fd;
}

bool ValidPort(int port) { return port >= 0 && port <= 65535; }

}  // namespace

bool UdpParseAddress(const std::string& text, uint32_t* address) {
  struct in_addr parsed {};
  if (text.empty() || ::inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
  *address = ntohl(parsed.s_addr);
  return true;
}

std::string UdpAddressText(uint32_t address) {
  struct in_addr value {};
  value.s_addr = htonl(address);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &value, text, sizeof text);
  return text;
}

int UdpOpenReceiver(const std::string& address, int port, std::string* reason) {
  uint32_t bound = INADDR_ANY;
  if (!ValidPort(port) || (!address.empty() && !UdpParseAddress(address, &bound))) {
    SetReason(reason, EINVAL);
    return -1;
  }
  const int fd = NewSocket(reason);
  if (fd < 0) return -1;
  // Several programs on one computer may listen to the same broadcast navigation.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  struct sockaddr_in local {};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<uint16_t>(port));
  local.sin_addr.s_addr = htonl(bound);
  if (::bind(fd, reinterpret_cast<const struct sockaddr*>(&local), sizeof local) != 0) {
    // The reason is taken before close, which may set errno itself.
    SetReason(reason, errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

int UdpOpenSender(const std::string& host, int port, std::string* reason) {
  // Port 0 lets the system choose for a receiver but is no destination, so a sender refuses it.
  if (!ValidPort(port) || port == 0) {
    SetReason(reason, EINVAL);
    return -1;
  }
  struct addrinfo hints {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  struct addrinfo* found = nullptr;
  const int looked = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (looked != 0 || !found) {
    if (reason) *reason = ::gai_strerror(looked);
    return -1;
  }
  struct sockaddr_in remote {};
  // Takes the first address the lookup found, copied out because the list is freed next.
  std::memcpy(&remote, found->ai_addr, std::min(sizeof remote, static_cast<std::size_t>(found->ai_addrlen)));
  ::freeaddrinfo(found);
  // The lookup was given no service, so the port has to be filled in here.
  remote.sin_port = htons(static_cast<uint16_t>(port));
  const int fd = NewSocket(reason);
  if (fd < 0) return -1;
  // Without SO_BROADCAST the system refuses to send to a broadcast address.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  // Connecting a datagram socket sends nothing; it fixes the destination for UdpSend and lets an
  // ICMP refusal come back as ECONNREFUSED.
  if (::connect(fd, reinterpret_cast<const struct sockaddr*>(&remote), sizeof remote) != 0) {
    SetReason(reason, errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

void UdpClose(int handle) {
  if (handle >= 0) ::close(handle);
}

int UdpLocalPort(int handle) {
  struct sockaddr_in local {};
  socklen_t length = sizeof local;
  if (handle < 0 || ::getsockname(handle, reinterpret_cast<struct sockaddr*>(&local), &length) != 0) return -1;
  return ntohs(local.sin_port);
}

// recvmsg is used because its flags tell whether the datagram was cut: with size 100, one of 150
// bytes gives *length 100 and *truncated true. An empty datagram still gives 1, with *length 0, so
// test the result and not the length. The three output pointers may be null.
int UdpReceive(int handle, char* buffer, int size, int* length, uint32_t* sender, bool* truncated) {
  if (handle < 0 || !buffer || size <= 0) return -1;
  struct sockaddr_in from {};
  socklen_t fromLength = sizeof from;
  struct iovec part = {buffer, static_cast<std::size_t>(size)};
  struct msghdr message {};
  message.msg_name = &from;
  message.msg_namelen = fromLength;
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  for (;;) {
    const ssize_t got = ::recvmsg(handle, &message, MSG_DONTWAIT);
    if (got >= 0) {
      if (length) *length = static_cast<int>(got);
      if (sender) *sender = from.sin_family == AF_INET ? ntohl(from.sin_addr.s_addr) : 0;
      if (truncated) *truncated = (message.msg_flags & MSG_TRUNC) != 0;
      return 1;
    }
    if (errno == EINTR) continue;
    // A datagram refused on the way (an earlier send's ICMP answer) is no failure of the receiver.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNREFUSED) return 0;
    return -1;
  }
}

int UdpSend(int handle, const char* bytes, int count, std::string* reason) {
  if (handle < 0 || count < 0) {
    SetReason(reason, EBADF);
    return -1;
  }
  for (;;) {
    if (::send(handle, bytes, static_cast<std::size_t>(count), MSG_NOSIGNAL) == count) return 1;
    if (errno == EINTR) continue;
    // Nobody listening on this computer yet: the datagram is gone, as on a network.
    if (errno == ECONNREFUSED) return 1;
    SetReason(reason, errno);
    return -1;
  }
}

int UdpDescriptor(int handle) { return handle; }

int UdpWait(int handle, double seconds) {
  if (handle < 0) return 0;
  // A negative timeout would make poll wait forever, so it becomes 0, and the upper limit keeps
  // the cast to int in range. Rounding up keeps a short wait from turning into none: 0.0004 s is
  // 0.4 ms and waits 1 ms.
  const double ms = std::clamp(seconds * 1000.0, 0.0, static_cast<double>(INT_MAX));
  struct pollfd ready = {handle, POLLIN, 0};
  return ::poll(&ready, 1, static_cast<int>(std::ceil(ms))) > 0 && (ready.revents & POLLIN) ? 1 : 0;
}
