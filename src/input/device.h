// Device: the Source of a live instrument. Its description is a configuration file ("*.dev"),
// opened for reading by Open; its records come from a port. Meter is the one concrete kind.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "core/source.h"

// Internal codes of the operations that a concrete device must provide.
constexpr int DEVICE_ERR_TRACE_COUNT = -10001;
constexpr int DEVICE_ERR_IN_TRACE_COUNT = -10002;
constexpr int DEVICE_ERR_WRITE_CONFIG = -10003;
constexpr int DEVICE_ERR_READ_CONFIG = -10004;
constexpr int DEVICE_ERR_READ_DATA = -10005;          // ReadData, ReadUnCorrData
constexpr int DEVICE_ERR_COLORS = -10006;             // GetColors, GetWavelengths
constexpr int DEVICE_ERR_SET_ORIG_BINSIZE = -10007;
constexpr int DEVICE_ERR_GET_ID = -10008;
constexpr int DEVICE_ERR_NEW_DATA_FILE = -10009;
constexpr int DEVICE_ERR_GET_STATUS = -10010;
constexpr int DEVICE_ERR_SET_PORT = -10011;
constexpr int DEVICE_ERR_GET_PORT = -10012;
constexpr int DEVICE_ERR_EDIT_CONFIG = -10013;        // EditConfig, GetSamplesPerRec
constexpr int DEVICE_ERR_PORT_TYPE = -10014;          // GetPortType, Diagnostics
constexpr int DEVICE_ERR_SAVE_CONFIG = -10015;
constexpr int DEVICE_ERR_TRACE_MAP = -100015;
constexpr int DEVICE_ERR_CONFIG_INFO = -100016;

class Device : public Source {
 public:
  Device(const std::string& filename, const std::string& portname);
  // Closes a configuration file that the owner left open.
  ~Device() override;

  int CanRead() override;
  int MustRead() override;
  int NewDataFile(std::unique_ptr<DataFile>& file, const std::string& path) override;
  int GetTraceCount() override;
  int GetInTraceCount() override;
  int GetPortType() override;
  int GetHeading(int index, std::string& text) override;
  int GetColors(int* colors) override;
  int GetWavelengths(double* wavelengths) override;
  // Source's Open, then the configuration file (`filename`) opened for reading as configFile.
  int Open() override;
  // Closes configFile and releases what Source's Open acquired.
  int Close() override;
  int Save() override;
  int Reset() override;
  int WriteConfig(FILE* file) override;
  int ReadConfig(FILE* file) override;
  int EditConfig(int& changed) override;
  int SaveConfig() override;
  int DataAvailable() override;
  int BufNearFull() override;
  int ReadData(SourceLine& line) override;
  int ReadUnCorrData(SourceLine& line) override;
  int GetSamplesPerRec() override;
  int SetOrigBinsize(int binsize) override;
  int GetOrigBinsize() override;
  // The platform's current date and time texts.
  int GetDate(std::string& date, std::string& time) override;
  uint32_t GetSerialnum() override;
  double GetSampleRate() override;
  int HasDepth() override;
  double GetDepth() override;
  int GetID(std::string& text) override;
  // ConfigDevType for any path; the object itself is not used.
  int GetDevType(const std::string& path, std::string& text) override;
  int GetTraceMap(int* map) override;
  int GetConfigInfo(int* info) override;
  // PromptForConfig; the object itself is not used.
  int PromptForDescr(std::string* path, std::string* portname) override;
  int GetPort(DPort*& port) override;
  int SetPort(std::unique_ptr<DPort>& port) override;
  int HasExtTemp() override;
  int GetStatus() override;
  int Diagnostics() override;
  int HasDiagnostics() override;

  // The device type code of the configuration file at `path` (the top byte of its serial number),
  // its identification text into `text`; a file that cannot be opened or has no readable header
  // gives the low 16 bits of the failure status, which match no device type.
  static int ConfigDevType(const std::string& path, std::string& text);
  // Lets the user choose a configuration file and, when `portname` is not null, the port to read it
  // from. 1; ERR_CANCELLED; ERR_FILE_NOT_FOUND; ERR_CFG_DEVICE_TYPE for a file of no known type; or
  // the port chooser's status. Failures of the port choice are reported to the user here.
  static int PromptForConfig(std::string* path, std::string* portname);

 protected:
  FILE* configFile = nullptr;
};

// The same as Device::ConfigDevType and Device::PromptForConfig, under the names callers use
// without an object.
int Device_GetDevType(const std::string& path, std::string& text);
int Device_PromptForDescr(std::string* path, std::string* portname);
