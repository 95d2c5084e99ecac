/*
 * Writes corrected and flagged records to a NetCDF-4 file along one unlimited "time" dimension.
 * Begin defines the variables and attributes and sizes the column buffers, so it must succeed
 * before Write. Write adds one element to each column, and Put sends the columns to the file
 * whenever a chunk is full; Finish sends the remainder and closes. Library results go through Ok,
 * which keeps the first failure for Fail to report, and that same failure stops the destructor
 * from closing the file.
 */
#include "cli/process_netcdf_writer.h"

#include <netcdf.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "cli/cli_options.h"
#include "core/source.h"
#include "core/status.h"
#include "processing/quality_flags.h"

namespace {

// Records written to the file at a time.
constexpr std::size_t kChunk = 4096;

// Signed bytes, because flag_values is written from this array as NC_BYTE, the type of the flag
// variables. FlagMeanings walks it in the same order, which pairs each word with its value.
const signed char kFlagValues[] = {kFlagPass, kFlagNotEvaluated, kFlagSuspect, kFlagFail, kFlagMissing};

// A NetCDF variable name: letters, digits and underscores, not starting with a digit.
std::string VariableName(const std::string& name) {
  // "a412.5" becomes "a412_5", "412" becomes "trace_412" and an empty name "trace_". The casts are
  // needed because isalnum and isdigit are undefined for negative char values.
  std::string out;
  for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0]))) out.insert(0, "trace_");
  return out;
}

std::string FlagMeanings() {
  std::string text;
  for (signed char flag : kFlagValues) text += (text.empty() ? "" : " ") + std::string(FlagMeaning(flag));
  return text;
}

}  // namespace

ProcessNetCdfWriter::~ProcessNetCdfWriter() {
  // After a failure the library is left alone: closing would flush again into the failure.
  if (id_ >= 0 && failure_ == NC_NOERR) nc_close(id_);
}

// Only the first failure is kept, since later ones may merely follow from it. errno is read here,
// straight after the failing call, before other calls can change it.
bool ProcessNetCdfWriter::Ok(int result) {
  if (result == NC_NOERR) return true;
  if (failure_ == NC_NOERR) {
    failure_ = result;
    systemError_ = errno;
  }
  return false;
}

int ProcessNetCdfWriter::Fail() {
  // The library reports a full disk as one of its own errors (even as "Permission denied"): the
  // system's reason, when it is one of a disk's, says more.
  if (systemError_ == ENOSPC || systemError_ == EDQUOT || systemError_ == EIO) {
    SayErrno(shownName_, systemError_);
  } else {
    SayReason(shownName_, nc_strerror(failure_));
  }
  return ERR_WRITE_FAILED;
}

// The length excludes the terminating NUL. The result is Ok's, so calls can be chained with && and
// the chain stops at the first failure.
bool ProcessNetCdfWriter::Text(int var, const char* name, const std::string& value) {
  return Ok(nc_put_att_text(id_, var, name, value.size(), value.c_str()));
}

bool ProcessNetCdfWriter::Flags(int var) {
  return Ok(nc_put_att_schar(id_, var, "flag_values", NC_BYTE, std::size(kFlagValues), kFlagValues)) &&
         Text(var, "flag_meanings", FlagMeanings()) && Text(var, "coordinates", "time");
}

