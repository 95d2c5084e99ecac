#include "cli/meter_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "cli/cli_options.h"
#include "cli/device_config.h"
#include "core/device_types.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "files/data_file.h"
#include "files/meter_config.h"

MeterSession::MeterSession() = default;

MeterSession::~MeterSession() { Finish(); }

int MeterSession::Start(const std::string& device, const std::string& port, const std::string& output, int binsize) {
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
  // A path length of 0 reads without complaint but makes every value 0: say so once.
  std::unique_ptr<Config> config;
  if (!warnedPath_ && ReadDeviceConfig(device, config, nullptr) == SUCCESS && !(config->pathLength > 0.0)) {
    Warn(device + ": the path length is not above 0, so every value is logged as 0");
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

int MeterSession::OpenOutput(const std::string& output, int binsize) {
  output_ = output;
  int status = meter_->SetBinsize(binsize);
  if (status == SUCCESS) status = meter_->NewDataFile(file_, output);
  if (status == SUCCESS && !file_) status = ERR_CANT_OPEN_FILE;
  if (status == SUCCESS) status = file_->SetOrigBinsize(binsize);
  if (status == SUCCESS) {
    status = file_->OpenWrite(meter_.get());
    if (status == ERR_CANT_OPEN_FILE) SayErrno(output, errno);
  }
  if (status == SUCCESS && file_->Flush() != SUCCESS) {
    SayErrno(output, errno);
    status = ERR_WRITE_FAILED;
  }
  if (status == SUCCESS) {
    goodSize_ = SizeOnDisk();
    binsAtGoodSize_ = 0;
    line_ = SourceLine_New(meter_->GetTraceCount());
    if (!line_) status = ERR_OUT_OF_MEMORY;
  }
  return status;
}

int MeterSession::Step(bool flush) {
  if (writeFailed_) return ERR_WRITE_FAILED;
  int status = meter_->Read(*line_);
  if (status != SUCCESS) return status;
  if (line_->status == ERR_RECORD_LOST) return SUCCESS;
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

int MeterSession::Sync() {
  if (!file_ || !file_->IsOpen()) return ERR_NOT_CONNECTED;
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
  if (goodSize_ < 0) return;  // the header itself never reached the file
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
