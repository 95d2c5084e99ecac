// AncillaryForm: the fields of Settings > Ancillary inputs... as the user typed them, and the settings
// they make. Every value is text until it is read, so that a wrong one is refused with a sentence that
// names it rather than silently clamped.
#pragma once

#include <string>

#include "input/ancillary_settings.h"

struct AncillaryForm {
  std::string gpsPort;
  std::string gpsBaud;
  std::string tsgPort;
  std::string tsgBaud;
  std::string delimiter;
  std::string temperatureField;
  std::string salinityField;
  std::string conductivityField;  // empty: not read
  std::string lag;
  std::string tolerance;

  // The fields showing `settings`.
  static AncillaryForm Of(const AncillarySettings& settings);
  // The settings the fields say: true, or false with what is wrong in *reason ("the lag must be 0 to
  // 86400 seconds, not \"-1\""). `meterPort`: the port the meter is read from ("COM1"), which neither
  // input may take; empty when there is none.
  bool Read(const std::string& meterPort, AncillarySettings* settings, std::string* reason) const;
};
