#include "input/meter.h"

#include <cstdio>
#include <cstring>

#include "core/device_types.h"
#include "core/source_line.h"
#include "core/text_utils.h"
#include "files/data_file.h"
#include "input/bin_buffer.h"
#include "input/compute_absorb.h"
#include "input/data_buffer.h"
#include "input/dport.h"

Meter::Meter(const std::string& filename, const std::string& portname) : Device(filename, portname) {}

Meter::~Meter() {
  // The buffer reads from the port: it goes first.
  buffer.reset();
  DropPort();
}

int Meter::NewDataFile(std::unique_ptr<DataFile>& file, const std::string&) {
  file.reset();
  return METER_ERR_NEW_DATA_FILE;
}

int Meter::GetTraceCount() { return METER_ERR_TRACE_COUNT; }
int Meter::GetInTraceCount() { return METER_ERR_IN_TRACE_COUNT; }
int Meter::GetPortType() { return kPortType; }

int Meter::GetHeading(int index, std::string& text) {
  char heading[Config::kHeadingSize] = {};
  int result = config->GetHeading(index, heading);
  text = heading;
  return result;
}

int Meter::GetColors(int* colors) { return config->GetColors(colors); }
int Meter::GetWavelengths(double* wavelengths) { return config->GetWavelengths(wavelengths); }

int Meter::Open() {
  // Opening again without Close: the old buffer and port go first, so that none is left reading a
  // released port.
  if (buffer) DisposeBuffer(buffer);
  buffer.reset();
  DropPort();
  synced = false;

  int result = Device::Open();
  if (result != SUCCESS) return result;

  result = ReadConfig(configFile);
  if (result != SUCCESS) {
    Device::Close();
    return result;
  }

  // Without a port the meter is open for its configuration only (editing a configuration).
  if (portname.empty()) return SUCCESS;

  result = NewPort(port, portname);
  if (result != SUCCESS) {
    port.reset();
    Device::Close();
    return result;
  }
  result = port->Open(config->baudRate);
  bool portOpen = result == SUCCESS;
  if (portOpen) {
    NewBuffer(buffer, port.get());
    if (!buffer) result = ERR_OUT_OF_MEMORY;
  }
  if (result == SUCCESS) {
    serial = config->serialNum;
    // A read before any Reset starts with a new frame, a new time base and the trace map, as after
    // Reset: the records of a frame never read are not there to hand out (they would count as lost).
    lastIndex = -1;
    const int samples = GetSamplesPerRec();
    nextIndex = samples > 0 ? samples : 0;
    ResetZero();
    GetTraceMap(traceMap);
    return SUCCESS;
  }

  if (portOpen) port->Close();
  port.reset();
  Device::Close();
  return result;
}

int Meter::Close() {
  if (!buffer) {
    Device::Close();
    return ERR_NOT_CONNECTED;
  }
  DisposeBuffer(buffer);
  // A model that left its buffer in place must not keep reading a port that is going away.
  buffer.reset();
  DropPort();
  return Device::Close();
}

void Meter::DropPort() {
  if (!port) return;
  port->Close();
  port.reset();
}

int Meter::Save() {
  Device::Save();
  return 0;
}

int Meter::Reset() {
  if (!buffer) return ERR_NOT_CONNECTED;
  // A line that failed since the last run (a cable pulled and put back, a meter restarted on a
  // pseudo-terminal) gives nothing but I/O errors until the port is opened again.
  if (const int recovered = RecoverLine(); recovered != SUCCESS) return recovered;
  Device::Reset();
  lastIndex = -1;
  nextIndex = GetSamplesPerRec();
  ResetZero();

  uint32_t meterSerial = 0;
  uint32_t scratch = 0;
  // Some buffers report two configuration words.
  uint32_t info[2] = {};
  if (synced && frameSerial == frameSerialAtSync && port) port->Restart();
  synced = false;
  int result = buffer->Sync(&meterSerial, &scratch, info);
  if (result != SUCCESS) return result;
  synced = true;
  frameSerialAtSync = frameSerial;
  serial = meterSerial;
  configInfo[0] = static_cast<int32_t>(info[0]);
  configInfo[1] = static_cast<int32_t>(info[1]);

  if (config->serialNum != serial) result = ERR_SERIAL_MISMATCH;
  GetTraceMap(traceMap);
  return result;
}

void Meter::ResetZero() {
  firstCounter = -1;
  counterWrap = 0;
}

