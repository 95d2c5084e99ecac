// Pieces the configuration editors share: errors shown while a dialog is up, the colour ring and the
// colour preview of the selected trace, and the editor itself (ConfigDialog): the trace list with the
// selected trace's fields, the fields every configuration has, and the dialog loop with its actions.
#pragma once

#include <functional>
#include <memory>

#include "core/status.h"

class Config;
class DPort;
class Meter;

// What OK says to a path length of 0 or less.
inline constexpr const char* kPathLengthRefused = "Path length must be greater than 0";

// The fixed curve of the colour preview: enough ups and downs to judge the colour as a trace.
inline constexpr double kPreviewCurve[10] = {30, 40, 20, 45, 40, 55, 35, 45, 20, 50};

// An error shown while the dialog is up: the dialog steps aside for the message box. With `text` the
// text is shown, else the message of `status`.
void ShowDialogError(int panel, int status, const char* text);
// The named colours as the items of a ring, each item's value the colour's RGB value.
void FillColorRing(int panel, int ring);
// Colour number `color` in the ring (a colour without a name joins the choices under its RGB value).
// Returns the RGB value.
int ShowColor(int panel, int ring, int color);
// The preview strip chart: the fixed curve in `rgb`.
void PlotPreview(int panel, int chart, int rgb);
// The colour number the ring shows into `color`, which holds the number shown before: a number is kept
// while the ring shows its colour. False when the ring shows none.
bool ReadColor(int panel, int ring, int* color);

// The ids of the controls every editor panel has.
struct ConfigDialogControls {
  int traces, name, color, preview;                   // the list and the selected trace
  int id, baud, pathLength, depthOffset, type, unit;  // the common fields
  int samples, calibrateA, calibrateC;                // what a calibration reads
  int ok, cancel, zeroDepth, calibrate, zeroOffsets;  // the buttons
};

// The controls of a panel whose control ids are named after it: PANEL_TRACES, PANEL_NAME and so on.
#define CONFIG_DIALOG_CONTROLS(panel)                                                                             \
  ConfigDialogControls {                                                                                          \
    panel##_TRACES, panel##_NAME, panel##_COLOR, panel##_PREVIEW, panel##_ID, panel##_BAUD, panel##_PATHLENGTH,   \
        panel##_DEPTHOFFSET, panel##_TYPE, panel##_UNIT, panel##_SAMPLES, panel##_CALA, panel##_CALC, panel##_OK, \
        panel##_CANCEL, panel##_ZERODEPTH, panel##_CALIBRATE, panel##_ZEROOFFSETS                                 \
  }

// How the models' editors differ besides their controls.
struct ConfigDialogTraits {
  unsigned unitMask;  // the unit number's bits of the serial number
  // After every event the selected trace is shown again (its fields as stored), not only when the
  // selection changes.
  bool reshowSelected;
  // The meter's port is checked before a calibration starts, instead of the calibration failing.
  bool portFirst;
};

// The editing dialog on a working copy with `count` traces in its list; a model's editor adds its
// fields and actions through the hooks.
class ConfigDialog {
 public:
  virtual ~ConfigDialog() = default;
  ConfigDialog(const ConfigDialog&) = delete;
  ConfigDialog& operator=(const ConfigDialog&) = delete;

  // Fills the panel and shows it as a popup until OK (with a type that fits the trace count) or
  // Cancel; true after OK.
  bool Edit();

 protected:
  ConfigDialog(Config& work, Meter* meter, int panel, const ConfigDialogControls& controls,
               const ConfigDialogTraits& traits, int count);

  // The list's text of trace `index`.
  virtual const char* Label(int index) const = 0;
  // The edit fields into trace `index`, and trace `index` into them and the colour preview.
  virtual void Store(int index) = 0;
  virtual void Show(int index) = 0;
  // The model's own fields: filled after the common ones, read on OK before they are checked.
  virtual void FillFields() {}
  virtual void ReadFields() {}
  // The type code OK puts into the serial number.
  virtual int ChosenType() const;
  // Whether the working copy's trace counts fit a device type with `traceCount` traces.
  virtual bool TraceCountFits(int type, int traceCount) const = 0;
  // The calibrations and the zeroing of offsets on the working copy, with what the panel selects.
  virtual int CalibrateDepth() = 0;
  virtual int CalibrateOffsets(int samples, int calibrateA, int calibrateC) = 0;
  virtual void ShowOffsets(int index) = 0;
  virtual void ClearOffsets(int zeroA, int zeroC) = 0;
  // After the colour of the selected trace was stored.
  virtual void ColorStored(int) {}
  // A control none of the shared ones.
  virtual void Act(int) {}

  // The meter's port; null without a meter or port.
  DPort* Port() const;
  void Fail(int status) const;

  Config& config_;
  Meter* meter_;
  const int panel_;
  const ConfigDialogControls controls_;
  const ConfigDialogTraits traits_;
  const int count_;
  int shown_ = 0;

 private:
  // With traits.portFirst and no port: reports it and returns true. A port whose line failed is
  // opened again first; one that cannot be is reported the same way.
  bool RefusedWithoutPort() const;
  void Fill();
  bool Run();
  bool Accept();
  void ZeroDepth();
  void RunCalibration();
  void ZeroOffsets();
};

// Loads panel `panelId` (ERR_OUT_OF_MEMORY when it cannot be), hands it to `edit` and discards it:
// SUCCESS when `edit` returns true (OK), ERR_CANCELLED otherwise.
int RunConfigPanel(int panelId, const std::function<bool(int panel)>& edit);

// The editing of `config` on a working copy, with the editor that `make(work, panel)` builds on panel
// `panelId`: only OK copies the working copy back (after `accept(work)`), with `changed` telling
// whether anything differs, so Cancel (ERR_CANCELLED) leaves the configuration exactly as it was.
template <class Model, class Make, class Accept>
int EditWorkingCopy(Model& config, int* changed, int panelId, Make make, Accept accept) {
  if (changed) *changed = 0;
  std::unique_ptr<Model> work;
  int status = Model::New(work, config.traceCount, config.inTraceCount);
  if (status != SUCCESS) return status;
  status = config.CopyConfig(*work);
  if (status != SUCCESS) return status;
  status = RunConfigPanel(panelId, [&](int panel) { return make(*work, panel).Edit(); });
  if (status != SUCCESS) return status;
  if (changed) *changed = config.CompConfig(*work) ? 0 : 1;
  accept(*work);
  return work->CopyConfig(config);
}
