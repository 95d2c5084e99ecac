/*
 * Turns a recording, the user's metadata and the ancillary sources into an ExportLayout: the
 * variables with their axes, columns and attributes, and the global attributes. BuildExportLayout
 * runs first; Fill then writes each record into a flat row at the columns assigned there, with NaN
 * for missing values. The steps of the build depend on their order: positions are settled before
 * the variables, columns are assigned before the coordinates text that mentions them, and a later
 * PutAttribute replaces an earlier value of the same name.
 */
#include "cli/export_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>

#include "cli/cli_options.h"
#include "cli/export_position.h"
#include "core/source_line.h"
#include "files/ancillary_file.h"

#ifndef MARSOLT_VERSION
// A build that does not define the version still compiles, and writes "unknown" into history and
// product_version.
#define MARSOLT_VERSION "unknown"
#endif

namespace {

// The mark of a temperature that was not measured.
constexpr double kNoTemp = -100.0;

// Standard names, from the CF Standard Name Table (version 67 was consulted; these names are in it
// with the canonical units given).
constexpr const char* kAbsorption = "volume_absorption_coefficient_of_radiative_flux_in_sea_water";         // m-1
constexpr const char* kAttenuation = "volume_beam_attenuation_coefficient_of_radiative_flux_in_sea_water";  // m-1
// The axis itself is written in nm, which CF allows because nm converts to the canonical metre.
constexpr const char* kWavelength = "radiation_wavelength";                                                 // m
// Used for both the meter's external temperature and the thermosalinograph's, each given in
// degree_Celsius, which converts to kelvin.
constexpr const char* kWaterTemperature = "sea_water_temperature";                                          // K

// Attributes the export computes; a value the user gives for one of them is not used.
const std::set<std::string> kComputed = {"Conventions",
                                         "featureType",
                                         "cdm_data_type",
                                         "cdm_timeseries_variables",
                                         "cdm_trajectory_variables",
                                         "standard_name_vocabulary",
                                         "date_created",
                                         "history",
                                         "time_coverage_start",
                                         "time_coverage_end",
                                         "time_coverage_duration",
                                         "geospatial_lat_min",
                                         "geospatial_lat_max",
                                         "geospatial_lon_min",
                                         "geospatial_lon_max",
                                         "geospatial_lat_units",
                                         "geospatial_lon_units",
                                         "geospatial_vertical_min",
                                         "geospatial_vertical_max",
                                         "geospatial_vertical_units",
                                         "geospatial_vertical_positive",
                                         "instrument_serial_number",
                                         "acquisition_binsize",
                                         "marsolt_configuration",
                                         "product_version",
                                         "recording_computer",
                                         "recording_port",
                                         "recording_time_zone",
                                         "recording_utc_offset",
                                         "configuration_file",
                                         "configuration_sha256"};
// Keys that become variables rather than attributes.
const std::set<std::string> kVariables = {"station", "latitude", "longitude", "trajectory"};

// The trailing Z is true only because gmtime_r breaks the time down in UTC; localtime_r here would
// mislabel it.
std::string NowUtc() {
  const std::time_t now = std::time(nullptr);
  struct tm parts {};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// A path without a slash comes back whole: "data/run1.dat" and "run1.dat" both give "run1.dat".
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A variable or column name: letters, digits and underscores, not starting with a digit.
std::string NameOf(const std::string& text) {
  // "412 nm" first becomes "412_nm" and then, because it starts with a digit, "trace_412_nm"; an
  // empty text gives "trace_".
  std::string out;
  // The cast matters for bytes above 127: where char is signed they are negative, and isalnum is
  // undefined for such values.
  for (char c : text) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0]))) out.insert(0, "trace_");
  return out;
}

// A wavelength as names carry it: "412", "403.3".
std::string WavelengthText(double wavelength) {
  // One decimal is kept and a final ".0" dropped: 412.0 prints as "412.0" and ends as "412", while
  // 403.3 stays. Wavelengths that differ by less than the rounding, such as 412.01 and 412.04,
  // give the same text.
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", wavelength);
  std::string out = text;
  if (out.size() > 2 && out.compare(out.size() - 2, 2, ".0") == 0) out.resize(out.size() - 2);
  return out;
}

// The coordinates attribute of per-record variables: the auxiliary coordinates there are.
std::string Coordinates(const ExportLayout& layout) {
  // Reads depthColumn, so it is right only after the columns have been assigned. A fixed station
  // with a known position and a depth gives "time depth latitude longitude"; a trajectory with
  // depth gives "time depth lat lon".
  std::string text = "time";
  if (layout.depthColumn >= 0) text += " depth";
  if (layout.latitude) text += " latitude longitude";
  if (layout.trajectory) text += " lat lon";
  return text;
}

