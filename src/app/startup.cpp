#include "app/startup.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
#include "files/scratch_recording.h"
#include "input/device.h"
#include "input/dport.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

constexpr int kPathSize = 260;  // "Device" and "Port": at most 259 characters
constexpr const char* kOverwriteQuestion = "This file exists. Do you want to overwrite it?";
constexpr const char* kRecoverQuestion = "A recording (%s) was never saved.\nSave it under a name now?  No discards it.";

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

// Top, left, height, width (the order of kGeometry) from the settings, kept within the screen's free
// area: a size of 100000 would grow the program by gigabytes, a place of 99999 would put it where
// nobody can see it.
void FitToScreen(int* values) {
  int top = 0, left = 0, height = 0, width = 0;
  if (GetScreenArea(&top, &left, &height, &width) < 0 || height <= 0 || width <= 0) return;
  int& panelTop = values[0];
  int& panelLeft = values[1];
  int& panelHeight = values[2];
  int& panelWidth = values[3];
  panelHeight = std::clamp(panelHeight, 1, height);
  panelWidth = std::clamp(panelWidth, 1, width);
  panelTop = std::clamp(panelTop, top, top + height - panelHeight);
  panelLeft = std::clamp(panelLeft, left, left + width - panelWidth);
}

std::string FolderName() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string(".") : folder.string();
}

// Offers a recording that was never saved (a crash's, or one set aside at the start of a later run)
// for saving under a name; declining discards it. One without records is left alone.
void OfferRecording(const std::string& path) {
  long long wholeLength = 0;
  if (!RecordingHoldsRecords(path, &wholeLength)) return;
  // Drop a line the crash cut short, so the saved file replays to its end.
  long size = 0;
  if (GetFileInfo(path, &size) == 1 && size > wholeLength) CutToWholeLines(path);
  Error_ClearFile();
  DataFile recording(path);
  recording.SetRecording(path);
  char question[512];
  std::snprintf(question, sizeof question, kRecoverQuestion, path.c_str());
  while (ConfirmPopup("", question) == 1) {
    Error_ClearFile();
    const int result = recording.Save();
    if (result == SUCCESS) return;
    if (result != ERR_CANCELLED) Error_ReportFile(result);
  }
  DeleteFile(path);
}

}  // namespace

void RecoverRecording() {
  // Another program recording in this folder holds its scratch recording: not a crash's leftover.
  if (OutputFileHeld(kDataFileScratchName)) {
    const std::string text = "Another program is recording in " + FolderName() +
                             " (it holds Marsolt.tmp).\nThis one leaves that recording alone and cannot record "
                             "in this folder until the other ends.";
    Error_Message(text.c_str());
  } else {
    OfferRecording(kDataFileScratchName);
  }
  for (const std::string& aside : RecordingsSetAside()) OfferRecording(aside);
}

int ReadStartup(Display& display, Source*& currentSource) {
  const std::string device = ReadSetting("General", "Device");
  const std::string port = ReadSetting("General", "Port");
  if (device.empty()) return ERR_NO_STARTUP_DEVICE;
  if (port.empty()) return ERR_NO_STARTUP_PORT;

  int values[4] = {};
  for (std::size_t i = 0; i < 4; ++i) {
    int current = 0;
    GetPanelAttribute(MainPanelID, kGeometry[i].attribute, &current);
    values[i] = GetPrivateProfileIntA("Display", kGeometry[i].key, current, StartupFilePath().c_str());
  }
  FitToScreen(values);
  for (std::size_t i = 0; i < 4; ++i) SetPanelAttribute(MainPanelID, kGeometry[i].attribute, values[i]);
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
  errno = 0;
  if (SavePanelState(panel, path, 1) >= 0) return 1;
  const int reason = errno;
  Error_NoteFileReason(path, reason != 0 ? std::strerror(reason) : "the graph state cannot be written there");
  Error_ReportFile(ERR_WRITE_FAILED);
  return 0;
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
  if (recalled >= 0) return 1;
  // Nothing of the panel changed: say why, or the user takes the old graphs for the recalled ones.
  if (FILE* in = std::fopen(path.c_str(), "r")) {
    std::fclose(in);
    Error_NoteFileReason(path, "damaged, or not a graph-state file of this program");
    Error_ReportFile(ERR_CFG_GRAPH_INFO);
  } else {
    Error_NoteFile(path, errno);
    Error_ReportFile(ERR_CANT_OPEN_FILE);
  }
  return 0;
}
