/*
 * Writes an export as a SeaBASS text file: a header of /key=value lines and comma-separated rows.
 * Refusal tells beforehand whether the layout and metadata are enough, and Create opens the file.
 * AddRow then formats one line per record, while WriteHead builds the header from the metadata,
 * the layout and the coverage, which gives the time span and track bounds. AddRow and WriteHead
 * walk the layout's variables by the same rules, and this is what keeps the values under their
 * field names.
 */
#include "cli/export_seabass.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "cli/cli_options.h"
#include "core/status.h"

namespace {

// Required in every file, from the user.
const char* const kRequired[] = {"investigators", "affiliations",      "contact",   "experiment", "cruise",
                                 "documents",     "calibration_files", "data_type", "water_depth"};
// Written when the user gives them.
const char* const kOptional[] = {
    "station",      "data_status",   "calibration_date", "instrument_model", "instrument_manufacturer",
    "secchi_depth", "cloud_percent", "wind_speed",       "wave_height"};
// Refusal asks for these only if the layout has neither a station position nor a trajectory;
// WriteHead can otherwise work them out.
const char* const kBounds[] = {"north_latitude", "south_latitude", "east_longitude", "west_longitude"};

// A header value: no blanks (they become "_"), no control characters.
std::string HeaderValue(const std::string& value) {
  std::string out = value;
  for (char& c : out) {
    // The cast matters where char is signed: bytes of UTF-8 text above 0x7f would be negative and
    // be taken for control characters.
    if (c == ' ' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  }
  return out;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct tm Utc(double seconds) {
  // The cast drops any fraction, so callers pass whole seconds and do their own rounding first.
  const std::time_t when = static_cast<std::time_t>(seconds);
  struct tm parts {};
  gmtime_r(&when, &parts);
  return parts;
}

std::string Date(const struct tm& parts) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d%02d%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
  return text;
}

std::string Clock(const struct tm& parts) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

std::string Degrees(const std::string& value) {
  const std::string clean = HeaderValue(value);
  // Leaves a unit the user already wrote: "35.5" and "35.5[DEG]" both give "35.5[DEG]". The length
  // test comes first, as the subtraction would wrap around on a shorter text.
  return clean.size() >= 5 && clean.compare(clean.size() - 5, 5, "[DEG]") == 0 ? clean : clean + "[DEG]";
}

std::string Degrees(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5f[DEG]", value);
  return text;
}

}  // namespace

// The metadata is kept as a member because WriteHead still needs it when the header is written.
SeabassExport::SeabassExport(ExportLayout layout, ExportMetadata metadata, std::string path)
    : SpooledExport(std::move(layout), std::move(path)), metadata_(std::move(metadata)) {}

// An empty answer means the export can go ahead. Create does not make this check itself, and
// WriteHead labels its times GMT without testing the time base, so the caller has to ask first.
std::string SeabassExport::Refusal(const ExportLayout& layout, const ExportMetadata& metadata) {
  const Recording& recording = layout.recording;
  if (recording.timeBase != TimeBase::kUtc) {
    return "a SeaBASS file needs GMT times: " + recording.path + " has no recording metadata (" +
           RecordingMetadata::PathFor(recording.path) +
           "); give its offset from UTC with --utc-offset +HH:MM or -HH:MM";
  }
  std::string missing;
  // Collects the missing keys instead of stopping at the first, so that the user can add them in
  // one go.
  auto need = [&](const std::string& key) {
    if (!metadata.Has(key)) missing += (missing.empty() ? "" : ", ") + key;
  };
  for (const char* key : kRequired) need(key);
  if (!layout.latitude && !layout.trajectory) {
    for (const char* key : kBounds) need(key);
  }
  // A negative depthColumn means the records carry no depth; one depth for the whole file must
  // then come from the metadata.
  if (layout.depthColumn < 0) need("measurement_depth");
  if (missing.empty()) return "";
  return "a SeaBASS file needs these header keys, missing from the metadata file: " + missing +
         " (give them as key = value lines in --metadata FILE; NA where a value is not known)";
}

int SeabassExport::Create(ExportLayout layout, const ExportMetadata& metadata, const std::string& output,
                          OutputMode mode, bool* made, std::unique_ptr<ExportWriter>* writer) {
  std::unique_ptr<SeabassExport> file(new SeabassExport(std::move(layout), metadata, output));
  const int status = file->Open(mode, made);
  // On failure the writer is left untouched and the half-made export is destroyed here; *made has
  // been passed to Open, for the caller's cleaning up.
  if (status != SUCCESS) return status;
  *writer = std::move(file);
  return SUCCESS;
}

int SeabassExport::AddRow(const ExportRow& row) {
  // Rounded before date and clock are taken, so that a carry reaches them: 59.9996 s becomes 60000
  // ms and prints as 00:01:00.000.
  const long long milliseconds = std::llround(row.seconds * 1000.0);
  const struct tm parts = Utc(static_cast<double>(milliseconds / 1000));
  char text[96];
  std::snprintf(text, sizeof text, "%s,%s.%03lld", Date(parts).c_str(), Clock(parts).c_str(), milliseconds % 1000);
  line_ = text;
  for (const ExportVariable& variable : layout_.variables) {
    if (!variable.perRecord) continue;
    for (std::size_t i = 0; i < variable.seabassFields.size(); ++i) {
      // Fields without a name are skipped here and in WriteHead alike. Changing one loop alone
      // would shift the values against the field list.
      if (variable.seabassFields[i].empty()) continue;
      // Field i of a variable stands at its first column plus i, so skipping a nameless field does
      // not move those after it.
      const double value = row.values[variable.column + i];
      // NaN marks a value that is not there; it is written as the same kMissing that the header
      // declares.
      if (std::isnan(value)) {
        line_ += ',';
        line_ += kMissing;
      } else {
        std::snprintf(text, sizeof text, ",%.5f", value);
        line_ += text;
      }
    }
  }
  line_ += '\n';
  if (std::fputs(line_.c_str(), Rows()) == EOF) {
    SayErrno(Shown(path_), errno);
    return ERR_WRITE_FAILED;
  }
  return SUCCESS;
}

int SeabassExport::WriteHead(FILE* out, const ExportCoverage& coverage) {
  auto key = [&](const std::string& name, const std::string& value) {
    std::fprintf(out, "/%s=%s\n", name.c_str(), value.c_str());
  };
  std::fputs("/begin_header\n", out);
  for (const char* name : kRequired) {
    // Held back so that it can be written after the bounds, next to the measurement depth.
    if (std::string(name) == "water_depth") continue;
    key(name, HeaderValue(metadata_.Get(name)));
  }
  key("data_file_name", HeaderValue(BaseName(path_)));
  key("original_file_name", HeaderValue(BaseName(layout_.recording.path)));
  for (const char* name : kOptional) {
    if (metadata_.Has(name)) key(name, HeaderValue(metadata_.Get(name)));
  }
  // Rounded outwards to whole seconds so that the span holds every record: 10:00:00.4 to
  // 10:05:00.2 becomes 10:00:00 to 10:05:01.
  const struct tm first = Utc(std::floor(coverage.FirstSeconds()));
  const struct tm last = Utc(std::ceil(coverage.LastSeconds()));
  key("start_date", Date(first));
  key("end_date", Date(last));
  key("start_time", Clock(first) + "[GMT]");
  key("end_time", Clock(last) + "[GMT]");
  double south = 0.0, north = 0.0, west = 0.0, east = 0.0;
  // Bounds returns false when it has no extremes to give; a trajectory then falls through to the
  // metadata's bounds.
  if (layout_.trajectory && coverage.Bounds(&south, &north, &west, &east)) {
    // The track's own extremes, whatever the metadata says.
    key("north_latitude", Degrees(north));
    key("south_latitude", Degrees(south));
    key("east_longitude", Degrees(east));
    key("west_longitude", Degrees(west));
  } else if (metadata_.Has("north_latitude") || !layout_.latitude) {
    // north_latitude alone decides that the metadata's bounds are used; whichever of the four is
    // absent is written as NA.
    for (const char* name : kBounds) key(name, metadata_.Has(name) ? Degrees(metadata_.Get(name)) : "NA");
  } else {
    // A fixed station is a single point, so north equals south and east equals west.
    key("north_latitude", Degrees(*layout_.latitude));
    key("south_latitude", Degrees(*layout_.latitude));
    key("east_longitude", Degrees(*layout_.longitude));
    key("west_longitude", Degrees(*layout_.longitude));
  }
  key("water_depth", HeaderValue(metadata_.Get("water_depth")));
  if (metadata_.Has("measurement_depth")) key("measurement_depth", HeaderValue(metadata_.Get("measurement_depth")));

  const Recording& recording = layout_.recording;
  std::fprintf(out, "!\n! Exported by marsolt-cli from %s, recorded by %s (serial number %s), bin size %d.\n",
               BaseName(recording.path).c_str(), recording.id.c_str(), recording.SerialText().c_str(),
               recording.binsize);
  // timeSource is filled in by TieToUtc whenever it sets the time base to UTC, which Refusal
  // requires.
  std::fprintf(out, "! Times: UTC from the %s.\n", recording.timeSource.c_str());
  std::fputs(
      "! apg and cpg: absorption and beam attenuation relative to pure water (the meter's pure-water\n"
      "! offsets make pure water read 0), corrected for the meter's internal temperature only.\n!\n",
      out);
  // Starts with the two columns AddRow puts first. Both lists grow together, one unit per field,
  // so their counts stay equal.
  std::string fields = "date,time", units = "yyyymmdd,hh:mm:ss";
  for (const ExportVariable& variable : layout_.variables) {
    if (!variable.perRecord) continue;
    for (const std::string& field : variable.seabassFields) {
      if (field.empty()) continue;
      fields += "," + field;
      units += "," + variable.seabassUnits;
    }
  }
  key("missing", kMissing);
  key("delimiter", "comma");
  key("fields", fields);
  key("units", units);
  std::fputs("/end_header\n", out);
  // The stream's error flag stays set once a write fails, so this one test covers the unchecked
  // writes above.
  return std::ferror(out) ? ERR_WRITE_FAILED : SUCCESS;
}
