/*
 * Keeps a running minimum and maximum of time, position and depth as rows are added, and turns
 * them into discovery attributes once the rows are done. Add finds position and depth through the
 * layout's column indexes, so its rows must have been filled with that same layout. A NaN position
 * or depth does not widen a range, and a range without values yields no attributes.
 */
#include "cli/export_coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// ISO 8601 duration of a number of seconds: "PT1H2M3.456S", "P2DT0H0M0.000S".
std::string Duration(double seconds) {
  // Rounded to whole milliseconds before it is split, so that a carry reaches the larger units:
  // 59.9996 s becomes 60000 ms and reads PT0H1M0.000S, not 60.000 seconds. A negative duration
  // counts as 0.
  long long milliseconds = std::llround(std::max(seconds, 0.0) * 1000.0);
  const long long days = milliseconds / 86400000;
  milliseconds %= 86400000;
  const long long hours = milliseconds / 3600000;
  milliseconds %= 3600000;
  const long long minutes = milliseconds / 60000;
  milliseconds %= 60000;
  char text[96];
  if (days > 0) {
    std::snprintf(text, sizeof text, "P%lldDT%lldH%lldM%lld.%03lldS", days, hours, minutes, milliseconds / 1000,
                  milliseconds % 1000);
  } else {
    std::snprintf(text, sizeof text, "PT%lldH%lldM%lld.%03lldS", hours, minutes, milliseconds / 1000,
                  milliseconds % 1000);
  }
  return text;
}

}  // namespace

void ExportCoverage::Add(const ExportLayout& layout, const ExportRow& row) {
  // The first row sets both ends; the initial 0.0 would otherwise stay as a false minimum.
  if (rows_ == 0 || row.seconds < minSeconds_) minSeconds_ = row.seconds;
  if (rows_ == 0 || row.seconds > maxSeconds_) maxSeconds_ = row.seconds;
  ++rows_;
  if (layout.latColumn >= 0 && layout.lonColumn >= 0) {
    const double lat = row.values[static_cast<std::size_t>(layout.latColumn)];
    const double lon = row.values[static_cast<std::size_t>(layout.lonColumn)];
    // A position counts only as a pair, so a latitude without its longitude leaves all four bounds
    // alone.
    if (!std::isnan(lat) && !std::isnan(lon)) {
      if (!anyPosition_ || lat < minLat_) minLat_ = lat;
      if (!anyPosition_ || lat > maxLat_) maxLat_ = lat;
      if (!anyPosition_ || lon < minLon_) minLon_ = lon;
      if (!anyPosition_ || lon > maxLon_) maxLon_ = lon;
      anyPosition_ = true;
    }
  }
  if (layout.depthColumn >= 0) {
    const double depth = row.values[static_cast<std::size_t>(layout.depthColumn)];
    if (!std::isnan(depth)) {
      if (!anyDepth_ || depth < minDepth_) minDepth_ = depth;
      if (!anyDepth_ || depth > maxDepth_) maxDepth_ = depth;
      anyDepth_ = true;
    }
  }
}

std::vector<ExportAttribute> ExportCoverage::Attributes(const ExportLayout& layout) const {
  std::vector<ExportAttribute> attributes;
  // With an unknown time base the seconds count from the first record and have no date to be
  // written as.
  if (rows_ > 0 && layout.recording.timeBase != TimeBase::kUnknown) {
    attributes.push_back(TextAttribute("time_coverage_start", layout.recording.Iso(minSeconds_)));
    attributes.push_back(TextAttribute("time_coverage_end", layout.recording.Iso(maxSeconds_)));
    attributes.push_back(TextAttribute("time_coverage_duration", Duration(maxSeconds_ - minSeconds_)));
  }
  double south = 0.0, north = 0.0, west = 0.0, east = 0.0;
  // A trajectory's bounds are its positions' extremes; a fixed station's, its position.
  bool bounded = layout.trajectory && Bounds(&south, &north, &west, &east);
  // A fixed station needs no rows for its bounds: minimum and maximum are the same number.
  if (!layout.trajectory && layout.latitude && layout.longitude) {
    south = north = *layout.latitude;
    west = east = *layout.longitude;
    bounded = true;
  }
  if (bounded) {
    attributes.push_back(NumberAttribute("geospatial_lat_min", {south}));
    attributes.push_back(NumberAttribute("geospatial_lat_max", {north}));
    attributes.push_back(TextAttribute("geospatial_lat_units", "degrees_north"));
    // Plain extremes: a track across the antimeridian is given the whole band of longitudes it spans.
    attributes.push_back(NumberAttribute("geospatial_lon_min", {west}));
    attributes.push_back(NumberAttribute("geospatial_lon_max", {east}));
    attributes.push_back(TextAttribute("geospatial_lon_units", "degrees_east"));
  }
  if (anyDepth_) {
    attributes.push_back(NumberAttribute("geospatial_vertical_min", {minDepth_}));
    attributes.push_back(NumberAttribute("geospatial_vertical_max", {maxDepth_}));
    attributes.push_back(TextAttribute("geospatial_vertical_units", "m"));
    attributes.push_back(TextAttribute("geospatial_vertical_positive", "down"));
  }
  return attributes;
}

// Leaves the four outputs untouched when it returns false.
bool ExportCoverage::Bounds(double* south, double* north, double* west, double* east) const {
  if (!anyPosition_) return false;
  *south = minLat_;
  *north = maxLat_;
  *west = minLon_;
  *east = maxLon_;
  return true;
}
