// marsolt-cli acquire: headless live logging from a serial port into a data file, until the given
// time has passed or the process is stopped; the file is then closed with every bin received.
//
// An unattended logger: noise on the line, silence or a port that goes away do not end it. Each such
// failure is told on standard error with the time; the run then finds the frames again (noise,
// silence) or reopens the port, with a growing pause between tries, and goes on appending to the
// same file. With --once the first failure ends the run, as scripts may want.
//
// With --raw the meter's bytes are kept beside the recording as they came (raw_copy.h); with --rotate
// the recording is cut into files by the UTC hour or day (file_rotation.h), its companions with it.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "cli/commands.h"
#include "cli/meter_session.h"
#include "cli/output_target.h"
#include "cli/serial_name.h"
#include "cli/stop_signal.h"
#include "core/error.h"
#include "core/source_line.h"
#include "core/status.h"
#include "files/ancillary_file.h"
#include "files/file_rotation.h"
#include "files/recording_metadata.h"
#include "input/ancillary_recorder.h"
#include "input/bin_moments.h"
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

// What the run writes: the data file as named (and the raw copy, when kept), the inputs no output may
// be, and the cut into files by the hour or day.
struct Outputs {
  std::string data;
  std::string raw;
  std::vector<std::string> inputs;
  bool force = false;
  FileRotation rotation;

  // The files that start at UTC second `start`: the names given, or with --rotate those named with
  // it. SUCCESS, or ERR_CANT_OPEN_FILE after the line that names a file refused.
  int Check(std::time_t start, OutputTarget* dataTarget, OutputTarget* rawTarget) const {
    const auto named = [&](const std::string& path) {
      return rotation.On() ? FileRotation::NameFor(path, start) : path;
    };
    const int checked = CheckOutput(named(data), force, inputs, dataTarget);
    if (checked != SUCCESS || raw.empty()) return checked;
    return CheckOutput(named(raw), force, inputs, rawTarget);
  }
};

class Logger {
 public:
  Logger(const CliOptions& options, int portNumber, const Outputs& outputs)
      : options_(options),
        outputs_(outputs),
        portNumber_(portNumber),
        binsize_(static_cast<int>(options.Whole("binsize", 1))),
        seconds_(options.Number("seconds", 0.0)),
        syncEvery_(options.Number("sync", 10.0)),
        once_(options.Has("once")),
        rotation_(outputs.rotation) {}

  // Reads the GPS and the thermosalinograph beside the meter, their rows written beside the data file.
  void SetAncillary(const AncillarySettings& settings) {
    ancillary_ = std::make_unique<AncillaryRecorder>(settings, [](const std::string& text) {
      std::fprintf(stderr, "marsolt-cli: %s: %s\n", Now().c_str(), text.c_str());
    });
  }

  // Logs until the time is up, a stop comes or a failure ends the run; the file is put on the disk
  // at the end whatever ended it.
  int Run(const OutputTarget& output, const OutputTarget& raw);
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
    if (ancillary_) {
      for (const std::string& summary : {ancillary_->Inputs().GpsSummary(), ancillary_->Inputs().TsgSummary()}) {
        if (!summary.empty()) std::fprintf(stderr, "%s\n", summary.c_str());
      }
    }
  }

 private:
  int Log(const OutputTarget& output, const OutputTarget& raw);
  // The recording's metadata file beside the data file just started.
  void WriteMetadata(const OutputTarget& output);
  // The files of the period that holds UTC second `utc` started, those of the last one closed.
  int NextFiles(double utc);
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
  int OnBin(SourceLine& line);
  // After a read: a bin handed out that did not reach the file is no bin of the burst; with `ended`
  // (nothing waits any more), the ancillary rows of the burst's bins are written, each bin at its own
  // moment.
  void EndOfStep(long written, bool ended);
  // Waits for the meter's port or an ancillary input: as ComWaitInput, the ancillary inputs read
  // whenever they have something.
  int WaitInput(double seconds);

  const CliOptions& options_;
  const Outputs& outputs_;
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
  // Where the file being written ends (with --rotate); a failure to start the next file ends the run.
  FileRotation rotation_;
  bool filesFailed_ = false;
  std::unique_ptr<AncillaryRecorder> ancillary_;
  // Bins handed to the file and not yet given their ancillary row.
  BinMoments pending_;
  // The data file was put on the disk while rows were pending: their file follows once they are written.
  bool ancillaryBehind_ = false;
  // A bin was handed out in the read going on.
  bool handedOut_ = false;
};

