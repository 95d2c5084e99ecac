// marsolt-cli export: a data file as CSV or as NetCDF-4 (CF conventions), for other tools.
//
// CSV: a header row "time,<trace> (1/m),...,internal temperature (degC),external temperature
// (degC),depth (m)", then one row per record. Times are ISO 8601 local times when the file's
// recording date is known, else seconds since the first record. A temperature the meter did not
// measure is an empty field.
//
// NetCDF-4: dimension "time" (unlimited); variable "time" (seconds since the recording's start, or
// since the first record when the date is unknown); one variable per trace, named after it, with
// its wavelength and channel as attributes; "internal_temperature", "external_temperature" and
// "depth"; the recording's configuration block, id, serial number and bin size as global attributes.
#include <netcdf.h>
#include <stdlib.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/data_file_input.h"
#include "cli/data_file_records.h"
#include "cli/output_target.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"

namespace {

// The mark of a temperature that was not measured.
constexpr double kNoTemp = -100.0;
// Records written to a NetCDF file at a time.
constexpr std::size_t kChunk = 4096;

struct Trace {
  std::string name;
  double wavelength = 0.0;
  std::string channel;  // "a" absorption, "c" beam attenuation, else empty
};

// What an export needs to know of the recording besides its records.
struct Recording {
  std::vector<Trace> traces;
  bool dateKnown = false;
  std::time_t start = 0;  // local time of the recording's start
  std::string startIso;   // "YYYY-MM-DDTHH:MM:SS"
  std::string id;
  unsigned long serial = 0;
  int binsize = 1;
  std::string configuration;  // the data file's configuration block, as text
};

// "MM-DD-YYYY" and "HH:MM:SS" as written in the title line.
bool ParseDate(const std::string& date, const std::string& time, Recording* recording) {
  struct tm when {};
  char tail = 0;
  if (std::sscanf(date.c_str(), "%d-%d-%d%c", &when.tm_mon, &when.tm_mday, &when.tm_year, &tail) != 3) return false;
  if (std::sscanf(time.c_str(), "%d:%d:%d%c", &when.tm_hour, &when.tm_min, &when.tm_sec, &tail) != 3) return false;
  if (when.tm_mon < 1 || when.tm_mon > 12 || when.tm_mday < 1 || when.tm_mday > 31 || when.tm_year < 1900 ||
      when.tm_hour > 23 || when.tm_min > 59 || when.tm_sec > 60 || when.tm_hour < 0 || when.tm_min < 0 ||
      when.tm_sec < 0) {
    return false;
  }
  char iso[96];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d", when.tm_year, when.tm_mon, when.tm_mday, when.tm_hour,
                when.tm_min, when.tm_sec);
  recording->startIso = iso;
  when.tm_mon -= 1;
  when.tm_year -= 1900;
  when.tm_isdst = -1;
  recording->start = std::mktime(&when);
  recording->dateKnown = recording->start != static_cast<std::time_t>(-1);
  return recording->dateKnown;
}

// The configuration block: the lines between the title line and the bin-size line.
std::string ConfigurationBlock(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::string block;
  if (!std::getline(in, line)) return block;
  while (std::getline(in, line)) {
    if (line.find("; acquisition binsize") != std::string::npos) break;
    block += line + "\n";
  }
  return block;
}

int Describe(Source& file, const std::string& path, Recording* recording) {
  const int count = file.GetTraceCount();
  if (count < 0) return count;
  std::vector<double> wavelengths(static_cast<std::size_t>(std::max(count, 1)) + 64, 0.0);
  file.GetWavelengths(wavelengths.data());
  for (int i = 0; i < count; ++i) {
    Trace trace;
    int status = file.GetHeading(i, trace.name);
    if (status != SUCCESS) return status;
    trace.wavelength = wavelengths[static_cast<std::size_t>(i)];
    if (!trace.name.empty() && (trace.name[0] == 'a' || trace.name[0] == 'c')) trace.channel = trace.name.substr(0, 1);
    recording->traces.push_back(trace);
  }
  std::string date, time;
  if (file.GetDate(date, time) == SUCCESS) ParseDate(date, time, recording);
  file.GetID(recording->id);
  recording->serial = file.GetSerialnum();
  recording->binsize = file.GetOrigBinsize();
  recording->configuration = ConfigurationBlock(path);
  return SUCCESS;
}

