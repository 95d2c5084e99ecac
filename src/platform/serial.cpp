// The serial-line library on Qt Serial Port, with the run-time engine's semantics: ports 1 to 4,
// negative RS232_ERR codes on failure, byte counts (or 0) otherwise.
//
// Nothing runs in the background and there is no event loop: every call first moves what the
// operating system has received into the port's input queue (QSerialPort's read buffer, filled by
// waitForReadyRead), and writes are pushed out with waitForBytesWritten. The input queue reports at
// most its configured size (GetInQLen); bytes beyond it stay with the operating system or in the
// read buffer rather than being dropped, up to kRetainedQueues queue sizes: where an event loop runs
// (the program's window), Qt also reads the line by itself, and a line that nobody reads then keeps
// only its newest bytes instead of growing without end. Reads wait at most the port's time-out for missing bytes
// (10 s after opening; SetComTime changes it) and return what was delivered by then; a single-byte
// read that gets nothing returns RS232_ERR_TIMEOUT.
//
// Pseudo-terminals (the meter simulator, the tests) have no line to set up: a line setting they
// refuse is ignored there, while on a real port it fails the open with the setting's code.
#include "platform/serial.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QString>

#if defined(Q_OS_UNIX)
#include <poll.h>

#include <cerrno>
#endif
#if defined(__linux__)
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/status.h"
#include "platform/system.h"

namespace {

constexpr int kPortCount = 4;
constexpr double kDefaultTimeout = 10.0;
// The engine's input queue size when 0 is asked for.
constexpr int kDefaultQueueSize = 512;
// Bytes a line keeps while nobody reads it, in input queue sizes.
constexpr qint64 kRetainedQueues = 16;
// Longest wait honoured, so that a huge time-out cannot overflow the clock arithmetic (about 11 days).
constexpr double kLongestWait = 1.0e6;

using Clock = std::chrono::steady_clock;

struct ComPort {
  std::unique_ptr<QSerialPort> line;
  int inputQueueSize = kDefaultQueueSize;
  double timeout = kDefaultTimeout;
};

ComPort& Port(int port) {
  static ComPort ports[kPortCount + 1];
  return ports[port];
}

ComTap& Tap(int port) {
  static ComTap taps[kPortCount + 1];
  return taps[port];
}

void Tapped(int port, const char* bytes, int count) {
  if (count > 0 && Tap(port)) Tap(port)(bytes, count);
}

std::string& PathOverride(int port) {
  static std::string paths[kPortCount + 1];
  return paths[port];
}

bool ValidPort(int port) { return port >= 1 && port <= kPortCount; }

// Without an application object the thread has no event dispatcher, and QSerialPort's socket
// notifiers complain about it although this library never needs them (it polls). Those complaints
// are dropped while a library call runs; every other message goes to the handler installed before.
QtMessageHandler previousHandler = nullptr;

void DropNotifierWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QSocketNotifier:"))) return;
  previousHandler(type, context, message);
}

class QuietNotifiers {
 public:
  QuietNotifiers() : active_(QCoreApplication::instance() == nullptr) {
    if (active_) previousHandler = qInstallMessageHandler(DropNotifierWarnings);
  }
  ~QuietNotifiers() {
    if (active_) qInstallMessageHandler(previousHandler);
  }
  QuietNotifiers(const QuietNotifiers&) = delete;
  QuietNotifiers& operator=(const QuietNotifiers&) = delete;

 private:
  bool active_;
};

// The open port `port` in *out and 0, or the library code.
int FindOpen(int port, ComPort** out) {
  if (!ValidPort(port)) return RS232_ERR_INVALID_PORT;
  ComPort& entry = Port(port);
  if (!entry.line || !entry.line->isOpen()) return RS232_ERR_PORT_NOT_OPEN;
  *out = &entry;
  return 0;
}

Clock::time_point Deadline(double seconds) {
  seconds = std::clamp(seconds, 0.0, kLongestWait);
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<long long>(left, INT_MAX));
}

// A wait that ended without data for another reason than the time-out: the device went away, or
// the far end of a pseudo-terminal closed.
bool LineFailed(const QSerialPort& line) {
  QSerialPort::SerialPortError error = line.error();
  return error != QSerialPort::NoError && error != QSerialPort::TimeoutError;
}

