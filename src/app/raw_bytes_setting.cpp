/*
 * Holds an on/off setting in the startup settings file, read anew at each query, and carries the
 * raw copy of one run from start to finish. RawBytes_Start hands the opened and attached copy to
 * the caller's pointer, and RawBytes_Finish takes it back from there; a null pointer means no copy
 * is kept.
 */
#include "app/raw_bytes_setting.h"

#include <cstring>

#include "app/main_events.h"
#include "core/error.h"
#include "core/source.h"
#include "core/status.h"
#include "core/text_utils.h"
#include "files/raw_copy.h"
#include "marsolt_uir.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

constexpr const char* kSection = "Recording";
constexpr const char* kKey = "KeepRawBytes";

// The serial port number (1 to 4) of a source read from "COM1" to "COM4"; -1 for any other.
int PortNumber(Source& source) {
  std::string port;
  if (source.GetPortname(port) != SUCCESS) return -1;
  for (int n = 1; n <= 4; ++n) {
    // The whole name is compared without regard to case: "com3" gives 3, while "COM10" matches
    // none.
    if (stricmp(port.c_str(), ("COM" + std::to_string(n)).c_str()) == 0) return n;
  }
  return -1;
}

}  // namespace

// An absent key reads as the default 0, and any nonzero number counts as on.
bool RawBytes_Kept() { return GetPrivateProfileIntA(kSection, kKey, 0, StartupFilePath().c_str()) != 0; }

void RawBytes_Toggle() {
  const bool on = !RawBytes_Kept();
  WritePrivateProfileStringA(kSection, kKey, on ? "1" : "0", StartupFilePath().c_str());
  // Reads the setting back from the file, so the check mark shows what is stored even if the write
  // failed.
  RawBytes_ShowInMenu();
}

void RawBytes_ShowInMenu() { Menu_CheckItem(MENUBAR_SETTINGS_RAWBYTES, RawBytes_Kept() ? 1 : 0); }

int RawBytes_Start(Source& source, const std::string& recording, std::unique_ptr<RawCopy>* copy) {
  // Emptied first, so every early return leaves the caller with null.
  copy->reset();
  const int port = PortNumber(source);
  if (!RawBytes_Kept() || port < 0) return SUCCESS;
  auto raw = std::make_unique<RawCopy>();
  const std::string path = RawCopy::PathFor(recording);
  int error = 0;
  // The recording's place was made free with its companions: a file there now is none of ours.
  if (raw->Open(path, OutputMode::New, &error) != SUCCESS) {
    Error_NoteFileReason(path, OutputFileReason(error));
    return ERR_CANT_OPEN_FILE;
  }
  raw->Attach(port);
  *copy = std::move(raw);
  return SUCCESS;
}

void RawBytes_Finish(std::unique_ptr<RawCopy>* copy) {
  RawCopy* raw = copy->get();
  if (!raw) return;
  // Detached before the commit, so the port no longer feeds the copy while it is being finished.
  raw->Detach();
  const bool failedBefore = raw->Error() != 0;
  // A copy that already failed is not committed. The error is read again below, since the commit
  // itself can fail.
  if (!failedBefore && raw->Commit(false) == SUCCESS) raw->Close();
  if (raw->Error() != 0) {
    MessagePopup("Raw bytes", (raw->Path() + ": " + std::strerror(raw->Error()) +
                               ".\nThe meter's raw bytes were kept up to then; the recording is whole.")
                                  .c_str());
  }
  copy->reset();
}
