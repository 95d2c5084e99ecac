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

int ExplainPortFailure(int portNumber, int status) {
  if (status != RS232_ERR_CANT_OPEN_PORT) return status;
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