bool IsPseudoTerminal(const QSerialPort& line) {
#if defined(__linux__)
  struct stat info {};
  if (fstat(static_cast<int>(line.handle()), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  // Unix98 pseudo-terminal slaves: character majors 136 to 143.
  unsigned int majorNumber = major(info.st_rdev);
  return majorNumber >= 136 && majorNumber <= 143;
#else
  (void)line;
  return false;
#endif
}

// Moves what the operating system holds into the input queue, without waiting. 0, or
// RS232_ERR_GENERAL_IO when the line failed.
int Pull(ComPort& port) {
  while (port.line->bytesAvailable() < port.inputQueueSize) {
    port.line->clearError();
    if (!port.line->waitForReadyRead(0)) return LineFailed(*port.line) ? RS232_ERR_GENERAL_IO : 0;
  }
  return 0;
}

// The descriptor that ends every wait early (SetComWakeFd), or -1.
int wakeFd = -1;

bool WakeRequested() {
#if defined(Q_OS_UNIX)
  if (wakeFd < 0) return false;
  struct pollfd wake = {wakeFd, POLLIN, 0};
  return ::poll(&wake, 1, 0) > 0;
#else
  return false;
#endif
}

// Waits until more input arrives or the deadline passes: 1 when some arrived, 0 on time-out or a
// wake-up, RS232_ERR_GENERAL_IO when the line failed.
int WaitForInput(ComPort& port, Clock::time_point deadline) {
  for (;;) {
    int ms = RemainingMs(deadline);
    port.line->clearError();
#if defined(Q_OS_UNIX)
    // With a wake-up descriptor the line and it are watched together, so that a stop request ends
    // the wait at once; Qt then takes what the line has without waiting.
    if (wakeFd >= 0) {
      struct pollfd fds[2] = {{static_cast<int>(port.line->handle()), POLLIN, 0}, {wakeFd, POLLIN, 0}};
      const int ready = ::poll(fds, 2, ms);
      if (ready < 0 && errno != EINTR) return RS232_ERR_GENERAL_IO;
      if (ready > 0 && (fds[1].revents & POLLIN)) return 0;
      if (ready > 0 && fds[0].revents != 0) {
        if (port.line->waitForReadyRead(0)) return 1;
        if (LineFailed(*port.line)) return RS232_ERR_GENERAL_IO;
      }
      if (WakeRequested()) return 0;
      if (ms == 0 || Clock::now() >= deadline) return 0;
      continue;
    }
#endif
    if (port.line->waitForReadyRead(ms)) return 1;
    if (LineFailed(*port.line)) return RS232_ERR_GENERAL_IO;
    if (ms == 0 || Clock::now() >= deadline) return 0;
  }
}

// WaitForInput, watching the descriptors `others` too: 2 when one of them is readable (or hung up).
int WaitForInputOr(ComPort& port, const std::vector<int>& others, Clock::time_point deadline) {
#if defined(Q_OS_UNIX)
  std::vector<struct pollfd> fds;
  for (;;) {
    int ms = RemainingMs(deadline);
    port.line->clearError();
    fds.assign(1, {static_cast<int>(port.line->handle()), POLLIN, 0});
    for (int fd : others) fds.push_back({fd, POLLIN, 0});
    if (wakeFd >= 0) fds.push_back({wakeFd, POLLIN, 0});
    const int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), ms);
    if (ready < 0 && errno != EINTR) return RS232_ERR_GENERAL_IO;
    if (ready > 0 && wakeFd >= 0 && (fds.back().revents & POLLIN)) return 0;
    if (ready > 0 && fds[0].revents != 0) {
      if (port.line->waitForReadyRead(0)) return 1;
      if (LineFailed(*port.line)) return RS232_ERR_GENERAL_IO;
    }
    for (std::size_t i = 1; ready > 0 && i <= others.size(); ++i) {
      if (fds[i].revents != 0) return 2;
    }
    if (WakeRequested()) return 0;
    if (ms == 0 || Clock::now() >= deadline) return 0;
  }
#else
  // Without poll() the other inputs are looked at between short waits.
  (void)others;
  const Clock::time_point soon = Deadline(0.05);
  const int waited = WaitForInput(port, std::min(deadline, soon));
  return waited == 0 && Clock::now() < deadline ? 2 : waited;
#endif
}

// Pushes queued output out, waiting at most until the deadline. 0, or RS232_ERR_GENERAL_IO.
int Drain(ComPort& port, Clock::time_point deadline) {
  while (port.line->bytesToWrite() > 0) {
    int ms = RemainingMs(deadline);
    port.line->clearError();
    if (!port.line->waitForBytesWritten(ms)) {
      if (LineFailed(*port.line)) return RS232_ERR_GENERAL_IO;
      if (ms == 0 || Clock::now() >= deadline) return 0;
    }
  }
  return 0;
}

int ReadBytes(ComPort& port, char* buffer, int count) {
  const Clock::time_point deadline = Deadline(port.timeout);
  int got = 0;
  for (;;) {
    qint64 taken = port.line->read(buffer + got, count - got);
    if (taken > 0) got += static_cast<int>(taken);
    if (got == count) return got;
    int waited = WaitForInput(port, deadline);
    if (waited < 0) return got > 0 ? got : waited;
    if (waited == 0) return got;
  }
}