int ProcessNetCdfWriter::Begin(const std::string& path, const std::string& shownName, const RecordingInfo& recording,
                               const TraceLayout& layout, const std::vector<MetadataEntry>& metadata) {
  shownName_ = shownName;
  traces_ = static_cast<std::size_t>(layout.Count());
  errno = 0;
  // NC_CLOBBER overwrites a file already at the path. When creation fails, id_ goes back to -1,
  // the mark of "no open file" that Finish and the destructor test.
  if (!Ok(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &id_))) {
    id_ = -1;
    return Fail();
  }
  int timeDim = -1;
  if (!Ok(nc_def_dim(id_, "time", NC_UNLIMITED, &timeDim))) return Fail();
  // startIso carries no time zone, hence the comment attribute below, which says that the times
  // are local.
  const std::string timeUnits =
      recording.dateKnown ? "seconds since " + recording.startIso : "seconds since the first record";
  bool good = Ok(nc_def_var(id_, "time", NC_DOUBLE, 1, &timeDim, &timeVar_)) &&
              Text(timeVar_, "standard_name", "time") && Text(timeVar_, "long_name", "time") &&
              Text(timeVar_, "units", timeUnits) && Text(timeVar_, "axis", "T");
  if (good && recording.dateKnown) good = Text(timeVar_, "comment", "local time of the recording computer");

  const double fill = NAN;
  // Defines one double variable over time. The && order matters: nc_def_var sets *var, which the
  // attribute calls after it use. The NaN fill is the value Write stores for a missing number, so
  // gaps and unwritten elements read alike.
  const auto variable = [&](const std::string& name, int* var, const std::string& longName, const std::string& units) {
    return Ok(nc_def_var(id_, name.c_str(), NC_DOUBLE, 1, &timeDim, var)) &&
           Ok(nc_put_att_double(id_, *var, "_FillValue", NC_DOUBLE, 1, &fill)) && Text(*var, "long_name", longName) &&
           (units.empty() || Text(*var, "units", units));
  };
  valueVars_.assign(traces_, -1);
  flagVars_.assign(traces_, -1);
  // `good` in the condition ends the loop at the first failed definition, leaving the rest
  // undefined; Fail then reports that failure.
  for (std::size_t i = 0; good && i < traces_; ++i) {
    const std::string& name = layout.names[i];
    const TraceChannel channel = layout.channels[i];
    // Rounded for the long name only: 412.3 reads "412 nm" there, while the "wavelength" attribute
    // keeps 412.3.
    const long nm = std::lround(layout.wavelengths[i]);
    std::string longName = name;
    if (channel == TraceChannel::kAbsorption) longName = "absorption coefficient at " + std::to_string(nm) + " nm";
    if (channel == TraceChannel::kAttenuation) {
      longName = "beam attenuation coefficient at " + std::to_string(nm) + " nm";
    }
    const std::string channelText = channel == TraceChannel::kAbsorption    ? "a"
                                    : channel == TraceChannel::kAttenuation ? "c"
                                                                            : "";
    const std::string var = VariableName(name);
    good = variable(var, &valueVars_[i], longName + ", corrected", channel == TraceChannel::kOther ? "" : "m-1") &&
           Ok(nc_put_att_double(id_, valueVars_[i], "wavelength", NC_DOUBLE, 1, &layout.wavelengths[i])) &&
           Text(valueVars_[i], "wavelength_units", "nm") && Text(valueVars_[i], "channel", channelText) &&
           Text(valueVars_[i], "trace_name", name) && Text(valueVars_[i], "coordinates", "time") &&
           Text(valueVars_[i], "ancillary_variables", var + "_qc") &&
           Ok(nc_def_var(id_, (var + "_qc").c_str(), NC_BYTE, 1, &timeDim, &flagVars_[i])) &&
           Text(flagVars_[i], "long_name", "quality flag of " + name) && Flags(flagVars_[i]);
  }
  good = good &&
         variable("internal_temperature", &intTempVar_, "internal temperature of the meter", "degree_Celsius") &&
         variable("external_temperature", &extTempVar_, "water temperature", "degree_Celsius") &&
         Text(extTempVar_, "standard_name", "sea_water_temperature") && variable("depth", &depthVar_, "depth", "m") &&
         Text(depthVar_, "standard_name", "depth") && Text(depthVar_, "positive", "down") &&
         Ok(nc_def_var(id_, "qc", NC_BYTE, 1, &timeDim, &summaryVar_)) &&
         Text(summaryVar_, "standard_name", "aggregate_quality_flag") &&
         Text(summaryVar_, "long_name", "summary quality flag of the record: the worst of its traces' flags") &&
         Flags(summaryVar_);

  char serial[16];
  // Hexadecimal, padded with zeros to eight digits: 1234 becomes "000004D2".
  std::snprintf(serial, sizeof serial, "%08lX", recording.serial);
  good = good && Text(NC_GLOBAL, "Conventions", "CF-1.8") &&
         Text(NC_GLOBAL, "title", "a/c meter recording " + recording.id + ", corrected and quality-flagged") &&
         Text(NC_GLOBAL, "source", "Marsolt data file") && Text(NC_GLOBAL, "instrument_id", recording.id) &&
         Text(NC_GLOBAL, "instrument_serial_number", serial) &&
         Ok(nc_put_att_int(id_, NC_GLOBAL, "acquisition_binsize", NC_INT, 1, &recording.binsize)) &&
         Text(NC_GLOBAL, "marsolt_configuration", recording.configuration) &&
         (!recording.dateKnown || Text(NC_GLOBAL, "time_coverage_start", recording.startIso));
  for (const MetadataEntry& entry : metadata) {
    if (!good) break;
    good = entry.numeric ? Ok(nc_put_att_double(id_, NC_GLOBAL, entry.key.c_str(), NC_DOUBLE, 1, &entry.number))
                         : Text(NC_GLOBAL, entry.key.c_str(), entry.text);
  }
  // Ends define mode, after which data can be written; the variables and attributes must all be in
  // place by now.
  if (!good || !Ok(nc_enddef(id_))) return Fail();
  // One column each for time, the traces, two temperatures and depth, and one flag column per
  // trace plus the summary: three traces make 7 and 4. Put and Write rely on this order.
  numbers_.assign(traces_ + 4, {});
  flags_.assign(traces_ + 1, {});
  return SUCCESS;
}

