// Config: the part of a device configuration file common to every meter (identification, serial
// number, structure version, depth calibration, baud rate, path length), and the operations every
// configuration class offers. The file format is described in meter_config.h.
#pragma once

#include <cstdint>
#include <cstdio>

class Meter;

// Internal codes of the base operations that a configuration class must provide.
constexpr int CONFIG_ERR_GET_COLORS = -20001;
constexpr int CONFIG_ERR_GET_WAVELENGTHS = -20002;
constexpr int CONFIG_ERR_EDIT_CONFIG = -20003;

class Config {
 public:
  static constexpr int kIdSize = 64;          // identification line: at most 63 characters
  static constexpr int kHeadingSize = 16;     // room a caller gives GetHeading
  static constexpr int kDirectorySize = 261;  // "DeviceDirectory": at most 260 characters

  virtual ~Config() = default;
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;

  int GetTraceCount() const { return traceCount; }
  // Writes the common lines at the stream's position: 1, or ERR_CANT_WRITE_CONFIG.
  virtual int WriteConfig(FILE* stream);
  // Reads the common lines from the stream's position and leaves the stream just past them.
  virtual int ReadConfig(FILE* stream);
  // Asks for a file (remembering the directory under "DeviceDirectory") and writes WriteConfig's lines.
  int SaveConfig();
  virtual int EditConfig(Meter* meter, int* changed);
  // Makes `destination` (same class and model) equal to this configuration.
  virtual int CopyConfig(Config& destination) const;
  // 1 when every compared field is the same, 0 otherwise.
  virtual int CompConfig(const Config& other) const;
  // One entry per trace; the caller's arrays hold at least traceCount entries, the heading 16 characters.
  virtual int GetColors(int colors[]) const;
  virtual int GetWavelengths(double wavelengths[]) const;
  virtual int GetHeading(int index, char heading[]) const;

  int32_t version = 0;
  char id[kIdSize] = {};
  uint32_t serialNum = 0;
  int32_t baudRate = 0;
  double depthOffset = 0.0;
  double depthScale = 0.0;
  double pathLength = 0.0;
  int32_t traceCount = 0;
  int32_t inTraceCount = 0;

 protected:
  // Made only as part of a model's configuration class.
  Config(int traceCount, int inTraceCount);
};

// Two calibration values are taken as the same when they differ by at most this much.
constexpr double kConfigTolerance = 1e-10;
bool ConfigValuesMatch(double a, double b);
// 1 when `rate` is one of the serial line speeds a configuration may name.
int IsValidBaudRate(long rate);
