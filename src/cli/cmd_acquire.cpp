// marsolt-cli acquire: headless live logging from a serial port into a data file, until the given
// time has passed or the process is stopped; the file is then closed with every bin received.
//
// An unattended logger: noise on the line, silence or a port that goes away do not end it. Each such
// failure is told on standard error with the time; the run then finds the frames again (noise,
// silence) or reopens the port, with a growing pause between tries, and goes on appending to the
// same file. With --once the first failure ends the run, as scripts may want.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "cli/commands.h"
#include "cli/meter_session.h"
#include "cli/output_target.h"
#include "cli/serial_name.h"
#include "cli/stop_signal.h"
#include "core/error.h"
#include "core/source_line.h"
#include "core/status.h"
#include "input/meter.h"
#include "platform/serial.h"
#include "platform/system.h"

namespace {

// Seconds of waiting for one record of a bin before the meter is taken as silent.
constexpr double kTimeoutPerRecord = 3.0;
// Pauses between tries to get the meter back: doubled after each failed try, up to the longest.
constexpr double kFirstPause = 0.25;
constexpr double kLongestPause = 4.0;
// Milliseconds of the records' time column per unit of the meter's record counter.
constexpr int64_t kTimePerTick = 10;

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

class Logger {
 public:
  Logger(const CliOptions& options, int portNumber)
      : options_(options),
        portNumber_(portNumber),
        binsize_(static_cast<int>(options.Whole("binsize", 1))),
        seconds_(options.Number("seconds", 0.0)),
        syncEvery_(options.Number("sync", 10.0)),
        once_(options.Has("once")) {}

  // Logs until the time is up, a stop comes or a failure ends the run; the file is put on the disk
  // at the end whatever ended it.
  int Run(const OutputTarget& output);
  // Once the data file is started, the run ends with its summary.
  bool Started() const { return started_; }
  void PrintSummary() const {
    // After a reopen whose gap the meter's counter cannot measure, the count is a lower bound only.
    if (unknownLost_) {
      std::fprintf(stderr, "%ld bins written, unknown records lost (at least %ld), %ld resynchronisations\n",
                   session_.BinsWritten(), session_.RecordsLost(), resyncs_);
    } else {
      std::fprintf(stderr, "%ld bins written, %ld records lost, %ld resynchronisations\n", session_.BinsWritten(),
                   session_.RecordsLost(), resyncs_);
    }
  }

 private:
  int Log(const OutputTarget& output);
  bool TimeLeft() const { return !StopRequested() && (seconds_ <= 0.0 || Timer() - start_ < seconds_); }
  double SecondsLeft(double most) const {
    return seconds_ <= 0.0 ? most : std::clamp(seconds_ - (Timer() - start_), 0.0, most);
  }
  // The file is put on the disk on a clock, whether bins arrive or not (with --sync 0 also after
  // every bin); a silent line is looked at every second then.
  double SyncPeriod() const { return syncEvery_ > 0.0 ? syncEvery_ : 1.0; }
  double UntilSync() const { return std::max(0.0, nextSync_ - Timer()); }
  int SyncIfDue();
  int SyncNow();
  // Tells of a failure and prepares the resynchronisation; false when the run must end with it.
  bool Failed(int status);
  // Gets the meter back: the port reopened if it failed, then the meter reset on its first frame.
  // SUCCESS, or the status of the last try when the time ran out or a stop came.
  int Recover();
  int Reset();
  // Every bin before it is written: the records a gap took, counted from the meter's record counter
  // where it went on, and the time kept increasing across a reopen.
  void OnBin(SourceLine& line);

