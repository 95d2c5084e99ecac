/*
 * Drives a self-check from the first reset to the report. The start step fills a fresh record,
 * then a polling loop serves the panel's events before the meter's bytes and hands waiting data to
 * the refresh step. One status runs through it all: it keeps the loop going or ends it, and is
 * what the caller gets.
 */
#include "diagnostics/diag_run.h"

#include <memory>

#include "core/error.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/status.h"
#include "diagnostics/diag_data.h"
#include "diagnostics/diag_panel.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;
// How long the run sleeps for the window's events (the meter's line among them) when nothing waits.
constexpr double kEventWait = 0.02;

}  // namespace

int DiagRunPanel(Source& meter, bool connected, const DiagPanelLayout& layout, double silenceSeconds,
                 const DiagRunSteps& steps) {
  std::unique_ptr<DiagData> record = DiagData_New();
  if (!record) return ERR_OUT_OF_MEMORY;
  if (!connected) return ERR_NOT_CONNECTED;
  DiagData& data = *record;

  Message_Show("\nInitializing diagnostics...");
  int status = steps.start(data);
  Message_Hide();
  if (status != SUCCESS && status != ERR_SERIAL_MISMATCH) return status;

  const int panel = LoadPanel(MainPanelID, MakePathname(GetProjectDir(), "marsolt.uir"), layout.resource);
  if (panel < 0) return ERR_OUT_OF_MEMORY;
  DiagPreparePanel(panel, layout, data);
  InstallPopup(panel);

  int slot = 0;
  int samples = 0;
  double lastData = Timer();
  bool done = false;
  // ERR_NO_DATA stays in the condition so that a skipped record does not end the run, though it
  // neither counts as a sample nor moves lastData.
  while (!done && (status == SUCCESS || status == ERR_SERIAL_MISMATCH || status == ERR_NO_DATA)) {
    int eventPanel = 0;
    int control = 0;
    if (GetUserEvent(0, &eventPanel, &control)) {
      if (eventPanel == panel && control == layout.done) done = true;
      continue;
    }
    if (meter.CanRead()) {
      status = steps.refresh(data, panel, slot, samples + 1);
      if (status == SUCCESS) {
        ++samples;
        lastData = Timer();
      }
    } else {
      double now = Timer();
      // A Timer that restarts at midnight would make the silence negative: with lastData 86399.5
      // and now 0.5, the sum 86400.5 gives 1.0 s.
      if (now < lastData) now += kSecondsPerDay;
      if (now - lastData > silenceSeconds) {
        status = ERR_TIMED_OUT;
      } else {
        WaitForEvents(kEventWait);
      }
    }
  }
  RemovePopup(panel);
  DiscardPanel(panel);
  steps.report(data);
  return status;
}