// The a or c variable of one channel, on an axis of its own.
void AddChannel(char channel, const Recording& recording, ExportLayout* layout) {
  // Copies, so that sorting by wavelength leaves the recording's own order alone; each copy keeps
  // its index, which still finds the value in a record.
  std::vector<ExportTrace> traces;
  for (const ExportTrace& trace : recording.traces) {
    if (trace.recorded && trace.channel == channel) traces.push_back(trace);
  }
  // A channel without recorded traces gets neither an axis nor a variable.
  if (traces.empty()) return;
  // A coordinate variable's values must be monotonic: wavelengths in increasing order.
  std::stable_sort(traces.begin(), traces.end(),
                   [](const ExportTrace& x, const ExportTrace& y) { return x.wavelength < y.wavelength; });
  const bool absorption = channel == 'a';
  const std::string name(1, channel);
  ExportAxis axis;
  axis.name = "wavelength_" + name;
  for (const ExportTrace& trace : traces) axis.values.push_back(trace.wavelength);
  axis.attributes = {TextAttribute("standard_name", kWavelength),
                     TextAttribute("long_name", absorption ? "wavelength of the absorption channel"
                                                           : "wavelength of the beam attenuation channel"),
                     TextAttribute("units", "nm"), TextAttribute("coverage_content_type", "coordinate")};
  // Must come before the variable is built, which refers to its axis by position in this list.
  layout->axes.push_back(axis);

  ExportVariable variable;
  variable.name = name;
  // The axis just added is the last one, hence size minus one.
  variable.axis = static_cast<int>(layout->axes.size()) - 1;
  std::string traceNames;
  // Fills several lists in step, so that entry i of traces, columns, columnAttributes and
  // seabassFields all belong to wavelength i of the axis. Skipping a trace in one of them would
  // shift the names against the values.
  for (const ExportTrace& trace : traces) {
    variable.traces.push_back(trace.index);
    traceNames += (traceNames.empty() ? "" : " ") + trace.name;
    std::string suffix = WavelengthText(trace.wavelength);
    // The decimal point is not allowed in a column name: 403.3 on channel a gives the column
    // "a_403_3", while the SeaBASS field below keeps the point as "apg403.3".
    for (char& c : suffix) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    variable.columns.push_back(name + "_" + suffix);
    variable.columnAttributes.push_back(
        {TextAttribute("long_name", std::string(absorption ? "absorption" : "beam attenuation") + " coefficient at " +
                                        WavelengthText(trace.wavelength) + " nm"),
         NumberAttribute("radiation_wavelength", {trace.wavelength})});
    // SeaBASS: absorption and attenuation by everything but pure water (the meter reads 0 in pure water).
    variable.seabassFields.push_back(std::string(absorption ? "apg" : "cpg") + WavelengthText(trace.wavelength));
  }
  variable.seabassUnits = "1/m";
  variable.attributes = {
      TextAttribute("standard_name", absorption ? kAbsorption : kAttenuation),
      TextAttribute("long_name", absorption ? "absorption coefficient" : "beam attenuation coefficient"),
      TextAttribute("units", "m-1"),
      NumberAttribute("_FillValue", {NAN}),
      TextAttribute("coverage_content_type", "physicalMeasurement"),
      TextAttribute("comment",
                    "relative to pure water: the meter's pure-water offsets make pure water read 0; "
                    "corrected for the meter's internal temperature only"),
      TextAttribute("trace_names", traceNames)};
  layout->variables.push_back(variable);
}

// Describes a variable with a single value per record: one column that carries the variable's
// name, with an empty attribute list beside it so that columns and columnAttributes stay the same
// length.
ExportVariable Measurement(const std::string& name, ExportSource source, std::vector<ExportAttribute> attributes,
                           const std::string& seabassField, const std::string& seabassUnits) {
  ExportVariable variable;
  variable.name = name;
  variable.source = source;
  variable.columns = {name};
  variable.columnAttributes = {{}};
  variable.seabassFields = {seabassField};
  variable.seabassUnits = seabassUnits;
  // Matches the NaN that Fill writes for a missing value; the two must change together.
  attributes.push_back(NumberAttribute("_FillValue", {NAN}));
  attributes.push_back(TextAttribute("coverage_content_type", "physicalMeasurement"));
  variable.attributes = std::move(attributes);
  return variable;
}

}  // namespace