  const CliOptions& options_;
  MeterSession session_;
  const int portNumber_;
  const int binsize_;
  const double seconds_;
  const double syncEvery_;
  const bool once_;
  double start_ = 0.0;
  double nextSync_ = 0.0;
  long resyncs_ = 0;
  bool reopen_ = false;
  bool gap_ = false;
  // The meter is reset and frames are being read.
  bool ready_ = false;
  // The meter has not been reset since it was opened.
  bool needReset_ = true;
  bool started_ = false;
  // The last bin written: the meter's counter with it, the computer's clock when it was read.
  int64_t lastCounter_ = -1;
  double lastBinClock_ = 0.0;
  // The gap being bridged: the last bin before it, the records lost when it began, whether the port
  // was reopened (a new meter's time starts again at 0).
  int64_t gapCounter_ = -1;
  int64_t gapTime_ = -1;
  double gapClock_ = 0.0;
  long gapLost_ = 0;
  bool reopened_ = false;
  // Written time = the meter's time + this (set across a reopen).
  int64_t timeOffset_ = 0;
  // A bin after a gap has been written; what the gap cost, for the line that tells of it.
  bool bridged_ = false;
  std::string bridgedText_;
  bool unknownLost_ = false;
};

int Logger::Reset() {
  if (!TimeLeft()) return SUCCESS;
  // The reset waits for the first frame's header; a stop ends that wait at once (the serial library
  // watches the stop's self-pipe).
  const int status = session_.ResetMeter();
  if (status == SUCCESS) needReset_ = false;
  return status;
}

int Logger::SyncNow() {
  nextSync_ = Timer() + SyncPeriod();
  return session_.Sync();
}

int Logger::SyncIfDue() { return Timer() >= nextSync_ ? SyncNow() : SUCCESS; }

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
    gapCounter_ = lastCounter_;
    gapTime_ = session_.LastTime();
    gapClock_ = lastBinClock_;
    gapLost_ = session_.RecordsLost();
    reopened_ = false;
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
      // The new meter's time starts again at 0: the first bin written sets the offset.
      reopened_ = true;
      needReset_ = true;
    }
    if (status == SUCCESS && needReset_) status = Reset();
    if (status == SUCCESS) {
      reopen_ = false;
      ready_ = TimeLeft();
      return SUCCESS;
    }
    if (once_ || Lasting(status)) return ExplainPortFailure(portNumber_, status);
    status = SyncIfDue();
    if (status != SUCCESS) return status;
    if (!WaitUnlessStopped(SecondsLeft(std::min(pause, UntilSync())))) break;
    pause = std::min(2.0 * pause, kLongestPause);
    // The port is gone or the meter still silent: the next try opens it afresh.
    reopen_ = true;
  }
  return SUCCESS;
}

void Logger::OnBin(SourceLine& line) {
  Meter* meter = session_.GetMeter();
  const int64_t counter = meter ? meter->LastCounter() : -1;
  const double now = Timer();
  if (gap_) {
    bridged_ = true;
    bridgedText_.clear();
    // The counter is the meter's clock in 10 ms units; the pace of its records (from the rate its
    // frames carry, or the steps seen so far) turns a jump of the clock into records.
    const double ticksPerRecord = session_.RecordPeriod() / kTimePerTick;
    if (gapTime_ >= 0 && gapCounter_ >= 0 && counter >= 0 && meter) {
      const double clockGap = std::max(0.0, now - gapClock_);
      const int64_t period = meter->CounterRange();
      const int64_t jump = ((counter - gapCounter_) % period + period) % period;
      // A counter that went on has moved about as far as the computer's clock says the gap lasted
      // (give or take a frame or two and a second); one that started again lands anywhere.
      const double rate = meter->CounterRate();
      const double expected = clockGap * rate;
      const double slack = 0.25 * expected + 2.0 * std::max(1, meter->GetSamplesPerRec()) * ticksPerRecord + rate;
      const bool goesOn = rate > 0.0 && ticksPerRecord > 0.0 && jump >= 1 && static_cast<double>(jump) <= expected + slack;
      // Records the meter already counted as lost (damaged frames) lie within the jump too.
      const long lostInGap = session_.RecordsLost() - gapLost_;
      if (goesOn) {
        const auto records = std::llround(static_cast<double>(jump) / ticksPerRecord);
        const int64_t missing = records - binsize_ - lostInGap;
        if (missing > 0) session_.AddGapRecords(static_cast<long>(missing));
        if (reopened_) timeOffset_ = gapTime_ + kTimePerTick * jump - line.time;
        bridgedText_ = std::to_string(std::max<int64_t>(missing, 0) + lostInGap) + " records lost in the gap";
      } else {
        unknownLost_ = true;
        if (reopened_) timeOffset_ = gapTime_ + std::max<int64_t>(kTimePerTick, std::llround(1000.0 * clockGap));
        bridgedText_ = ticksPerRecord > 0.0
                           ? "the records lost in the gap are unknown (the meter's record counter started again)"
                           : "the records lost in the gap are unknown (the meter's pace was not known yet)";
      }
    } else if (reopened_ && gapTime_ >= 0) {
      timeOffset_ = gapTime_ + std::max<int64_t>(kTimePerTick, std::llround(1000.0 * (now - gapClock_)));
    }
    gap_ = false;
  }
  // The time field keeps 32 bits, wrapping as the meter's own time does.
  line.time = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(line.time) + timeOffset_));
  lastCounter_ = counter;
  lastBinClock_ = now;
}