void Logger::EndOfStep(long written, bool ended) {
  if (!ancillary_) return;
  if (handedOut_ && written <= 0) pending_.DropLast();
  handedOut_ = false;
  if (!ended) return;
  // The samples that came while the burst was read, before the burst's bins ask for them.
  ancillary_->Poll();
  for (const BinMoments::Bin& bin : pending_.Take()) ancillary_->AddBin(bin.time, bin.clock, bin.utc);
  if (ancillaryBehind_) ancillary_->Sync();
  ancillaryBehind_ = false;
}

int Logger::WaitInput(double seconds) {
  if (!ancillary_) return ComWaitInput(portNumber_, seconds);
  const double until = Timer() + seconds;
  for (;;) {
    ancillary_->Poll();
    const int arrived = ComWaitInputOr(portNumber_, ancillary_->Inputs().Descriptors(),
                                       std::min(std::max(0.0, until - Timer()), AncillaryInputs::kFirstPause));
    if (arrived != 0 && arrived != 2) return arrived;
    if (Timer() >= until || StopRequested()) return 0;
  }
}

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
  const int status = session_.Sync();
  // The ancillary file goes to the disk with the data file (the rows of a burst still being read when
  // they are written); its failure ends only itself.
  if (ancillary_) {
    ancillary_->Sync();
    ancillaryBehind_ = !pending_.Empty();
  }
  return status;
}

int Logger::SyncIfDue() { return Timer() >= nextSync_ ? SyncNow() : SUCCESS; }

bool Logger::Failed(int status) {
  ready_ = false;
  // A stop or the end of the time cuts a wait short: that is no failure of the line.
  if (!TimeLeft()) return true;
  if (once_ || Lasting(status) || filesFailed_) return false;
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
    if (once_ || Lasting(status)) return ExplainPortFailure(portNumber_, status, *options_.Get("port"), "meter");
    status = SyncIfDue();
    if (status != SUCCESS) return status;
    if (ancillary_) ancillary_->Poll();
    if (!WaitUnlessStopped(SecondsLeft(std::min(pause, UntilSync())))) break;
    pause = std::min(2.0 * pause, kLongestPause);
    // The port is gone or the meter still silent: the next try opens it afresh.
    reopen_ = true;
  }
  return SUCCESS;
}

int Logger::NextFiles(double utc) {
  OutputTarget data;
  OutputTarget raw;
  int status = outputs_.Check(rotation_.Advance(utc), &data, &raw);
  if (status == SUCCESS) status = session_.NextOutput(data, outputs_.raw.empty() ? nullptr : &raw, binsize_);
  if (status != SUCCESS) {
    filesFailed_ = true;
    return status;
  }
  WriteMetadata(data);
  if (ancillary_) {
    // The rows of the bins already in the closed file go into its ancillary file, the burst not yet
    // over or not.
    EndOfStep(0, true);
    ancillary_->NextFile(data.path, data.mode);
  }
  std::fprintf(stderr, "marsolt-cli: %s: going on in %s\n", Now().c_str(), data.path.c_str());
  return SUCCESS;
}

int Logger::OnBin(SourceLine& line) {
  // The bin belongs to the file whose period holds the moment it arrived.
  const double utc = AncillaryInputs::UtcNow();
  if (rotation_.Due(utc)) {
    const int status = NextFiles(utc);
    if (status != SUCCESS) return status;
  }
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
      const bool goesOn =
          rate > 0.0 && ticksPerRecord > 0.0 && jump >= 1 && static_cast<double>(jump) <= expected + slack;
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
  if (ancillary_) {
    pending_.Add({line.time, now, utc});
    handedOut_ = true;
  }
  lastCounter_ = counter;
  lastBinClock_ = now;
  return SUCCESS;
}

int Logger::Run(const OutputTarget& output, const OutputTarget& raw) {
  int status = Log(output, raw);
  if (started_ && status != ERR_WRITE_FAILED) {
    // Every end of a run puts the file on the disk, a failure of the line included.
    const int synced = session_.Sync();
    if (status == SUCCESS && synced != ERR_NOT_CONNECTED) status = synced;
  }
  // A failed ancillary file has been told of; the meter's recording stands.
  if (ancillary_) {
    EndOfStep(0, true);
    ancillary_->Finish();
  }
  return status;
}

void Logger::WriteMetadata(const OutputTarget& output) {
  // The port as given and the device it stands for.
  const std::string given = *options_.Get("port");
  const std::string device = ComDevicePath(portNumber_);
  session_.WriteMetadata(given == device ? given : given + " (" + device + ")", output.mode);
}

