/*
 * Turns a view of the ancillary readings into four text controls. Show formats each reading and
 * picks its staleness, and Set compares the outcome with what the row last held, touching the
 * panel only for differences. The rows' memory therefore has to match the panel, and writing to
 * these controls elsewhere would upset it.
 */
#include "display/ancillary_indicators.h"

#include <cmath>
#include <cstdio>

#include "core/main_panel.h"
#include "marsolt_uir.h"
#include "platform/platform.h"

namespace {

// Indexed by the row enum, so the order must stay latitude, longitude, temperature, salinity.
constexpr int kControls[] = {PANEL_ANCLAT, PANEL_ANCLON, PANEL_ANCTEMP, PANEL_ANCSAL};

// The letter carries the sign: -5.381 becomes "5.38100 W" for a longitude, and zero takes the
// positive letter.
std::string Degrees(double degrees, char positive, char negative) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5f %c", std::fabs(degrees), degrees < 0.0 ? negative : positive);
  return text;
}

}  // namespace

std::string LatitudeText(double degrees) { return Degrees(degrees, 'N', 'S'); }
std::string LongitudeText(double degrees) { return Degrees(degrees, 'E', 'W'); }

std::string AgeText(double seconds) {
  // Written as a negation so that NaN, like a negative age, reads as "0.0 s".
  if (!(seconds > 0.0)) seconds = 0.0;
  char text[32];
  // The limits sit where rounding would spill over: 9.96 would print as "10.0 s" and gives "10 s"
  // instead, while 119.5 s becomes "2 min" and 7170 s "2 h".
  if (seconds < 9.95) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else if (seconds < 119.5) {
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  } else if (seconds < 7170.0) {
    std::snprintf(text, sizeof text, "%.0f min", seconds / 60.0);
  } else {
    std::snprintf(text, sizeof text, "%.0f h", seconds / 3600.0);
  }
  return text;
}

void AncillaryIndicators::Show(const AncillaryView& view) {
  const bool positionStale = view.PositionStale();
  if (view.position) {
    Set(kLatitude, view.gps, LatitudeText(view.latitude) + "  " + AgeText(view.positionAge), positionStale);
    Set(kLongitude, view.gps, LongitudeText(view.longitude), positionStale);
  } else {
    // The row stays visible while a GPS is read, even before the first fix.
    Set(kLatitude, view.gps, "No position", true);
    Set(kLongitude, view.gps, "", true);
  }
  const bool waterStale = view.WaterStale();
  if (view.water) {
    char temperature[48], salinity[48];
    std::snprintf(temperature, sizeof temperature, "T %.3f C  ", view.temperature);
    std::snprintf(salinity, sizeof salinity, "S %.3f", view.salinity);
    Set(kTemperature, view.tsg, temperature + AgeText(view.waterAge), waterStale);
    Set(kSalinity, view.tsg, salinity, waterStale);
  } else {
    Set(kTemperature, view.tsg, "No water reading", true);
    Set(kSalinity, view.tsg, "", true);
  }
}

void AncillaryIndicators::Hide() {
  // Blanking the text also resets the rows' memory, so the next Show writes its readings afresh.
  for (int row = 0; row < kRows; ++row) Set(row, false, "", false);
}

void AncillaryIndicators::Set(int row, bool visible, const std::string& text, bool stale) {
  Row& shown = rows_[row];
  const int color = stale ? kStaleRGB : kFreshRGB;
  // Leaves before the row is updated: without a panel nothing was written, so nothing may be
  // remembered as shown.
  if (MainPanelID <= 0) return;
  const int control = kControls[row];
  if (shown.text != text) SetCtrlVal(MainPanelID, control, text);
  // A row's color starts at -1, which matches neither color, so the first call sets it.
  if (shown.color != color) SetCtrlAttribute(MainPanelID, control, ATTR_TEXT_COLOR, color);
  if (shown.visible != visible) SetCtrlAttribute(MainPanelID, control, ATTR_VISIBLE, visible ? 1 : 0);
  shown = {visible, text, color};
}