std::string Unit(const Trace& trace) { return trace.channel.empty() ? "" : "1/m"; }

std::string IsoTime(const Recording& recording, int32_t milliseconds) {
  const std::time_t seconds = recording.start + milliseconds / 1000;
  struct tm local {};
  localtime_r(&seconds, &local);
  char text[48];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(milliseconds % 1000));
  return std::string(text) + fraction;
}

// Field of a CSV row: quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Hands every record to `take`, damaged record lines skipped; SUCCESS at the end of the file.
template <class Take>
int EachRecord(DataFileRecords& records, SourceLine& line, Take take) {
  for (;;) {
    int status = records.Next(line);
    if (status == ERR_UNEXPECTED_EOF) return SUCCESS;
    if (status != SUCCESS) return status;
    status = take(line);
    if (status != SUCCESS) return status;
  }
}

// Writes into `out` (opened and locked by the caller, closed here).
int ToCsv(DataFileRecords& file, SourceLine& line, const Recording& recording, FILE* out, const std::string& output) {
  std::string header = recording.dateKnown ? "time" : "time (s)";
  for (const Trace& trace : recording.traces) {
    const std::string unit = Unit(trace);
    header += "," + CsvField(unit.empty() ? trace.name : trace.name + " (" + unit + ")");
  }
  header += ",internal temperature (degC),external temperature (degC),depth (m)\n";
  std::fputs(header.c_str(), out);
  int status = EachRecord(file, line, [&](const SourceLine& record) {
    if (recording.dateKnown) {
      std::fputs(IsoTime(recording, record.time).c_str(), out);
    } else {
      std::fprintf(out, "%.3f", record.time / 1000.0);
    }
    for (std::size_t i = 0; i < recording.traces.size(); ++i) std::fprintf(out, ",%.10g", record.values[i]);
    for (double temp : {record.intTemp, record.extTemp}) {
      if (temp == kNoTemp) {
        std::fputs(",", out);
      } else {
        std::fprintf(out, ",%.10g", temp);
      }
    }
    std::fprintf(out, ",%.10g\n", record.depth);
    return std::ferror(out) ? ERR_WRITE_FAILED : SUCCESS;
  });
  if (std::fclose(out) != 0 && status == SUCCESS) status = ERR_WRITE_FAILED;
  if (status == ERR_WRITE_FAILED) SayErrno(output, errno);
  return status;
}

// A NetCDF file being written; a failure of the library is told with its reason.
class NcWriter {
 public:
  NcWriter(const std::string& path) : path_(path) {}
  ~NcWriter() {
    if (id_ >= 0) nc_close(id_);
  }
  bool Ok(int result) {
    if (result == NC_NOERR) return true;
    if (failure_ == NC_NOERR) failure_ = result;
    return false;
  }
  int Fail() {
    SayReason(path_, nc_strerror(failure_));
    return ERR_WRITE_FAILED;
  }
  bool Text(int var, const char* name, const std::string& value) {
    return Ok(nc_put_att_text(id_, var, name, value.size(), value.c_str()));
  }
  bool Double(int var, const char* name, double value) {
    return Ok(nc_put_att_double(id_, var, name, NC_DOUBLE, 1, &value));
  }
  bool Variable(const std::string& name, int dim, int* var, const std::string& longName, const std::string& units) {
    if (!Ok(nc_def_var(id_, name.c_str(), NC_DOUBLE, 1, &dim, var))) return false;
    const double fill = NAN;
    return Ok(nc_put_att_double(id_, *var, "_FillValue", NC_DOUBLE, 1, &fill)) && Text(*var, "long_name", longName) &&
           (units.empty() || Text(*var, "units", units));
  }

