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
// that is not there is RS232_ERR_NO_PORT_FOUND, not a port taken by a printer or a modem.
int ExplainPortFailure(int portNumber, int status);
