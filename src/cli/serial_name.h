// Port names on marsolt-cli's command line: "COM1" to "COM4" (mapped by the startup settings file), or
// the path of a serial device, which this process maps to COM1 without touching the settings file.
#pragma once

#include <string>

// The serial port number (1 to 4) for `name`, or -1 when it is neither a port name nor a path.
int ComPortNumber(const std::string& name);
// "COM1" to "COM4" for the same.
std::string ComPortName(const std::string& name);

// After a serial port failed to open with `status`: a line naming the port's device and the reason
// (a device that is not there, not a terminal, or not allowed), and the status to report: a device
// that is not there is RS232_ERR_NO_PORT_FOUND, not a port taken by a printer or a modem. With the
// port as it was `given`, a name that maps to no device says so instead (SayUnmappedPort).
int ExplainPortFailure(int portNumber, int status, const std::string& given = "", const std::string& what = "");

// For a port given as `name` that maps to no device, says so and what to do: "marsolt-cli: GPS port
// COM7 has no device: ..." (`what` is "GPS", "meter" and the like), and true. That is a name like COM7
// that is no port name (only COM1 to COM4 are mapped) and names no file, or a port name without its
// entry in [Ports] of the startup settings whose default device is not there either. Nothing is said
// otherwise: a path may name a device plugged in later, and an entry in [Ports] is the user's choice.
bool SayUnmappedPort(const std::string& what, const std::string& name);
