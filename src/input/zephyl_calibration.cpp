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
#include "input/dport.h"
#include "input/meter.h"
#include "input/zephyl_buffer.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

constexpr double kNapSeconds = 0.005;

// Waits, with the window's events, until `count` bytes wait at `port`: SUCCESS, the port's failure, or
// ERR_TIMED_OUT once no byte came for kCalibrationSilence seconds.
int WaitForBytes(DPort& port, int count) {
  int seen = -1;
  double since = Timer();
  for (;;) {
    const int waiting = port.BytesAvail();
    if (waiting < 0) return waiting;
    if (waiting >= count) return SUCCESS;
    if (waiting != seen) {
      seen = waiting;
      since = Timer();
    } else if (Timer() - since > kCalibrationSilence) {
      return ERR_TIMED_OUT;
    }
    WaitForEvents(kNapSeconds);
  }
}

}  // namespace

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
  // at another skip would give only rejected frames, and the depth of no frame. The header is read only
  // from bytes already waiting, so that a meter that falls silent ends the calibration in a few seconds
  // instead of holding the window for the line's time-out.
  port->Reset();
  status = WaitForBytes(*port, ZephylBuffer::kHeaderBytes);
  uint32_t serial = 0;
  uint32_t statusWord = 0;
  uint32_t info[2] = {};
  if (status == SUCCESS) status = buffer->ReadHeader(&serial, &statusWord, info);
  double sum = 0.0;
  int taken = 0;
  int lost = 0;
  while (taken < sampleCount && status == SUCCESS) {
    int32_t lastIndex = -1;
    status = WaitForRecord(WhileWaiting::ProcessEvents, [&] { return buffer->ReadRecord(&lastIndex); });
    if (status != SUCCESS) break;
    // A rejected frame carries no depth: it does not count, up to the calibration's limit of losses.
    if (buffer->GetDatap(0)->status == ERR_RECORD_LOST) {
      if (++lost > kCalibrationMaxLost) status = ERR_UNRECOGNIZED_DATA;
      continue;
    }
    sum += depthScale * buffer->GetRefp()->depthCounts;
    ++taken;
  }
  if (status == SUCCESS) depthOffset = -(sum / sampleCount);
  return status;
}

int ZephylMeterConfig::SetParams(DPort* port, int wavelengthCount, int32_t baudRate, ZephylSettings* now) {
  if (!port) return ERR_NOT_CONNECTED;
  std::unique_ptr<ZephylBuffer> buffer;
  int status = ZephylBuffer::New(buffer, port, 1);
  if (status != SUCCESS) return status;
  int newSkip = 1;
  if (wavelengthCount == 50) newSkip = 2;
  if (wavelengthCount == 33) newSkip = 3;
  if (wavelengthCount == 25) newSkip = 4;
  return buffer->SetParams(newSkip, baudRate, now);
}