// Writes the gathered records as one block per variable and empties the buffers. With nothing
// gathered it succeeds without touching the file, as when the record count is an exact multiple of
// kChunk at Finish.
bool ProcessNetCdfWriter::Put() {
  const std::size_t count = numbers_[0].size();
  if (count == 0) return true;
  // Must list the variables in the column order of numbers_, because the loop pairs them by index.
  std::vector<int> vars = {timeVar_};
  vars.insert(vars.end(), valueVars_.begin(), valueVars_.end());
  vars.insert(vars.end(), {intTempVar_, extTempVar_, depthVar_});
  for (std::size_t c = 0; c < numbers_.size(); ++c) {
    if (!Ok(nc_put_vara_double(id_, vars[c], &written_, &count, numbers_[c].data()))) return false;
    numbers_[c].clear();
  }
  std::vector<int> flagVars = flagVars_;
  flagVars.push_back(summaryVar_);
  for (std::size_t c = 0; c < flags_.size(); ++c) {
    if (!Ok(nc_put_vara_schar(id_, flagVars[c], &written_, &count, flags_[c].data()))) return false;
    flags_[c].clear();
  }
  // Advanced only after the last column, so that every variable's block starts at the same record:
  // the first full chunk fills 0 to 4095 and the next starts at 4096.
  written_ += count;
  return true;
}

int ProcessNetCdfWriter::Write(const ProcessedRecord& record) {
  // Milliseconds to the seconds that the time units state: 1250 becomes 1.25.
  numbers_[0].push_back(record.time / 1000.0);
  for (std::size_t i = 0; i < traces_; ++i) {
    // Infinite values are stored as missing too, not only NaN.
    numbers_[i + 1].push_back(std::isfinite(record.values[i]) ? record.values[i] : NAN);
    flags_[i].push_back(static_cast<signed char>(record.flags[i]));
  }
  flags_[traces_].push_back(static_cast<signed char>(record.summary));
  // The "no reading" marker must not reach the file as a temperature, so it becomes the fill
  // value.
  numbers_[traces_ + 1].push_back(record.intTemp == SOURCE_NO_TEMP ? NAN : record.intTemp);
  numbers_[traces_ + 2].push_back(record.extTemp == SOURCE_NO_TEMP ? NAN : record.extTemp);
  numbers_[traces_ + 3].push_back(record.depth);
  // All columns grow together, so the length of the time column is the number of records waiting.
  if (numbers_[0].size() >= kChunk && !Put()) return Fail();
  return SUCCESS;
}

int ProcessNetCdfWriter::Finish() {
  if (id_ < 0) return ERR_WRITE_FAILED;
  // Sends the last, usually shorter, chunk; without this the records since the last full one would
  // be lost.
  if (!Put()) return Fail();
  const int closed = nc_close(id_);
  // Cleared before the result is looked at, so the destructor cannot close the id a second time
  // even when closing failed. A further Finish then returns ERR_WRITE_FAILED.
  id_ = -1;
  if (!Ok(closed)) return Fail();
  return SUCCESS;
}
