// ShipSimulator: the lines a GPS and a thermosalinograph on a moving ship print, for demonstrations and
// tests. The ship sails east from a start position at a steady speed; the water it meets warms slowly
// along the track, and may step by a set amount at a set moment, so that a lag can be seen.
//
// The thermosalinograph's line is "TEMPERATURE,SALINITY,CONDUCTIVITY,SENT" (--tsg-fields 1,2,3),
// SENT being the UTC second it was printed, so that a test can find the moment
// a value was sent.
#pragma once

#include <string>
#include <vector>

class ShipSimulator {
 public:
  double startLatitude = 43.5;
  double startLongitude = -9.25;
  double knots = 10.0;
  double temperature = 15.0;  // degrees Celsius at the start
  double warming = 0.001;     // degrees Celsius a second along the track
  double salinity = 35.0;
  double stepAt = -1.0;  // seconds after the start; negative: no step
  double step = 0.0;     // degrees Celsius added from stepAt on

  // The position `elapsed` seconds after the start.
  double Latitude(double elapsed) const;
  double Longitude(double elapsed) const;
  double Temperature(double elapsed) const;
  // GGA and RMC sentences (without line ends) of the fix at UTC `utc` (seconds since 1970), `elapsed`
  // seconds after the start.
  std::vector<std::string> NmeaLines(double utc, double elapsed) const;
  // The thermosalinograph's line at that moment.
  std::string TsgLine(double utc, double elapsed) const;

  // "$" BODY "*HH": a sentence with its checksum.
  static std::string Sentence(const std::string& body);
};