void Shut(ComPort& port) {
  if (!port.line) return;
  if (port.line->isOpen()) {
    Drain(port, Deadline(port.timeout));
    port.line->close();
  }
  port.line.reset();
}

// Line settings of the engine: parity 0 none, 1 odd, 2 even, 3 mark, 4 space.
QSerialPort::Parity ToQtParity(int parity) {
  switch (parity) {
    case 1:
      return QSerialPort::OddParity;
    case 2:
      return QSerialPort::EvenParity;
    case 3:
      return QSerialPort::MarkParity;
    case 4:
      return QSerialPort::SpaceParity;
    default:
      return QSerialPort::NoParity;
  }
}

int Configure(QSerialPort& line, long baudRate, int parity, int dataBits, int stopBits) {
  const bool pty = IsPseudoTerminal(line);
  if (!line.setBaudRate(static_cast<qint32>(baudRate)) && !pty) return RS232_ERR_INVALID_BAUD;
  if (!line.setParity(ToQtParity(parity)) && !pty) return RS232_ERR_INVALID_PARITY;
  if (!line.setDataBits(static_cast<QSerialPort::DataBits>(dataBits)) && !pty) return RS232_ERR_INVALID_DATA_BITS;
  QSerialPort::StopBits stop = stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
  if (!line.setStopBits(stop) && !pty) return RS232_ERR_INVALID_STOP_BITS;
  if (!line.setFlowControl(QSerialPort::NoFlowControl) && !pty) return RS232_ERR_UNKNOWN_IO;
  line.clearError();
  return 0;
}

}  // namespace

std::string ComDevicePath(int port) {
  if (ValidPort(port) && !PathOverride(port).empty()) return PathOverride(port);
  char key[32];
  std::snprintf(key, sizeof key, "COM%d", port);
#ifdef _WIN32
  std::string fallback = key;
#else
  std::string fallback = "/dev/ttyS" + std::to_string(port - 1);
#endif
  char path[4096];
  GetPrivateProfileStringA("Ports", key, fallback.c_str(), path, sizeof path, StartupFilePath().c_str());
  return path[0] ? std::string(path) : fallback;
}

void SetComDevicePath(int port, const std::string& path) {
  if (ValidPort(port)) PathOverride(port) = path;
}

int OpenComConfig(int port, const char* deviceName, long baudRate, int parity, int dataBits, int stopBits,
                  int inputQueueSize, int outputQueueSize) {
  if (!ValidPort(port)) return RS232_ERR_INVALID_PORT;
  if (baudRate <= 0 || baudRate > INT_MAX) return RS232_ERR_INVALID_BAUD;
  if (parity < 0 || parity > 4) return RS232_ERR_INVALID_PARITY;
  if (dataBits < 5 || dataBits > 8) return RS232_ERR_INVALID_DATA_BITS;
  if (stopBits < 1 || stopBits > 2) return RS232_ERR_INVALID_STOP_BITS;
  if (inputQueueSize < 0) return RS232_ERR_INPUT_QUEUE_SIZE;
  if (outputQueueSize < 0) return RS232_ERR_OUTPUT_QUEUE_SIZE;

  QuietNotifiers quiet;
  ComPort& entry = Port(port);
  // Opening an open port starts it afresh with the new settings.
  Shut(entry);

  const std::string path = deviceName && deviceName[0] ? std::string(deviceName) : ComDevicePath(port);
  auto line = std::make_unique<QSerialPort>();
  line->setPortName(QString::fromLocal8Bit(path.c_str()));
  if (!line->open(QIODevice::ReadWrite)) return RS232_ERR_CANT_OPEN_PORT;
  int status = Configure(*line, baudRate, parity, dataBits, stopBits);
  if (status < 0) {
    line->close();
    return status;
  }
  entry.line = std::move(line);
  entry.inputQueueSize = inputQueueSize > 0 ? inputQueueSize : kDefaultQueueSize;
  QSerialPort* reader = entry.line.get();
  const qint64 retained = kRetainedQueues * entry.inputQueueSize;
  QObject::connect(reader, &QSerialPort::readyRead, reader, [reader, retained] {
    const qint64 excess = reader->bytesAvailable() - retained;
    if (excess > 0) reader->skip(excess);
  });
  entry.timeout = kDefaultTimeout;
  return 0;
}

int CloseCom(int port) {
  QuietNotifiers quiet;
  ComPort* entry = nullptr;
  if (int status = FindOpen(port, &entry); status < 0) return status;
  Shut(*entry);
  return 0;
}

int FlushInQ(int port) {
  QuietNotifiers quiet;
  ComPort* entry = nullptr;
  if (int status = FindOpen(port, &entry); status < 0) return status;
  return entry->line->clear(QSerialPort::Input) ? 0 : RS232_ERR_GENERAL_IO;
}

