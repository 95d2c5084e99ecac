// Meter: a serial absorption/attenuation meter. It reads its configuration file, opens its port,
// builds the model's record buffer, checks the meter's serial number against the configuration when
// reset, and turns each data record of each frame into one SourceLine of calibrated values with time
// stamp, temperatures, depth and sample rate. The models derive from it and supply the counts, the
// trace map, the buffer and the data-file class.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "core/status.h"
#include "files/meter_config.h"
#include "files/meter_file.h"
#include "input/compute_absorb.h"
#include "input/data_buffer.h"
#include "input/device.h"
#include "input/dport.h"

// Internal codes of the operations that every model provides.
constexpr int METER_ERR_REF_LINE_LEN = -10301;
constexpr int METER_ERR_DATA_LINE_LEN = -10302;
constexpr int METER_ERR_SAMPLES_PER_REC = -10303;
constexpr int METER_ERR_TRACE_COUNT = -10304;
constexpr int METER_ERR_IN_TRACE_COUNT = -10305;  // GetInTraceCount, GetTraceMap
constexpr int METER_ERR_NEW_DATA_FILE = -10306;
constexpr int METER_ERR_DIAGNOSTICS = -10307;

class Meter : public Device {
 public:
  // The serial-port type: a serial line, or a raw capture read in its place.
  static constexpr int kPortType = 0;
  static constexpr int kConfigInfoWords = 16;
  // The configuration class of the models (ZephylMeter has its own).
  using ConfigClass = MeterConfig;

  // Releases buffer, port and configuration file if the owner did not close the meter.
  ~Meter() override;

  int NewDataFile(std::unique_ptr<DataFile>& file, const std::string& path) override;
  int GetTraceCount() override;
  int GetInTraceCount() override;
  int GetPortType() override;
  int GetHeading(int index, std::string& text) override;
  int GetColors(int* colors) override;
  int GetWavelengths(double* wavelengths) override;
  // Reads the configuration; with a port name also opens the port and builds the buffer.
  int Open() override;
  // Without a buffer: releases the configuration file and returns ERR_NOT_CONNECTED.
  int Close() override;
  int Save() override;
  // Synchronises on the first frame and checks the meter's serial number (ERR_SERIAL_MISMATCH leaves
  // the meter usable).
  int Reset() override;
  int WriteConfig(FILE* file) override;
  int ReadConfig(FILE* file) override;
  int EditConfig(int& changed) override;
  int SaveConfig() override;
  int DataAvailable() override;
  // 1 when the port's input buffer is more than three quarters full.
  int BufNearFull() override;
  // One data record of the current frame; a new frame is read when the current one is used up.
  int ReadData(SourceLine& line) override;
  // As ReadData without the calibration offsets (and without the depth offset and the text).
  int ReadUnCorrData(SourceLine& line) override;
  int GetSamplesPerRec() override;
  uint32_t GetSerialnum() override;
  double GetSampleRate() override;
  int HasDepth() override;
  double GetDepth() override;
  int GetID(std::string& text) override;
  int GetTraceMap(int* map) override;
  int GetConfigInfo(int* info) override;
  int GetPort(DPort*& port) override;
  // Adopts `port` (already open) in place of the current one, which is closed and released; the
  // buffer is rebuilt on the new port and the next read starts a new frame. ERR_NOT_CONNECTED without
  // a buffer.
  int SetPort(std::unique_ptr<DPort>& port) override;
  // Whether the line has failed: its device went away, its far end hung up, or the port is closed.
  bool LineFailed();
  // Opens the port afresh on the same name and line speed, the old one closed first (a device that
  // came back, a far end that started again); the time base and the lost count go on. SUCCESS, the
  // port's open failure, or ERR_NOT_CONNECTED without a port.
  int ReopenPort();
  // Opens the port afresh when its line has failed (see LineFailed); SUCCESS when the line is usable.
  int RecoverLine();
  int HasExtTemp() override;
  int GetStatus() override;
  int Diagnostics() override;
  int HasDiagnostics() override;

  // Appends "\t%.5lf" for each of the first GetInTraceCount reference values at `cursor`, never
  // past `end` (one past the last usable character), and advances the cursor; 0.
  virtual int WriteRefs(const RefRecord& ref, char*& cursor, const char* end);
  // Makes the empty configuration for the model's trace counts.
  virtual int NewConfig();
  virtual void ComputeAbsorb(int n, double out[], const double signal[], double T, const double reference[],
                             const int32_t map[]);
  virtual void ComputeUnCorrAbsorb(int n, double out[], const double signal[], double T, const double reference[],
                                   const int32_t map[]);
  virtual int GetRefLineLen();
  virtual int GetDataLineLen();
  // The first GetInTraceCount reference values of the current frame into `values`.
  virtual int ReadRefs(double* values);
  // Builds the model's record buffer on `port` into `buffer` (left empty when it cannot be built).
  virtual int NewBuffer(std::unique_ptr<DataBuffer>& buffer, DPort* port);
  virtual void DisposeBuffer(std::unique_ptr<DataBuffer>& buffer);

