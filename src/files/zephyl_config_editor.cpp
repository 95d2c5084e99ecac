// The configuration editor of the hyperspectral meter: the common fields, per wavelength its name,
// c and a offsets and colour, the calibrations in a reference medium, and Set parameters, which changes
// the wavelength count and line speed inside the meter itself at once. The dialog edits a working copy;
// only OK copies it back, so Cancel leaves the meter's configuration exactly as it was.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/colors.h"
#include "core/device_types.h"
#include "core/main_panel.h"
#include "core/status.h"
#include "files/config_dialog.h"
#include "files/meter_config.h"
#include "files/zephyl_meter_config.h"
#include "input/meter.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

constexpr int kDepthSamples = 5;
constexpr int kAllWavelengths = 100;
// The wavelength counts the meter can send, in the order of its skip values 1 to 4.
constexpr int kWavelengthCounts[4] = {100, 50, 33, 25};
constexpr uint32_t kUnitMask = 0xFFFFFFu;

int WavelengthCountOfSkip(int skip) { return skip >= 1 && skip <= 4 ? kWavelengthCounts[skip - 1] : kAllWavelengths; }

class ZephylConfigEditor {
 public:
  // A configuration never read has no records: the dialog edits the common fields only then.
  ZephylConfigEditor(ZephylMeterConfig& work, Meter* meter, int panel, int meterSkip)
      : work_(work), meter_(meter), panel_(panel), count_(work.traces ? work.inTraceCount : 0), meterSkip_(meterSkip) {}

  void Fill() {
    ClearListCtrl(panel_, ZCONFIGPANEL_TRACES);
    for (int i = 0; i < count_; ++i) InsertListItem(panel_, ZCONFIGPANEL_TRACES, -1, Label(i), i);
    FillColorRing(panel_, ZCONFIGPANEL_COLOR);
    ClearListCtrl(panel_, ZCONFIGPANEL_WAVELENGTHS);
    for (int count : kWavelengthCounts) {
      InsertListItem(panel_, ZCONFIGPANEL_WAVELENGTHS, -1, std::to_string(count).c_str(), count);
    }
    SetCtrlVal(panel_, ZCONFIGPANEL_WAVELENGTHS, WavelengthCountOfSkip(meterSkip_));
    SetCtrlVal(panel_, ZCONFIGPANEL_ID, work_.id);
    SetCtrlVal(panel_, ZCONFIGPANEL_BAUD, work_.baudRate);
    SetCtrlVal(panel_, ZCONFIGPANEL_PATHLENGTH, work_.pathLength);
    SetCtrlVal(panel_, ZCONFIGPANEL_DEPTHOFFSET, work_.depthOffset);
    SetCtrlVal(panel_, ZCONFIGPANEL_TYPE, static_cast<int>(work_.serialNum >> 24));
    SetCtrlVal(panel_, ZCONFIGPANEL_UNIT, static_cast<int>(work_.serialNum & kUnitMask));
    SetAxisRange(panel_, ZCONFIGPANEL_PREVIEW, VAL_NO_CHANGE, 0, 0, VAL_MANUAL, 0, 60);
    if (count_ > 0) {
      SetCtrlIndex(panel_, ZCONFIGPANEL_TRACES, 0);
      Show(0);
    }
  }

  // Runs the dialog until OK (with a type that fits the trace counts) or Cancel; true after OK.
  bool Run() {
    for (;;) {
      int eventPanel = 0;
      int control = 0;
      const bool event = GetUserEvent(0, &eventPanel, &control) != 0;
      int selected = shown_;
      if (count_ > 0 && GetCtrlIndex(panel_, ZCONFIGPANEL_TRACES, &selected) < 0) selected = shown_;
      if (selected < 0 || selected >= count_) selected = shown_;
      if (!event && selected == shown_) {
        WaitForEvents(0.05);
        continue;
      }
      if (count_ > 0) {
        Store(shown_);
        if (selected != shown_) Show(selected);
      }
      if (!event || eventPanel != panel_) continue;
      switch (control) {
        case ZCONFIGPANEL_NAME:
          Store(selected);
          break;
        case ZCONFIGPANEL_COLOR:
          Store(selected);
          if (selected >= 0 && selected < count_) {
            PlotPreview(panel_, ZCONFIGPANEL_PREVIEW,
                        static_cast<int>(OrvaneColorToRGB[work_.traces[selected].color & 0xFF]));
          }
          break;
        case ZCONFIGPANEL_OK:
          if (Accept()) return true;
          break;
        case ZCONFIGPANEL_CANCEL:
          return false;
        case ZCONFIGPANEL_ZERODEPTH:
          ZeroDepth();
          break;
        case ZCONFIGPANEL_CALIBRATE:
          RunCalibration();
          break;
        case ZCONFIGPANEL_ZEROOFFSETS:
          ZeroOffsets();
          break;
        case ZCONFIGPANEL_SETPARAMS:
          SetParams();
          break;
        default:
          break;
      }
    }
  }

