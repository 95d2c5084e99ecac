#include "cli/serial_name.h"

#include <cctype>

#include "core/device_types.h"
#include "platform/serial.h"

int ComPortNumber(const std::string& name) {
  if (IsPortName(name)) return name[3] - '0';
  if (name.empty()) return -1;
  SetComDevicePath(1, name);
  return 1;
}

std::string ComPortName(const std::string& name) {
  int number = ComPortNumber(name);
  return number < 0 ? std::string() : "COM" + std::to_string(number);
}