  // The a/c models' configuration; null for a meter whose configuration is of another class.
  MeterConfig* GetConfig() { return dynamic_cast<MeterConfig*>(config.get()); }

  // The meter's own record counter of the last record read since the meter was reset, as its frame
  // carried it; -1 before the first. With the counter's period and how many units it counts a
  // second, a logger tells a counter that went on across a gap in the line from one that started again.
  int64_t LastCounter() const { return firstCounter < 0 ? -1 : prevCounter; }
  int64_t CounterRange() const { return CounterPeriod(); }
  // Units the counter advances a second: it is the meter's clock in 10 ms units.
  virtual double CounterRate() { return 100.0; }

 protected:
  Meter(const std::string& filename, const std::string& portname);

  // Makes a model's meter with its configuration: the pattern of every model's New.
  template <class M, class Owner>
  static int Create(std::unique_ptr<Owner>& meter, const std::string& filename, const std::string& portname);

  // The models' shared pieces: a binary-frame buffer for their counts, their trace map, and a data
  // file of their class carrying a copy of the configuration.
  int MakeBinBuffer(std::unique_ptr<DataBuffer>& out, DPort* on, int valueCount, int recordCount);
  static int FillTraceMap(int* map, const int32_t* entries, int count);
  template <class File>
  int MakeDataFile(std::unique_ptr<DataFile>& file, const std::string& path);

  // The frame's reference record and the data record to read next, a new frame taken from the
  // buffer first when the last one is used up. The caller advances nextIndex past the record.
  int CurrentRecord(const RefRecord*& ref, const DataRecord*& rec);

  // The record's time in milliseconds since the first record after Reset, following the 16-bit
  // counter through its wrap-arounds.
  int32_t ZeroBased(int32_t counter);
  void ResetZero();
  // Counter units after which the model's record counter starts again at 0.
  virtual int64_t CounterPeriod() const { return 65536; }

  std::unique_ptr<Config> config;
  int32_t lastIndex = 0;
  int32_t nextIndex = 0;
  std::unique_ptr<DataBuffer> buffer;
  std::unique_ptr<DPort> port;
  int32_t prevCounter = 0;
  int32_t firstCounter = 0;
  int64_t counterWrap = 0;
  int32_t status = 0;
  uint32_t serial = 0;
  double sampleRate = 0.0;
  double depth = 0.0;
  int32_t traceMap[kMaxTraces] = {};
  int32_t configInfo[kConfigInfoWords] = {};

 private:
  // The steps ReadData and ReadUnCorrData share; `corrected` selects the calibrated form.
  int ReadRecord(SourceLine& line, bool corrected);

  // The temperature corrections of the frame being read, prepared by ComputeAbsorb on a frame's first
  // record: every frame read from the buffer counts one on frameSerial.
  AbsorbFrame absorbFrame;
  uint32_t frameSerial = 0;
  // frameSerial at the end of the last successful Reset; a Reset with no frame read since then syncs
  // on the same frame again (a replayed capture does not skip one more frame for each Reset).
  bool synced = false;
  uint32_t frameSerialAtSync = 0;
  uint32_t absorbFrameSerial = UINT32_MAX;
  // Closes and releases the port.
  void DropPort();
};

template <class M, class Owner>
int Meter::Create(std::unique_ptr<Owner>& meter, const std::string& filename, const std::string& portname) {
  meter.reset();
  std::unique_ptr<M> made(new (std::nothrow) M(filename, portname));
  if (!made) return ERR_OUT_OF_MEMORY;
  // The configuration needs the model's trace counts, which the constructor cannot ask for.
  int result = made->NewConfig();
  if (result != SUCCESS) return result;
  meter = std::move(made);
  return SUCCESS;
}

template <class File>
int Meter::MakeDataFile(std::unique_ptr<DataFile>& file, const std::string& path) {
  file.reset();
  std::unique_ptr<File> made;
  int result = File::New(made, path, "");
  if (result != SUCCESS) return result;
  result = config->CopyConfig(*made->GetConfig());
  if (result != SUCCESS) return result;
  file = std::move(made);
  return SUCCESS;
}
