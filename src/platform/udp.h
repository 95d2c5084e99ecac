// Datagrams over UDP and IPv4, as ships spread their navigation and underway data on the local
// network: a receiver bound to a port (and optionally to one of the computer's addresses), and a
// sender for the simulators. Nothing waits here except UdpWait; a receive takes what is there.
//
// A handle is a small number >= 0; failures give -1 and the system's reason in *reason.
#pragma once

#include <cstdint>
#include <string>

// A receiver on `port` (0: one the system picks, see UdpLocalPort) of the IPv4 address `address` (""
// for every interface). Broadcasts to the port are received too.
int UdpOpenReceiver(const std::string& address, int port, std::string* reason);
// A sender to `host` (an IPv4 address or a name) and `port`; a broadcast address is allowed.
int UdpOpenSender(const std::string& host, int port, std::string* reason);
void UdpClose(int handle);
// The port a handle is bound to, or -1.
int UdpLocalPort(int handle);

// The next datagram waiting, without waiting: 1 with its bytes in `buffer` (at most `size`; the rest of
// a longer one is lost, *truncated says so) and its sender's IPv4 address in *sender (host order); 0
// when none waits; -1 on failure.
int UdpReceive(int handle, char* buffer, int size, int* length, uint32_t* sender, bool* truncated);
// Sends one datagram: 1, or -1 with the reason.
int UdpSend(int handle, const char* bytes, int count, std::string* reason);

// The handle's descriptor for waits that watch several inputs (ComWaitInputOr), -1 for none.
int UdpDescriptor(int handle);
// Waits at most `seconds` for a datagram at `handle`: 1 when one waits, 0 otherwise.
int UdpWait(int handle, double seconds);

// An IPv4 address in dotted form ("192.168.1.10"); false for anything else.
bool UdpParseAddress(const std::string& text, uint32_t* address);
std::string UdpAddressText(uint32_t address);
