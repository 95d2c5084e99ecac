// Device types and the factories. A configuration file and a data file name the kind of instrument
// they belong to through the device type code, the top byte of the serial number in their
// identification header. This is the one place that maps a code to the classes that handle it:
//
//   codes          meter class    data-file class   port type   traces   input traces
//   0, 4, 10, 12   QuorlMeter     QuorlFile         0 serial    18       18
//   3              TavikMeter     TavikFile         0 serial    6        6
//   6              AMeter         AFile             0 serial    3        3
//   7              CMeter         CFile             0 serial    3        3
//   241            ZephylMeter    ZephylFile        0 serial    200      100
//   any other      none
//
// The counts and the port type are stated in the classes; the table only names the classes.
#pragma once

#include <memory>
#include <string>

class Config;
class DPort;
class Source;

// Source kinds.
constexpr int SOURCE_FILE = 1;    // a recorded data file
constexpr int SOURCE_DEVICE = 2;  // an instrument

// Kind SOURCE_FILE makes a data file, SOURCE_DEVICE a meter; any other kind ERR_BAD_ARGUMENT.
int NewSource(std::unique_ptr<Source>& source, int kind, const std::string& path, const std::string& port);
// The meter class of the configuration file at `path`, named `path` and `port`. ERR_BAD_CONFIG_FORMAT
// when the file is missing, unreadable or of no known type; ERR_OUT_OF_MEMORY.
int NewMeter(std::unique_ptr<Source>& meter, const std::string& path, const std::string& port);
// The data-file class of the data file at `path` (its type from the configuration block it holds).
int NewFile(std::unique_ptr<Source>& file, const std::string& path, const std::string& port);
// A serial port for "COM1" to "COM4" (any letter case), else a raw-capture port on the file `name`;
// then named. ERR_OUT_OF_MEMORY, or the port's refusal of the name.
int NewPort(std::unique_ptr<DPort>& port, const std::string& name);
// An empty configuration of the class that reads the configuration files of a device type code
// (MeterConfig, ZephylMeterConfig) for its trace counts; ERR_BAD_DEVICE_TYPE for an unknown code.
int NewDeviceConfig(std::unique_ptr<Config>& config, int code);
// The port type of a device type code (only its low 16 bits count); ERR_BAD_ARGUMENT when unknown.
int DevicePortType(int code);
// Trace counts of a device type code; ERR_BAD_DEVICE_TYPE for a negative or unknown code.
int DeviceTraceCount(int code);
int DeviceInTraceCount(int code);
// Port type 0 shows the serial-port chooser titled with `idText`; any other ERR_BAD_ARGUMENT.
int PromptForPort(int portType, const std::string& idText, std::string* portName);
// The meter class name of a device type code ("QuorlMeter"); null for a code whose class is unknown or
// not built.
const char* DeviceMeterName(int code);
// 1 for "COM1" to "COM4" in any letter case, else 0.
int IsPortName(const std::string& name);