int32_t Meter::ZeroBased(int32_t counter) {
  if (firstCounter < 0) {
    firstCounter = counter;
  } else if (counter < prevCounter) {
    // Modulo 2^32, as the time it feeds: a counter that steps back at every record (a meter gone
    // wrong) wraps at every record, and an unbounded sum would overflow in the end.
    counterWrap = static_cast<int64_t>((static_cast<uint64_t>(counterWrap) + CounterPeriod()) & 0xFFFFFFFFu);
  }
  prevCounter = counter;
  // Kept to 32 bits, as the time field holds.
  const uint32_t ticks = static_cast<uint32_t>(counter) + static_cast<uint32_t>(counterWrap) -
                         static_cast<uint32_t>(firstCounter);
  return static_cast<int32_t>(ticks * 10u);
}

int Meter::WriteConfig(FILE* file) { return config->WriteConfig(file); }
int Meter::ReadConfig(FILE* file) { return config->ReadConfig(file); }
int Meter::EditConfig(int& changed) { return config->EditConfig(this, &changed); }
int Meter::SaveConfig() { return config->SaveConfig(); }

int Meter::DataAvailable() {
  if (!buffer) return 0;
  // The records of the frame already decoded wait whatever the port holds, and a new frame is there as
  // soon as a frame's worth of records waits at the port. (Counting the records at the port against
  // the index in the current frame held the newest frame back until the next one came: a stop lost it.)
  if (nextIndex <= lastIndex) return 1;
  return buffer->LinesAvailable() >= GetSamplesPerRec() ? 1 : 0;
}

int Meter::BufNearFull() {
  if (!buffer) return 0;
  int size = buffer->BufferSize();
  if (size <= 0) return 0;
  return static_cast<double>(buffer->BytesAvailable()) / size > 0.75 ? 1 : 0;
}

int Meter::ReadData(SourceLine& line) { return ReadRecord(line, true); }
int Meter::ReadUnCorrData(SourceLine& line) { return ReadRecord(line, false); }

int Meter::CurrentRecord(const RefRecord*& ref, const DataRecord*& rec) {
  if (!buffer) return ERR_NOT_CONNECTED;
  if (lastIndex < nextIndex) {
    int32_t last = lastIndex;
    int result = buffer->ReadRecord(&last);
    if (result != SUCCESS) return result;
    lastIndex = last;
    nextIndex = 0;
    ++frameSerial;
  }
  ref = buffer->GetRefp();
  rec = buffer->GetDatap(nextIndex);
  return SUCCESS;
}

int Meter::ReadRecord(SourceLine& line, bool corrected) {
  if (!buffer) return ERR_NOT_CONNECTED;
  int n = GetInTraceCount();
  // A record narrower than the meter's output would be written past its end.
  if (n < 0 || line.Capacity() < n || line.Capacity() < GetTraceCount()) return ERR_BAD_ARGUMENT;

  const RefRecord* ref = nullptr;
  const DataRecord* rec = nullptr;
  if (int result = CurrentRecord(ref, rec); result != SUCCESS) return result;
  status = ref->status;
  sampleRate = ref->sampleRate;
  depth = config->depthScale * ref->depthCounts;
  if (corrected) depth += config->depthOffset;

  line.status = rec->status;
  line.depth = depth;
  // Only the first record of a frame carries the auxiliary text.
  line.text[0] = '\0';
  if (rec->status == SUCCESS) {
    line.time = ZeroBased(rec->counter);
    line.intTemp = ref->intTemp;
    line.extTemp = ref->extTemp;
    line.sampleRate = ref->sampleRate;
    if (corrected) {
      ComputeAbsorb(n, line.values.data(), rec->values, ref->intTemp, ref->refValues, traceMap);
      if (nextIndex == 0) {
        char* cursor = line.text;
        const char* end = line.text + sizeof line.text;
        // "%.2lf\t%.1lf\t%.2lf\t%.2lf": internal temperature, sample rate, depth, external temperature.
        cursor = AppendFixed(cursor, end, ref->intTemp, 2);
        cursor = AppendFixed(AppendTab(cursor, end), end, ref->sampleRate, 1);
        cursor = AppendFixed(AppendTab(cursor, end), end, depth, 2);
        cursor = AppendFixed(AppendTab(cursor, end), end, ref->extTemp, 2);
        WriteRefs(*ref, cursor, end);
      }
    } else {
      ComputeUnCorrAbsorb(n, line.values.data(), rec->values, ref->intTemp, ref->refValues, traceMap);
    }
  }
  ++nextIndex;
  return SUCCESS;
}

int Meter::GetSamplesPerRec() { return METER_ERR_SAMPLES_PER_REC; }
uint32_t Meter::GetSerialnum() { return serial; }
double Meter::GetSampleRate() { return sampleRate; }
int Meter::HasDepth() { return config->depthScale != 0.0 ? 1 : 0; }
double Meter::GetDepth() { return depth; }

