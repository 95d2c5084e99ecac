// The configuration editor of the a/c meters and their calibrations in a reference medium (pure
// water). The dialog edits a working copy; only OK copies it back, so Cancel leaves the meter's
// configuration exactly as it was.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/colors.h"
#include "core/device_types.h"
#include "core/error.h"
#include "core/main_panel.h"
#include "core/source_line.h"
#include "core/status.h"
#include "files/config_dialog.h"
#include "files/meter_config.h"
#include "input/bin_buffer.h"
#include "input/data_buffer.h"
#include "input/meter.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

constexpr int kDepthSamples = 5;
constexpr int kMaxLostRecords = 5;

class ConfigEditor {
 public:
  // A configuration never read has no trace table: the dialog edits the common fields only then.
  ConfigEditor(MeterConfig& work, Meter* meter, int panel)
      : work_(work), meter_(meter), panel_(panel), count_(work.traces ? work.traceCount : 0) {}

  void Fill() {
    ClearListCtrl(panel_, CONFIGPANEL_TRACES);
    for (int i = 0; i < count_; ++i) InsertListItem(panel_, CONFIGPANEL_TRACES, -1, work_.traces[i].name, i);
    FillColorRing(panel_, CONFIGPANEL_COLOR);
    SetCtrlVal(panel_, CONFIGPANEL_ID, work_.id);
    SetCtrlVal(panel_, CONFIGPANEL_BAUD, work_.baudRate);
    SetCtrlVal(panel_, CONFIGPANEL_PATHLENGTH, work_.pathLength);
    SetCtrlVal(panel_, CONFIGPANEL_DEPTHOFFSET, work_.depthOffset);
    SetCtrlVal(panel_, CONFIGPANEL_DEPTHSCALE, work_.depthScale);
    typeCode_ = static_cast<int>(work_.serialNum >> 24);
    SetCtrlVal(panel_, CONFIGPANEL_TYPE, typeCode_);
    SetCtrlVal(panel_, CONFIGPANEL_UNIT, static_cast<int>(work_.serialNum & 0xFFFF));
    // Structure version 1 and later correct temperature with the bin table, which is not edited here.
    const int linear = work_.version == 0 ? 1 : 0;
    SetCtrlAttribute(panel_, CONFIGPANEL_REFTEMP, ATTR_VISIBLE, linear);
    SetCtrlAttribute(panel_, CONFIGPANEL_SLOPE, ATTR_VISIBLE, linear);
    SetAxisRange(panel_, CONFIGPANEL_PREVIEW, VAL_NO_CHANGE, 0, 0, VAL_MANUAL, 0, 60);
    if (count_ > 0) {
      SetCtrlIndex(panel_, CONFIGPANEL_TRACES, 0);
      Show(0);
    }
  }

  // Runs the dialog until OK (with a type that fits the trace count) or Cancel; true after OK.
  bool Run() {
    for (;;) {
      int eventPanel = 0;
      int control = 0;
      const bool event = GetUserEvent(0, &eventPanel, &control) != 0;
      int selected = shown_;
      if (count_ > 0 && GetCtrlIndex(panel_, CONFIGPANEL_TRACES, &selected) < 0) selected = shown_;
      if (selected < 0 || selected >= count_) selected = shown_;  // a list without a current item
      if (!event && selected == shown_) {
        WaitForEvents(0.05);
        continue;
      }
      if (count_ > 0) {
        Store(shown_);
        Show(selected);
      }
      if (!event || eventPanel != panel_) continue;
      switch (control) {
        case CONFIGPANEL_NAME:
        case CONFIGPANEL_COLOR:
          Store(selected);
          break;
        case CONFIGPANEL_OK:
          if (Accept()) return true;
          break;
        case CONFIGPANEL_CANCEL:
          return false;
        case CONFIGPANEL_ZERODEPTH:
          ZeroDepth();
          break;
        case CONFIGPANEL_CALIBRATE:
          RunCalibration();
          break;
        case CONFIGPANEL_ZEROOFFSETS:
          ZeroOffsets();
          break;
        default:
          break;
      }
    }
  }

