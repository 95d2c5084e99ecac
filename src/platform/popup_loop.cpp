/*
 * Blocks in an event loop until the popup's handler settles on accept or cancel.
 */
#include "platform/popup_loop.h"

#include "platform/platform.h"

bool RunPopup(int panel, const std::function<PopupStep(int control)>& onControl) {
  InstallPopup(panel);
  PopupStep step = PopupStep::Stay;
  while (step == PopupStep::Stay) {
    int eventPanel = 0;
    int control = 0;
    if (!GetUserEvent(1, &eventPanel, &control)) {
      // Staying here instead could repeat a wait that yields no event endlessly.
      step = PopupStep::Cancel;
    } else if (eventPanel == panel) {
      step = onControl(control);
    }
  }
  RemovePopup(panel);
  return step == PopupStep::Accept;
}
