// The layout every archive export shares (NetCDF, NCCSV, SeaBASS): which variables a recording
// becomes, their dimensions, names, CF attributes and the file's discovery attributes (ACDD), so that
// the formats hold the same content and only spell it differently.
//
// A recording becomes, following CF 1.8 and ACDD 1.3:
//   time(time)                     seconds since 1970-01-01T00:00:00Z when UTC is known
//   wavelength_a, wavelength_c     the wavelengths of the absorption and attenuation channels (nm),
//                                  standard name radiation_wavelength; each a dimension of its own
//   a(time, wavelength_a)          volume_absorption_coefficient_of_radiative_flux_in_sea_water (m-1)
//   c(time, wavelength_c)          volume_beam_attenuation_coefficient_of_radiative_flux_in_sea_water
//   internal_temperature(time)     the meter's own temperature (no standard name)
//   external_temperature(time)     sea_water_temperature (degree_Celsius)
//   depth(time)                    depth (m, positive down), when the meter measures it
//   station                        the time series' identifier (cf_role timeseries_id)
//   latitude, longitude            a fixed station's position, when the metadata gives one
// featureType timeSeries. Traces that are neither a nor c become one variable each, named after them.
//
// Adding what later issues record is adding variables here, not rewriting the writers: a position per
// record is two per-record variables (standard names latitude and longitude, a new ExportSource each)
// and featureType trajectory; quality flags are byte variables on the same axes as a and c, named in
// the ancillary_variables attribute of the values they flag. The writers write whatever the layout
// holds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/export_metadata.h"
#include "cli/export_recording.h"

struct SourceLine;

enum class ExportType { kDouble, kInt, kText };

struct ExportAttribute {
  std::string name;
  ExportType type = ExportType::kText;
  std::string text;
  std::vector<double> numbers;
};

ExportAttribute TextAttribute(const std::string& name, const std::string& text);
ExportAttribute NumberAttribute(const std::string& name, std::vector<double> numbers);
ExportAttribute IntAttribute(const std::string& name, int number);

// A dimension beside time: the wavelengths of one channel, and its coordinate variable's attributes.
struct ExportAxis {
  std::string name;
  std::vector<double> values;
  std::vector<ExportAttribute> attributes;
};

// Where a per-record variable's values come from.
enum class ExportSource { kTraces, kInternalTemperature, kExternalTemperature, kDepth };

struct ExportVariable {
  std::string name;
  ExportType type = ExportType::kDouble;
  bool perRecord = true;  // false: a scalar, given once for the whole file
  int axis = -1;          // per record: the ExportAxis of its second dimension, -1 for none
  ExportSource source = ExportSource::kTraces;
  std::vector<int> traces;  // kTraces: the trace of each value
  std::size_t column = 0;   // per record: where its values start in a row
  double scalar = 0.0;      // scalars
  std::string scalarText;
  std::vector<ExportAttribute> attributes;
  // Per value, in tables (NCCSV): the column's name and the attributes that tell it from its neighbours.
  std::vector<std::string> columns;
  std::vector<std::vector<ExportAttribute>> columnAttributes;
  // Per value, in SeaBASS: the field's name (empty: not written) and its units.
  std::vector<std::string> seabassFields;
  std::string seabassUnits;

  std::size_t Width() const { return perRecord ? columns.size() : 0; }
  const ExportAttribute* Attribute(const std::string& attributeName) const;
};

// One record as the writers see it: its time (Recording::Seconds) and the values of every per-record
// variable, one after the other; NaN where nothing was measured.
struct ExportRow {
  double seconds = 0.0;
  std::vector<double> values;
};

struct ExportLayout {
  Recording recording;
  std::vector<ExportAttribute> globals;  // every attribute known before the data are read
  ExportVariable time;                   // the rows' time (ExportRow::seconds)
  std::vector<ExportAxis> axes;
  std::vector<ExportVariable> variables;  // scalars, then the per-record variables
  std::size_t rowWidth = 0;
  int depthColumn = -1;                       // the depth's place in a row, -1 when the recording has none
  std::optional<double> latitude, longitude;  // a fixed station's position

  // The row of one record.
  void Fill(const SourceLine& record, ExportRow* row) const;
  const ExportVariable* Variable(const std::string& name) const;
};

// The attributes that depend on the data (the time and depth they cover), gathered record by record.
class ExportCoverage {
 public:
  void Add(const ExportLayout& layout, const ExportRow& row);
  std::size_t Rows() const { return rows_; }
  double FirstSeconds() const { return minSeconds_; }
  double LastSeconds() const { return maxSeconds_; }
  // time_coverage_start/end/duration, geospatial_vertical_* and geospatial_lat/lon_* (ACDD 1.3).
  std::vector<ExportAttribute> Attributes(const ExportLayout& layout) const;

 private:
  std::size_t rows_ = 0;
  double minSeconds_ = 0.0, maxSeconds_ = 0.0;
  bool anyDepth_ = false;
  double minDepth_ = 0.0, maxDepth_ = 0.0;
};

// The layout of `recording`, with the user's discovery metadata. `format` and `outputName` go into the
// file's history and source.
ExportLayout BuildExportLayout(const Recording& recording, const ExportMetadata& metadata, const std::string& format,
                               const std::string& outputName);

// The shortest decimal text that reads back as exactly `value` ("NaN" for NaN), as both NCCSV and the
// tests compare values to the bit.
std::string ExactText(double value);
