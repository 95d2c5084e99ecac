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
// A recording whose ancillary file holds positions is a trajectory instead (featureType trajectory):
//   trajectory                     its identifier (cf_role trajectory_id): the metadata's trajectory or
//                                  cruise, else the data file's name
//   lat(time), lon(time)           the ship's position at each record (NaN, the fill value, without a fix)
// and the ancillary file's water, when it holds some:
//   tsg_temperature(time)          sea_water_temperature from the thermosalinograph (degree_Celsius)
//   tsg_salinity(time)             sea_water_practical_salinity (1)
// Processed records (marsolt-cli process) add their quality flags: byte variables on the same axes as
// the values they flag ("a_qc" beside a), named in those values' ancillary_variables attribute, with
// flag_values and flag_meanings, and "qc", the record's summary flag. The writers write whatever the
// layout holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/export_metadata.h"
#include "cli/export_recording.h"

struct SourceLine;

enum class ExportType { kDouble, kInt, kText, kByte };

struct ExportAttribute {
  std::string name;
  ExportType type = ExportType::kText;
  std::string text;
  std::vector<double> numbers;
};

ExportAttribute TextAttribute(const std::string& name, const std::string& text);
ExportAttribute NumberAttribute(const std::string& name, std::vector<double> numbers);
ExportAttribute IntAttribute(const std::string& name, int number);
ExportAttribute ByteAttribute(const std::string& name, std::vector<double> numbers);
// Sets `attribute` among `attributes`, in place of one of the same name.
void PutAttribute(std::vector<ExportAttribute>* attributes, ExportAttribute attribute);

// A dimension beside time: the wavelengths of one channel, and its coordinate variable's attributes.
struct ExportAxis {
  std::string name;
  std::vector<double> values;
  std::vector<ExportAttribute> attributes;
};

// Where a per-record variable's values come from.
enum class ExportSource {
  kTraces,
  kInternalTemperature,
  kExternalTemperature,
  kDepth,
  kLatitude,  // the ancillary file's
  kLongitude,
  kWaterTemperature,
  kSalinity,
  kFlags,  // the flags of `traces` (processed records)
  kSummaryFlag,
};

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

struct AncillaryRow;

// One record as it comes in: the data file's record, or a processed one.
struct ExportRecord {
  int32_t time = 0;                                  // milliseconds, as the data file's record line has it
  const double* values = nullptr;                    // per trace
  double intTemp = 0.0, extTemp = 0.0, depth = 0.0;  // -100: a temperature that was not measured
  const AncillaryRow* ancillary = nullptr;           // its ancillary row, null when it has none
  const int* flags = nullptr;                        // per trace, processed records only
  int summary = 0;
};

// What a recording holds besides its data file: its ancillary file's positions and water.
struct ExportSources {
  bool positions = false;
  bool water = false;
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
  std::string outputName;                     // the output as the user named it, for messages
  bool trajectory = false;                    // positions per record (lat and lon)
  int latColumn = -1, lonColumn = -1;         // their places in a row

  // The row of one record.
  void Fill(const ExportRecord& record, ExportRow* row) const;
  // A record of the data file with its ancillary row (null for none).
  static ExportRecord Of(const SourceLine& line, const AncillaryRow* ancillary);
  const ExportVariable* Variable(const std::string& name) const;
};

// The layout of `recording`, with the user's discovery metadata and what its ancillary file holds.
// `format` and `outputName` go into the file's history and source.
ExportLayout BuildExportLayout(const Recording& recording, const ExportMetadata& metadata, const std::string& format,
                               const std::string& outputName, const ExportSources& sources = {});

// The shortest decimal text that reads back as exactly `value` ("NaN" for NaN), as both NCCSV and the
// tests compare values to the bit.
std::string ExactText(double value);
