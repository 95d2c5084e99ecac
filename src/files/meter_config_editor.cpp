// The configuration editor of the a/c meters and their calibrations in a reference medium (pure
// water). The dialog edits a working copy; only OK copies it back, so Cancel leaves the meter's
// configuration exactly as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/source_line.h"
#include "core/status.h"
#include "files/calibration_records.h"
#include "files/config_dialog.h"
#include "files/meter_config.h"
#include "input/bin_buffer.h"
#include "input/data_buffer.h"
#include "input/meter.h"
#include "marsolt_uir.h"
#include "platform/platform.h"

namespace {

constexpr int kDepthSamples = 5;

constexpr ConfigDialogControls kControls = CONFIG_DIALOG_CONTROLS(CONFIGPANEL);
// The calibrations themselves report a meter without a port.
constexpr ConfigDialogTraits kTraits = {0xFFFFu, true, false};

class ConfigEditor : public ConfigDialog {
 public:
  // A configuration never read has no trace table: the dialog edits the common fields only then.
  ConfigEditor(MeterConfig& work, Meter* meter, int panel)
      : ConfigDialog(work, meter, panel, kControls, kTraits, work.traces ? work.traceCount : 0), work_(work) {}

 private:
  const char* Label(int index) const override { return work_.traces[index].name; }

  void FillFields() override {
    SetCtrlVal(panel_, CONFIGPANEL_DEPTHSCALE, work_.depthScale);
    typeCode_ = static_cast<int>(work_.serialNum >> 24);
    // Structure version 1 and later correct temperature with the bin table, which is not edited here.
    const int linear = work_.version == 0 ? 1 : 0;
    SetCtrlAttribute(panel_, CONFIGPANEL_REFTEMP, ATTR_VISIBLE, linear);
    SetCtrlAttribute(panel_, CONFIGPANEL_SLOPE, ATTR_VISIBLE, linear);
  }

  void ReadFields() override { GetCtrlVal(panel_, CONFIGPANEL_DEPTHSCALE, &work_.depthScale); }

  // The type is not edited here: the file's own stays.
  int ChosenType() const override { return typeCode_; }

  bool TraceCountFits(int, int traceCount) const override {
    return work_.traceCount == traceCount || work_.inTraceCount == traceCount;
  }

  // The edit fields into trace `index`.
  void Store(int index) override {
    if (index < 0 || index >= count_) return;
    TraceInfo& trace = work_.traces[index];
    char name[TraceInfo::kNameSize] = {};
    GetCtrlVal(panel_, CONFIGPANEL_NAME, name, sizeof name);
    // A name is one word in the file: a blank would split the trace line when it is read back.
    name[std::strcspn(name, " \t\r\n;")] = '\0';
    if (name[0] != '\0' && std::strcmp(name, trace.name) != 0) {
      std::memcpy(trace.name, name, sizeof name);
      trace.wavelength = WavelengthOfName(trace.name);
      ReplaceListItem(panel_, CONFIGPANEL_TRACES, index, trace.name, index);
    }
    GetCtrlVal(panel_, CONFIGPANEL_OFFSET, &trace.offset);
    ReadColor(panel_, CONFIGPANEL_COLOR, &trace.color);
    if (work_.version == 0) {
      GetCtrlVal(panel_, CONFIGPANEL_REFTEMP, &trace.refTemp);
      GetCtrlVal(panel_, CONFIGPANEL_SLOPE, &trace.tempSlope);
    }
  }

  // Trace `index` into the edit fields and the colour preview.
  void Show(int index) override {
    if (index < 0 || index >= count_) return;
    const TraceInfo& trace = work_.traces[index];
    SetCtrlVal(panel_, CONFIGPANEL_NAME, trace.name);
    SetCtrlVal(panel_, CONFIGPANEL_OFFSET, trace.offset);
    if (work_.version == 0) {
      SetCtrlVal(panel_, CONFIGPANEL_REFTEMP, trace.refTemp);
      SetCtrlVal(panel_, CONFIGPANEL_SLOPE, trace.tempSlope);
    }
    PlotPreview(panel_, CONFIGPANEL_PREVIEW, ShowColor(panel_, CONFIGPANEL_COLOR, trace.color));
    shown_ = index;
  }