int Logger::Log(const OutputTarget& output, const OutputTarget& raw) {
  InstallStopSignals();
  start_ = Timer();
  rotation_.Begin(AncillaryInputs::UtcNow());
  int status = session_.OpenMeter(*options_.Get("device"), "COM" + std::to_string(portNumber_));
  if (status != SUCCESS) return ExplainPortFailure(portNumber_, status, *options_.Get("port"), "meter");
  session_.SetBinHook([this](SourceLine& line) { return OnBin(line); });
  // The header is on the disk before the first frame is waited for.
  status = session_.OpenOutput(output, binsize_);
  started_ = status == SUCCESS;
  if (started_) WriteMetadata(output);
  // The copy takes the bytes from the meter's reset on, as the recording does.
  if (status == SUCCESS && !outputs_.raw.empty()) status = session_.OpenRaw(raw, portNumber_);
  if (status == SUCCESS && ancillary_) {
    // The data file's title line is written: the ancillary file names its recording by it.
    status = ancillary_->Start(output.path, output.mode, {portNumber_});
    if (status != SUCCESS) ancillary_.reset();
  }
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
    EndOfStep(session_.BinsWritten() - before, status != SUCCESS);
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
        const int arrived = WaitInput(SecondsLeft(std::min(timeout - silent, UntilSync())));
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
    long before = session_.BinsWritten();
    while ((status = session_.Step(true)) == SUCCESS) {
      EndOfStep(session_.BinsWritten() - before, false);
      before = session_.BinsWritten();
    }
    EndOfStep(session_.BinsWritten() - before, true);
    if (status == ERR_WRITE_FAILED || filesFailed_) return status;
  }
  return SUCCESS;
}

// The GPS and thermosalinograph options; EXIT_OK, or the usage error said.
int ReadAncillary(const CliOptions& options, AncillarySettings* settings) {
  settings->gpsPort = options.Get("gps").value_or("");
  settings->tsgPort = options.Get("tsg").value_or("");
  if (options.Has("gps-baud")) settings->gpsBaud = options.Whole("gps-baud", AncillarySettings::kGpsBaud);
  if (options.Has("tsg-baud")) settings->tsgBaud = options.Whole("tsg-baud", AncillarySettings::kTsgBaud);
  settings->lag = options.Number("lag", 0.0);
  settings->tolerance = options.Number("tolerance", AncillarySettings::kTolerance);
  for (const char* name : {"tsg-fields", "tsg-delimiter", "tsg-baud"}) {
    if (options.Has(name) && settings->tsgPort.empty()) return UsageError(std::string("--") + name + " needs --tsg");
  }
  if (options.Has("gps-baud") && settings->gpsPort.empty()) return UsageError("--gps-baud needs --gps");
  for (const char* name : {"lag", "tolerance"}) {
    if (options.Has(name) && !settings->Any()) return UsageError(std::string("--") + name + " needs --gps or --tsg");
  }
  if (options.Has("tsg-fields") && !settings->tsgFormat.SetFields(*options.Get("tsg-fields"))) {
    return UsageError(
        "--tsg-fields: give the field numbers of temperature and salinity (and conductivity), "
        "counted from 1, as T,S or T,S,C");
  }
  if (options.Has("tsg-delimiter") && !settings->tsgFormat.SetDelimiter(*options.Get("tsg-delimiter"))) {
    return UsageError(
        "--tsg-delimiter: give one character that is no letter, digit, '.', '-', '+' or '=', "
        "or tab or blank");
  }
  const std::string problem = settings->Problem();
  if (!problem.empty()) return UsageError(problem);
  return EXIT_OK;
}

