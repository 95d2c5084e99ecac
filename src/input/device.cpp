/*
 * Gives a live instrument its default behaviour and manages its configuration file. Operations a
 * concrete device has to supply return negative codes, while optional features answer with neutral
 * values such as 0. Open acquires the Source first and then configFile, the one piece of state
 * kept here; Close releases both. The static functions need no object: PromptForConfig lets the
 * user pick a file, has ConfigDevType read its type, and uses that to choose the kind of port to
 * ask for.
 */
#include "input/device.h"

#include <cerrno>
#include <cstdint>

#include "core/device_types.h"
#include "core/error.h"
#include "core/status.h"
#include "core/text_utils.h"
#include "files/data_file.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {
// "DeviceDirectory": at most 260 characters.
constexpr int kDirectorySize = 261;
}  // namespace

Device::Device(const std::string& filename, const std::string& portname) : Source(filename, portname) {}

Device::~Device() {
  if (configFile) std::fclose(configFile);
}

// CanRead and MustRead go through the virtual DataAvailable and BufNearFull, so a device that
// overrides those two changes these answers as well.
int Device::CanRead() { return DataAvailable(); }
int Device::MustRead() { return BufNearFull(); }

int Device::NewDataFile(std::unique_ptr<DataFile>& file, const std::string&) {
  file.reset();
  return DEVICE_ERR_NEW_DATA_FILE;
}

int Device::GetTraceCount() { return DEVICE_ERR_TRACE_COUNT; }
int Device::GetInTraceCount() { return DEVICE_ERR_IN_TRACE_COUNT; }
int Device::GetPortType() { return DEVICE_ERR_PORT_TYPE; }

int Device::GetHeading(int, std::string& text) {
  text = "unknown";
  return ERR_NO_SUCH_HEADING;
}

int Device::GetColors(int*) { return DEVICE_ERR_COLORS; }
int Device::GetWavelengths(double*) { return DEVICE_ERR_COLORS; }

int Device::Open() {
  // Runs before configFile is touched: if the Source fails to open, a stream from an earlier Open
  // stays as it was.
  int status = Source::Open();
  if (status != SUCCESS) return status;
  // Opening twice must not lose the first stream.
  if (configFile) std::fclose(configFile);
  configFile = std::fopen(filename.c_str(), "r");
  if (!configFile) {
    // Undoes Source::Open, so a failed Open holds neither part; configFile is null by now, and a
    // later Close or the destructor skips it.
    Source::Close();
    return ERR_CANT_OPEN_FILE;
  }
  return SUCCESS;
}

int Device::Close() {
  if (configFile) {
    std::fclose(configFile);
    // Cleared so that a second Close, or the destructor, does not close the same stream twice.
    configFile = nullptr;
  }
  Source::Close();
  return SUCCESS;
}

int Device::Save() { return SUCCESS; }

int Device::Reset() {
  Source::Reset();
  return SUCCESS;
}

int Device::WriteConfig(FILE*) { return DEVICE_ERR_WRITE_CONFIG; }
int Device::ReadConfig(FILE*) { return DEVICE_ERR_READ_CONFIG; }
int Device::EditConfig(int&) { return DEVICE_ERR_EDIT_CONFIG; }
int Device::SaveConfig() { return DEVICE_ERR_SAVE_CONFIG; }
int Device::DataAvailable() { return 0; }
int Device::BufNearFull() { return 0; }
int Device::ReadData(SourceLine&) { return DEVICE_ERR_READ_DATA; }
int Device::ReadUnCorrData(SourceLine&) { return DEVICE_ERR_READ_DATA; }
int Device::GetSamplesPerRec() { return DEVICE_ERR_EDIT_CONFIG; }
int Device::SetOrigBinsize(int) { return DEVICE_ERR_SET_ORIG_BINSIZE; }
int Device::GetOrigBinsize() { return 1; }

int Device::GetDate(std::string& date, std::string& time) {
  date = DateStr();
  time = TimeStr();
  return SUCCESS;
}

