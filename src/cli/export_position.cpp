/*
 * Adds the variables that say where the measurements were made to an export layout, appending to
 * its list in the order they are built. AddStation gives one text identifier and, if the layout
 * holds a position, a scalar latitude and longitude. AddTrack gives one text identifier and
 * per-record lat and lon that name the GPS sources their values come from. Neither reads a record,
 * and neither assigns a place in the row.
 */
#include "cli/export_position.h"

#include <cmath>

namespace {

// A path without a slash comes back whole; one that ends in a slash gives an empty name.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The station: its identifier and, when known, its position.
void AddStation(const Recording& recording, const ExportMetadata& metadata, ExportLayout* out) {
  ExportLayout& layout = *out;
  ExportVariable station;
  station.name = "station";
  station.type = ExportType::kText;
  station.perRecord = false;
  // The serial number stands in for a station name, so that the timeseries_id variable has a value
  // without metadata.
  station.scalarText = metadata.Has("station") ? metadata.Get("station") : recording.SerialText();
  station.attributes = {TextAttribute("long_name", "station, or the meter's serial number"),
                        TextAttribute("cf_role", "timeseries_id")};
  layout.variables.push_back(station);
  // This test covers longitude too, which is dereferenced below without one of its own: the layout
  // must set both or neither.
  if (layout.latitude) {
    ExportVariable latitude;
    latitude.name = "latitude";
    latitude.perRecord = false;
    latitude.scalar = *layout.latitude;
    latitude.attributes = {TextAttribute("standard_name", "latitude"), TextAttribute("long_name", "latitude"),
                           TextAttribute("units", "degrees_north"), TextAttribute("axis", "Y")};
    layout.variables.push_back(latitude);
    // The copy brings over perRecord = false; name, value and the whole attribute list are then
    // replaced, so nothing of latitude remains.
    ExportVariable longitude = latitude;
    longitude.name = "longitude";
    longitude.scalar = *layout.longitude;
    longitude.attributes = {TextAttribute("standard_name", "longitude"), TextAttribute("long_name", "longitude"),
                            TextAttribute("units", "degrees_east"), TextAttribute("axis", "X")};
    layout.variables.push_back(longitude);
  }
}

// A moving platform: its trajectory's identifier, and its position at each record.
void AddTrack(const Recording& recording, const ExportMetadata& metadata, ExportLayout* layout) {
  ExportVariable track;
  track.name = "trajectory";
  track.type = ExportType::kText;
  track.perRecord = false;
  if (metadata.Has("trajectory")) {
    track.scalarText = metadata.Get("trajectory");
  } else if (metadata.Has("cruise")) {
    track.scalarText = metadata.Get("cruise");
  } else {
    track.scalarText = BaseName(recording.path);
    const std::size_t dot = track.scalarText.find_last_of('.');
    // Drops the extension: "cast1.dat" becomes "cast1". A dot in first place is kept, since
    // cutting there would leave an empty identifier.
    if (dot != std::string::npos && dot > 0) track.scalarText.resize(dot);
  }
  track.attributes = {TextAttribute("long_name", "trajectory: the cruise, or the recording's name"),
                      TextAttribute("cf_role", "trajectory_id")};
  layout->variables.push_back(track);
  const struct {
    const char* name;
    ExportSource source;
    const char* longName;
    const char* units;
    const char* axis;
  } coordinates[] = {{"lat", ExportSource::kLatitude, "latitude", "degrees_north", "Y"},
                     {"lon", ExportSource::kLongitude, "longitude", "degrees_east", "X"}};
  for (const auto& c : coordinates) {
    ExportVariable variable;
    variable.name = c.name;
    variable.source = c.source;
    variable.columns = {c.name};
    // One empty list for the one column. Columns, columnAttributes and seabassFields run parallel
    // and are read by the same index, so they must keep equal lengths.
    variable.columnAttributes = {{}};
    variable.seabassFields = {c.name};
    variable.seabassUnits = "degrees";
    variable.attributes = {TextAttribute("standard_name", c.longName),
                           TextAttribute("long_name", c.longName),
                           TextAttribute("units", c.units),
                           TextAttribute("axis", c.axis),
                           NumberAttribute("_FillValue", {NAN}),
                           TextAttribute("coverage_content_type", "coordinate"),
                           TextAttribute("comment",
                                         "the GPS fix given to the record when it was logged; the fill value "
                                         "where there was none within the tolerance")};
    layout->variables.push_back(variable);
  }
}
