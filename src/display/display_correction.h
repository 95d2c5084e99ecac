// DisplayCorrection: the window's "Corrected values": when it is on, every record passes through the
// correction of src/processing on its way to the graphs and the channel values (Display::Plot takes
// Shown(record) instead of the record), and the window says so above the graph ("Corrected values")
// and on the channel frame. The recording and the record itself are never touched: Shown corrects a
// copy.
//
// The settings are kept per source like the display settings, in a file of their own beside the
// source's file: its name with the extension "COR" (meter.dev -> meter.COR, next to meter.RTC), a
// private-profile (INI) file, section [Corrections]:
//   Show=0|1                      "Corrected values" checked
//   Temperature=none|fixed|meter|ancillary  where the water temperature comes from (ancillary: the
//                                 thermosalinograph of Settings > Ancillary inputs, in a live run)
//   FixedTemperature=T            degrees C, for "fixed"
//   Salinity=S                    PSU
//   ReferenceTemperature=T        T_ref, the water temperature of the pure-water calibration
//   Scattering=none|baseline|fixed|proportional
//   ReferenceWavelength=NM        lambda_ref: the a trace nearest to it
//   FixedFraction=E               epsilon of the fixed method
// The display settings file keeps its lines as they are; a key missing or unreadable here takes its
// default.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "processing/correction_plan.h"

class Source;
struct SourceLine;

class DisplayCorrection {
 public:
  DisplayCorrection();
  ~DisplayCorrection();

  // The settings file of `source`.
  static std::string SettingsPath(Source& source);
  // Reads the settings of `source` (the defaults where its file has none) and shows their state.
  void Load(Source& source);
  // Writes them: SUCCESS, or ERR_CANT_WRITE_CONFIG.
  int Save(Source& source) const;
  // The defaults (no source): nothing corrected.
  void Reset();

  // Whether `params` can be applied to `source`'s traces; false with the reason.
  static bool Check(Source& source, const CorrectionParams& params, std::string* error);
  // Makes the correction ready for a run of `source` (when it is on); false with the reason when the
  // source cannot be corrected so (the thermosalinograph's water asked of a replay among them), and the
  // run then shows calibrated values, saying so.
  bool Prepare(Source& source, std::string* error);
  // What the window shows of `record`: the record itself, or its corrected copy (valid until the next
  // call). A value that cannot be corrected (no temperature, a trace the meter left empty) is NaN.
  const SourceLine& Shown(const SourceLine& record);
  // The water of the records that follow, when the temperature comes from the thermosalinograph: its
  // temperature and salinity at the record's time, or none (`known` false: stale or missing), which
  // makes every corrected value missing, as `process --ancillary` does for records without water.
  void SetWater(bool known, double temperature, double salinity);
  // The menu check and the captions after a change.
  void ShowState() const;

  CorrectionParams params;
  bool show = false;

 private:
  bool ready_ = false;    // prepared for the current run
  bool refused_ = false;  // on, but the last Prepare failed
  CorrectionPlan plan_;
  std::unique_ptr<SourceLine> scratch_;
  std::vector<double> ts_, cAtA_;
  bool waterKnown_ = false;
  double waterTemperature_ = 0.0;
  double waterSalinity_ = 0.0;
};