int FlushOutQ(int port) {
  QuietNotifiers quiet;
  ComPort* entry = nullptr;
  if (int status = FindOpen(port, &entry); status < 0) return status;
  return entry->line->clear(QSerialPort::Output) ? 0 : RS232_ERR_GENERAL_IO;
}

int GetInQLen(int port) {
  QuietNotifiers quiet;
  ComPort* entry = nullptr;
  if (int status = FindOpen(port, &entry); status < 0) return status;
  int pulled = Pull(*entry);
  qint64 queued = entry->line->bytesAvailable();
  // Bytes still queued are reported first; the failure shows once they have been read.
  if (pulled < 0 && queued == 0) return pulled;
  return static_cast<int>(std::min<qint64>(queued, entry->inputQueueSize));
}

int ComRd(int port, char* buffer, int count) {
  QuietNotifiers quiet;
  ComPort* entry = nullptr;
  if (int status = FindOpen(port, &entry); status < 0) return status;
  if (count < 0) return RS232_ERR_INVALID_COUNT;
  if (count == 0) return 0;
  if (!buffer) return RS232_ERR_NULL_BUFFER;
  const int got = ReadBytes(*entry, buffer, count);
  Tapped(port, buffer, got);
  return got;
}

int ComRdByte(int port) {
  QuietNotifiers quiet;
  ComPort* entry = nullptr;
  if (int status = FindOpen(port, &entry); status < 0) return status;
  char byte = 0;
  int got = ReadBytes(*entry, &byte, 1);
  Tapped(port, &byte, got);
  if (got < 0) return got;
  if (got == 0) return RS232_ERR_TIMEOUT;
  return static_cast<unsigned char>(byte);
}

int ComRdTerm(int port, char* buffer, int maxCount, int terminator) {
  QuietNotifiers quiet;
  ComPort* entry = nullptr;
  if (int status = FindOpen(port, &entry); status < 0) return status;
  if (maxCount < 0) return RS232_ERR_INVALID_COUNT;
  if (maxCount == 0) return 0;
  if (!buffer) return RS232_ERR_NULL_BUFFER;
  if (terminator < 0 || terminator > 255) return RS232_ERR_VALUE_RANGE;

  const Clock::time_point deadline = Deadline(entry->timeout);
  const char stop = static_cast<char>(terminator);
  int got = 0;
  // Takes queued bytes up to the terminator: true once it came or the buffer is full.
  auto take = [&]() {
    char byte = 0;
    while (got < maxCount && entry->line->getChar(&byte)) {
      if (byte == stop) {
        Tapped(port, &byte, 1);
        return true;
      }
      buffer[got++] = byte;
      Tapped(port, &byte, 1);
    }
    return got == maxCount;
  };
  for (;;) {
    if (take()) return got;
    int waited = WaitForInput(*entry, deadline);
    if (waited < 0) return got > 0 ? got : waited;
    if (waited == 0) return got;
  }
}

int ComWrt(int port, const char* buffer, int count) {
  QuietNotifiers quiet;
  ComPort* entry = nullptr;
  if (int status = FindOpen(port, &entry); status < 0) return status;
  if (count < 0) return RS232_ERR_INVALID_COUNT;
  if (count == 0) return 0;
  if (!buffer) return RS232_ERR_NULL_BUFFER;
  if (entry->line->write(buffer, count) != count) return RS232_ERR_GENERAL_IO;
  // Bytes the line could not take within the time-out stay queued and go out with later calls.
  if (int status = Drain(*entry, Deadline(entry->timeout)); status < 0) return status;
  return count;
}

int SetComTime(int port, double seconds) {
  ComPort* entry = nullptr;
  if (int status = FindOpen(port, &entry); status < 0) return status;
  if (!(seconds >= 0)) return RS232_ERR_INVALID_PARAMETER;
  entry->timeout = seconds;
  return 0;
}

void SetComWakeFd(int fd) { wakeFd = fd; }

void SetComTap(int port, ComTap tap) {
  if (ValidPort(port)) Tap(port) = std::move(tap);
}

int ComWaitInput(int port, double seconds) {
  QuietNotifiers quiet;
  ComPort* entry = nullptr;
  if (int status = FindOpen(port, &entry); status < 0) return status;
  if (int pulled = Pull(*entry); pulled < 0) return pulled;
  return WaitForInput(*entry, Deadline(seconds));
}

int ComWaitInputOr(int port, const std::vector<int>& others, double seconds) {
  QuietNotifiers quiet;
  ComPort* entry = nullptr;
  if (int status = FindOpen(port, &entry); status < 0) return status;
  if (int pulled = Pull(*entry); pulled < 0) return pulled;
  return WaitForInputOr(*entry, others, Deadline(seconds));
}

int ComDescriptor(int port) {
  ComPort* entry = nullptr;
  if (FindOpen(port, &entry) < 0) return -1;
  return static_cast<int>(entry->line->handle());
}