// Replaces the value in place, so the attribute keeps its position in the list, or appends it when
// the name is new. A list filled only through here holds each name once.
void PutAttribute(std::vector<ExportAttribute>* attributes, ExportAttribute attribute) {
  for (ExportAttribute& existing : *attributes) {
    if (existing.name == attribute.name) {
      existing = std::move(attribute);
      return;
    }
  }
  attributes->push_back(std::move(attribute));
}

ExportAttribute TextAttribute(const std::string& name, const std::string& text) {
  // The four fields are name, type, text and numbers; the helpers here leave empty whichever of
  // the last two their type does not use.
  return {name, ExportType::kText, text, {}};
}

ExportAttribute NumberAttribute(const std::string& name, std::vector<double> numbers) {
  return {name, ExportType::kDouble, "", std::move(numbers)};
}

ExportAttribute IntAttribute(const std::string& name, int number) {
  // A 32-bit int fits a double exactly, so no digit is lost by storing it with the other numbers.
  return {name, ExportType::kInt, "", {static_cast<double>(number)}};
}

ExportAttribute ByteAttribute(const std::string& name, std::vector<double> numbers) {
  return {name, ExportType::kByte, "", std::move(numbers)};
}

// The pointer leads into the attributes vector and is valid until that vector changes; null when
// the name is not there.
const ExportAttribute* ExportVariable::Attribute(const std::string& attributeName) const {
  for (const ExportAttribute& attribute : attributes) {
    if (attribute.name == attributeName) return &attribute;
  }
  return nullptr;
}

// A linear search by exact name; the pointer is null when there is no such variable and must not
// outlive the layout.
const ExportVariable* ExportLayout::Variable(const std::string& name) const {
  for (const ExportVariable& variable : variables) {
    if (variable.name == name) return &variable;
  }
  return nullptr;
}

// The record only borrows the line's values and the ancillary row, so both must stay alive and
// unchanged until Fill has used it. Flags are not set here, as a line read from a source brings
// none.
ExportRecord ExportLayout::Of(const SourceLine& line, const AncillaryRow* ancillary) {
  ExportRecord record;
  record.time = line.time;
  record.values = line.values.data();
  record.intTemp = line.intTemp;
  record.extTemp = line.extTemp;
  record.depth = line.depth;
  record.ancillary = ancillary;
  return record;
}

// Writes one record into a row: each per-record variable owns the cells from its column onwards.
// Needs a finished layout, since the columns and rowWidth are assigned near the end of
// BuildExportLayout.
void ExportLayout::Fill(const ExportRecord& record, ExportRow* row) const {
  row->seconds = recording.Seconds(record.time);
  // A row that is used again keeps its old cells here, so every per-record source must write its
  // cells, with NaN when it has nothing to give.
  row->values.resize(rowWidth);
  const AncillaryRow* ancillary = record.ancillary;
  for (const ExportVariable& variable : variables) {
    // Variables that do not vary by record were given no column and must not write into the row.
    if (!variable.perRecord) continue;
    double* out = row->values.data() + variable.column;
    switch (variable.source) {
      case ExportSource::kTraces:
        // Cell i follows the sorted axis while traces[i] is the place in the record: with traces
        // {5, 2}, the row gets values[5] and then values[2].
        for (std::size_t i = 0; i < variable.traces.size(); ++i) {
          out[i] = record.values[static_cast<std::size_t>(variable.traces[i])];
          // A processed value that could not be computed is missing.
          if (record.flags && !std::isfinite(out[i])) out[i] = NAN;
        }
        // Infinities become NaN only for a record that carries flags; recorded values go through
        // unchanged.
        break;
      case ExportSource::kInternalTemperature:
        *out = record.intTemp == kNoTemp ? NAN : record.intTemp;
        break;
      case ExportSource::kExternalTemperature:
        *out = record.extTemp == kNoTemp ? NAN : record.extTemp;
        break;
      // Depth has no mark for a missing measurement here, unlike the two temperatures, and is
      // copied as it is.
      case ExportSource::kDepth:
        *out = record.depth;
        break;
      // NaN for a record without a position, which ExportCoverage then leaves out of the bounds.
      case ExportSource::kLatitude:
        *out = ancillary && ancillary->HasPosition() ? ancillary->latitude : NAN;
        break;
      case ExportSource::kLongitude:
        *out = ancillary && ancillary->HasPosition() ? ancillary->longitude : NAN;
        break;
      // Temperature and salinity hang on the same HasWater test, so a record has both or neither.
      case ExportSource::kWaterTemperature:
        *out = ancillary && ancillary->HasWater() ? ancillary->temperature : NAN;
        break;
      case ExportSource::kSalinity:
        *out = ancillary && ancillary->HasWater() ? ancillary->salinity : NAN;
        break;
      // Flags are indexed by trace like the values, so they line up with the wavelengths in the
      // same way; a record without flags gets NaN.
      case ExportSource::kFlags:
        for (std::size_t i = 0; i < variable.traces.size(); ++i) {
          out[i] = record.flags ? record.flags[static_cast<std::size_t>(variable.traces[i])] : NAN;
        }
        break;
      case ExportSource::kSummaryFlag:
        *out = record.flags ? record.summary : NAN;
        break;
    }
  }
}

