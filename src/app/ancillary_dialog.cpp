/*
 * Shows the ancillary settings in a popup and stores them once they pass the form's check. The
 * startup settings become a form of plain strings, one per control, which a single table copies to
 * the panel and back. Each OK reads the whole panel into a new form and parses it; a refusal
 * leaves the popup open, and only accepted settings are written back.
 */
#include "app/ancillary_dialog.h"

#include <string>

#include "app/ancillary_form.h"
#include "core/device_types.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/status.h"
#include "display/display.h"
#include "marsolt_uir.h"
#include "platform/platform.h"
#include "platform/popup_loop.h"
#include "platform/system.h"

namespace {

constexpr const char* kTitle = "Ancillary inputs";

struct Field {
  int control;
  // A pointer to member, so the same table entry can read one form and write another.
  std::string AncillaryForm::*text;
};
// Fill and Read both walk this table: a control without an entry here would be neither filled nor
// read back.
constexpr Field kFields[] = {
    {ANCPANEL_GPSPORT, &AncillaryForm::gpsPort},
    {ANCPANEL_GPSBAUD, &AncillaryForm::gpsBaud},
    {ANCPANEL_TSGPORT, &AncillaryForm::tsgPort},
    {ANCPANEL_TSGBAUD, &AncillaryForm::tsgBaud},
    {ANCPANEL_DELIMITER, &AncillaryForm::delimiter},
    {ANCPANEL_TFIELD, &AncillaryForm::temperatureField},
    {ANCPANEL_SFIELD, &AncillaryForm::salinityField},
    {ANCPANEL_CFIELD, &AncillaryForm::conductivityField},
    {ANCPANEL_LAG, &AncillaryForm::lag},
    {ANCPANEL_TOLERANCE, &AncillaryForm::tolerance},
};

void Fill(int panel, const AncillaryForm& form) {
  for (const Field& field : kFields) SetCtrlVal(panel, field.control, form.*field.text);
}

AncillaryForm Read(int panel) {
  AncillaryForm form;
  for (const Field& field : kFields) GetCtrlVal(panel, field.control, &(form.*field.text));
  return form;
}

// The serial port the current meter is read from, which the inputs cannot take.
std::string MeterPort(Display& display) {
  std::string port;
  // A replayed source has a port name that fails IsPortName, so it reserves nothing and the result
  // is empty.
  if (display.source && display.source->GetPortname(port) == SUCCESS && IsPortName(port)) return port;
  return "";
}

}  // namespace

int Ancillary_Configure(Display& display) {
  const int panel = LoadPanel(MainPanelID, MakePathname(GetProjectDir(), "marsolt.uir"), ANCPANEL);
  if (panel < 0) return ERR_OUT_OF_MEMORY;
  Fill(panel, AncillaryForm::Of(AncillarySettings::ReadStartup()));

  // Declared outside the handler because it is used after the panel is gone.
  AncillarySettings wanted;
  const bool accepted = RunPopup(panel, [&](int control) {
    if (control == ANCPANEL_CANCEL) return PopupStep::Cancel;
    if (control != ANCPANEL_OK) return PopupStep::Stay;
    std::string reason;
    if (Read(panel).Read(MeterPort(display), &wanted, &reason)) return PopupStep::Accept;
    MessagePopup(kTitle, ("These settings cannot be used: " + reason + ".").c_str());
    return PopupStep::Stay;
  });
  // Runs before either return, so a cancelled popup is released too.
  DiscardPanel(panel);
  if (!accepted) return ERR_CANCELLED;
  if (!wanted.WriteStartup()) {
    MessagePopup(kTitle, ("The settings could not be written to " + StartupFilePath() + ".").c_str());
    return ERR_CANT_WRITE_CONFIG;
  }
  return SUCCESS;
}