 private:
  // The list shows a record's name without its placeholder character.
  const char* Label(int index) const { return work_.traces[index].name[0] ? work_.traces[index].name + 1 : ""; }

  // The edit fields into record `index` (and the colour of its a trace).
  void Store(int index) {
    if (index < 0 || index >= count_) return;
    ZephylTraceInfo& record = work_.traces[index];
    char text[ZephylTraceInfo::kNameSize] = {};
    // The placeholder stays: the text after it has room for 14 characters.
    GetCtrlVal(panel_, ZCONFIGPANEL_NAME, text, sizeof text - 1);
    // A name is one word in the file: a blank would split the record's line when it is read back.
    text[std::strcspn(text, " \t\r\n;")] = '\0';
    if (text[0] != '\0' && record.name[0] != '\0' && std::strcmp(text, record.name + 1) != 0) {
      std::memcpy(record.name + 1, text, std::strlen(text) + 1);
      record.wavelength = WavelengthOfName(record.name);
      if (work_.inTraceCount + index < work_.traceCount) {
        work_.traces[work_.inTraceCount + index].wavelength = record.wavelength;
      }
      ReplaceListItem(panel_, ZCONFIGPANEL_TRACES, index, Label(index), index);
    }
    GetCtrlVal(panel_, ZCONFIGPANEL_COFFSET, &record.cOffset);
    GetCtrlVal(panel_, ZCONFIGPANEL_AOFFSET, &record.aOffset);
    int color = record.color;
    if (ReadColor(panel_, ZCONFIGPANEL_COLOR, &color)) {
      record.color = color;
      // The a trace of the wavelength is drawn in the shade 128 numbers on, as the file reader sets it.
      if (work_.inTraceCount + index < work_.traceCount) work_.traces[work_.inTraceCount + index].color = color + 128;
    }
  }

  // Record `index` into the edit fields and the colour preview.
  void Show(int index) {
    if (index < 0 || index >= count_) return;
    const ZephylTraceInfo& record = work_.traces[index];
    SetCtrlVal(panel_, ZCONFIGPANEL_NAME, Label(index));
    SetCtrlVal(panel_, ZCONFIGPANEL_COFFSET, record.cOffset);
    SetCtrlVal(panel_, ZCONFIGPANEL_AOFFSET, record.aOffset);
    PlotPreview(panel_, ZCONFIGPANEL_PREVIEW, ShowColor(panel_, ZCONFIGPANEL_COLOR, record.color));
    shown_ = index;
  }

  bool Accept() {
    GetCtrlVal(panel_, ZCONFIGPANEL_ID, work_.id, sizeof work_.id);
    int baud = 0;
    GetCtrlVal(panel_, ZCONFIGPANEL_BAUD, &baud);
    GetCtrlVal(panel_, ZCONFIGPANEL_PATHLENGTH, &work_.pathLength);
    GetCtrlVal(panel_, ZCONFIGPANEL_DEPTHOFFSET, &work_.depthOffset);
    int unit = 0;
    int type = 0;
    GetCtrlVal(panel_, ZCONFIGPANEL_UNIT, &unit);
    GetCtrlVal(panel_, ZCONFIGPANEL_TYPE, &type);
    work_.baudRate = baud;
    work_.serialNum = (static_cast<uint32_t>(type & 0xFF) << 24) | (static_cast<uint32_t>(unit) & kUnitMask);

    // A line speed the file reader refuses would make the saved file unreadable.
    if (!IsValidBaudRate(baud)) {
      ShowDialogError(panel_, RS232_ERR_INVALID_BAUD, nullptr);
      return false;
    }
    const int traces = DeviceTraceCount(type);
    if (traces < 0) {
      ShowDialogError(panel_, traces, nullptr);
      return false;
    }
    if (work_.traceCount != traces && work_.inTraceCount != DeviceInTraceCount(type)) {
      ShowDialogError(panel_, 0, "Trace count is wrong for device type");
      return false;
    }
    return true;
  }

  DPort* Port() const {
    DPort* port = nullptr;
    if (meter_) meter_->GetPort(port);
    return port;
  }

  void ZeroDepth() {
    DPort* port = Port();
    if (!port) {
      ShowDialogError(panel_, ERR_NOT_CONNECTED, nullptr);
      return;
    }
    SetMouseCursor(Cursor::Busy);
    const int status = work_.DepthCalibrate(port, kDepthSamples);
    SetCtrlVal(panel_, ZCONFIGPANEL_DEPTHOFFSET, work_.depthOffset);
    SetMouseCursor(Cursor::Default);
    if (status != SUCCESS) ShowDialogError(panel_, status, nullptr);
  }