int Meter::GetID(std::string& text) {
  text = config->id;
  return SUCCESS;
}

int Meter::GetTraceMap(int*) { return METER_ERR_IN_TRACE_COUNT; }

int Meter::GetConfigInfo(int* info) {
  std::memcpy(info, configInfo, sizeof configInfo);
  return SUCCESS;
}

int Meter::GetPort(DPort*& out) {
  out = port.get();
  return SUCCESS;
}

int Meter::SetPort(std::unique_ptr<DPort>& newPort) {
  if (!buffer) return ERR_NOT_CONNECTED;
  if (!newPort) return ERR_BAD_ARGUMENT;
  // The buffer keeps a pointer to its port, so it is rebuilt on the new one before the old port goes.
  std::unique_ptr<DataBuffer> newBuffer;
  NewBuffer(newBuffer, newPort.get());
  if (!newBuffer) return ERR_OUT_OF_MEMORY;
  DisposeBuffer(buffer);
  buffer = std::move(newBuffer);
  DropPort();
  port = std::move(newPort);
  lastIndex = -1;
  int samples = GetSamplesPerRec();
  nextIndex = samples > 0 ? samples : 0;
  return SUCCESS;
}

bool Meter::LineFailed() { return port && port->BytesAvail() < 0; }

int Meter::ReopenPort() {
  if (!buffer || !port) return ERR_NOT_CONNECTED;
  port->Close();
  // The buffer keeps reading from the same port object, and still hands out the records of the
  // frame it decoded last.
  return port->Open(config->baudRate);
}

int Meter::RecoverLine() { return LineFailed() ? ReopenPort() : SUCCESS; }

int Meter::HasExtTemp() { return 0; }
int Meter::GetStatus() { return status; }
int Meter::Diagnostics() { return METER_ERR_DIAGNOSTICS; }
int Meter::HasDiagnostics() { return 0; }

int Meter::WriteRefs(const RefRecord& ref, char*& cursor, const char* end) {
  int n = GetInTraceCount();
  for (int i = 0; i < n && cursor < end - 1; ++i) cursor = AppendFixed(AppendTab(cursor, end), end, ref.refValues[i], 5);
  return 0;
}

int Meter::NewConfig() {
  int traces = GetTraceCount();
  if (traces < 0) return traces;
  int inTraces = GetInTraceCount();
  if (inTraces < 0) return inTraces;
  return MeterConfig::New(config, traces, inTraces);
}

void Meter::ComputeAbsorb(int n, double out[], const double signal[], double T, const double reference[],
                          const int32_t map[]) {
  const MeterConfig* frameConfig = GetConfig();
  if (!frameConfig) return;
  // The corrections hold for a frame: one temperature, and a configuration that is not read again in
  // the middle of a frame.
  if (absorbFrameSerial != frameSerial || !absorbFrame.PreparedFor(*frameConfig, n, T)) {
    absorbFrame.Prepare(*frameConfig, n, T);
    absorbFrameSerial = frameSerial;
  }
  absorbFrame.Compute(*frameConfig, n, out, signal, reference, map);
}

void Meter::ComputeUnCorrAbsorb(int n, double out[], const double signal[], double T, const double reference[],
                                const int32_t map[]) {
  if (const MeterConfig* frameConfig = GetConfig())
    ::ComputeUnCorrAbsorb(*frameConfig, n, out, signal, T, reference, map);
}

int Meter::GetRefLineLen() { return METER_ERR_REF_LINE_LEN; }
int Meter::GetDataLineLen() { return METER_ERR_DATA_LINE_LEN; }

int Meter::ReadRefs(double* values) {
  if (!buffer) return ERR_NOT_CONNECTED;
  const RefRecord* ref = buffer->GetRefp();
  int n = GetInTraceCount();
  for (int i = 0; i < n; ++i) values[i] = ref->refValues[i];
  return SUCCESS;
}

int Meter::NewBuffer(std::unique_ptr<DataBuffer>& out, DPort*) {
  out.reset();
  return SUCCESS;
}

void Meter::DisposeBuffer(std::unique_ptr<DataBuffer>&) {}

int Meter::MakeBinBuffer(std::unique_ptr<DataBuffer>& out, DPort* on, int valueCount, int recordCount) {
  out.reset();
  return BinBuffer_New(out, on, valueCount, recordCount);
}

int Meter::FillTraceMap(int* map, const int32_t* entries, int count) {
  for (int i = 0; i < kMaxTraces; ++i) map[i] = i < count ? entries[i] : 0;
  return count;
}
