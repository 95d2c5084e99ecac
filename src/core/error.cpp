#include "core/error.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/system.h"

int debugflag = 0;

namespace {

struct Message {
  int code;
  const char* text;
};

// The system's own codes (-1000 to -1048) and the serial-line library's codes (-1 to -508). Some of
// the own codes have no entry on purpose: they show the unknown-error text.
constexpr Message kMessages[] = {
  {RS232_ERR_UNKNOWN_SYSTEM, "Unknown system error."},
  {RS232_ERR_INVALID_PORT, "Invalid port number. Is the port number you chose correctly configured in Windows?\n(See Control Panel, Ports)"},
  {RS232_ERR_PORT_NOT_OPEN, "Port is not open."},
  {RS232_ERR_UNKNOWN_IO, "Unknown I/O error.  Is the port number you chose correctly configured in Windows?\n(See Control Panel, Ports)"},
  {RS232_ERR_INTERNAL, "Unexpected internal error. (Is the port used by some other driver?)"},
  {RS232_ERR_NO_PORT_FOUND, "No serial port found."},
  {RS232_ERR_CANT_OPEN_PORT, "Cannot open port. Is the port used by some other driver?\nMaybe a printer or a modem?"},
  {RS232_ERR_BUFFER_ALLOC, "Memory allocation error in creating buffers."},
  {RS232_ERR_INVALID_PARAMETER, "Invalid parameter."},
  {RS232_ERR_INVALID_BAUD, "Invalid baud rate."},
  {RS232_ERR_INVALID_PARITY, "Invalid parity."},
  {RS232_ERR_INVALID_DATA_BITS, "Illegal number of data bits."},
  {RS232_ERR_INVALID_STOP_BITS, "Illegal number of stop bits."},
  {RS232_ERR_BAD_FILE_HANDLE, "Bad file handle."},
  {RS232_ERR_FILE_IO, "Error in performing file I/O."},
  {RS232_ERR_INVALID_COUNT, "Invalid count (Must be greater than or equal to 0)."},
  {RS232_ERR_INVALID_INT_LEVEL, "Invalid interrupt level."},
  {RS232_ERR_TIMEOUT, "I/O operation timed out. (Is the device plugged in and turned on?)"},
  {RS232_ERR_VALUE_RANGE, "Value must be between 0 and 255."},
  {RS232_ERR_INPUT_QUEUE_SIZE, "Requested input queue size must be 0 or greater. "},
  {RS232_ERR_OUTPUT_QUEUE_SIZE, "Requested output queue size must be 0 or greater. "},
  {RS232_ERR_GENERAL_IO, "General I/O error."},
  {RS232_ERR_NULL_BUFFER, "Buffer parameter is NULL."},
  {RS232_ERR_XFER_NO_ACK, "Packet was sent but no acknowledgment was received."},
  {RS232_ERR_XFER_SEND_RETRIES, "Packet not sent within retry limit. "},
  {RS232_ERR_XFER_RECV_RETRIES, "Packet not received within retry limit."},
  {RS232_ERR_XFER_UNEXPECTED_EOT, "End of transmission character encountered when start of data character expected."},
  {RS232_ERR_XFER_PACKET_NUM_READ, "Packet number could not be read."},
  {RS232_ERR_XFER_PACKET_NUM, "Packet number inconsistency."},
  {RS232_ERR_XFER_PACKET_DATA, "Packet data could not be read."},
  {RS232_ERR_XFER_CHECKSUM_READ, "Checksum could not be read."},
  {RS232_ERR_XFER_CHECKSUM, "Checksum received did not match computed checksum."},
  {RS232_ERR_XFER_PACKET_TOO_BIG, "Packet size exceeds input queue size."},
  {RS232_ERR_XFER_OPEN_FILE, "Error opening file."},
  {RS232_ERR_XFER_READ_FILE, "Error reading file."},
  {RS232_ERR_XFER_NO_INITIAL_NAK, "Did not receive the initial negative acknowledgment character."},
  {RS232_ERR_XFER_NO_EOT_ACK, "Did not receive acknowledgment after the end of transmission character was sent."},
  {RS232_ERR_XFER_WRITE_FILE, "Error while writing to file."},
  {RS232_ERR_XFER_NO_SOH_EOT, "Did not receive either a start of data or end of transmission character when expected."},
  {RS232_ERR_XFER_CANCELLED, "Transfer was canceled because the CAN character was received."},
  {RS232_ERR_XFER_START_DELAY, "Invalid start delay."},
  {RS232_ERR_XFER_MAX_RETRIES, "Invalid maximum number of retries."},
  {RS232_ERR_XFER_WAIT_PERIOD, "Invalid wait period."},
  {RS232_ERR_XFER_PACKET_SIZE, "Invalid packet size."},
  {RS232_ERR_XFER_CRC_READ, "Unable to read CRC."},
  {RS232_ERR_XFER_CRC, "CRC error."},
  {ERR_UNRECOGNIZED_DATA, "Can't recognize data format coming from source.\nIs the baud rate set correctly?"},
  {ERR_BAD_ARGUMENT, "Internal error: bad argument"},
  {ERR_CANT_OPEN_FILE, "Can't open file"},
  {ERR_TIMED_OUT, "Connection timed out"},
  {ERR_BAD_CONFIG_FORMAT, "Bad format for configuration file."},
  {ERR_BAD_PORT_NUMBER, "Bad port number"},
  {ERR_PORT_IN_USE, "Port is being used"},
  {ERR_PORT_NOT_IN_USE, "Port is not being used"},
  {ERR_CANT_CLOSE_FILE, "Can't close file"},
  {ERR_CANT_DELETE_FILE, "Can't delete file"},
  {ERR_CANT_RENAME_FILE, "Can't rename file"},
  {ERR_BAD_DEVICE_TYPE, "Bad device type"},
  {ERR_CANT_WRITE_CONFIG, "Can't write configuration file"},
  {ERR_NO_SUCH_HEADING, "Internal error: no such heading"},
  {ERR_READ_FAILED, "Read failed"},
  {ERR_WRITE_FAILED, "Write failed"},
  {ERR_OUT_OF_MEMORY, "Out of memory"},
  {ERR_UNEXPECTED_EOF, "Unexpected end of file"},
  {ERR_PRINT_FAILED, "Printing failed"},
  {ERR_FILE_NOT_FOUND, "File not found"},
  {ERR_NO_DATA, "Data not available from source"},
  {ERR_BAD_CHECKSUM, "Bad check sum"},
  {ERR_CANT_OPEN_SOURCE, "Cant Open Source"},
  {ERR_DATA_OVERRUN, "Data overrun on RS232 port"},
  {ERR_NOT_CONNECTED, "Source is not connected to a device"},
  {ERR_SERIAL_MISMATCH, "Serial numbers do not match"},
  {ERR_UNKNOWN_METER_TYPE, "Unknown meter type"},
  {ERR_CFG_DEVICE_TYPE, "Found problem in configuration file: the device type is not recognized."},
  {ERR_CFG_BIN_SIZE, "Found problem in configuration file: failed trying to read the bin size."},
  {ERR_CANT_OPEN_DISPLAY_CONFIG, "Could not open the display configuration file."},
  {ERR_CFG_GRAPH_TYPE, "Found problem in configuration file: the graph type is not recognized."},
  {ERR_CFG_GRAPH_INFO, "Found problem in configuration file: the graph information is not recognized."},
  {ERR_CFG_SKIP, "Found problem in configuration file: failed while reading the skip value."},
  {ERR_CFG_DEPTH_CAL, "Found problem in configuration file: failed while reading the depth calibration information."},
  {ERR_CFG_TEMP_BIN_COUNT, "Found problem in configuration file: failed while reading the number of temperature bins."},
  {ERR_CFG_TEMP_BINS, "Found problem in configuration file: failed while reading the temperature bins."},
  {ERR_CFG_TRACE_INFO, "Found problem in configuration file: failed while reading the trace information."},
  {ERR_CFG_PATHLENGTH, "Found problem in configuration file: failed while reading the pathlength."},
  {ERR_CFG_STRIP_VALUES, "Found problem in configuration file: failed while reading the strip chart values."},
  {ERR_NOT_CONFIG_FILE, "File does not appear to be a Marsolt configuration file."},
  {ERR_CFG_SERIAL_NUMBER, "Found problem in configuration file: failed while reading the serial number."},
  {ERR_CFG_PREMATURE_EOF, "Premature end of file in configuration file."},
  {ERR_NO_ACK, "Acknowledgement not received."},
  {ERR_SKIP_MISMATCH, "Configuration file and device don't agree on skip value."},
};

int messagePanel = 0;
// The file and reason of the last failure noted, for the next message (Error_ReportFile).
std::string notedFile;
std::string notedReason;

const char* TableMessage(int code) {
  for (const Message& message : kMessages) {
    if (message.code == code) return message.text;
  }
  return nullptr;
}

std::string ResourceFile() { return MakePathname(GetProjectDir(), "marsolt.uir"); }

}  // namespace