 private:
  // The edit fields into trace `index`.
  void Store(int index) {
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
  void Show(int index) {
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

  bool Accept() {
    GetCtrlVal(panel_, CONFIGPANEL_ID, work_.id, sizeof work_.id);
    int baud = 0;
    GetCtrlVal(panel_, CONFIGPANEL_BAUD, &baud);
    GetCtrlVal(panel_, CONFIGPANEL_PATHLENGTH, &work_.pathLength);
    GetCtrlVal(panel_, CONFIGPANEL_DEPTHOFFSET, &work_.depthOffset);
    GetCtrlVal(panel_, CONFIGPANEL_DEPTHSCALE, &work_.depthScale);
    int unit = 0;
    GetCtrlVal(panel_, CONFIGPANEL_UNIT, &unit);
    work_.baudRate = baud;
    work_.serialNum = (static_cast<uint32_t>(typeCode_) << 24) | (static_cast<uint32_t>(unit) & 0xFFFFu);

    // A line speed the file reader refuses would make the saved file unreadable.
    if (!IsValidBaudRate(baud)) {
      ShowDialogError(panel_, RS232_ERR_INVALID_BAUD, nullptr);
      return false;
    }
    const int count = DeviceTraceCount(typeCode_);
    if (count < 0) {
      ShowDialogError(panel_, count, nullptr);
      return false;
    }
    if (work_.traceCount != count && work_.inTraceCount != count) {
      ShowDialogError(panel_, 0, "Trace count is wrong for device type");
      return false;
    }
    return true;
  }

  void ZeroDepth() {
    SetMouseCursor(Cursor::Busy);
    GetCtrlVal(panel_, CONFIGPANEL_DEPTHSCALE, &work_.depthScale);
    DPort* port = nullptr;
    if (meter_) meter_->GetPort(port);
    const int status = work_.DepthCalibrate(meter_, meter_ ? meter_->GetSamplesPerRec() : 0, port, kDepthSamples);
    SetCtrlVal(panel_, CONFIGPANEL_DEPTHOFFSET, work_.depthOffset);
    SetMouseCursor(Cursor::Default);
    if (status != SUCCESS) ShowDialogError(panel_, status, nullptr);
  }

  void RunCalibration() {
    int samples = 0;
    int calibrateA = 0;
    int calibrateC = 0;
    GetCtrlVal(panel_, CONFIGPANEL_SAMPLES, &samples);
    GetCtrlVal(panel_, CONFIGPANEL_CALA, &calibrateA);
    GetCtrlVal(panel_, CONFIGPANEL_CALC, &calibrateC);
    if (!calibrateA && !calibrateC) return;
    SetMouseCursor(Cursor::Busy);
    RemovePopup(panel_);
    const int status = work_.Calibrate(meter_, samples, calibrateA, calibrateC);
    InstallPopup(panel_);
    if (shown_ >= 0 && shown_ < count_) SetCtrlVal(panel_, CONFIGPANEL_OFFSET, work_.traces[shown_].offset);
    SetMouseCursor(Cursor::Default);
    if (status != SUCCESS) ShowDialogError(panel_, status, nullptr);
  }

  void ZeroOffsets() {
    int zeroA = 0;
    int zeroC = 0;
    GetCtrlVal(panel_, CONFIGPANEL_CALA, &zeroA);
    GetCtrlVal(panel_, CONFIGPANEL_CALC, &zeroC);
    for (int i = 0; i < work_.inTraceCount && i < count_; ++i) {
      const char kind = work_.traces[i].name[0];
      if ((kind == 'a' && zeroA) || (kind == 'c' && zeroC)) {
        work_.traces[i].offset = 0.0;
        if (i == shown_) SetCtrlVal(panel_, CONFIGPANEL_OFFSET, 0.0);
      }
    }
  }

  MeterConfig& work_;
  Meter* meter_;
  int panel_;
  int count_;
  int shown_ = 0;
  int typeCode_ = 0;
};

}  // namespace

int MeterConfig::EditConfig(Meter* meter, int* changed) {
  if (changed) *changed = 0;
  std::unique_ptr<MeterConfig> work;
  int status = MeterConfig::New(work, traceCount, inTraceCount);
  if (status != SUCCESS) return status;
  status = CopyConfig(*work);
  if (status != SUCCESS) return status;

  const int panel = LoadPanel(MainPanelID, MakePathname(GetProjectDir(), "marsolt.uir"), CONFIGPANEL);
  if (panel < 0) return ERR_OUT_OF_MEMORY;

  ConfigEditor editor(*work, meter, panel);
  editor.Fill();
  InstallPopup(panel);
  const bool accepted = editor.Run();
  RemovePopup(panel);
  DiscardPanel(panel);

  if (!accepted) return ERR_CANCELLED;
  if (changed) *changed = CompConfig(*work) ? 0 : 1;
  work->auxCaps = auxCaps;
  return work->CopyConfig(*this);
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

  std::string message = "\n   Reading data from meter...\n   Sample";
  Message_Show(message.c_str());
  int status = SUCCESS;
  int lost = 0;
  for (int i = 0; i < sampleCount; ++i) {
    char item[32];
    std::snprintf(item, sizeof item, "%s %d", i == 0 ? "" : ",", i);
    message += item;
    Message_Update(message.c_str());

    int read;
    do {
      read = meter->ReadUnCorrData(*record);
      if (read == ERR_NO_DATA) ProcessSystemEvents();
    } while (read == ERR_NO_DATA);
    if (read != SUCCESS) {
      status = read;
      break;
    }
    if (record->status == ERR_RECORD_LOST && ++lost > kMaxLostRecords) {
      status = ERR_UNRECOGNIZED_DATA;
      break;
    }
    // A lost record still holds the previous record's values: they count again.
    for (int k = 0; k < inTraces; ++k) sums[static_cast<std::size_t>(k)] += record->values[static_cast<std::size_t>(k)];
  }
  Message_Hide();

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
  for (int i = 0; i < sampleCount && status == SUCCESS; ++i) {
    int read;
    do {
      read = buffer->ReadRecord(&lastIndex);
      if (read == ERR_NO_DATA) ProcessSystemEvents();
    } while (read == ERR_NO_DATA);
    status = read;
    if (status == SUCCESS) {
      const RefRecord* ref = buffer->GetRefp();
      status = ref->status;
      if (status == SUCCESS) sum += depthScale * ref->depthCounts;
    }
  }
  if (status == SUCCESS) depthOffset = -(sum / sampleCount);
  return status;
}