  const std::string path_;
  int id_ = -1;
  int failure_ = NC_NOERR;
};

// A NetCDF variable name: letters, digits and underscores, not starting with a digit.
std::string VariableName(const std::string& name) {
  std::string out;
  for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0]))) out.insert(0, "trace_");
  return out;
}

// Writes `output` by name; the caller holds the file's lock meanwhile.
int ToNetCdf(DataFileRecords& file, SourceLine& line, const Recording& recording, const std::string& output) {
  NcWriter nc(output);
  if (!nc.Ok(nc_create(output.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc.id_))) return nc.Fail();
  int timeDim = -1;
  if (!nc.Ok(nc_def_dim(nc.id_, "time", NC_UNLIMITED, &timeDim))) return nc.Fail();

  int timeVar = -1;
  const std::string timeUnits =
      recording.dateKnown ? "seconds since " + recording.startIso : "seconds since the first record";
  bool good = nc.Ok(nc_def_var(nc.id_, "time", NC_DOUBLE, 1, &timeDim, &timeVar)) &&
              nc.Text(timeVar, "standard_name", "time") && nc.Text(timeVar, "long_name", "time") &&
              nc.Text(timeVar, "units", timeUnits) && nc.Text(timeVar, "axis", "T");
  if (good && recording.dateKnown) good = nc.Text(timeVar, "comment", "local time of the recording computer");

  std::vector<int> traceVars(recording.traces.size(), -1);
  for (std::size_t i = 0; good && i < recording.traces.size(); ++i) {
    const Trace& trace = recording.traces[i];
    std::string longName = trace.name;
    if (trace.channel == "a")
      longName = "absorption coefficient at " + std::to_string(std::lround(trace.wavelength)) + " nm";
    if (trace.channel == "c")
      longName = "beam attenuation coefficient at " + std::to_string(std::lround(trace.wavelength)) + " nm";
    good =
        nc.Variable(VariableName(trace.name), timeDim, &traceVars[i], longName, trace.channel.empty() ? "" : "m-1") &&
        nc.Double(traceVars[i], "wavelength", trace.wavelength) && nc.Text(traceVars[i], "wavelength_units", "nm") &&
        nc.Text(traceVars[i], "channel", trace.channel) && nc.Text(traceVars[i], "trace_name", trace.name) &&
        nc.Text(traceVars[i], "coordinates", "time");
  }
  int intTempVar = -1, extTempVar = -1, depthVar = -1;
  good = good &&
         nc.Variable("internal_temperature", timeDim, &intTempVar, "internal temperature of the meter",
                     "degree_Celsius") &&
         nc.Variable("external_temperature", timeDim, &extTempVar, "water temperature", "degree_Celsius") &&
         nc.Text(extTempVar, "standard_name", "sea_water_temperature") &&
         nc.Variable("depth", timeDim, &depthVar, "depth", "m") && nc.Text(depthVar, "standard_name", "depth") &&
         nc.Text(depthVar, "positive", "down");

  char serial[16];
  std::snprintf(serial, sizeof serial, "%08lX", recording.serial);
  good = good && nc.Text(NC_GLOBAL, "Conventions", "CF-1.8") &&
         nc.Text(NC_GLOBAL, "title", "a/c meter recording " + recording.id) &&
         nc.Text(NC_GLOBAL, "source", "Marsolt data file") && nc.Text(NC_GLOBAL, "instrument_id", recording.id) &&
         nc.Text(NC_GLOBAL, "instrument_serial_number", serial) &&
         nc.Ok(nc_put_att_int(nc.id_, NC_GLOBAL, "acquisition_binsize", NC_INT, 1, &recording.binsize)) &&
         nc.Text(NC_GLOBAL, "marsolt_configuration", recording.configuration) &&
         (!recording.dateKnown || nc.Text(NC_GLOBAL, "time_coverage_start", recording.startIso));
  if (!good || !nc.Ok(nc_enddef(nc.id_))) return nc.Fail();

  // Columns gathered a chunk at a time.
  const std::size_t traces = recording.traces.size();
  std::vector<std::vector<double>> columns(traces + 4);
  std::size_t written = 0;
  auto put = [&]() {
    const std::size_t count = columns[0].size();
    if (count == 0) return true;
    std::vector<int> vars = {timeVar};
    vars.insert(vars.end(), traceVars.begin(), traceVars.end());
    vars.insert(vars.end(), {intTempVar, extTempVar, depthVar});
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (!nc.Ok(nc_put_vara_double(nc.id_, vars[c], &written, &count, columns[c].data()))) return false;
      columns[c].clear();
    }
    written += count;
    return true;
  };
  int status = EachRecord(file, line, [&](const SourceLine& record) {
    columns[0].push_back(record.time / 1000.0);
    for (std::size_t i = 0; i < traces; ++i) columns[i + 1].push_back(record.values[i]);
    columns[traces + 1].push_back(record.intTemp == kNoTemp ? NAN : record.intTemp);
    columns[traces + 2].push_back(record.extTemp == kNoTemp ? NAN : record.extTemp);
    columns[traces + 3].push_back(record.depth);
    if (columns[0].size() >= kChunk && !put()) return ERR_WRITE_FAILED;
    return SUCCESS;
  });
  if (status == SUCCESS && !put()) status = ERR_WRITE_FAILED;
  if (status == ERR_WRITE_FAILED) return nc.Fail();
  if (status != SUCCESS) return status;
  const int closed = nc_close(nc.id_);
  nc.id_ = -1;
  if (!nc.Ok(closed)) return nc.Fail();
  return SUCCESS;
}

