// AncillaryIndicators: the main panel's readings of the GPS and the thermosalinograph during a live
// run, beside the meter's temperatures: the position with its age, the water's temperature and
// salinity with theirs. A reading older than the tolerance, or none at all, is stale and shown in red;
// a fresh one in black. Only the inputs that are read are shown.
//
//   43.29510 N  0.4 s        latitude, the fix's age
//   5.38100 W                longitude
//   T 12.345 C  0.6 s        temperature, the reading's age
//   S 35.123                 salinity
//   No position / No water reading, in red, until the first comes
#pragma once

#include <string>

struct AncillaryView {
  bool gps = false;       // a GPS is read
  bool position = false;  // a fix has come
  double latitude = 0.0;
  double longitude = 0.0;
  double positionAge = 0.0;  // seconds
  bool tsg = false;          // a thermosalinograph is read
  bool water = false;        // a reading has come
  double temperature = 0.0;
  double salinity = 0.0;
  double waterAge = 0.0;
  double tolerance = 0.0;

  bool PositionStale() const { return !position || !(positionAge <= tolerance); }
  bool WaterStale() const { return !water || !(waterAge <= tolerance); }
};

// "43.29510 N", "5.38100 W"; "12.3 s"-like ages: "0.4 s" below ten seconds, "42 s", "12 min", "3 h".
std::string LatitudeText(double degrees);
std::string LongitudeText(double degrees);
std::string AgeText(double seconds);

class AncillaryIndicators {
 public:
  static constexpr int kStaleRGB = 0xFF0000;
  static constexpr int kFreshRGB = 0x000000;

  // Shows `view`; only what changed is written to the panel.
  void Show(const AncillaryView& view);
  // Takes the readings off the panel (the run is over: they are no longer live).
  void Hide();

 private:
  enum { kLatitude, kLongitude, kTemperature, kSalinity, kRows };
  void Set(int row, bool visible, const std::string& text, bool stale);

  struct Row {
    bool visible = false;
    std::string text;
    int color = -1;
  };
  Row rows_[kRows];
};