std::string Error_Text(int code) {
  if (code == SUCCESS || code == ERR_CANCELLED) return "";
  if (const char* text = TableMessage(code)) return text;
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "Internal error: unknown error %i", code);
  return buffer;
}

void Error_Report(int code) {
  std::string text = Error_Text(code);
  if (text.empty()) return;
  Error_Message(text.c_str());
}

void Error_Message(const char* text) { MessagePopup("Error", text ? text : ""); }

void Error_NoteFile(const std::string& path, int error) {
  Error_NoteFileReason(path, error != 0 ? std::strerror(error) : "");
}

void Error_NoteFileReason(const std::string& path, const std::string& reason) {
  notedFile = path;
  notedReason = reason;
}

void Error_ClearFile() {
  notedFile.clear();
  notedReason.clear();
}

bool Error_HasFileNote() { return !notedFile.empty(); }

std::string Error_FileText(int code) {
  std::string text = Error_Text(code);
  if (text.empty() || notedFile.empty()) return text;
  text += "\n" + notedFile;
  if (!notedReason.empty()) text += ": " + notedReason;
  return text;
}

void Error_ReportFile(int code) {
  const std::string text = Error_FileText(code);
  Error_ClearFile();
  if (!text.empty()) Error_Message(text.c_str());
}

int Message_Show(const char* text) {
  // One popup at a time: a popup still up is replaced rather than left stranded.
  Message_Hide();
  int panel = LoadPanel(MainPanelID, ResourceFile(), MSGPANEL);
  if (panel <= 0) return ERR_CANT_LOAD_PANEL;
  SetCtrlVal(panel, MSGPANEL_TEXT, std::string(text ? text : "").substr(0, 1023));
  InstallPopup(panel);
  messagePanel = panel;
  return SUCCESS;
}

void Message_Update(const char* text) {
  if (messagePanel == 0) return;
  SetCtrlVal(messagePanel, MSGPANEL_TEXT, std::string(text ? text : "").substr(0, 1023));
}

void Message_Hide() {
  if (messagePanel == 0) return;
  RemovePopup(messagePanel);
  DiscardPanel(messagePanel);
  messagePanel = 0;
}

int Message_Panel() { return messagePanel; }

void DebugMsg(const char* format, int value) {
  if (!debugflag || !format) return;
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, value);
  if (messagePanel != 0) {
    SetCtrlVal(messagePanel, MSGPANEL_TEXT, buffer);
  } else if (MainPanelID != 0) {
    SetCtrlVal(MainPanelID, PANEL_STATUS, buffer);
  }
}
