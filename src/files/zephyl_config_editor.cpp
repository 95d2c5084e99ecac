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
#include "core/status.h"
#include "files/config_dialog.h"
#include "files/meter_config.h"
#include "files/zephyl_meter_config.h"
#include "input/meter.h"
#include "marsolt_uir.h"
#include "platform/platform.h"

namespace {

constexpr int kDepthSamples = 5;
constexpr int kAllWavelengths = 100;
// The wavelength counts the meter can send, in the order of its skip values 1 to 4.
constexpr int kWavelengthCounts[4] = {100, 50, 33, 25};
constexpr uint32_t kUnitMask = 0xFFFFFFu;

int WavelengthCountOfSkip(int skip) { return skip >= 1 && skip <= 4 ? kWavelengthCounts[skip - 1] : kAllWavelengths; }

constexpr ConfigDialogControls kControls = CONFIG_DIALOG_CONTROLS(ZCONFIGPANEL);
constexpr ConfigDialogTraits kTraits = {kUnitMask, false, true};

class ZephylConfigEditor : public ConfigDialog {
 public:
  // A configuration never read has no records: the dialog edits the common fields only then.
  ZephylConfigEditor(ZephylMeterConfig& work, Meter* meter, int panel, int meterSkip)
      : ConfigDialog(work, meter, panel, kControls, kTraits, work.traces ? work.inTraceCount : 0),
        work_(work),
        meterSkip_(meterSkip) {}

 private:
  // The list shows a record's name without its placeholder character.
  const char* Label(int index) const override {
    return work_.traces[index].name[0] ? work_.traces[index].name + 1 : "";
  }

  void FillFields() override {
    ClearListCtrl(panel_, ZCONFIGPANEL_WAVELENGTHS);
    for (int count : kWavelengthCounts) {
      InsertListItem(panel_, ZCONFIGPANEL_WAVELENGTHS, -1, std::to_string(count).c_str(), count);
    }
    SetCtrlVal(panel_, ZCONFIGPANEL_WAVELENGTHS, WavelengthCountOfSkip(meterSkip_));
  }

  bool TraceCountFits(int type, int traceCount) const override {
    return work_.traceCount == traceCount || work_.inTraceCount == DeviceInTraceCount(type);
  }

  // The edit fields into record `index` (and the colour of its a trace).
  void Store(int index) override {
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
      // The a trace of the wavelength is drawn in the other shade, as the file reader sets it.
      if (work_.inTraceCount + index < work_.traceCount) {
        work_.traces[work_.inTraceCount + index].color = OtherShade(color);
      }
    }
  }

  // Record `index` into the edit fields and the colour preview.
  void Show(int index) override {
    if (index < 0 || index >= count_) return;
    const ZephylTraceInfo& record = work_.traces[index];
    SetCtrlVal(panel_, ZCONFIGPANEL_NAME, Label(index));
    SetCtrlVal(panel_, ZCONFIGPANEL_COFFSET, record.cOffset);
    SetCtrlVal(panel_, ZCONFIGPANEL_AOFFSET, record.aOffset);
    PlotPreview(panel_, ZCONFIGPANEL_PREVIEW, ShowColor(panel_, ZCONFIGPANEL_COLOR, record.color));
    shown_ = index;
  }

  void ColorStored(int selected) override {
    if (selected >= 0 && selected < count_) {
      PlotPreview(panel_, ZCONFIGPANEL_PREVIEW,
                  static_cast<int>(OrvaneColorToRGB[work_.traces[selected].color & 0xFF]));
    }
  }

  int CalibrateDepth() override { return work_.DepthCalibrate(Port(), kDepthSamples); }

  int CalibrateOffsets(int samples, int calibrateA, int calibrateC) override {
    int traceMap[ZephylMeterConfig::kMaxTraces] = {};
    meter_->GetTraceMap(traceMap);
    return work_.Calibrate(meter_, samples, calibrateA, calibrateC, traceMap);
  }

  void ShowOffsets(int index) override {
    SetCtrlVal(panel_, ZCONFIGPANEL_COFFSET, work_.traces[index].cOffset);
    SetCtrlVal(panel_, ZCONFIGPANEL_AOFFSET, work_.traces[index].aOffset);
  }

  void ClearOffsets(int zeroA, int zeroC) override {
    for (int i = 0; i < count_; ++i) {
      if (zeroA) work_.traces[i].aOffset = 0.0;
      if (zeroC) work_.traces[i].cOffset = 0.0;
    }
    if (zeroA) SetCtrlVal(panel_, ZCONFIGPANEL_AOFFSET, 0.0);
    if (zeroC) SetCtrlVal(panel_, ZCONFIGPANEL_COFFSET, 0.0);
  }

  void Act(int control) override {
    if (control == ZCONFIGPANEL_SETPARAMS) SetParams();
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
  int meterSkip_;
};

}  // namespace

int ZephylMeterConfig::EditConfig(Meter* meter, int* changed) {
  // The skip the meter itself reported at its last reset; a meter that has not been reset (or has no
  // port) reports none, and the configuration's own stands in. It is kept aside rather than written
  // into this configuration, so that Cancel leaves the configuration as it was.
  int meterSkip = skip;
  if (meter) {
    int info[Meter::kConfigInfoWords] = {};
    meter->GetConfigInfo(info);
    if (info[0] >= 1 && info[0] <= 4) meterSkip = info[0];
  }

  return EditWorkingCopy(
      *this, changed, ZCONFIGPANEL,
      [meter, meterSkip](ZephylMeterConfig& work, int panel) {
        return ZephylConfigEditor(work, meter, panel, meterSkip);
      },
      [meterSkip](ZephylMeterConfig& work) {
        // Offsets calibrated at one spacing of the wavelengths do not cover the wavelengths of another.
        if (work.skip > 0 && meterSkip > 0 && work.skip % meterSkip != 0) {
          GenericMessagePopup("Warning - Calibration in question",
                              "Some traces may be not correctly calibrated.\nYou may want to recalibrate.", {"OK"});
        }
      });
}
