/*
 * Keeps one source's correction settings in an INI file and applies them to records on their way
 * to the screen. Load or Reset fills params and show; Prepare then turns them into plan_ and sizes
 * the work buffers before a run. During the run, Shown corrects each record into scratch_, taking
 * water from the settings, the record or the last SetWater. The flags ready_ and refused_ carry
 * Prepare's outcome to Shown and to the captions.
 */
#include "display/display_correction.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/device_types.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "core/text_utils.h"
#include "input/ancillary_settings.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "processing/trace_layout.h"
#include "processing/ts_table.h"

namespace {

constexpr const char* kSection = "Corrections";

// The captions' texts.
constexpr const char* kCaptionOn = "Corrected values";
constexpr const char* kCaptionRefused = "Not corrected";
constexpr const char* kFrameOn = "Channels: corrected values";
constexpr const char* kFrameOff = "Channels";

std::string ReadKey(const std::string& file, const char* key) {
  char value[128] = {};
  GetPrivateProfileStringA(kSection, key, "", value, sizeof value, file.c_str());
  return value;
}

// A number of the file within [min, max], else `fallback`.
double ReadNumber(const std::string& file, const char* key, double fallback, double min, double max) {
  // The whole text must be a number in range. For Salinity (0 to 50), "35.5" gives 35.5, while "35
  // PSU" stops strtod before the end and "60" is too large, so both give the fallback.
  const std::string text = ReadKey(file, key);
  if (text.empty()) return fallback;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // The range test is negated as a whole so that a parsed "nan", for which every comparison is
  // false, is refused too.
  if (*end != '\0' || errno == ERANGE || !(value >= min && value <= max)) return fallback;
  return value;
}

bool WriteKey(const std::string& file, const char* key, const std::string& value) {
  return WritePrivateProfileStringA(kSection, key, value.c_str(), file.c_str()) != 0;
}

std::string Number(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The water temperature from the thermosalinograph needs one to be set.
bool WaterFeedSet(const CorrectionParams& params, std::string* error) {
  // The ancillary settings are read afresh on each call, so a port set since the last check
  // counts.
  if (params.temperatureSource != TemperatureSource::kAncillary || !AncillarySettings::ReadStartup().tsgPort.empty()) {
    return true;
  }
  *error = "no thermosalinograph is set (Settings > Ancillary inputs...)";
  return false;
}

}  // namespace

DisplayCorrection::DisplayCorrection() = default;
DisplayCorrection::~DisplayCorrection() = default;

std::string DisplayCorrection::SettingsPath(Source& source) {
  std::string path;
  source.GetFilename(path);
  changeExt(path, "COR");
  return path;
}

void DisplayCorrection::Reset() {
  params = CorrectionParams();
  show = false;
  // With ready_ cleared, Shown passes records through unchanged until the next successful Prepare.
  ready_ = refused_ = false;
  ShowState();
}

void DisplayCorrection::Load(Source& source) {
  // Starting from the defaults keeps the previous source's choices from surviving where this file
  // has no usable key.
  Reset();
  const std::string file = SettingsPath(source);
  const CorrectionParams defaults;
  TemperatureSource temperature = TemperatureSource::kNone;
  if (TemperatureSourceOfName(ReadKey(file, "Temperature"), &temperature)) params.temperatureSource = temperature;
  params.temperature = ReadNumber(file, "FixedTemperature", defaults.temperature, -5.0, 60.0);
  params.salinity = ReadNumber(file, "Salinity", defaults.salinity, 0.0, 50.0);
  params.referenceTemperature = ReadNumber(file, "ReferenceTemperature", defaults.referenceTemperature, -5.0, 60.0);
  ScatteringOfName(ReadKey(file, "Scattering"), &params.scattering);
  params.referenceWavelength = ReadNumber(file, "ReferenceWavelength", defaults.referenceWavelength, 300.0, 1100.0);
  params.fixedFraction = ReadNumber(file, "FixedFraction", defaults.fixedFraction, 0.0, 1.0);
  show = ReadKey(file, "Show") == "1";
  ShowState();
}

int DisplayCorrection::Save(Source& source) const {
  const std::string file = SettingsPath(source);
  // The chain stops at the first key that fails; keys written before it stay in the file.
  const bool ok = WriteKey(file, "Show", show ? "1" : "0") &&
                  WriteKey(file, "Temperature", TemperatureSourceName(params.temperatureSource)) &&
                  WriteKey(file, "FixedTemperature", Number(params.temperature)) &&
                  WriteKey(file, "Salinity", Number(params.salinity)) &&
                  WriteKey(file, "ReferenceTemperature", Number(params.referenceTemperature)) &&
                  WriteKey(file, "Scattering", ScatteringName(params.scattering)) &&
                  WriteKey(file, "ReferenceWavelength", Number(params.referenceWavelength)) &&
                  WriteKey(file, "FixedFraction", Number(params.fixedFraction));
  return ok ? SUCCESS : ERR_CANT_WRITE_CONFIG;
}

bool DisplayCorrection::Check(Source& source, const CorrectionParams& wanted, std::string* error) {
  if (!WaterFeedSet(wanted, error)) return false;
  TraceLayout layout;
  const int status = DescribeTraces(source, &layout);
  if (status != SUCCESS) {
    *error = "the source does not describe its traces";
    return false;
  }
  // A local plan is used, so checking settings during a run leaves plan_ and its buffers alone.
  CorrectionPlan plan;
  return plan.Prepare(layout, wanted, TsTable::Shipped(), error);
}

bool DisplayCorrection::Prepare(Source& source, std::string* error) {
  // Both flags drop first, so an earlier run's plan is never applied when this one is refused or
  // the correction is off.
  ready_ = refused_ = false;
  if (show) {
    TraceLayout layout;
    std::string port;
    source.GetPortname(port);
    if (!WaterFeedSet(params, error)) {
      refused_ = true;
    } else if (params.temperatureSource == TemperatureSource::kAncillary && !IsPortName(port)) {
      *error = "the thermosalinograph is read in a live run only";
      refused_ = true;
    } else if (DescribeTraces(source, &layout) != SUCCESS) {
      *error = "the source does not describe its traces";
      refused_ = true;
    } else if (!plan_.Prepare(layout, params, TsTable::Shipped(), error)) {
      refused_ = true;
    } else {
      const int count = layout.Count();
      // The buffers are sized once per run to the layout's trace count, which Shown relies on when
      // it compares counts.
      scratch_ = SourceLine_New(count);
      ts_.assign(static_cast<std::size_t>(count), 0.0);
      cAtA_.assign(ts_.size(), 0.0);
      ready_ = scratch_ != nullptr;
    }
  }
  // Water from an earlier run is forgotten: with the ancillary source, the temperature is NaN
  // until SetWater supplies one.
  waterKnown_ = false;
  ShowState();
  return !refused_;
}

const SourceLine& DisplayCorrection::Shown(const SourceLine& record) {
  // The order matters: ready_ guarantees that scratch_ exists before its capacity is read. A
  // record with another trace count would not fit the plan and is returned as it is.
  if (!show || !ready_ || record.count != scratch_->Capacity()) return record;
  SourceLine_Copy(record, *scratch_);
  double t = params.temperature;
  double s = params.salinity;
  if (params.temperatureSource == TemperatureSource::kMeter) {
    // The missing-temperature marker becomes NaN, so it is not taken for a real temperature.
    t = record.extTemp == SOURCE_NO_TEMP ? std::numeric_limits<double>::quiet_NaN() : record.extTemp;
  } else if (params.temperatureSource == TemperatureSource::kAncillary) {
    t = waterKnown_ ? waterTemperature_ : std::numeric_limits<double>::quiet_NaN();
    // A known temperature without a finite salinity still corrects, using the salinity from the
    // settings.
    if (waterKnown_ && std::isfinite(waterSalinity_)) s = waterSalinity_;
  }
  plan_.Apply(record.values.data(), t, s, scratch_->values.data(), ts_.data(), cAtA_.data());
  return *scratch_;
}

void DisplayCorrection::SetWater(bool known, double temperature, double salinity) {
  // Water counts as known only with a finite temperature; salinity may be missing, as Shown has a
  // substitute.
  waterKnown_ = known && std::isfinite(temperature);
  waterTemperature_ = temperature;
  waterSalinity_ = salinity;
}

void DisplayCorrection::ShowState() const {
  if (MainMenuBarID > 0) SetMenuBarAttribute(MainMenuBarID, MENUBAR_GRAPH_CORRECTED, ATTR_CHECKED, show ? 1 : 0);
  if (MainPanelID <= 0) return;
  SetCtrlVal(MainPanelID, PANEL_CORRECTED, refused_ ? kCaptionRefused : kCaptionOn);
  SetCtrlAttribute(MainPanelID, PANEL_CORRECTED, ATTR_VISIBLE, show ? 1 : 0);
  // The frame claims corrected values only when the correction is on and was not refused.
  SetCtrlAttribute(MainPanelID, PANEL_CHANFRAME, ATTR_LABEL_TEXT, show && !refused_ ? kFrameOn : kFrameOff);
}
