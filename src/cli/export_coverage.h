// ExportCoverage: what the records of an export cover (time, depth, a trajectory's positions),
// gathered record by record for the discovery attributes that say it, which are written at the end.
#pragma once

#include <cstddef>
#include <vector>

#include "cli/export_layout.h"

// The attributes that depend on the data (the time and depth they cover), gathered record by record.
class ExportCoverage {
 public:
  void Add(const ExportLayout& layout, const ExportRow& row);
  std::size_t Rows() const { return rows_; }
  double FirstSeconds() const { return minSeconds_; }
  double LastSeconds() const { return maxSeconds_; }
  // time_coverage_start/end/duration, geospatial_vertical_* and geospatial_lat/lon_* (ACDD 1.3).
  std::vector<ExportAttribute> Attributes(const ExportLayout& layout) const;
  // The bounds of a trajectory's positions: false when no record had one.
  bool Bounds(double* south, double* north, double* west, double* east) const;

 private:
  std::size_t rows_ = 0;
  double minSeconds_ = 0.0, maxSeconds_ = 0.0;
  bool anyDepth_ = false;
  double minDepth_ = 0.0, maxDepth_ = 0.0;
  bool anyPosition_ = false;
  double minLat_ = 0.0, maxLat_ = 0.0, minLon_ = 0.0, maxLon_ = 0.0;
};
