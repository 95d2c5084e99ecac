// marsolt-cli acquire: headless live logging from a serial port into a data file, until the given
// time has passed or the process is stopped; the file is then closed with every bin received.
//
// An unattended logger: noise on the line, silence or a port that goes away do not end it. Each such
// failure is told on standard error with the time; the run then finds the frames again (noise,
// silence) or reopens the port, with a growing pause between tries, and goes on appending to the
// same file. With --once the first failure ends the run, as scripts may want.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "cli/commands.h"
#include "cli/meter_session.h"
#include "cli/serial_name.h"
#include "cli/stop_signal.h"
#include "core/error.h"
#include "core/status.h"
#include "platform/serial.h"
#include "platform/system.h"

namespace {

// Seconds of waiting for one record of a bin before the meter is taken as silent.
constexpr double kTimeoutPerRecord = 3.0;
// Pauses between tries to get the meter back: doubled after each failed try, up to the longest.
constexpr double kFirstPause = 0.25;
constexpr double kLongestPause = 4.0;

std::string Now() {
  char text[32];
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

std::string StatusText(int status) {
  std::string message = Error_Text(status);
  std::replace(message.begin(), message.end(), '\n', ' ');
  return message + " [status " + std::to_string(status) + "]";
}

// Failures of the line itself (the device went away, the far end hung up): the port is reopened.
// Noise and silence only need the frames found again.
bool PortFailed(int status) {
  return status != ERR_UNRECOGNIZED_DATA && status != ERR_TIMED_OUT && status != RS232_ERR_TIMEOUT;
}

// Failures that no resynchronisation mends: the configuration does not describe the meter on the
// line, or the file or memory gave out. They end the run as with --once.
bool Lasting(int status) {
  return status == ERR_SKIP_MISMATCH || status == ERR_WRITE_FAILED || status == ERR_OUT_OF_MEMORY ||
         status == ERR_BAD_ARGUMENT;
}

// A line naming the port's device and the reason it cannot be opened; a device that is not there is
// reported as such, not as a port taken by a printer or a modem.
int ExplainPortFailure(int portNumber, int status) {
  if (status != RS232_ERR_CANT_OPEN_PORT) return status;
  const std::string path = ComDevicePath(portNumber);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    SayErrno(path, errno);
    return errno == ENOENT ? RS232_ERR_NO_PORT_FOUND : status;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    SayErrno(path, errno);
  } else {
    ::close(fd);
  }
  return status;
}

class Logger {
 public:
  Logger(const CliOptions& options, int portNumber)
      : options_(options),
        portNumber_(portNumber),
        binsize_(static_cast<int>(options.Whole("binsize", 1))),
        seconds_(options.Number("seconds", 0.0)),
        syncEvery_(options.Number("sync", 10.0)),
        once_(options.Has("once")) {}

  int Run();
  // Once the data file is started, the run ends with its summary.
  bool Started() const { return started_; }
  void PrintSummary() const {
    std::fprintf(stderr, "%ld bins written, %ld records lost, %ld resynchronisations\n", session_.BinsWritten(),
                 session_.RecordsLost(), resyncs_);
  }

 private:
  bool TimeLeft() const { return !StopRequested() && (seconds_ <= 0.0 || Timer() - start_ < seconds_); }
  double SecondsLeft(double most) const {
    return seconds_ <= 0.0 ? most : std::clamp(seconds_ - (Timer() - start_), 0.0, most);
  }
  // Tells of a failure and prepares the resynchronisation; false when the run must end with it.
  bool Failed(int status);
  // Gets the meter back: the port reopened if it failed, then the meter reset on its first frame.
  // SUCCESS, or the status of the last try when the time ran out or a stop came.
  int Recover();
  int Reset();

