#include "cli/meter_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/cli_options.h"
#include "cli/device_config.h"
#include "core/device_types.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "files/data_file.h"
#include "files/meter_config.h"
#include "files/raw_copy.h"
#include "files/recording_metadata.h"
#include "input/meter.h"

std::string PathLengthWarning(double pathLength) {
  if (std::isnan(pathLength)) return "the path length is not a number, so every value is logged as nan";
  if (std::isinf(pathLength)) {
    return "the path length is infinite, so every value is logged as its pure-water offset alone";
  }
  if (pathLength == 0.0) return "the path length is 0, so every value is logged as 0";
  if (pathLength < 0.0) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "the path length is below 0 (%g m), so every value is logged wrong (its measured part turned "
                  "round)",
                  pathLength);
    return text;
  }
  return "";
}

MeterSession::MeterSession() = default;

MeterSession::~MeterSession() { Finish(); }

int MeterSession::Start(const std::string& device, const std::string& port, const OutputTarget& output, int binsize) {
  int status = OpenMeter(device, port);
  if (status == SUCCESS) status = ResetMeter();
  if (status == SUCCESS) status = OpenOutput(output, binsize);
  if (status != SUCCESS) Finish();
  return status;
}

int MeterSession::OpenMeter(const std::string& device, const std::string& port) {
  CloseMeter();
  int status = CheckReadable(device);
  if (status != SUCCESS) return status;
  device_ = device;
  // A meter made again keeps its bin size.
  const int binsize = meter_ ? meter_->GetBinsize() : 1;
  meter_.reset();
  status = NewSource(meter_, SOURCE_DEVICE, device, port);
  if (status != SUCCESS) return status;
  status = meter_->Open();
  if (status != SUCCESS) return status;
  meterOpen_ = true;
  // A path length that is no length reads without complaint but spoils every value: say so once.
  std::unique_ptr<Config> config;
  if (!warnedPath_ && ReadDeviceConfig(device, config, nullptr) == SUCCESS) {
    const std::string what = PathLengthWarning(config->pathLength);
    if (!what.empty()) Warn(device + ": " + what);
    warnedPath_ = true;
  }
  return meter_->SetBinsize(binsize);
}

int MeterSession::ResetMeter() {
  // The reset starts the lost count afresh: keep what was counted so far.
  lostBefore_ += meter_->GetLostCount();
  int status = meter_->Reset();
  if (status == ERR_SERIAL_MISMATCH) {
    if (!warnedSerial_) {
      std::unique_ptr<Config> config;
      unsigned long configured = 0;
      if (ReadDeviceConfig(device_, config, nullptr) == SUCCESS) configured = config->serialNum;
      char text[160];
      std::snprintf(text, sizeof text, "the meter's serial number %08lX differs from the configuration file's %08lX",
                    static_cast<unsigned long>(meter_->GetSerialnum()), configured);
      Warn(text);
      warnedSerial_ = true;
    }
    status = SUCCESS;
  }
  return status;
}

void MeterSession::CloseMeter() {
  if (meter_ && meterOpen_) {
    lostBefore_ += meter_->GetLostCount();
    meter_->Close();
  }
  meterOpen_ = false;
}