int Logger::Run(const OutputTarget& output) {
  int status = Log(output);
  if (started_ && status != ERR_WRITE_FAILED) {
    // Every end of a run puts the file on the disk, a failure of the line included.
    const int synced = session_.Sync();
    if (status == SUCCESS && synced != ERR_NOT_CONNECTED) status = synced;
  }
  return status;
}

int Logger::Log(const OutputTarget& output) {
  InstallStopSignals();
  start_ = Timer();
  int status = session_.OpenMeter(*options_.Get("device"), "COM" + std::to_string(portNumber_));
  if (status != SUCCESS) return ExplainPortFailure(portNumber_, status);
  session_.SetBinHook([this](SourceLine& line) { OnBin(line); });
  // The header is on the disk before the first frame is waited for.
  status = session_.OpenOutput(output, binsize_);
  started_ = status == SUCCESS;
  if (status == SUCCESS) status = SyncNow();
  if (status != SUCCESS) return status;

  status = Reset();
  if (status == SUCCESS) {
    ready_ = TimeLeft();
  } else if (!Failed(status)) {
    return status;
  }
  double lastData = Timer();
  const double timeout = kTimeoutPerRecord * binsize_;
  while (TimeLeft()) {
    if (!ready_) {
      status = Recover();
      if (status != SUCCESS) return status;
      lastData = Timer();
      continue;
    }
    const long before = session_.BinsWritten();
    status = session_.Step(true);
    if (status == SUCCESS) {
      lastData = Timer();
      if (bridged_) {
        std::fprintf(stderr, "marsolt-cli: %s: logging again%s%s\n", Now().c_str(), bridgedText_.empty() ? "" : "; ",
                     bridgedText_.c_str());
        bridged_ = false;
      }
      status = syncEvery_ <= 0.0 && session_.BinsWritten() != before ? SyncNow() : SyncIfDue();
      if (status != SUCCESS) return status;
      continue;
    }
    if (status == ERR_NO_DATA) {
      const double silent = Timer() - lastData;
      if (silent > timeout) {
        status = ERR_TIMED_OUT;
      } else {
        const int arrived = ComWaitInput(portNumber_, SecondsLeft(std::min(timeout - silent, UntilSync())));
        status = arrived < 0 ? arrived : SyncIfDue();
      }
      if (status == SUCCESS) continue;
      if (status == ERR_WRITE_FAILED) return status;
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
  return SUCCESS;
}

int RunAcquire(const CliOptions& options) {
  const int portNumber = ComPortNumber(*options.Get("port"));
  if (portNumber < 0) return FailWith(RS232_ERR_INVALID_PORT);
  // Neither the configuration nor the serial device may become the output.
  OutputTarget output;
  const int checked = CheckOutput(*options.Get("output"), options.Has("force"),
                                  {*options.Get("device"), ComDevicePath(portNumber)}, &output);
  if (checked != SUCCESS) return FailWith(checked);
  Logger logger(options, portNumber);
  int status = logger.Run(output);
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
