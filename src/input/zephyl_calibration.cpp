// The operations of ZephylMeterConfig that talk to the meter: offset and depth calibration from live
// readings, and setting the meter's skip and line speed. They read through the meter and its record
// buffer, so they live with the input code.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/source_line.h"
#include "core/status.h"
#include "files/calibration_records.h"
#include "files/zephyl_meter_config.h"
#include "input/meter.h"
#include "input/zephyl_buffer.h"

int ZephylMeterConfig::Calibrate(Meter* meter, int sampleCount, int calibrateA, int calibrateC, const int* traceMap) {
  if (!meter || !traceMap || sampleCount < 1) return ERR_BAD_ARGUMENT;
  // A meter opened only for its configuration file has nothing to read: no message, no change.
  DPort* port = nullptr;
  meter->GetPort(port);
  if (!port) return ERR_NOT_CONNECTED;
  auto record = SourceLine_New(meter->GetTraceCount());
  if (!record) return ERR_OUT_OF_MEMORY;
  std::vector<double> cSums(static_cast<size_t>(inTraceCount), 0.0);
  std::vector<double> aSums(static_cast<size_t>(inTraceCount), 0.0);
  // A lost record still holds the previous record's values and adds them again.
  const int status = ReadCalibrationRecords(*meter, *record, sampleCount, WhileWaiting::Poll, [&] {
    for (int k = 0; k < inTraceCount && inTraceCount + k < record->Capacity(); ++k) {
      if (traceMap[k] == 0) continue;
      cSums[k] += record->values[k];
      aSums[k] += record->values[inTraceCount + k];
    }
  });
  if (status != SUCCESS || !traces) return status;
  for (int k = 0; k < inTraceCount; ++k) {
    if (traceMap[k] == 0) continue;
    if (calibrateA) traces[k].aOffset = -(aSums[k] / sampleCount);
    if (calibrateC) traces[k].cOffset = -(cSums[k] / sampleCount);
  }
  return status;
}

int ZephylMeterConfig::DepthCalibrate(DPort* port, int sampleCount) {
  if (!port) return ERR_NOT_CONNECTED;
  if (sampleCount < 1) return ERR_BAD_ARGUMENT;
  std::unique_ptr<ZephylBuffer> buffer;
  int status = ZephylBuffer::New(buffer, port, 1);
  if (status != SUCCESS) return status;
  // A fresh buffer expects frames of skip 1 until it has seen the meter's header: without that a meter
  // at another skip would give only rejected frames, and the depth of no frame.
  uint32_t serial = 0;
  uint32_t statusWord = 0;
  uint32_t info[2] = {};
  status = buffer->Sync(&serial, &statusWord, info);
  double sum = 0.0;
  int lost = 0;
  for (int i = 0; i < sampleCount && status == SUCCESS; ++i) {
    int32_t lastIndex = -1;
    do {
      status = buffer->ReadRecord(&lastIndex);
    } while (status == ERR_NO_DATA);
    if (status != SUCCESS) break;
    // A rejected frame carries no depth: it is read again, up to the calibration's limit of losses.
    if (buffer->GetDatap(0)->status == ERR_RECORD_LOST) {
      if (++lost > kCalibrationMaxLost) status = ERR_UNRECOGNIZED_DATA;
      --i;
      continue;
    }
    sum += depthScale * buffer->GetRefp()->depthCounts;
  }
  if (status == SUCCESS) depthOffset = -(sum / sampleCount);
  return status;
}

int ZephylMeterConfig::SetParams(DPort* port, int wavelengthCount, int32_t baudRate) {
  if (!port) return ERR_NOT_CONNECTED;
  std::unique_ptr<ZephylBuffer> buffer;
  int status = ZephylBuffer::New(buffer, port, 1);
  if (status != SUCCESS) return status;
  int newSkip = 1;
  if (wavelengthCount == 50) newSkip = 2;
  if (wavelengthCount == 33) newSkip = 3;
  if (wavelengthCount == 25) newSkip = 4;
  return buffer->SetParams(newSkip, baudRate);
}
