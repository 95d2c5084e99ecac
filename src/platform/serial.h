// The serial-line library of the run-time platform, on Qt Serial Port. Port numbers 1 to 4 map to
// device paths through the startup settings file (section "Ports", key "COMn"; default /dev/ttyS<n-1>
// on Linux, COMn on Windows). Results follow the library: negative RS232_ERR codes on failure, byte
// counts (or 0) otherwise. Reads wait at most the library's time-out for missing bytes.
#pragma once

#include <string>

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
// Read time-out in seconds (the library's default is 10 s).
int SetComTime(int port, double seconds);