// Settles the position first, then time, station or track, measurements, columns and last the
// global attributes. The format is used only in the history text and does not change the layout.
ExportLayout BuildExportLayout(const Recording& recording, const ExportMetadata& metadata, const std::string& format,
                               const std::string& outputName, const ExportSources& sources) {
  ExportLayout layout;
  layout.recording = recording;
  layout.outputName = outputName;
  double position = 0.0;
  // Number fills position only as a go-between; the optional stays empty unless the metadata holds
  // a number for the key.
  if (metadata.Number("latitude", &position)) layout.latitude = position;
  if (metadata.Number("longitude", &position)) layout.longitude = position;
  // A latitude without a longitude, or the reverse, is dropped, so from here on testing one of
  // them stands for both.
  if (!layout.latitude || !layout.longitude) {
    layout.latitude.reset();
    layout.longitude.reset();
  }
  layout.trajectory = sources.positions;
  // Positions from the ancillary file win over a fixed one. Clearing the pair keeps the two cases
  // apart, so Coordinates does not name both "latitude longitude" and "lat lon".
  if (layout.trajectory && layout.latitude) {
    Warn(
        "latitude and longitude of the metadata file are not used: the recording's ancillary file gives its "
        "positions");
    layout.latitude.reset();
    layout.longitude.reset();
  }

  ExportVariable& time = layout.time;
  time.name = "time";
  time.columns = {"time"};
  time.columnAttributes = {{}};
  // long_name must stay first in this list until the switch is done: the unknown time base
  // overwrites element 0.
  std::vector<ExportAttribute> timeAttributes = {TextAttribute("long_name", "time"),
                                                 TextAttribute("units", recording.TimeUnits()),
                                                 TextAttribute("coverage_content_type", "coordinate")};
  switch (recording.timeBase) {
    case TimeBase::kUtc:
      timeAttributes.insert(timeAttributes.begin(), TextAttribute("standard_name", "time"));
      timeAttributes.push_back(TextAttribute("calendar", "standard"));
      timeAttributes.push_back(TextAttribute("axis", "T"));
      timeAttributes.push_back(TextAttribute("comment", "UTC, from the " + recording.timeSource));
      break;
    // Has the same attributes as UTC, so only the comment tells a reader that the times are local.
    case TimeBase::kLocal:
      timeAttributes.insert(timeAttributes.begin(), TextAttribute("standard_name", "time"));
      timeAttributes.push_back(TextAttribute("calendar", "standard"));
      timeAttributes.push_back(TextAttribute("axis", "T"));
      timeAttributes.push_back(
          TextAttribute("comment",
                        "local time of the recording computer; its offset from UTC is unknown (no recording metadata "
                        "and no --utc-offset)"));
      break;
    // No standard_name, calendar or axis is given, because the values are only seconds counted
    // from the first record.
    case TimeBase::kUnknown:
      timeAttributes[0] = TextAttribute("long_name", "time since the first record");
      timeAttributes.push_back(TextAttribute("comment", "the recording's date is unknown"));
      break;
  }
  time.attributes = timeAttributes;

  // Runs before the measurements, so any variables added here come first in the list and take the
  // lower columns.
  if (layout.trajectory) {
    AddTrack(recording, metadata, &layout);
  } else {
    AddStation(recording, metadata, &layout);
  }

  // The measurements.
  AddChannel('a', recording, &layout);
  AddChannel('c', recording, &layout);
  // Traces whose channel is 0 belong to neither a nor c; each becomes a variable of its own, with
  // its wavelength as an attribute instead of an axis.
  for (const ExportTrace& trace : recording.traces) {
    if (!trace.recorded || trace.channel != 0) continue;
    ExportVariable other;
    // The cleaned name serves the variable and its column, while long_name keeps the trace's name
    // as the recording has it.
    other.name = NameOf(trace.name);
    other.traces = {trace.index};
    other.columns = {other.name};
    other.columnAttributes = {{}};
    other.attributes = {TextAttribute("long_name", trace.name), NumberAttribute("_FillValue", {NAN}),
                        NumberAttribute("radiation_wavelength", {trace.wavelength}),
                        TextAttribute("coverage_content_type", "physicalMeasurement")};
    layout.variables.push_back(other);
  }
  // Has no standard name and an empty SeaBASS field, since it is the temperature of the instrument
  // and not of the water.
  layout.variables.push_back(Measurement(
      "internal_temperature", ExportSource::kInternalTemperature,
      {TextAttribute("long_name", "internal temperature of the meter"), TextAttribute("units", "degree_Celsius")}, "",
      ""));
  layout.variables.push_back(
      Measurement("external_temperature", ExportSource::kExternalTemperature,
                  {TextAttribute("standard_name", kWaterTemperature), TextAttribute("long_name", "water temperature"),
                   TextAttribute("units", "degree_Celsius")},
                  "Wt", "degreesC"));
  // The name "depth" is tested further down to find the depth column and to leave out its
  // coordinates attribute, so renaming it here means changing those tests too.
  if (recording.hasDepth) {
    layout.variables.push_back(
        Measurement("depth", ExportSource::kDepth,
                    {TextAttribute("standard_name", "depth"), TextAttribute("long_name", "depth"),
                     TextAttribute("units", "m"), TextAttribute("positive", "down")},
                    "depth", "m"));
  }
  if (sources.water) {
    // The thermosalinograph's water, at the moment the record's water passed it (after the lag).
    layout.variables.push_back(Measurement("tsg_temperature", ExportSource::kWaterTemperature,
                                           {TextAttribute("standard_name", kWaterTemperature),
                                            TextAttribute("long_name", "water temperature from the thermosalinograph"),
                                            TextAttribute("units", "degree_Celsius")},
                                           "", ""));
    // The unit is "1" for CF, where practical salinity is dimensionless, and PSU for SeaBASS.
    layout.variables.push_back(Measurement(
        "tsg_salinity", ExportSource::kSalinity,
        {TextAttribute("standard_name", "sea_water_practical_salinity"),
         TextAttribute("long_name", "practical salinity from the thermosalinograph"), TextAttribute("units", "1")},
        "sal", "PSU"));
  }
  // Columns in rows, then the coordinates every measurement carries.
  for (ExportVariable& variable : layout.variables) {
    if (!variable.perRecord) continue;
    // The column is the sum of the widths before it: variables of widths 9, 9 and 1 start at
    // columns 0, 9 and 18.
    variable.column = layout.rowWidth;
    // Kept as a signed int because a negative index means that the layout has no such column.
    const int column = static_cast<int>(layout.rowWidth);
    if (variable.name == "depth") layout.depthColumn = column;
    if (variable.source == ExportSource::kLatitude) layout.latColumn = column;
    if (variable.source == ExportSource::kLongitude) layout.lonColumn = column;
    layout.rowWidth += variable.Width();
  }
  // A second loop is needed because depthColumn is known only after the first has finished; in one
  // loop, a and c would be handled before depth and miss it. Depth, latitude and longitude are
  // coordinates themselves and get no such attribute.
  for (ExportVariable& variable : layout.variables) {
    if (variable.perRecord && variable.name != "depth" && variable.source != ExportSource::kLatitude &&
        variable.source != ExportSource::kLongitude) {
      variable.attributes.push_back(TextAttribute("coordinates", Coordinates(layout)));
    }
  }

  // Discovery attributes: the user's, then what the recording says of itself.
  std::vector<ExportAttribute>& globals = layout.globals;
  // These first entries are defaults: a title or summary from the metadata file replaces them
  // below, while Conventions is in kComputed and stays.
  globals.push_back(TextAttribute("Conventions", "CF-1.8, ACDD-1.3"));
  globals.push_back(TextAttribute("title", "a/c meter recording " + recording.id));
  // The clause about the ship depends on the sources: with both positions and water it reads
  // "position and the water's temperature and salinity".
  globals.push_back(TextAttribute(
      "summary",
      "Absorption (a) and beam attenuation (c) coefficients of the water at the meter's wavelengths, with "
      "the meter's temperatures" +
          std::string(recording.hasDepth ? " and depth" : "") + ", recorded by " + recording.id + " (serial number " +
          recording.SerialText() + ")." +
          std::string(layout.trajectory || sources.water
                          ? std::string(" The ship's ") + (layout.trajectory ? "position" : "") +
                                (layout.trajectory && sources.water ? " and the " : "") +
                                (sources.water ? "water's temperature and salinity" : "") +
                                " at each record from the recording's ancillary file."
                          : "")));
  for (const auto& [key, value] : metadata.Entries()) {
    // Passed over without a warning, since these keys are not ignored but shown as variables.
    if (kVariables.count(key)) continue;
    // Tested before the value is stored, so a computed name from the user is reported and never
    // reaches the globals, even where the export itself writes no such attribute.
    if (kComputed.count(key)) {
      Warn(key + " is computed by the export: the value given in the metadata file is not used");
      continue;
    }
    // Stored as text whatever it looks like, so a value such as 5 stays a string.
    PutAttribute(&globals, TextAttribute(key, value));
  }
  if (layout.trajectory) {
    PutAttribute(&globals, TextAttribute("featureType", "trajectory"));
    PutAttribute(&globals, TextAttribute("cdm_data_type", "Trajectory"));
    PutAttribute(&globals, TextAttribute("cdm_trajectory_variables", "trajectory"));
  } else {
    PutAttribute(&globals, TextAttribute("featureType", "timeSeries"));
    PutAttribute(&globals, TextAttribute("cdm_data_type", "TimeSeries"));
    // latitude and longitude are listed only when the station has a position; otherwise the
    // attribute would name variables without values.
    PutAttribute(&globals,
                 TextAttribute("cdm_timeseries_variables", layout.latitude ? "station,latitude,longitude" : "station"));
  }
  PutAttribute(&globals, TextAttribute("standard_name_vocabulary", "CF Standard Name Table v67"));
  // Taken once, so that date_created and history carry the same second.
  const std::string now = NowUtc();
  PutAttribute(&globals, TextAttribute("date_created", now));
  // The macro stands between string literals and is joined to them by the compiler, so
  // MARSOLT_VERSION must itself be a string literal. The input is named without its directories.
  PutAttribute(&globals,
               TextAttribute("history", now + " marsolt-cli " MARSOLT_VERSION " export " + BaseName(recording.path) +
                                            " --format " + format + " --output " + outputName));
  // source, instrument and processing_level are filled in only when the metadata file lacks them,
  // so the user's wording is kept.
  if (!metadata.Has("source")) {
    PutAttribute(&globals, TextAttribute("source", "Marsolt data file " + BaseName(recording.path)));
  }
  if (!metadata.Has("instrument")) PutAttribute(&globals, TextAttribute("instrument", recording.id));
  if (!metadata.Has("processing_level")) {
    PutAttribute(&globals,
                 TextAttribute("processing_level",
                               "values as recorded: calibrated with the meter's configuration (pure-water offsets, "
                               "internal temperature); no water temperature, salinity or scattering correction"));
  }
  PutAttribute(&globals, TextAttribute("product_version", MARSOLT_VERSION));
  PutAttribute(&globals, TextAttribute("instrument_serial_number", recording.SerialText()));
  PutAttribute(&globals, IntAttribute("acquisition_binsize", recording.binsize));
  // A recording without metadata of its own leaves out these six attributes instead of writing
  // them empty.
  if (recording.metadata) {
    const RecordingMetadata& m = *recording.metadata;
    PutAttribute(&globals, TextAttribute("recording_computer", m.computer));
    PutAttribute(&globals, TextAttribute("recording_port", m.port));
    PutAttribute(&globals, TextAttribute("recording_time_zone", m.timeZone));
    PutAttribute(&globals, TextAttribute("recording_utc_offset", FormatUtcOffset(m.utcOffsetMinutes)));
    PutAttribute(&globals, TextAttribute("configuration_file", m.configuration));
    PutAttribute(&globals, TextAttribute("configuration_sha256", m.configurationSha256));
  }
  // Outside the block above because it comes from the recording itself and is written with or
  // without metadata.
  PutAttribute(&globals, TextAttribute("marsolt_configuration", recording.configuration));
  return layout;
}

std::string ExactText(double value) {
  // Handled first to fix the spelling, as to_chars would write a lower-case "nan", possibly with a
  // sign.
  if (std::isnan(value)) return "NaN";
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  // to_chars adds no terminating NUL, so the end of the text has to come from result.ptr.
  return std::string(text, result.ptr);
}