  const CliOptions& options_;
  MeterSession session_;
  const int portNumber_;
  const int binsize_;
  const double seconds_;
  const double syncEvery_;
  const bool once_;
  double start_ = 0.0;
  long resyncs_ = 0;
  bool reopen_ = false;
  bool gap_ = false;
  // The meter is reset and frames are being read.
  bool ready_ = false;
  // The meter has not been reset since it was opened.
  bool needReset_ = true;
  bool started_ = false;
  int64_t timeBeforeGap_ = -1;
};

int Logger::Reset() {
  if (!TimeLeft()) return SUCCESS;
  // The reset waits for the first frame's header; a stop ends that wait at once (the serial library
  // watches the stop's self-pipe).
  const int status = session_.ResetMeter();
  if (status == SUCCESS) needReset_ = false;
  return status;
}

bool Logger::Failed(int status) {
  ready_ = false;
  // A stop or the end of the time cuts a wait short: that is no failure of the line.
  if (!TimeLeft()) return true;
  if (once_ || Lasting(status)) return false;
  const bool reopen = PortFailed(status);
  // One gap is counted once, however many tries it takes; it is told again when the port has to be
  // reopened after all.
  if (!gap_ || (reopen && !reopen_)) {
    std::fprintf(stderr, "marsolt-cli: %s: %s; %s\n", Now().c_str(), StatusText(status).c_str(),
                 reopen ? "reopening the port" : "finding the frames again");
  }
  if (!gap_) {
    ++resyncs_;
    timeBeforeGap_ = session_.LastTime();
  }
  gap_ = true;
  reopen_ = reopen_ || reopen;
  return true;
}

int Logger::Recover() {
  double pause = kFirstPause;
  while (TimeLeft()) {
    int status = SUCCESS;
    if (reopen_) {
      session_.CloseMeter();
      status = session_.OpenMeter(*options_.Get("device"), "COM" + std::to_string(portNumber_));
      // Times start again from the new first frame: the records of the gap are not known.
      timeBeforeGap_ = -1;
      needReset_ = true;
    }
    if (status == SUCCESS && needReset_) status = Reset();
    if (status == SUCCESS) {
      reopen_ = false;
      ready_ = TimeLeft();
      return SUCCESS;
    }
    if (once_ || Lasting(status)) return status;
    if (!WaitUnlessStopped(SecondsLeft(pause))) break;
    pause = std::min(2.0 * pause, kLongestPause);
    // The port is gone or the meter still silent: the next try opens it afresh.
    reopen_ = true;
  }
  return SUCCESS;
}

int Logger::Run() {
  InstallStopSignals();
  start_ = Timer();
  int status = session_.OpenMeter(*options_.Get("device"), "COM" + std::to_string(portNumber_));
  if (status != SUCCESS) return ExplainPortFailure(portNumber_, status);
  // The header is on the disk before the first frame is waited for.
  status = session_.OpenOutput(*options_.Get("output"), binsize_);
  started_ = true;
  if (status == SUCCESS) status = session_.Sync();
  if (status != SUCCESS) return status;

  status = Reset();
  if (status == SUCCESS) {
    ready_ = TimeLeft();
  } else if (!Failed(status)) {
    return status;
  }
  double lastSync = Timer();
  double lastData = Timer();
  const double timeout = kTimeoutPerRecord * binsize_;
  while (TimeLeft()) {
    if (!ready_) {
      status = Recover();
      if (status != SUCCESS) return status;
      lastData = Timer();
      continue;
    }
    status = session_.Step(true);
    if (status == SUCCESS) {
      lastData = Timer();
      if (gap_) {
        // The meter's clock tells how many records the gap took, at the meter's pace.
        if (timeBeforeGap_ >= 0 && session_.LastTime() > timeBeforeGap_ && session_.RecordPeriod() > 0.0) {
          const int64_t missing =
              std::llround(static_cast<double>(session_.LastTime() - timeBeforeGap_) / session_.RecordPeriod()) -
              binsize_;
          if (missing > 0) session_.AddGapRecords(static_cast<long>(missing));
        }
        std::fprintf(stderr, "marsolt-cli: %s: logging again\n", Now().c_str());
        gap_ = false;
      }
      if (Timer() - lastSync >= syncEvery_) {
        status = session_.Sync();
        if (status != SUCCESS) return status;
        lastSync = Timer();
      }
      continue;
    }
    if (status == ERR_NO_DATA) {
      const double silent = Timer() - lastData;
      if (silent > timeout) {
        status = ERR_TIMED_OUT;
      } else {
        const int arrived = ComWaitInput(portNumber_, SecondsLeft(timeout - silent));
        status = arrived < 0 ? arrived : SUCCESS;
      }
      if (status == SUCCESS) continue;
    }
    if (!Failed(status)) return status;
  }
  // A stop or the end of the time keeps what has already been received: the rest of the frame being
  // handed out and any whole frame waiting at the port.
  if (ready_) {
    while ((status = session_.Step(true)) == SUCCESS) {
    }
    if (status == ERR_WRITE_FAILED) return status;
  }
  return session_.Sync();
}

int RunAcquire(const CliOptions& options) {
  const std::string output = *options.Get("output");
  if (const int exists = CheckWritable(output, options.Has("force")); exists != SUCCESS) return FailWith(exists);
  const int portNumber = ComPortNumber(*options.Get("port"));
  if (portNumber < 0) return FailWith(RS232_ERR_INVALID_PORT);
  Logger logger(options, portNumber);
  int status = logger.Run();
  if (logger.Started()) logger.PrintSummary();
  return status == SUCCESS ? EXIT_OK : FailWith(status);
}

}  // namespace

CommandSpec AcquireCommand() {
  return {"acquire",
          "--device DEV --port NAME --output DAT [--binsize N] [--seconds S] [--sync S] [--once] [--force]",
          "Logs the meter DEV describes from serial port NAME into data file DAT until S seconds pass or the "
          "process is stopped (SIGINT, SIGTERM). After noise, silence or a port that went away it tells so "
          "with the time, gets the meter back (reopening the port, with pauses of up to 4 s) and goes on "
          "appending to DAT; --once ends at the first such failure instead. Ends with \"N bins written, M "
          "records lost, K resynchronisations\" on standard error.",
          {},
          {Text("device", "DEV", "the meter's configuration file", true),
           Text("port", "NAME", "COM1 to COM4 (see Marsolt.ini) or a serial device path", true),
           Text("output", "DAT", "the data file to write", true),
           Whole("binsize", "N", "records averaged into one bin; 1 by default", 1),
           Number("seconds", "S", "seconds to log; 0 or none: until stopped", 0.0, 1.0e9),
           Number("sync", "S", "seconds between putting the file on the disk (fsync); 10 by default", 0.0, 3600.0),
           Flag("once", "end at the first failure of the line"), Flag("force", "replace an existing DAT")},
          RunAcquire};
}
