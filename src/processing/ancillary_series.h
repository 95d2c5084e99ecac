// AncillarySeries: the water's temperature and salinity over time from another instrument (a CTD, a
// thermosalinograph), matched to each record by time.
//
// Text form (CSV): lines "time,temperature,salinity"; time in ISO 8601 ("2024-05-01T12:00:00",
// fractions of a second and a zone "Z" or "+02:00" allowed; without a zone, the local time of the
// computer, as a data file's times are); temperature in degrees C; salinity in PSU. An empty field is
// not known. A first line whose first field is "time" names the columns (then "temperature" and
// "salinity" may come in any order, and salinity may be left out); lines starting with "#" and blank
// lines are skipped. The lines need not be in time order.
#pragma once

#include <string>
#include <vector>

struct AncillaryPoint {
  double time = 0.0;         // seconds since 1970-01-01 UTC
  double temperature = 0.0;  // NaN when not known
  double salinity = 0.0;     // NaN when not known
};

// An ISO 8601 date and time ("T" or a blank between them) as seconds since 1970-01-01 UTC; false when
// `text` is not one.
bool ParseIsoTime(const std::string& text, double* seconds);

class AncillarySeries {
 public:
  // False with the reason ("name: line 7: ...").
  static bool Parse(const std::string& text, const std::string& name, AncillarySeries* series, std::string* error);

  // The point nearest in time to `time`, when it lies within `tolerance` seconds of it; else null.
  const AncillaryPoint* Nearest(double time, double tolerance) const;
  std::size_t Size() const { return points_.size(); }

 private:
  std::vector<AncillaryPoint> points_;  // in time order
};
