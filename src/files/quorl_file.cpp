/*
 * Reports an external temperature sensor only when GetConfig yields a MeterConfig whose `auxCaps`
 * has its lowest bit set.
 */
#include "files/quorl_file.h"

#include "files/meter_config.h"

QuorlFile::QuorlFile(const std::string& path, const std::string& portname) : FrameFile(path, portname) {}

int QuorlFile::HasExtTemp() {
  const auto* recorded = dynamic_cast<const MeterConfig*>(GetConfig());
  return recorded && (recorded->auxCaps & 1) ? 1 : 0;
}
