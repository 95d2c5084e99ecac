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
#include "core/error.h"
#include "core/status.h"
#include "files/config_dialog.h"
#include "files/meter_config.h"
#include "files/zephyl_meter_config.h"
#include "input/meter.h"
#include "input/zephyl_buffer.h"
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

// What the user is told after Set parameters did not go through, and after Cancel once it had.
std::string MeterRunsAt(const ZephylSettings& meter) {
  return "The meter now sends " + std::to_string(WavelengthCountOfSkip(meter.skip)) + " wavelengths at " +
         std::to_string(meter.lineSpeed) + " baud.";
}

class ZephylConfigEditor : public ConfigDialog {
 public:
  // A configuration never read has no records: the dialog edits the common fields only then.
  // `settings` holds what the meter runs at and takes every setting Set parameters gets acknowledged.
  ZephylConfigEditor(ZephylMeterConfig& work, Meter* meter, int panel, ZephylSettings& settings)
      : ConfigDialog(work, meter, panel, kControls, kTraits, work.traces ? work.inTraceCount : 0),
        work_(work),
        settings_(settings) {}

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
    SetCtrlVal(panel_, ZCONFIGPANEL_WAVELENGTHS, WavelengthCountOfSkip(settings_.skip));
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
    if (ReadColor(panel_, ZCONFIGPANEL_COLOR, &color) && color != record.color) {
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

  // Sends the wavelength count and line speed to the meter at once. The working copy then holds what
  // the meter runs at, however far the exchange got, so that the file made from it opens the meter.
  void SetParams() {
    int wavelengths = kAllWavelengths;
    GetCtrlVal(panel_, ZCONFIGPANEL_WAVELENGTHS, &wavelengths);
    if (wavelengths < 1) wavelengths = kAllWavelengths;
    int baud = 0;
    GetCtrlVal(panel_, ZCONFIGPANEL_BAUD, &baud);
    // A line speed that no configuration file may hold is not sent: the meter could not be opened again.
    if (!IsValidBaudRate(baud)) {
      Fail(RS232_ERR_INVALID_BAUD);
      return;
    }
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
    const int status = work_.SetParams(port, wavelengths, baud, &settings_);
    SetMouseCursor(Cursor::Default);
    work_.skip = static_cast<int8_t>(settings_.skip);
    work_.baudRate = settings_.lineSpeed;
    SetCtrlVal(panel_, ZCONFIGPANEL_WAVELENGTHS, WavelengthCountOfSkip(settings_.skip));
    SetCtrlVal(panel_, ZCONFIGPANEL_BAUD, settings_.lineSpeed);
    if (status != SUCCESS) ShowDialogError(panel_, 0, (Error_Text(status) + "\n\n" + MeterRunsAt(settings_)).c_str());
  }

  ZephylMeterConfig& work_;
  ZephylSettings& settings_;
};

}  // namespace

int ZephylMeterConfig::EditConfig(Meter* meter, int* changed) {
  // The skip the meter itself reported at its last reset; a meter that has not been reset (or has no
  // port) reports none, and the configuration's own stands in. It is kept aside rather than written
  // into this configuration, so that Cancel leaves the configuration as it was. The line runs at the
  // configuration's speed, at which the meter was opened.
  int meterSkip = skip;
  if (meter) {
    int info[Meter::kConfigInfoWords] = {};
    meter->GetConfigInfo(info);
    if (info[0] >= 1 && info[0] <= 4) meterSkip = info[0];
  }
  const ZephylSettings opened{meterSkip, baudRate};
  ZephylSettings settings = opened;

  // Offsets calibrated at one spacing of the wavelengths do not cover the wavelengths of another.
  const auto warnOfSpacing = [meterSkip](int newSkip) {
    if (newSkip > 0 && meterSkip > 0 && newSkip % meterSkip != 0) {
      GenericMessagePopup("Warning - Calibration in question",
                          "Some traces may be not correctly calibrated.\nYou may want to recalibrate.", {"OK"});
    }
  };
  const int status = EditWorkingCopy(
      *this, changed, ZCONFIGPANEL,
      [meter, &settings](ZephylMeterConfig& work, int panel) {
        return ZephylConfigEditor(work, meter, panel, settings);
      },
      [&warnOfSpacing](ZephylMeterConfig& work) { warnOfSpacing(work.skip); });

  // Set parameters changed the meter at once: Cancel discards the edits, not what the meter now runs
  // at, which the configuration takes so that it still opens the meter.
  const bool meterChanged = settings.skip != opened.skip || settings.lineSpeed != opened.lineSpeed;
  if (status == ERR_CANCELLED && meterChanged && (settings.skip != skip || settings.lineSpeed != baudRate)) {
    skip = static_cast<int8_t>(settings.skip);
    baudRate = settings.lineSpeed;
    if (changed) *changed = 1;
    GenericMessagePopup("Meter settings",
                        (MeterRunsAt(settings) + "\nThe configuration takes these settings; your other changes are "
                                                 "discarded.")
                            .c_str(),
                        {"OK"});
    warnOfSpacing(skip);
  }
  return status;
}