int RunExport(const CliOptions& options) {
  const std::string input = options.Positional()[0];
  OutputTarget target;
  int status = CheckOutput(*options.Get("output"), options.Has("force"), {input}, &target);
  if (status != SUCCESS) return FailWith(status);
  std::unique_ptr<Source> file;
  status = OpenDataFile(input, file);
  if (status != SUCCESS) return FailWith(status);
  Recording recording;
  status = Describe(*file, input, &recording);
  auto line = SourceLine_New(static_cast<int>(recording.traces.size()));
  if (status == SUCCESS && !line) status = ERR_OUT_OF_MEMORY;
  if (status == SUCCESS) status = file->SetBinsize(1);
  // The output is made (or, with --force, emptied) only now, and stays locked while it is written.
  FILE* out = nullptr;
  if (status == SUCCESS) {
    out = OpenOutputTarget(target);
    if (!out) status = ERR_CANT_OPEN_FILE;
  }
  const bool made = out != nullptr;
  DataFileRecords records(*file, input);
  if (status == SUCCESS) {
    line->count = static_cast<int32_t>(recording.traces.size());
    if (*options.Get("format") == "csv") {
      status = ToCsv(records, *line, recording, out, target.path);
      out = nullptr;
    } else {
      // The library's own lock would meet ours, held on another descriptor of the same file, and fail:
      // ours already keeps every other writer out.
      ::setenv("HDF5_USE_FILE_LOCKING", "FALSE", 1);
      status = ToNetCdf(records, *line, recording, target.path);
    }
    if (status == SUCCESS) status = records.Finish("exported");
  }
  file->Close();
  if (out) std::fclose(out);
  if (status != SUCCESS && made) {
    // Half an export is no use to anyone: it goes (only a file this export made or emptied).
    std::error_code ignored;
    std::filesystem::remove(target.path, ignored);
  }
  return status == SUCCESS ? EXIT_OK : FailWith(status);
}

}  // namespace

CommandSpec ExportCommand() {
  return {"export",
          "DAT --format csv|netcdf --output FILE [--force]",
          "Writes the records of data file DAT into FILE: CSV with a header row of trace names and units (ISO "
          "8601 times when the recording's date is known), or NetCDF-4 following the CF conventions.",
          {"DAT"},
          {Choice("format", "the kind of FILE", {"csv", "netcdf"}, true),
           Text("output", "FILE", "the file to write", true), Flag("force", "replace an existing FILE")},
          RunExport};
}
