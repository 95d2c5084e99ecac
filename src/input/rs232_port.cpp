/*
 * Maps the port operations onto the serial library, with portNumber as the only state of its own.
 * SetName turns a name into that number and must come before Open. The library's negative codes
 * are handed back unchanged, while its successes become SUCCESS or a count. PromptForPort is
 * separate from any open port: it only produces a name, which may be a capture file's path instead
 * of a COM port.
 */
#include "input/rs232_port.h"

#include <new>

#include "core/error.h"
#include "core/main_panel.h"
#include "core/status.h"
#include "core/text_utils.h"
#include "input/hw_port.h"
#include "input/raw_fil_port.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/popup_loop.h"
#include "platform/serial.h"
#include "platform/system.h"

namespace {

constexpr int kLineFeed = 10;
constexpr int kMaxLine = 256;

// The two tables run in parallel: entry n - 1 holds the name and the dialog button of port n.
const char* const kPortNames[] = {"COM1", "COM2", "COM3", "COM4"};
const int kPortButtons[] = {PORTPANEL_COM1, PORTPANEL_COM2, PORTPANEL_COM3, PORTPANEL_COM4};

}  // namespace

int RS232Port::New(std::unique_ptr<DPort>& port) {
  port.reset(new (std::nothrow) RS232Port);
  return port ? SUCCESS : ERR_OUT_OF_MEMORY;
}

int RS232Port::Open(int32_t lineSpeed) {
  int status = OpenComConfig(portNumber, "", lineSpeed, 0, 8, 1, kQueueSize, kQueueSize);
  if (status < 0) return status;
  // Bytes queued before this moment are dropped, so that reading starts with what the meter sends
  // from now on.
  Reset();
  return SUCCESS;
}

int RS232Port::Close() {
  int status = CloseCom(portNumber);
  // The library reports success as 0, the port operations as SUCCESS, which is 1.
  return status == 0 ? SUCCESS : status;
}

int RS232Port::BytesAvail() {
  // An unnamed port has number -1, which is answered here without asking the library.
  if (portNumber < 0) return PORT_ERR_NOT_OPEN;
  return GetInQLen(portNumber);
}

int RS232Port::ReadLine(char* buffer) {
  char raw[kMaxLine];
  int count = ComRdTerm(portNumber, raw, kMaxLine, kLineFeed);
  if (count < 0) return count;
  // The count goes along because the raw bytes carry no terminating zero.
  return FilterLine(raw, count, buffer);
}

int RS232Port::Sync() {
  char raw[kMaxLine];
  int count = ComRdTerm(portNumber, raw, kMaxLine, kLineFeed);
  return count < 0 ? count : SUCCESS;
}

int RS232Port::Reset() {
  int status = FlushInQ(portNumber);
  if (status < 0) return status;
  status = FlushOutQ(portNumber);
  return status < 0 ? status : SUCCESS;
}

int RS232Port::BufferSize() { return kQueueSize; }

int RS232Port::Search(const void* pattern, int length, int maxBytes) {
  // ScanFor draws one byte at a time from this function; a negative library code takes the place
  // of a byte when reading fails.
  return ScanFor(pattern, length, maxBytes, [this] { return ComRdByte(portNumber); });
}

int RS232Port::Read(void* buffer, int count) {
  int got = ComRd(portNumber, static_cast<char*>(buffer), count);
  if (got < 0) return got;
  // A short read would leave stale bytes in the caller's buffer: it is the line's time-out.
  return got < count ? RS232_ERR_TIMEOUT : SUCCESS;
}

int RS232Port::Write(const void* buffer, int count) {
  int status = ComWrt(portNumber, static_cast<const char*>(buffer), count);
  return status < 0 ? status : SUCCESS;
}

int RS232Port::SetName(const std::string& name) {
  for (int n = 1; n <= 4; ++n) {
    if (stricmp(name.c_str(), kPortNames[n - 1]) == 0) {
      portNumber = n;
      return SUCCESS;
    }
  }
  return ERR_BAD_PORT_NUMBER;
}

int RS232Port::GetName(std::string* name) {
  // portNumber is a public member, so the range is checked before it indexes the table.
  if (portNumber < 1 || portNumber > 4) return ERR_BAD_PORT_NUMBER;
  if (name) *name = kPortNames[portNumber - 1];
  return SUCCESS;
}

int RS232Port::PromptForPort(const std::string& description, std::string* name) {
  int panel = LoadPanel(MainPanelID, MakePathname(GetProjectDir(), "marsolt.uir"), PORTPANEL);
  if (panel < 0) return ERR_OUT_OF_MEMORY;
  SetCtrlVal(panel, PORTPANEL_TEXT, "Read data for \"" + description + "\" from which source?");
  // Ports that are not available stay visible but dimmed.
  for (int n = 1; n <= 4; ++n) SetCtrlAttribute(panel, kPortButtons[n - 1], ATTR_DIMMED, !HWPort_Available(n));

  std::string choice;
  // choice stays empty until a source button is pressed, and a filled choice is what accepts the
  // dialog. Controls other than the source buttons and Cancel leave it open.
  const bool answered = RunPopup(panel, [&](int control) {
    for (int n = 1; n <= 4; ++n) {
      if (control == kPortButtons[n - 1]) choice = kPortNames[n - 1];
    }
    if (control == PORTPANEL_FILE) choice = "file";
    if (!choice.empty()) return PopupStep::Accept;
    return control == PORTPANEL_CANCEL ? PopupStep::Cancel : PopupStep::Stay;
  });
  // Discarded before the answer is looked at, so that a cancelled dialog releases its panel too.
  DiscardPanel(panel);
  if (!answered) return ERR_CANCELLED;

  std::string chosen;
  // With no name wanted, the local string takes its place, and the code below can write without
  // further checks.
  if (!name) name = &chosen;
  if (choice != "file") {
    *name = choice;
    return SUCCESS;
  }
  name->clear();
  int status = RawFilPort::PromptForPort(description, name);
  if (status == SUCCESS) return SUCCESS;
  Error_Report(status);  // shows nothing for ERR_CANCELLED
  return ERR_CANCELLED;
}
