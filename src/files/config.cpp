/*
 * Reads, writes, copies and compares the settings that every meter's configuration shares.
 * WriteConfig and ReadConfig mirror each other: seven lines in a fixed order, so a change to one
 * needs the same change in the other. SaveConfig asks for a path and calls the virtual
 * WriteConfig, so a derived class decides what else goes into the file. The base versions of
 * EditConfig, GetColors and GetWavelengths only return error codes.
 */
#include "files/config.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/error.h"
#include "core/status.h"
#include "core/text_utils.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

constexpr long kBaudRates[] = {110,   150,   300,   600,   1200,  2400,   4800,   9600,  14400,
                               19200, 28800, 38400, 56000, 57600, 115200, 128000, 256000};

// Reads one character ahead without taking it; EOF at the end of the stream.
int PeekChar(FILE* stream) {
  int c = std::getc(stream);
  if (c != EOF) std::ungetc(c, stream);
  return c;
}

}  // namespace

// The tolerance is absolute: 0.1 + 0.2 matches 0.3, while 1.0 and 1.000001 differ. NaN matches
// nothing, not even itself.
bool ConfigValuesMatch(double a, double b) { return std::fabs(a - b) <= kConfigTolerance; }

int IsValidBaudRate(long rate) {
  for (long valid : kBaudRates) {
    if (rate == valid) return 1;
  }
  return 0;
}

Config::Config(int traceCount, int inTraceCount) : traceCount(traceCount), inTraceCount(inTraceCount) {}

int Config::WriteConfig(FILE* stream) {
  bool ok = true;
  // `&=` does not short-circuit: the later lines are still attempted after a failure, and one
  // failure is enough to make the result an error.
  ok &= std::fprintf(stream, "%s\n", id) >= 0;
  ok &= std::fprintf(stream, "%08lX\t\t; Serial number\n", static_cast<unsigned long>(serialNum)) >= 0;
  ok &= std::fprintf(stream, "%d\t; structure version number\n", version) >= 0;
  ok &= std::fprintf(stream, "Reserved\n") >= 0;
  ok &= std::fprintf(stream, "%.6lf\t%.6lf\t\t; Depth calibration\n", depthOffset, depthScale) >= 0;
  ok &= std::fprintf(stream, "%d\t\t\t; Baud rate\n", baudRate) >= 0;
  ok &= std::fprintf(stream, "%.6lf\t\t\t; Path length (meters)\n", pathLength) >= 0;
  return ok ? SUCCESS : ERR_CANT_WRITE_CONFIG;
}

int Config::ReadConfig(FILE* stream) {
  uint32_t serial = 0;
  int status = ReadID(stream, &serial, id);
  if (status != SUCCESS) return status;
  serialNum = serial;
  eatComment(stream);

  // An unreadable version counts as 0 and does not stop the reading, because the rest of the line
  // is skipped either way.
  if (std::fscanf(stream, "%d", &version) != 1) version = 0;
  // The rest of the version line, then the "Reserved" line, whatever it holds.
  ignore(stream, '\n');
  ignore(stream, '\n');
  // Tells a file that ends here from one whose depth calibration is malformed, which gets its own
  // code below.
  if (PeekChar(stream) == EOF) return ERR_UNEXPECTED_EOF;

  if (std::fscanf(stream, "%lf%lf", &depthOffset, &depthScale) != 2) return ERR_CFG_DEPTH_CAL;
  eatComment(stream);
  long rate = 0;
  if (std::fscanf(stream, "%ld", &rate) != 1) rate = 0;
  eatComment(stream);
  if (!IsValidBaudRate(rate)) {
    // A refused rate is still kept when it fits 32 bits: 12345 ends up in baudRate although the
    // call fails. The path length is then not read and keeps its earlier value.
    baudRate = rate >= INT32_MIN && rate <= INT32_MAX ? static_cast<int32_t>(rate) : 0;
    return RS232_ERR_INVALID_BAUD;
  }
  baudRate = static_cast<int32_t>(rate);

  if (std::fscanf(stream, "%lf", &pathLength) != 1) return ERR_CFG_PATHLENGTH;
  eatComment(stream);
  if (std::ferror(stream)) return ERR_CFG_PREMATURE_EOF;
  return SUCCESS;
}

