#include "cli/serial_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "cli/cli_options.h"
#include "core/device_types.h"
#include "core/status.h"
#include "platform/serial.h"
#include "platform/system.h"

int ComPortNumber(const std::string& name) {
  if (IsPortName(name)) return name[3] - '0';
  if (name.empty()) return -1;
  SetComDevicePath(1, name);
  return 1;
}

std::string ComPortName(const std::string& name) {
  int number = ComPortNumber(name);
  return number < 0 ? std::string() : "COM" + std::to_string(number);
}

namespace {

// "COM" and a number, in any case: what a port name on Windows looks like.
bool LooksLikePortName(const std::string& name) {
  if (name.size() < 4 || name.size() > 6) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return false;
  }
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

bool SayUnmappedPort(const std::string& what, const std::string& name) {
  const std::string settings = StartupFilePath();
  std::string advice;
  if (IsPortName(name)) {
    const std::string key = "COM" + std::string(1, name[3]);
    char entry[16] = {};
    GetPrivateProfileStringA("Ports", key.c_str(), "", entry, sizeof entry, settings.c_str());
    const std::string device = ComDevicePath(name[3] - '0');
    if (entry[0] != '\0' || Exists(device)) return false;
    advice = "it has no entry in [Ports] and its default " + device + " is not there; add it to [Ports] in " +
             settings + " (" + key + "=/dev/ttyUSB0) or give a device path";
  } else if (LooksLikePortName(name) && !Exists(name)) {
    advice = "only COM1 to COM4 are mapped to devices, in [Ports] of " + settings +
             "; use one of them or give a device path";
  } else {
    return false;
  }
  SayReason((what.empty() ? "" : what + " ") + "port " + name + " has no device", advice);
  return true;
}

int ExplainPortFailure(int portNumber, int status, const std::string& given, const std::string& what) {
  if (status != RS232_ERR_CANT_OPEN_PORT) return status;
  if (!given.empty() && SayUnmappedPort(what, given)) return RS232_ERR_NO_PORT_FOUND;
  const std::string path = ComDevicePath(portNumber);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const int error = errno;
    SayErrno(path, error);
    return error == ENOENT || error == ENOTDIR ? RS232_ERR_NO_PORT_FOUND : status;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    SayErrno(path, errno);
    return status;
  }
  const bool terminal = ::isatty(fd) != 0;
  ::close(fd);
  if (!terminal) {
    SayReason(path, "not a serial device (a terminal)");
    return RS232_ERR_NO_PORT_FOUND;
  }
  return status;
}
