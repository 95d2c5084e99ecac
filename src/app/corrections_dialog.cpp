/*
 * Lets the user edit the correction parameters in a popup and switch the corrected values on or
 * off. The popup is filled from the display's parameters, and its callback handles one control at
 * a time until OK or Cancel ends it. Both ways in use the same suitability check against the
 * source, then refresh the shown state and save. The parameters are checked at OK only while
 * corrected values are showing; otherwise the check waits until they are switched on.
 */
#include "app/corrections_dialog.h"

#include <string>

#include "core/error.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/status.h"
#include "display/display.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/popup_loop.h"
#include "platform/system.h"

namespace {

// The rings' items, in their order in the resource file.
constexpr TemperatureSource kTemperatureItems[] = {TemperatureSource::kNone, TemperatureSource::kFixed,
                                                   TemperatureSource::kMeter, TemperatureSource::kAncillary};
constexpr ScatteringMethod kMethodItems[] = {ScatteringMethod::kNone, ScatteringMethod::kBaseline,
                                             ScatteringMethod::kFixed, ScatteringMethod::kProportional};

// Gives the ring position of a value, which depends on the list: kFixed is 1 among the temperature
// items but 2 among the methods. A value not in the list gives 0, the "none" item.
template <class T, std::size_t N>
int IndexOf(const T (&items)[N], T value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (items[i] == value) return static_cast<int>(i);
  }
  return 0;
}

// The reverse of IndexOf. The negative test must come before the cast, which would turn -1 into a
// huge index; any index out of range gives the first item.
template <class T, std::size_t N>
T ItemAt(const T (&items)[N], int index) {
  return index >= 0 && static_cast<std::size_t>(index) < N ? items[index] : items[0];
}

void Dim(int panel, int control, bool dimmed) { SetCtrlAttribute(panel, control, ATTR_DIMMED, dimmed ? 1 : 0); }

// Only the fields the chosen steps use can be changed.
void DimUnused(int panel) {
  // The choices are taken from the rings on the panel, not from stored parameters, so this works
  // both after filling and after each change by the user. With kMeter chosen, the fixed
  // temperature is dimmed while salinity and reference temperature stay open.
  int source = 0, method = 0;
  GetCtrlVal(panel, CORRPANEL_TSOURCE, &source);
  GetCtrlVal(panel, CORRPANEL_METHOD, &method);
  const TemperatureSource temperature = ItemAt(kTemperatureItems, source);
  const ScatteringMethod scattering = ItemAt(kMethodItems, method);
  Dim(panel, CORRPANEL_TEMP, temperature != TemperatureSource::kFixed);
  // The thermosalinograph gives the salinity with the temperature.
  Dim(panel, CORRPANEL_SALINITY,
      temperature == TemperatureSource::kNone || temperature == TemperatureSource::kAncillary);
  Dim(panel, CORRPANEL_TREF, temperature == TemperatureSource::kNone);
  Dim(panel, CORRPANEL_REFWL,
      scattering != ScatteringMethod::kBaseline && scattering != ScatteringMethod::kProportional);
  Dim(panel, CORRPANEL_EPSILON, scattering != ScatteringMethod::kFixed);
}

// The rings must be set before the dimming, which reads them back.
void Fill(int panel, const CorrectionParams& params) {
  SetCtrlVal(panel, CORRPANEL_TSOURCE, IndexOf(kTemperatureItems, params.temperatureSource));
  SetCtrlVal(panel, CORRPANEL_TEMP, params.temperature);
  SetCtrlVal(panel, CORRPANEL_SALINITY, params.salinity);
  SetCtrlVal(panel, CORRPANEL_TREF, params.referenceTemperature);
  SetCtrlVal(panel, CORRPANEL_METHOD, IndexOf(kMethodItems, params.scattering));
  SetCtrlVal(panel, CORRPANEL_REFWL, params.referenceWavelength);
  SetCtrlVal(panel, CORRPANEL_EPSILON, params.fixedFraction);
  DimUnused(panel);
}