  int CalibrateDepth() override {
    GetCtrlVal(panel_, CONFIGPANEL_DEPTHSCALE, &work_.depthScale);
    return work_.DepthCalibrate(meter_, meter_ ? meter_->GetSamplesPerRec() : 0, Port(), kDepthSamples);
  }

  int CalibrateOffsets(int samples, int calibrateA, int calibrateC) override {
    return work_.Calibrate(meter_, samples, calibrateA, calibrateC);
  }

  void ShowOffsets(int index) override { SetCtrlVal(panel_, CONFIGPANEL_OFFSET, work_.traces[index].offset); }

  void ClearOffsets(int zeroA, int zeroC) override {
    for (int i = 0; i < work_.inTraceCount && i < count_; ++i) {
      const char kind = work_.traces[i].name[0];
      if ((kind == 'a' && zeroA) || (kind == 'c' && zeroC)) {
        work_.traces[i].offset = 0.0;
        if (i == shown_) SetCtrlVal(panel_, CONFIGPANEL_OFFSET, 0.0);
      }
    }
  }

  MeterConfig& work_;
  int typeCode_ = 0;
};

}  // namespace

int MeterConfig::EditConfig(Meter* meter, int* changed) {
  return EditWorkingCopy(
      *this, changed, CONFIGPANEL, [meter](MeterConfig& work, int panel) { return ConfigEditor(work, meter, panel); },
      [this](MeterConfig& work) { work.auxCaps = auxCaps; });
}

int MeterConfig::Calibrate(Meter* meter, int sampleCount, int calibrateA, int calibrateC) {
  if (!meter) return ERR_BAD_ARGUMENT;
  DPort* port = nullptr;
  meter->GetPort(port);
  if (!port) return ERR_NOT_CONNECTED;
  if (sampleCount < 1 || !traces) return ERR_BAD_ARGUMENT;

  const int inTraces = std::min(inTraceCount, traceCount);
  std::unique_ptr<SourceLine> record = SourceLine_New(std::max(meter->GetTraceCount(), inTraces));
  if (!record) return ERR_OUT_OF_MEMORY;
  std::vector<double> sums(static_cast<std::size_t>(std::max(inTraces, 0)), 0.0);

  // A lost record still holds the previous record's values: they count again.
  const int status = ReadCalibrationRecords(*meter, *record, sampleCount, WhileWaiting::ProcessEvents, [&] {
    for (int k = 0; k < inTraces; ++k) sums[static_cast<std::size_t>(k)] += record->values[static_cast<std::size_t>(k)];
  });

  if (status == SUCCESS) {
    for (int k = 0; k < inTraces; ++k) {
      const char kind = traces[k].name[0];
      if ((kind == 'a' && calibrateA) || (kind == 'c' && calibrateC)) {
        traces[k].offset = -(sums[static_cast<std::size_t>(k)] / sampleCount);
      }
    }
  }
  return status;
}

int MeterConfig::DepthCalibrate(Meter*, int samplesPerRecord, DPort* port, int sampleCount) {
  if (!port) return ERR_NOT_CONNECTED;
  if (sampleCount < 1) return ERR_BAD_ARGUMENT;
  std::unique_ptr<DataBuffer> buffer;
  int status = BinBuffer_New(buffer, port, inTraceCount, samplesPerRecord);
  if (status != SUCCESS) return status;
  if (!buffer) return ERR_OUT_OF_MEMORY;

  int32_t lastIndex = -1;
  double sum = 0.0;
  int taken = 0;
  int lost = 0;
  while (taken < sampleCount && status == SUCCESS) {
    status = WaitForRecord(WhileWaiting::ProcessEvents, [&] { return buffer->ReadRecord(&lastIndex); });
    if (status != SUCCESS) break;
    // A rejected frame carries no depth of its own (the header part is the last good frame's, or none
    // at all): it does not count, up to the calibration's limit of losses.
    if (buffer->GetDatap(0)->status == ERR_RECORD_LOST) {
      if (++lost > kCalibrationMaxLost) status = ERR_UNRECOGNIZED_DATA;
      continue;
    }
    const RefRecord* ref = buffer->GetRefp();
    status = ref->status;
    if (status == SUCCESS) sum += depthScale * ref->depthCounts;
    ++taken;
  }
  if (status == SUCCESS) depthOffset = -(sum / sampleCount);
  return status;
}
