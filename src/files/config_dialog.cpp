/*
 * Runs the configuration dialogs on a working copy of the settings. Edit fills the panel, shows it
 * as a popup and leaves the event loop to Run, which ends with an accepted OK or with Cancel.
 * Per-trace fields move through the Store and Show hooks, common fields through Fill and Accept,
 * and the model's own fields through FillFields and ReadFields. `shown_` ties these together: it
 * is the trace whose fields the panel currently holds. Calibrations change the working copy first,
 * and the controls are refreshed from it afterwards.
 */
#include "files/config_dialog.h"

#include <cstdint>
#include <cstdio>

#include "core/colors.h"
#include "core/device_types.h"
#include "core/error.h"
#include "core/main_panel.h"
#include "core/status.h"
#include "files/config.h"
#include "input/meter.h"
#include "platform/platform.h"
#include "platform/system.h"

void ShowDialogError(int panel, int status, const char* text) {
  RemovePopup(panel);
  if (text) {
    Error_Message(text);
  } else {
    Error_Report(status);
  }
  InstallPopup(panel);
}

void FillColorRing(int panel, int ring) {
  ClearListCtrl(panel, ring);
  for (const ColorNameNum& named : colorNameToNumMap) {
    InsertListItem(panel, ring, -1, named.name, static_cast<int>(OrvaneColorToRGB[named.number]));
  }
}

namespace {

constexpr uint32_t kTypeBits = 0xFF000000u;

// The RGB value the ring shows for colour number `color`.
int ShownRgb(int color) { return static_cast<int>(OrvaneColorToRGB[color & 0xFF]); }

}  // namespace

int ShowColor(int panel, int ring, int color) {
  const int rgb = ShownRgb(color);
  // A negative result means that no item has this value. The colour is then added under a label
  // such as "#0000FF" and selected with a second call.
  if (SetCtrlVal(panel, ring, rgb) < 0) {
    char label[16];
    std::snprintf(label, sizeof label, "#%06X", rgb);
    InsertListItem(panel, ring, -1, label, rgb);
    SetCtrlVal(panel, ring, rgb);
  }
  return rgb;
}

void PlotPreview(int panel, int chart, int rgb) {
  SetTraceAttribute(panel, chart, 1, ATTR_TRACE_COLOR, rgb);
  ClearStripChart(panel, chart);
  for (double value : kPreviewCurve) PlotStripChart(panel, chart, &value, 1);
}

bool ReadColor(int panel, int ring, int* color) {
  int rgb = 0;
  if (GetCtrlVal(panel, ring, &rgb) < 0) return false;
  // Colour numbers that share an RGB value (126 and 127, 254 and 255) all come back from the ring as the
  // lowest of them: a colour the user did not change keeps its own number.
  if (rgb != ShownRgb(*color)) *color = RBGToOrvaneColor(static_cast<uint32_t>(rgb));
  return true;
}

ConfigDialog::ConfigDialog(Config& work, Meter* meter, int panel, const ConfigDialogControls& controls,
                           const ConfigDialogTraits& traits, int count)
    : config_(work), meter_(meter), panel_(panel), controls_(controls), traits_(traits), count_(count) {}

int RunConfigPanel(int panelId, const std::function<bool(int panel)>& edit) {
  const int panel = LoadPanel(MainPanelID, MakePathname(GetProjectDir(), "marsolt.uir"), panelId);
  if (panel < 0) return ERR_OUT_OF_MEMORY;
  // The answer is kept in a variable so that the panel is discarded before returning, after Cancel
  // as well as after OK.
  const bool accepted = edit(panel);
  DiscardPanel(panel);
  return accepted ? SUCCESS : ERR_CANCELLED;
}

bool ConfigDialog::Edit() {
  Fill();
  InstallPopup(panel_);
  const bool accepted = Run();
  RemovePopup(panel_);
  return accepted;
}