int RunAcquire(const CliOptions& options) {
  const int portNumber = ComPortNumber(*options.Get("port"));
  if (portNumber < 0) return FailWith(RS232_ERR_INVALID_PORT);
  AncillarySettings ancillary;
  if (const int usage = ReadAncillary(options, &ancillary); usage != EXIT_OK) return usage;
  // A port name that maps to no device is said at once, with what to do, rather than tried all run.
  if (SayUnmappedPort("GPS", ancillary.gpsPort) || SayUnmappedPort("thermosalinograph", ancillary.tsgPort)) {
    return FailWith(RS232_ERR_NO_PORT_FOUND);
  }
  Outputs outputs;
  outputs.data = *options.Get("output");
  outputs.raw = options.Get("raw").value_or("");
  outputs.force = options.Has("force");
  if (options.Has("rotate")) {
    FileRotation::Period period = FileRotation::Period::None;
    if (!FileRotation::Parse(*options.Get("rotate"), &period)) return UsageError("--rotate: give hourly or daily");
    outputs.rotation = FileRotation(period);
  }
  if (!outputs.raw.empty()) {
    // The copy would take the place of the recording or of one of its companions.
    std::error_code ec;
    const auto same = [&](const std::string& a, const std::string& b) {
      return std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec) ==
             std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
    };
    for (const std::string& taken :
         {outputs.data, ancillary_file::PathFor(outputs.data), RecordingMetadata::PathFor(outputs.data)}) {
      if (same(outputs.raw, taken)) return UsageError("--raw: " + outputs.raw + " is a file of the recording itself");
    }
  }
  // Neither the configuration nor the serial devices may become the output.
  outputs.inputs = {*options.Get("device"), ComDevicePath(portNumber)};
  for (const std::string& port : {ancillary.gpsPort, ancillary.tsgPort}) {
    if (!port.empty()) outputs.inputs.push_back(port);
  }
  OutputTarget output;
  OutputTarget raw;
  const int checked = outputs.Check(std::time(nullptr), &output, &raw);
  if (checked != SUCCESS) return FailWith(checked);
  Logger logger(options, portNumber, outputs);
  if (ancillary.Any()) logger.SetAncillary(ancillary);
  int status = logger.Run(output, raw);
  if (logger.Started()) logger.PrintSummary();
  return status == SUCCESS ? EXIT_OK : FailWith(status);
}

}  // namespace

CommandSpec AcquireCommand() {
  return {
      "acquire",
      "--device DEV --port NAME --output DAT [--binsize N] [--seconds S] [--sync S] [--once] [--force] "
      "[--raw FILE] [--rotate hourly|daily] [--gps PORT] [--tsg PORT --tsg-fields T,S[,C] --tsg-delimiter D] [--lag S] "
      "[--tolerance S]",
      "Logs the meter DEV describes from serial port NAME into data file DAT until S seconds pass or the "
      "process is stopped (SIGINT, SIGTERM). After noise, silence or a port that went away it tells so "
      "with the time, gets the meter back (reopening the port, with pauses of up to 4 s) and goes on "
      "appending to DAT; --once ends at the first such failure instead. Ends with \"N bins written, M "
      "records lost, K resynchronisations\" on standard error. With --gps or --tsg, the ship's position "
      "(NMEA GGA and RMC) and the water's temperature and salinity are read beside the meter and written "
      "bin by bin into DAT's ancillary file (DAT with the extension .anc); a silent or failed input is "
      "told once, tried again and never stops the meter's logging. With --raw, every byte read from the "
      "meter is kept in FILE as it came (a raw capture: convert makes the recording again from it). With "
      "--rotate, the recording is cut at each UTC hour or day into files named with their UTC start, "
      "DAT-YYYYMMDDTHHMMZ (and FILE likewise), each with its own companions.",
      {},
      {Text("device", "DEV", "the meter's configuration file", true),
       Text("port", "NAME", "COM1 to COM4 (see Marsolt.ini) or a serial device path", true),
       Text("output", "DAT", "the data file to write", true),
       Whole("binsize", "N", "records averaged into one bin; 1 by default", 1),
       Number("seconds", "S", "seconds to log; 0 or none: until stopped", 0.0, 1.0e9),
       Number("sync", "S", "seconds between putting the file on the disk (fsync); 10 by default", 0.0, 3600.0),
       Flag("once", "end at the first failure of the line"), Flag("force", "replace an existing DAT (and FILE)"),
       Text("raw", "FILE", "keep every byte read from the meter in FILE, unchanged"),
       Text("rotate", "hourly|daily", "a new DAT (and FILE) at each UTC hour or day, named with its UTC start"),
       Text("gps", "PORT", "the GPS: COM1 to COM4, a serial device path, udp:PORT or udp:ADDRESS:PORT[@SENDER]"),
       Whole("gps-baud", "N", "the GPS's line speed; 4800 by default", 1),
       Text("tsg", "PORT", "the thermosalinograph, as --gps"),
       Whole("tsg-baud", "N", "the thermosalinograph's line speed; 9600 by default", 1),
       Text("tsg-fields", "T,S[,C]", "field numbers (from 1) of temperature, salinity, conductivity; 1,2 by default"),
       Text("tsg-delimiter", "D", "the thermosalinograph's field delimiter: a character, tab or blank; , by default"),
       Number("lag", "S", "seconds the water takes from the thermosalinograph to the meter; 0 by default", 0.0,
              86400.0),
       Number("tolerance", "S", "the oldest a fix or reading may be and still be given to a bin; 3 by default", 0.001,
              86400.0)},
      RunAcquire};
}
