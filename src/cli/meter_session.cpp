#include "cli/meter_session.h"

#include <cstdio>

#include "cli/cli_options.h"
#include "cli/device_config.h"
#include "core/device_types.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "files/config.h"
#include "files/data_file.h"

MeterSession::MeterSession() = default;

MeterSession::~MeterSession() { Finish(); }

int MeterSession::Start(const std::string& device, const std::string& port, const std::string& output,
                        int binsize) {
  int status = CheckReadable(device);
  if (status != SUCCESS) return status;
  status = NewSource(meter_, SOURCE_DEVICE, device, port);
  if (status != SUCCESS) return status;
  status = meter_->Open();
  if (status != SUCCESS) {
    meter_.reset();
    return status;
  }
  meterOpen_ = true;
  status = meter_->Reset();
  if (status == ERR_SERIAL_MISMATCH) {
    std::unique_ptr<Config> config;
    unsigned long configured = 0;
    if (ReadDeviceConfig(device, config, nullptr) == SUCCESS) configured = config->serialNum;
    char text[160];
    std::snprintf(text, sizeof text, "the meter's serial number %08lX differs from the configuration file's %08lX",
                  static_cast<unsigned long>(meter_->GetSerialnum()), configured);
    Warn(text);
    status = SUCCESS;
  }
  if (status == SUCCESS) status = meter_->SetBinsize(binsize);
  if (status == SUCCESS) status = meter_->NewDataFile(file_, output);
  if (status == SUCCESS && !file_) status = ERR_CANT_OPEN_FILE;
  if (status == SUCCESS) status = file_->SetOrigBinsize(binsize);
  if (status == SUCCESS) status = file_->OpenWrite(meter_.get());
  if (status == SUCCESS) {
    line_ = SourceLine_New(meter_->GetTraceCount());
    if (!line_) status = ERR_OUT_OF_MEMORY;
  }
  if (status != SUCCESS) Finish();
  return status;
}

int MeterSession::Step(bool flush) {
  int status = meter_->Read(*line_);
  if (status != SUCCESS) return status;
  if (line_->status != ERR_RECORD_LOST) {
    status = file_->WriteData(*line_);
    if (status == SUCCESS && flush) status = file_->Flush();
    if (status != SUCCESS) return status;
    ++binsWritten_;
  }
  return SUCCESS;
}

int MeterSession::Finish() {
  int status = SUCCESS;
  if (file_) {
    if (file_->IsOpen()) status = file_->Close();
    file_.reset();
  }
  if (meter_ && meterOpen_) meter_->Close();
  meterOpen_ = false;
  return status;
}

int MeterSession::RecordsLost() const { return meter_ ? meter_->GetLostCount() : 0; }
