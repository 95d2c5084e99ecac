// The serial-line library of the run-time platform, on Qt Serial Port. Port numbers 1 to 4 map to
// device paths through the startup settings file (section "Ports", key "COMn"; default /dev/ttyS<n-1>
// on Linux, COMn on Windows). Results follow the library: negative RS232_ERR codes on failure, byte
// counts (or 0) otherwise. Reads wait at most the library's time-out for missing bytes.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The device path that port number `port` maps to.
std::string ComDevicePath(int port);
// Maps port number `port` (1 to 4) to `path` for the rest of this process, ahead of the startup
// settings file; an empty path removes the mapping again.
void SetComDevicePath(int port, const std::string& path);

int OpenComConfig(int port, const char* deviceName, long baudRate, int parity, int dataBits, int stopBits,
                  int inputQueueSize, int outputQueueSize);
int CloseCom(int port);
int FlushInQ(int port);
int FlushOutQ(int port);
int GetInQLen(int port);
int ComRd(int port, char* buffer, int count);
int ComRdByte(int port);
int ComRdTerm(int port, char* buffer, int maxCount, int terminator);
int ComWrt(int port, const char* buffer, int count);
// Hands every byte that a read of port `port` takes from the line (ComRd, ComRdByte, ComRdTerm with
// the terminator it consumes) to `tap`, in the order read, until an empty function clears it. Kept
// while the port is closed and opened again. Bytes a flush of the input queue throws away unread are
// not handed over.
using ComTap = std::function<void(const char* bytes, int count)>;
void SetComTap(int port, ComTap tap);
// Read time-out in seconds (the library's default is 10 s).
int SetComTime(int port, double seconds);

// Waits until more input arrives at port `port` than it holds now, at most `seconds`, without using
// the processor meanwhile: 1 when some arrived, 0 when the time passed or a wake-up came (see
// SetComWakeFd), a negative library code when the port is not open or the line failed (a device
// that went away, a pseudo-terminal whose far end closed).
int ComWaitInput(int port, double seconds);
// ComWaitInput, watching the descriptors `others` too (other ports' ComDescriptor, UdpDescriptor): 1
// when input arrived at `port`, 2 when one of the others is readable or hung up, 0, or the negative
// library code.
int ComWaitInputOr(int port, const std::vector<int>& others, double seconds);
// The descriptor of open port `port` for such waits; -1 when it is not open.
int ComDescriptor(int port);
// A descriptor that ends every wait of the library early (as a time-out) once it is readable, so
// that a stop request is obeyed at once; -1 for none. Unix only.
void SetComWakeFd(int fd);