int Config::SaveConfig() {
  const std::string settings = StartupFilePath();
  char directory[kDirectorySize] = {};
  GetPrivateProfileStringA("General", "DeviceDirectory", GetProjectDir().c_str(), directory, sizeof directory,
                           settings.c_str());

  std::string path;
  int chosen = FileSelectPopup(directory, "*.dev", "", "Save configuration to file:", VAL_OK_BUTTON, 0, 0, 1, 0,
                               &path);
  if (chosen < 0) return chosen;
  if (chosen == VAL_NO_FILE_SELECTED || path.empty()) return ERR_CANCELLED;

  // The directory is remembered before the overwrite question, so a later "No" keeps it.
  std::string drive, folder, name;
  SplitPath(path, &drive, &folder, &name);
  WritePrivateProfileStringA("General", "DeviceDirectory", (drive + folder).c_str(), settings.c_str());

  if (GetFileInfo(path, nullptr) == 1 && !ConfirmPopup("", "This file exists. Do you want to overwrite it?")) {
    return ERR_CANCELLED;
  }

  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) {
    Error_NoteFile(path, errno);
    return ERR_CANT_OPEN_FILE;
  }
  // Cleared so that a value found after a failed write comes from that write. It is saved before
  // fclose can change it, and EIO stands in when no reason was left.
  errno = 0;
  int status = WriteConfig(file);
  int reason = status == SUCCESS ? 0 : errno;
  // Buffered lines that cannot be flushed are lost, so a failed close is a failed write.
  if (std::fclose(file) != 0 && status == SUCCESS) {
    status = ERR_CANT_WRITE_CONFIG;
    reason = errno;
  }
  if (status != SUCCESS) Error_NoteFile(path, reason != 0 ? reason : EIO);
  return status;
}

int Config::EditConfig(Meter*, int* changed) {
  if (changed) *changed = 0;
  return CONFIG_ERR_EDIT_CONFIG;
}

// EditWorkingCopy relies on this in both directions and on CompConfig to detect changes, so a new
// field belongs in both: left out here, an edit to it would be lost; left out there, it would go
// unreported.
int Config::CopyConfig(Config& destination) const {
  std::memcpy(destination.id, id, sizeof id);
  destination.version = version;
  destination.serialNum = serialNum;
  destination.baudRate = baudRate;
  destination.pathLength = pathLength;
  destination.depthOffset = depthOffset;
  destination.depthScale = depthScale;
  destination.traceCount = traceCount;
  destination.inTraceCount = inTraceCount;
  return SUCCESS;
}

int Config::CompConfig(const Config& other) const {
  // The path length is compared exactly, so even the smallest change counts; only the two depth
  // values have a tolerance.
  return std::strcmp(id, other.id) == 0 && serialNum == other.serialNum && version == other.version &&
                 baudRate == other.baudRate && pathLength == other.pathLength &&
                 ConfigValuesMatch(depthOffset, other.depthOffset) &&
                 ConfigValuesMatch(depthScale, other.depthScale) && traceCount == other.traceCount &&
                 inTraceCount == other.inTraceCount
             ? 1
             : 0;
}

int Config::GetColors(int[]) const { return CONFIG_ERR_GET_COLORS; }

int Config::GetWavelengths(double[]) const { return CONFIG_ERR_GET_WAVELENGTHS; }

int Config::GetHeading(int, char heading[]) const {
  // The text is filled in although the status is an error, so the caller's buffer holds a valid
  // string in either case.
  std::strcpy(heading, "unknown");
  return ERR_NO_SUCH_HEADING;
}