int MeterSession::OpenOutput(const OutputTarget& output, int binsize) {
  output_ = output.path;
  int status = meter_->SetBinsize(binsize);
  if (status == SUCCESS) status = meter_->NewDataFile(file_, output_);
  if (status == SUCCESS && !file_) status = ERR_CANT_OPEN_FILE;
  if (status == SUCCESS) status = file_->SetOrigBinsize(binsize);
  if (status == SUCCESS) {
    file_->SetOutputMode(output.mode);
    errno = 0;
    openedAt_ = std::time(nullptr);
    status = file_->OpenWrite(meter_.get());
    if (status == ERR_CANT_OPEN_FILE) {
      if (file_->OpenError() != 0) {
        SayOutputFailure(output_, file_->OpenError());
      } else {
        SayErrno(output_, errno != 0 ? errno : EIO);
      }
    }
  }
  if (status == SUCCESS && file_->Flush() != SUCCESS) {
    SayErrno(output_, errno);
    status = ERR_WRITE_FAILED;
  }
  if (status == SUCCESS) {
    if (watchFd_ >= 0) ::close(watchFd_);
    watchFd_ = ::open(output_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    gone_ = false;
    goodSize_ = SizeOnDisk();
    binsAtGoodSize_ = binsWritten_;
    // A file started for the bin being written (the next hour's) keeps that bin.
    if (!line_) line_ = SourceLine_New(meter_->GetTraceCount());
    if (!line_) status = ERR_OUT_OF_MEMORY;
  }
  return status;
}

int MeterSession::Step(bool flush) {
  if (writeFailed_) return ERR_WRITE_FAILED;
  int status = meter_->Read(*line_);
  if (status != SUCCESS) return status;
  if (line_->status == ERR_RECORD_LOST) {
    CommitRaw(flush);
    return SUCCESS;
  }
  if (binHook_ && (status = binHook_(*line_)) != SUCCESS) return status;
  // The bytes of the bin reach the system ahead of its line: the copy always covers the recording.
  CommitRaw(flush);
  status = file_->WriteData(*line_);
  if (status == SUCCESS && flush) status = file_->Flush();
  if (status != SUCCESS) {
    SayErrno(output_, errno);
    KeepWholeLines();
    return ERR_WRITE_FAILED;
  }
  ++binsWritten_;
  NotePace();
  lastTime_ = line_->time;
  if (flush) {
    // Everything written has reached the system: the file holds whole lines up to here.
    const long long size = SizeOnDisk();
    if (size >= 0) {
      goodSize_ = size;
      binsAtGoodSize_ = binsWritten_;
    }
  }
  return SUCCESS;
}

Meter* MeterSession::GetMeter() const { return meterOpen_ ? dynamic_cast<Meter*>(meter_.get()) : nullptr; }

int MeterSession::CheckOnDisk() {
  if (watchFd_ < 0) return SUCCESS;
  struct stat written {};
  struct stat named {};
  if (::fstat(watchFd_, &written) != 0) return SUCCESS;
  const bool deleted = written.st_nlink == 0;
  const bool moved = !deleted && (::stat(output_.c_str(), &named) != 0 || named.st_dev != written.st_dev ||
                                  named.st_ino != written.st_ino);
  if (!deleted && !moved) return SUCCESS;
  gone_ = true;
  if (deleted) {
    // Nothing of the recording is left on the disk.
    SayReason(output_, "the file being written was deleted (or its folder removed); " +
                           std::to_string(binsWritten_ - binsBeforeFile_) + " bins went with it");
    binsWritten_ = binsBeforeFile_;
  } else {
    SayReason(output_, "the file being written is no longer under this name (moved or replaced)");
  }
  if (file_) {
    if (file_->IsOpen()) file_->Close();
    file_.reset();
  }
  return ERR_WRITE_FAILED;
}

void MeterSession::NotePace() {
  if (line_->sampleRate > 0.0) {
    recordPeriod_ = 1000.0 / line_->sampleRate;
    return;
  }
  // A lost record only lengthens a step, and times start again after a reset: the shortest step
  // forward is the meter's own pace.
  if (lastTime_ < 0 || line_->time <= lastTime_) return;
  const double step = static_cast<double>(line_->time - lastTime_) / std::max(1, meter_->GetBinsize());
  if (shortestStep_ <= 0.0 || step < shortestStep_) shortestStep_ = step;
  recordPeriod_ = shortestStep_;
}

void MeterSession::WriteMetadata(const std::string& port, OutputMode mode) {
  if (!file_) return;
  std::string date, time;
  file_->GetDate(date, time);
  const std::string problem =
      WriteRecordingMetadata(output_, date, time, openedAt_, MARSOLT_VERSION, port, device_, mode);
  if (!problem.empty()) Warn(problem);
}

int MeterSession::OpenRaw(const OutputTarget& target, int port) {
  auto raw = std::make_unique<RawCopy>();
  int error = 0;
  if (raw->Open(target.path, target.mode, &error) != SUCCESS) {
    SayOutputFailure(target.path, error);
    return ERR_CANT_OPEN_FILE;
  }
  raw->Attach(port);
  raw_ = std::move(raw);
  return SUCCESS;
}

void MeterSession::CommitRaw(bool flush) {
  if (raw_ && raw_->Commit(flush) != SUCCESS) RawFailed();
}

void MeterSession::RawFailed() {
  SayReason(raw_->Path(), std::string(std::strerror(raw_->Error())) +
                              "; the meter's raw bytes are kept no longer, the logging goes on");
  raw_.reset();
}

int MeterSession::NextOutput(const OutputTarget& output, const OutputTarget* raw, int binsize) {
  // The raw bytes read since the last bin are the new bin's: they wait for the next copy, and only
  // what was committed goes on the disk with the closing one.
  if (raw_ && raw) {
    int error = 0;
    if (raw_->Close() != SUCCESS) {
      RawFailed();
    } else if (raw_->Open(raw->path, raw->mode, &error) != SUCCESS) {
      SayOutputFailure(raw->path, error);
      Warn("the meter's raw bytes are kept no longer, the logging goes on");
      raw_.reset();
    }
  }
  if (!file_ || !file_->IsOpen()) return ERR_WRITE_FAILED;
  if (CheckOnDisk() != SUCCESS) return ERR_WRITE_FAILED;
  if (file_->Sync() != SUCCESS || file_->Close() != SUCCESS) {
    SayErrno(output_, errno);
    KeepWholeLines();
    return ERR_WRITE_FAILED;
  }
  file_.reset();
  binsBeforeFile_ = binsWritten_;
  return OpenOutput(output, binsize);
}

int MeterSession::Sync() {
  // The raw bytes go first: what the recording holds on the disk, the copy holds too.
  if (raw_ && raw_->Sync() != SUCCESS) RawFailed();
  if (!file_ || !file_->IsOpen()) return ERR_NOT_CONNECTED;
  if (CheckOnDisk() != SUCCESS) return ERR_WRITE_FAILED;
  int status = file_->Sync();
  if (status != SUCCESS) {
    SayErrno(output_, errno);
    KeepWholeLines();
    return ERR_WRITE_FAILED;
  }
  return SUCCESS;
}

int MeterSession::Finish() {
  int status = SUCCESS;
  if (raw_) {
    if (raw_->Commit(false) != SUCCESS || raw_->Close() != SUCCESS) RawFailed();
    raw_.reset();
  }
  if (file_) {
    if (file_->IsOpen()) {
      status = file_->Close();
      if (status != SUCCESS) {
        SayErrno(output_, errno);
        writeFailed_ = true;
      }
    }
    file_.reset();
  }
  if (writeFailed_) {
    KeepWholeLines();
    status = ERR_WRITE_FAILED;
  }
  if (watchFd_ >= 0) {
    ::close(watchFd_);
    watchFd_ = -1;
  }
  CloseMeter();
  return status;
}

long MeterSession::RecordsLost() const {
  return lostBefore_ + gapRecords_ + (meter_ && meterOpen_ ? meter_->GetLostCount() : 0);
}

long long MeterSession::SizeOnDisk() const {
  struct stat info {};
  if (output_.empty() || ::stat(output_.c_str(), &info) != 0) return -1;
  return static_cast<long long>(info.st_size);
}

void MeterSession::KeepWholeLines() {
  writeFailed_ = true;
  // The stream may still hold part of a line: it goes (or fails) with the close, and only then is the
  // file cut, so that nothing is written after the cut.
  if (file_) {
    if (file_->IsOpen()) file_->Close();
    file_.reset();
  }
  // The header itself never reached the file, or the name now leads to another file.
  if (goodSize_ < 0 || gone_) return;
  binsWritten_ = binsAtGoodSize_;
  const int fd = ::open(output_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > goodSize_) {
    std::vector<char> tail(static_cast<std::size_t>(info.st_size - goodSize_));
    const ssize_t got = ::pread(fd, tail.data(), tail.size(), goodSize_);
    long lines = 0;
    std::size_t keep = 0;
    for (ssize_t i = 0; i < got; ++i) {
      if (tail[static_cast<std::size_t>(i)] == '\n') {
        ++lines;
        keep = static_cast<std::size_t>(i) + 1;
      }
    }
    if (got >= 0 && ::ftruncate(fd, goodSize_ + static_cast<long long>(keep)) == 0) binsWritten_ += lines;
  }
  ::close(fd);
  goodSize_ = -1;
}