void ConfigDialog::Fill() {
  ClearListCtrl(panel_, controls_.traces);
  for (int i = 0; i < count_; ++i) InsertListItem(panel_, controls_.traces, -1, Label(i), i);
  FillColorRing(panel_, controls_.color);
  SetCtrlVal(panel_, controls_.id, config_.id);
  SetCtrlVal(panel_, controls_.baud, config_.baudRate);
  SetCtrlVal(panel_, controls_.pathLength, config_.pathLength);
  SetCtrlVal(panel_, controls_.depthOffset, config_.depthOffset);
  // The type code is the top byte and the unit number the bits under the mask: with a mask of
  // 0xFFFF, 0x05000123 shows type 5 and unit 0x123.
  SetCtrlVal(panel_, controls_.type, static_cast<int>(config_.serialNum >> 24));
  SetCtrlVal(panel_, controls_.unit, static_cast<int>(config_.serialNum & traits_.unitMask));
  FillFields();
  SetAxisRange(panel_, controls_.preview, VAL_NO_CHANGE, 0, 0, VAL_MANUAL, 0, 60);
  // With no traces, neither Show nor, later, Store is called, so these hooks need not handle an
  // index outside the list.
  if (count_ > 0) {
    SetCtrlIndex(panel_, controls_.traces, 0);
    Show(0);
  }
}

bool ConfigDialog::Run() {
  for (;;) {
    int eventPanel = 0;
    int control = 0;
    const bool event = GetUserEvent(0, &eventPanel, &control) != 0;
    int selected = shown_;
    if (count_ > 0 && GetCtrlIndex(panel_, controls_.traces, &selected) < 0) selected = shown_;
    if (selected < 0 || selected >= count_) selected = shown_;  // a list without a current item
    // The selection is compared on each pass as well, so a change of trace that raised no event is
    // still noticed. The loop naps only when neither happened.
    if (!event && selected == shown_) {
      WaitForEvents(0.05);
      continue;
    }
    if (count_ > 0) {
      // The panel still holds the fields of the old trace, so they are stored before Show replaces
      // them: moving from trace 2 to trace 4 stores into 2, then loads 4. Show has to bring
      // `shown_` up to date, or the next pass would see the same change again.
      Store(shown_);
      if (traits_.reshowSelected || selected != shown_) Show(selected);
    }
    if (!event || eventPanel != panel_) continue;
    if (control == controls_.ok) {
      // A refused OK does not leave the loop: the dialog stays open with what the user entered.
      if (Accept()) return true;
    } else if (control == controls_.cancel) {
      return false;
    } else if (control == controls_.name) {
      Store(selected);
    } else if (control == controls_.color) {
      Store(selected);
      ColorStored(selected);
    } else if (control == controls_.zeroDepth) {
      ZeroDepth();
    } else if (control == controls_.calibrate) {
      RunCalibration();
    } else if (control == controls_.zeroOffsets) {
      ZeroOffsets();
    } else {
      Act(control);
    }
  }
}

int ConfigDialog::ChosenType() const {
  int type = 0;
  GetCtrlVal(panel_, controls_.type, &type);
  return type;
}

