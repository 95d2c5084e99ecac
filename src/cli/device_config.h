// Reading a meter configuration file with the configuration class of the model its device type names.
#pragma once

#include <memory>
#include <string>

class Config;
class MeterConfig;

// Fills `config` from the file at `path` with the model's configuration class; `model` gets the meter
// class name. SUCCESS, or the status of the failure (ERR_CANT_OPEN_FILE for a file that cannot be
// read, ERR_BAD_CONFIG_FORMAT for a file of no known type, the reader's code for a bad file).
int ReadDeviceConfig(const std::string& path, std::unique_ptr<Config>& config, std::string* model);
// The same for the a/c models that read MeterConfig files; ERR_BAD_DEVICE_TYPE for any other model.
int ReadDeviceConfig(const std::string& path, std::unique_ptr<MeterConfig>& config, std::string* model);
