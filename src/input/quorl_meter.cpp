/*
 * Passes buffer creation on to FrameMeter between two debug messages, and answers two questions
 * about the meter from its current configuration, as 1 or 0.
 */
#include "input/quorl_meter.h"

QuorlMeter::QuorlMeter(const std::string& filename, const std::string& portname)
    : FrameMeter(filename, portname) {}

int QuorlMeter::NewBuffer(std::unique_ptr<DataBuffer>& buffer, DPort* port) {
  DebugMsg("quorl new buffer", 0);
  int result = FrameMeter::NewBuffer(buffer, port);
  DebugMsg("quorl end new buffer", 0);
  return result;
}

int QuorlMeter::HasDiagnostics() { return GetConfig()->minRCounts > 0.0 ? 1 : 0; }
int QuorlMeter::HasExtTemp() { return (GetConfig()->auxCaps & 1) ? 1 : 0; }