// Copies the controls into the working copy first and checks afterwards, so a refusal leaves the
// refused values there. The next OK reads them all again, and only a true result lets the caller
// use the copy.
bool ConfigDialog::Accept() {
  GetCtrlVal(panel_, controls_.id, config_.id, sizeof config_.id);
  int baud = 0;
  GetCtrlVal(panel_, controls_.baud, &baud);
  GetCtrlVal(panel_, controls_.pathLength, &config_.pathLength);
  GetCtrlVal(panel_, controls_.depthOffset, &config_.depthOffset);
  ReadFields();
  int unit = 0;
  GetCtrlVal(panel_, controls_.unit, &unit);
  const int type = ChosenType();
  config_.baudRate = baud;
  // The bits between the type code and the unit number that the dialog does not show stay as they were.
  const uint32_t unshown = config_.serialNum & ~(kTypeBits | traits_.unitMask);
  // With a mask of 0xFFFF, an old number 0x02AB0012, type 3 and unit 0x45 give 0x03AB0045: the
  // middle byte AB survives.
  config_.serialNum =
      (static_cast<uint32_t>(type & 0xFF) << 24) | unshown | (static_cast<uint32_t>(unit) & traits_.unitMask);

  // A line speed the file reader refuses would make the saved file unreadable.
  if (!IsValidBaudRate(baud)) {
    Fail(RS232_ERR_INVALID_BAUD);
    return false;
  }
  // Every value is divided by the path length: without one no value means anything.
  if (!(config_.pathLength > 0.0)) {
    ShowDialogError(panel_, 0, kPathLengthRefused);
    return false;
  }
  const int count = DeviceTraceCount(type);
  // A negative count is itself the error status, so it is reported as it is.
  if (count < 0) {
    Fail(count);
    return false;
  }
  if (!TraceCountFits(type, count)) {
    ShowDialogError(panel_, 0, "Trace count is wrong for device type");
    return false;
  }
  return true;
}

DPort* ConfigDialog::Port() const {
  DPort* port = nullptr;
  if (meter_) meter_->GetPort(port);
  return port;
}

void ConfigDialog::Fail(int status) const { ShowDialogError(panel_, status, nullptr); }

bool ConfigDialog::RefusedWithoutPort() const {
  // Without portFirst a missing port is let through here, and the calibration hook has to report
  // it.
  if (!traits_.portFirst || Port()) {
    // A line that failed since it was opened (a cable pulled and put back) is opened again, so that
    // the calibration reads the meter instead of failing with an I/O error.
    const int recovered = meter_ ? meter_->RecoverLine() : SUCCESS;
    if (recovered == SUCCESS) return false;
    Fail(recovered);
    return true;
  }
  Fail(ERR_NOT_CONNECTED);
  return true;
}

void ConfigDialog::ZeroDepth() {
  if (RefusedWithoutPort()) return;
  SetMouseCursor(Cursor::Busy);
  const int status = CalibrateDepth();
  // Refreshed even after a failure: Accept reads the offset back from this control, so an old
  // number left in it would overwrite the calibrated one.
  SetCtrlVal(panel_, controls_.depthOffset, config_.depthOffset);
  SetMouseCursor(Cursor::Default);
  if (status != SUCCESS) Fail(status);
}

void ConfigDialog::RunCalibration() {
  int samples = 0;
  int calibrateA = 0;
  int calibrateC = 0;
  GetCtrlVal(panel_, controls_.samples, &samples);
  GetCtrlVal(panel_, controls_.calibrateA, &calibrateA);
  GetCtrlVal(panel_, controls_.calibrateC, &calibrateC);
  // With neither selected there is nothing to calibrate, so this returns quietly before the port
  // is checked or the line reopened.
  if (!calibrateA && !calibrateC) return;
  if (RefusedWithoutPort()) return;
  SetMouseCursor(Cursor::Busy);
  // The calibration shows its own progress message.
  RemovePopup(panel_);
  const int status = CalibrateOffsets(samples, calibrateA, calibrateC);
  // The popup has to be back before Fail runs, because ShowDialogError removes it and installs it
  // again itself.
  InstallPopup(panel_);
  // With an empty list both values are 0, so the test fails and ShowOffsets is not asked for a
  // trace that does not exist.
  if (shown_ >= 0 && shown_ < count_) ShowOffsets(shown_);
  SetMouseCursor(Cursor::Default);
  if (status != SUCCESS) Fail(status);
}

// The two controls that select what to calibrate also select what to clear. This works on the
// settings alone, so no port is required.
void ConfigDialog::ZeroOffsets() {
  int zeroA = 0;
  int zeroC = 0;
  GetCtrlVal(panel_, controls_.calibrateA, &zeroA);
  GetCtrlVal(panel_, controls_.calibrateC, &zeroC);
  ClearOffsets(zeroA, zeroC);
}
