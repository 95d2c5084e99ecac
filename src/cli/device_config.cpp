/*
 * Picks the configuration class from the device type in the file, then opens the file again for
 * that class to parse. The MeterConfig overload runs the general one and narrows its result.
 */
#include "cli/device_config.h"

#include <cstdio>

#include "cli/cli_options.h"
#include "core/device_types.h"
#include "core/status.h"
#include "files/meter_config.h"
#include "input/device.h"

int ReadDeviceConfig(const std::string& path, std::unique_ptr<Config>& config, std::string* model) {
  int status = CheckReadable(path);
  if (status != SUCCESS) return status;
  std::string typeName;
  int code = Device_GetDevType(path, typeName);
  const char* name = DeviceMeterName(code);
  if (!name) return DeviceTraceCount(code) < 0 ? ERR_BAD_CONFIG_FORMAT : ERR_BAD_DEVICE_TYPE;
  status = NewDeviceConfig(config, code);
  if (status != SUCCESS) return status;
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return ERR_CANT_OPEN_FILE;
  status = config->ReadConfig(file);
  std::fclose(file);
  // Set even when ReadConfig failed, so the status must be checked first.
  if (model) *model = name;
  return status;
}

int ReadDeviceConfig(const std::string& path, std::unique_ptr<MeterConfig>& config, std::string* model) {
  config.reset();
  std::unique_ptr<Config> read;
  int status = ReadDeviceConfig(path, read, model);
  if (status != SUCCESS) return status;
  if (!dynamic_cast<MeterConfig*>(read.get())) return ERR_BAD_DEVICE_TYPE;
  // The dynamic_cast above proved the type; release() hands ownership over without a second owner.
  config.reset(static_cast<MeterConfig*>(read.release()));
  return SUCCESS;
}