// Dimmed fields are read as well, so a value the chosen steps do not use is kept and is there
// again when its step is chosen later.
CorrectionParams Read(int panel) {
  CorrectionParams params;
  int source = 0, method = 0;
  GetCtrlVal(panel, CORRPANEL_TSOURCE, &source);
  GetCtrlVal(panel, CORRPANEL_METHOD, &method);
  params.temperatureSource = ItemAt(kTemperatureItems, source);
  params.scattering = ItemAt(kMethodItems, method);
  GetCtrlVal(panel, CORRPANEL_TEMP, &params.temperature);
  GetCtrlVal(panel, CORRPANEL_SALINITY, &params.salinity);
  GetCtrlVal(panel, CORRPANEL_TREF, &params.referenceTemperature);
  GetCtrlVal(panel, CORRPANEL_REFWL, &params.referenceWavelength);
  GetCtrlVal(panel, CORRPANEL_EPSILON, &params.fixedFraction);
  return params;
}

// The reason is set inside a sentence that supplies its own full stop, so it should come without
// one.
void Refuse(const std::string& reason) {
  MessagePopup("Corrections", ("The values cannot be corrected so: " + reason + ".").c_str());
}

}  // namespace

int Corrections_Configure(Display& display) {
  Source* source = display.source.get();
  if (!source) return CORRECTIONS_ERR_NO_SOURCE;
  const int panel = LoadPanel(MainPanelID, MakePathname(GetProjectDir(), "marsolt.uir"), CORRPANEL);
  if (panel < 0) return ERR_OUT_OF_MEMORY;
  Fill(panel, display.correction.params);

  const bool accepted = RunPopup(panel, [&](int control) {
    // A ring change updates the dimming and then falls through to Stay, since neither ring is OK
    // or Cancel.
    if (control == CORRPANEL_TSOURCE || control == CORRPANEL_METHOD) DimUnused(panel);
    if (control == CORRPANEL_CANCEL) return PopupStep::Cancel;
    if (control != CORRPANEL_OK) return PopupStep::Stay;
    const CorrectionParams wanted = Read(panel);
    std::string reason;
    // While corrected values are shown, the new parameters must suit the source.
    if (display.correction.show && !DisplayCorrection::Check(*source, wanted, &reason)) {
      Refuse(reason);
      // The typed values remain on the panel to be amended, and the display still has its old
      // parameters.
      return PopupStep::Stay;
    }
    display.correction.params = wanted;
    return PopupStep::Accept;
  });
  // The panel is released before the outcome is looked at, so cancelling frees it too.
  DiscardPanel(panel);
  if (!accepted) return ERR_CANCELLED;
  display.correction.ShowState();
  // The new parameters are already in force here; a failed save is returned to the caller but does
  // not undo them.
  return display.correction.Save(*source);
}

void Corrections_Toggle(Display& display) {
  Source* source = display.source.get();
  if (!source) return;
  DisplayCorrection& correction = display.correction;
  // Only switching on is checked, so corrected values can be switched off even when the parameters
  // no longer suit the source.
  if (!correction.show) {
    std::string reason;
    if (!DisplayCorrection::Check(*source, correction.params, &reason)) {
      Refuse(reason);
      correction.ShowState();
      return;
    }
  }
  correction.show = !correction.show;
  correction.ShowState();
  const int saved = correction.Save(*source);
  if (saved != SUCCESS) Error_Report(saved);
}

void Corrections_EnableMenus(bool haveSource) {
  if (MainMenuBarID <= 0) return;
  for (int item : {MENUBAR_GRAPH_CORRECTED, MENUBAR_SETTINGS_CORRECTIONS}) {
    int dimmed = 0;
    if (GetMenuBarAttribute(MainMenuBarID, item, ATTR_DIMMED, &dimmed) < 0) continue;
    // An item is touched only when its state is wrong: dimmed with a source, or enabled without
    // one.
    if ((dimmed != 0) == haveSource) SetMenuBarAttribute(MainMenuBarID, item, ATTR_DIMMED, haveSource ? 0 : 1);
  }
}
