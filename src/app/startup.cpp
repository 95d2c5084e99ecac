#include "app/startup.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "app/layout.h"
#include "app/acquire.h"
#include "core/device_types.h"
#include "core/error.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/status.h"
#include "display/display.h"
#include "files/data_file.h"
#include "input/device.h"
#include "input/dport.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

constexpr int kPathSize = 260;  // "Device" and "Port": at most 259 characters
constexpr const char* kOverwriteQuestion = "This file exists. Do you want to overwrite it?";
constexpr const char* kRecoverQuestion =
    "The last recording (Marsolt.tmp) was never saved.\nSave it under a name now?  No discards it.";
constexpr const char* kBinsizeMark = "; acquisition binsize";

struct Geometry {
  const char* key;
  int attribute;
};
constexpr Geometry kGeometry[] = {
    {"Top", ATTR_TOP}, {"Left", ATTR_LEFT}, {"Height", ATTR_HEIGHT}, {"Width", ATTR_WIDTH}};

std::string ReadSetting(const char* section, const char* key) {
  char value[kPathSize] = {};
  GetPrivateProfileStringA(section, key, "", value, sizeof value, StartupFilePath().c_str());
  return value;
}

void WriteSetting(const char* section, const char* key, const std::string& value) {
  WritePrivateProfileStringA(section, key, value.c_str(), StartupFilePath().c_str());
}

// Whether the scratch recording holds at least one record line after its header, and where its last
// whole line ends (a cut that came mid-line leaves a tail that no reader could use).
bool HoldsRecords(const std::string& path, std::streamoff* wholeLength) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bool headerDone = false;
  bool records = false;
  std::streamoff offset = 0;
  std::string line;
  while (std::getline(in, line)) {
    const bool complete = !in.eof();
    if (!complete) break;
    offset += static_cast<std::streamoff>(line.size()) + 1;
    *wholeLength = offset;
    if (!headerDone) {
      headerDone = line.find(kBinsizeMark) != std::string::npos;
    } else if (line.find_first_not_of(" \t\r") != std::string::npos) {
      records = true;
    }
  }
  return records;
}

}  // namespace

void RecoverRecording() {
  std::streamoff wholeLength = 0;
  if (!HoldsRecords(kDataFileScratchName, &wholeLength)) return;
  std::error_code ignored;
  // Drop a line the crash cut short, so the saved file replays to its end.
  long size = 0;
  if (GetFileInfo(kDataFileScratchName, &size) == 1 && size > wholeLength) {
    std::filesystem::resize_file(kDataFileScratchName, static_cast<std::uintmax_t>(wholeLength), ignored);
  }
  DataFile recording(kDataFileScratchName);
  while (ConfirmPopup("", kRecoverQuestion) == 1) {
    const int result = recording.Save();
    if (result == SUCCESS) return;
    if (result != ERR_CANCELLED) Error_Report(result);
  }
  DeleteFile(kDataFileScratchName);
}

int ReadStartup(Display& display, Source*& currentSource) {
  const std::string device = ReadSetting("General", "Device");
  const std::string port = ReadSetting("General", "Port");
  if (device.empty()) return ERR_NO_STARTUP_DEVICE;
  if (port.empty()) return ERR_NO_STARTUP_PORT;

  for (const Geometry& g : kGeometry) {
    int current = 0;
    GetPanelAttribute(MainPanelID, g.attribute, &current);
    const int value = GetPrivateProfileIntA("Display", g.key, current, StartupFilePath().c_str());
    SetPanelAttribute(MainPanelID, g.attribute, value);
  }
  CheckPanelSize();

  // Raw captures are not replayed at start-up: only a meter on a serial port is reopened.
  if (!IsPortName(port)) return ERR_NO_STARTUP_PORT;

  std::string id;
  Device_GetDevType(device, id);

  std::unique_ptr<Source> source;
  int result = NewSource(source, SOURCE_DEVICE, device, port);
  if (result != SUCCESS) {
    Error_Report(result);
    return result;
  }
  char notice[2 * kPathSize + 32];
  std::snprintf(notice, sizeof notice, "Opening %s on %s...", id.c_str(), port.c_str());
  Message_Show(notice);
  result = OpenSource(display, source);
  Message_Hide();
  if (result == SUCCESS) {
    sourceKind = SOURCE_DEVICE;
    display.Attach(std::move(source));
    currentSource = display.source.get();
  } else if (result != ERR_CANCELLED) {
    Error_Report(result);
  }
  return result;
}

void WriteStartup(Source* currentSource) {
  if (sourceKind != SOURCE_DEVICE || !currentSource) return;
  std::string device;
  std::string portName;
  DPort* port = nullptr;
  if (currentSource->GetFilename(device) != SUCCESS || currentSource->GetPort(port) != SUCCESS || !port ||
      currentSource->GetPortname(portName) != SUCCESS) {
    return;
  }
  WriteSetting("General", "Device", device);
  WriteSetting("General", "Port", portName);
  for (const Geometry& g : kGeometry) {
    int value = 0;
    if (GetPanelAttribute(MainPanelID, g.attribute, &value) < 0) continue;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WriteSetting("Display", g.key, text);
  }
}

int SavePanel(int panel) {
  std::string path;
  const std::string directory = ReadStartupDirectory("DataDirectory");
  const int chosen =
      FileSelectPopup(directory.c_str(), "*.gph", "", "Save graph to file:", VAL_OK_BUTTON, 0, 0, 1, 0, &path);
  if (chosen <= 0 || path.empty()) return 0;
  WriteStartupDirectory("DataDirectory", path);
  if (GetFileInfo(path, nullptr) == 1 && ConfirmPopup("", kOverwriteQuestion) != 1) return 0;
  return SavePanelState(panel, path, 1) < 0 ? 0 : 1;
}

int RecallPanel(int panel) {
  std::string path;
  const std::string directory = ReadStartupDirectory("DataDirectory");
  const int chosen =
      FileSelectPopup(directory.c_str(), "*.gph", "", "Read graph from file:", VAL_SELECT_BUTTON, 0, 0, 1, 0, &path);
  if (chosen <= 0 || path.empty()) return 0;
  if (GetFileInfo(path, nullptr) != 1) {
    Error_Message("That file does not exist.");
    return 0;
  }
  WriteStartupDirectory("DataDirectory", path);
  SetMouseCursor(Cursor::Busy);
  const int recalled = RecallPanelState(panel, path, 1);
  SetMouseCursor(Cursor::Default);
  return recalled < 0 ? 0 : 1;
}