uint32_t Device::GetSerialnum() { return 0; }
double Device::GetSampleRate() { return 0.0; }
int Device::HasDepth() { return 0; }
double Device::GetDepth() { return 0.0; }

int Device::GetID(std::string& text) {
  text = "NoCanDo";
  return DEVICE_ERR_GET_ID;
}

int Device::GetDevType(const std::string& path, std::string& text) { return ConfigDevType(path, text); }
int Device::GetTraceMap(int*) { return DEVICE_ERR_TRACE_MAP; }
int Device::GetConfigInfo(int*) { return DEVICE_ERR_CONFIG_INFO; }

int Device::PromptForDescr(std::string* path, std::string* portname) { return PromptForConfig(path, portname); }

int Device::GetPort(DPort*& port) {
  port = nullptr;
  return DEVICE_ERR_GET_PORT;
}

int Device::SetPort(std::unique_ptr<DPort>&) { return DEVICE_ERR_SET_PORT; }
int Device::HasExtTemp() { return 0; }
int Device::GetStatus() { return DEVICE_ERR_GET_STATUS; }
int Device::Diagnostics() { return DEVICE_ERR_PORT_TYPE; }
int Device::HasDiagnostics() { return 0; }

int Device::ConfigDevType(const std::string& path, std::string& text) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return ERR_CANT_OPEN_FILE & 0xFFFF;
  uint32_t serial = 0;
  char id[64] = {};
  int status = ReadID(file, &serial, id);
  std::fclose(file);
  // Set before the status is checked: a failed header read still replaces the caller's text,
  // whereas a file that cannot be opened leaves it alone.
  text = id;
  if (status != SUCCESS) return status & 0xFFFF;
  // The top byte is the type: serial 0x05000123 gives 5. The result lies between 0 and 255.
  return static_cast<int>(serial >> 24);
}

int Device::PromptForConfig(std::string* path, std::string* portname) {
  std::string settings = StartupFilePath();
  char directory[kDirectorySize] = {};
  // Starts in the directory remembered from the last choice, or in the project directory when the
  // settings hold none.
  GetPrivateProfileStringA("General", "DeviceDirectory", GetProjectDir().c_str(), directory, sizeof directory,
                           settings.c_str());

  std::string chosen;
  int selected = FileSelectPopup(directory, "*.dev", "", "Device to use:", VAL_SELECT_BUTTON, 0, 0, 1, 0, &chosen);
  if (selected == VAL_NO_FILE_SELECTED) return ERR_CANCELLED;
  if (selected == VAL_NEW_FILE_SELECTED) {
    // The missing file's name is noted for the error text, but the code is returned unreported;
    // Error_Report is reached only once a port is being chosen.
    Error_NoteFile(chosen, ENOENT);
    return ERR_FILE_NOT_FOUND;
  }
  // Filled in before the type and port are settled, so *path can hold a new file although the call
  // fails; callers must go by the status.
  if (path) *path = chosen;
  // Without a port to choose, the file's type is not checked and its directory is not remembered.
  if (!portname) return SUCCESS;

  std::string typeName;
  // ConfigDevType's failure codes are not told apart here: a file that cannot be read ends as
  // ERR_CFG_DEVICE_TYPE, like one of unknown type.
  int portType = DevicePortType(ConfigDevType(chosen, typeName));
  int status;
  if (portType < 0) {
    status = ERR_CFG_DEVICE_TYPE;
  } else {
    std::string drive, dir, file;
    SplitPath(chosen, &drive, &dir, &file);
    // Stored before the port prompt, so the directory is remembered even if the user then gives up
    // on the port.
    WritePrivateProfileStringA("General", "DeviceDirectory", (drive + dir).c_str(), settings.c_str());
    status = PromptForPort(portType, typeName, portname);
  }
  if (status != SUCCESS) Error_Report(status);
  return status;
}

int Device_GetDevType(const std::string& path, std::string& text) { return Device::ConfigDevType(path, text); }

int Device_PromptForDescr(std::string* path, std::string* portname) {
  return Device::PromptForConfig(path, portname);
}
