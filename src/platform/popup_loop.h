#pragma once

#include <functional>

// What a dialog's handler makes of one event on its panel.
enum class PopupStep { Stay, Accept, Cancel };

// Shows `panel` as a modal popup and hands each event on it to `onControl` until that accepts or
// cancels; events on other panels are passed over. A platform with no event left to wait for (a
// scripted run without its user) ends the dialog as cancelled. The popup is removed on return; the
// panel stays loaded so that its values can still be read. Returns true when accepted.
bool RunPopup(int panel, const std::function<PopupStep(int control)>& onControl);