  void RunCalibration() {
    int samples = 0;
    int calibrateA = 0;
    int calibrateC = 0;
    GetCtrlVal(panel_, ZCONFIGPANEL_SAMPLES, &samples);
    GetCtrlVal(panel_, ZCONFIGPANEL_CALA, &calibrateA);
    GetCtrlVal(panel_, ZCONFIGPANEL_CALC, &calibrateC);
    if (!calibrateA && !calibrateC) return;
    if (!Port()) {
      ShowDialogError(panel_, ERR_NOT_CONNECTED, nullptr);
      return;
    }
    int traceMap[ZephylMeterConfig::kMaxTraces] = {};
    meter_->GetTraceMap(traceMap);
    SetMouseCursor(Cursor::Busy);
    RemovePopup(panel_);
    const int status = work_.Calibrate(meter_, samples, calibrateA, calibrateC, traceMap);
    InstallPopup(panel_);
    if (shown_ >= 0 && shown_ < count_) {
      SetCtrlVal(panel_, ZCONFIGPANEL_COFFSET, work_.traces[shown_].cOffset);
      SetCtrlVal(panel_, ZCONFIGPANEL_AOFFSET, work_.traces[shown_].aOffset);
    }
    SetMouseCursor(Cursor::Default);
    if (status != SUCCESS) ShowDialogError(panel_, status, nullptr);
  }

  void ZeroOffsets() {
    int zeroA = 0;
    int zeroC = 0;
    GetCtrlVal(panel_, ZCONFIGPANEL_CALA, &zeroA);
    GetCtrlVal(panel_, ZCONFIGPANEL_CALC, &zeroC);
    for (int i = 0; i < count_; ++i) {
      if (zeroA) work_.traces[i].aOffset = 0.0;
      if (zeroC) work_.traces[i].cOffset = 0.0;
    }
    if (zeroA) SetCtrlVal(panel_, ZCONFIGPANEL_AOFFSET, 0.0);
    if (zeroC) SetCtrlVal(panel_, ZCONFIGPANEL_COFFSET, 0.0);
  }

  // Sends the wavelength count and line speed to the meter at once; the working copy takes the new
  // skip (and keeps it only when the meter took it).
  void SetParams() {
    const std::string question = std::string("You are about to change the configuration of the hardware.\n") +
                                 "Are you sure you want to do this?\n\n" +
                                 "Also, if you are using an RS485 connection this action will fail.\n\n" +
                                 "Do you want to continue?";
    if (ConfirmPopup("", question.c_str()) != 1) return;
    DPort* port = Port();
    if (!port) {
      ShowDialogError(panel_, ERR_NOT_CONNECTED, nullptr);
      return;
    }
    SetMouseCursor(Cursor::Busy);
    int wavelengths = kAllWavelengths;
    GetCtrlVal(panel_, ZCONFIGPANEL_WAVELENGTHS, &wavelengths);
    if (wavelengths < 1) wavelengths = kAllWavelengths;
    int baud = 0;
    GetCtrlVal(panel_, ZCONFIGPANEL_BAUD, &baud);
    work_.baudRate = baud;
    const int8_t oldSkip = work_.skip;
    work_.skip = static_cast<int8_t>(kAllWavelengths / wavelengths);
    const int status = work_.SetParams(port, wavelengths, work_.baudRate);
    SetMouseCursor(Cursor::Default);
    if (status != SUCCESS) {
      ShowDialogError(panel_, status, nullptr);
      work_.skip = oldSkip;
    }
  }

  ZephylMeterConfig& work_;
  Meter* meter_;
  int panel_;
  int count_;
  int meterSkip_;
  int shown_ = 0;
};

}  // namespace

int ZephylMeterConfig::EditConfig(Meter* meter, int* changed) {
  if (changed) *changed = 0;
  std::unique_ptr<ZephylMeterConfig> work;
  int status = ZephylMeterConfig::New(work, traceCount, inTraceCount);
  if (status != SUCCESS) return status;
  status = CopyConfig(*work);
  if (status != SUCCESS) return status;

  // The skip the meter itself reported at its last reset; a meter that has not been reset (or has no
  // port) reports none, and the configuration's own stands in. It is kept aside rather than written
  // into this configuration, so that Cancel leaves the configuration as it was.
  int meterSkip = skip;
  if (meter) {
    int info[Meter::kConfigInfoWords] = {};
    meter->GetConfigInfo(info);
    if (info[0] >= 1 && info[0] <= 4) meterSkip = info[0];
  }

  const int panel = LoadPanel(MainPanelID, MakePathname(GetProjectDir(), "marsolt.uir"), ZCONFIGPANEL);
  if (panel < 0) return ERR_OUT_OF_MEMORY;

  ZephylConfigEditor editor(*work, meter, panel, meterSkip);
  editor.Fill();
  InstallPopup(panel);
  const bool accepted = editor.Run();
  RemovePopup(panel);
  DiscardPanel(panel);

  if (!accepted) return ERR_CANCELLED;
  if (changed) *changed = CompConfig(*work) ? 0 : 1;
  // Offsets calibrated at one spacing of the wavelengths do not cover the wavelengths of another.
  if (work->skip > 0 && meterSkip > 0 && work->skip % meterSkip != 0) {
    GenericMessagePopup("Warning - Calibration in question",
                        "Some traces may be not correctly calibrated.\nYou may want to recalibrate.", {"OK"});
  }
  return work->CopyConfig(*this);
}
