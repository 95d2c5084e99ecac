// marsolt-cli process: a data file's records corrected (the water's temperature and salinity, the
// absorption tube's scattering error) and quality-flagged, as CSV or NetCDF for other tools. The
// arithmetic is src/processing's; this file reads the command line, the data file and the ancillary
// series, and hands each record through the correction and the flags to the writer.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ancillary_match.h"
#include "cli/ancillary_sidecar.h"
#include "cli/commands.h"
#include "cli/data_file_input.h"
#include "cli/export_recording.h"
#include "cli/process_archive_writer.h"
#include "cli/process_csv_writer.h"
#include "cli/recording_info.h"
#include "cli/staged_output.h"
#include "cli/stop_signal.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "platform/output_file.h"
#include "processing/ancillary_series.h"
#include "processing/correction_plan.h"
#include "processing/quality_flags.h"
#include "processing/record_qc.h"
#include "processing/trace_layout.h"
#include "processing/ts_table.h"

#ifndef MARSOLT_VERSION
// The build may define this itself, and it must then be a quoted string literal, because Metadata
// pastes it between two other literals at compile time.
#define MARSOLT_VERSION "unknown"
#endif

namespace {

// The water temperatures --temperature and --tref accept, in degrees C.
constexpr double kLowestTemperature = -5.0;
// The error text in ReadRequest and the option help in ProcessCommand repeat both limits in words,
// "-5 to 60", so a change here has to be made there too.
constexpr double kHighestTemperature = 60.0;
// Seconds between a record and the nearest ancillary line that still match, unless told.
constexpr double kAncillaryTolerance = 60.0;

// Holds what the command line settles before any file is opened. An empty path means the option
// was not given. The one field filled in later is ancillaryFile, which RunProcess sets once it has
// read the ancillary file's content.
struct Request {
  CorrectionParams params;
  QcThresholds thresholds;
  std::string ancillaryPath;
  bool ancillaryFile = false;  // the path is a recording's ancillary file, matched row by row
  double tolerance = kAncillaryTolerance;
  std::string coefficientsPath;
};

// The format must take exactly one double. Text beyond 63 characters is cut, which %g never
// reaches. %g keeps six significant digits, so 1234567 is shown as 1.23457e+06; where precision
// matters, Metadata stores the number itself beside this text.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The command line into a request; a usage error (exit 2) says what is wrong. `usage` is EXIT_OK when
// the line is good.
Request ReadRequest(const CliOptions& options, int* usage) {
  // Starts from the defaults of CorrectionParams and QcThresholds, so an option that is not given
  // leaves its default in place.
  Request request;
  CorrectionParams& params = request.params;
  *usage = EXIT_OK;
  // Reports the error, stores its exit code through `usage` and returns the half-filled request.
  // The caller must therefore look at `usage` before it uses anything in the request.
  const auto wrong = [&](const std::string& text) {
    *usage = UsageError(text);
    return request;
  };
  const bool temperature = options.Has("temperature");
  const bool ancillary = options.Has("ancillary");
  // Both options set the one temperatureSource, so accepting them together would let the later one
  // silently win.
  if (temperature && ancillary) return wrong("give the water temperature with --temperature or --ancillary, not both");
  if (temperature) {
    const std::string value = *options.Get("temperature");
    if (value == "meter") {
      params.temperatureSource = TemperatureSource::kMeter;
    } else {
      char* end = nullptr;
      // An empty value never reaches strtod, so `end` stays null there and the test below stops at
      // value.empty() before dereferencing it. For "12.5C" strtod stops at the C, and the leftover
      // character refuses the value.
      const double t = value.empty() ? NAN : std::strtod(value.c_str(), &end);
      // The range is written as a negated "inside" test because strtod also accepts "nan": each
      // comparison with NaN is false, so the negation refuses it, where a plain "t < low || t >
      // high" would let it through.
      if (value.empty() || *end != '\0' || !(t >= kLowestTemperature && t <= kHighestTemperature)) {
        return wrong("--temperature needs a number from -5 to 60 (degrees C) or \"meter\", not \"" + value + "\"");
      }
      params.temperatureSource = TemperatureSource::kFixed;
      params.temperature = t;
    }
  }
  if (ancillary) {
    params.temperatureSource = TemperatureSource::kAncillary;
    request.ancillaryPath = *options.Get("ancillary");
  }
  // Comes after both blocks that choose a temperature source, as TsStep depends on that choice.
  // Without this check the correction would run against a default reference temperature nobody had
  // stated.
  if (params.TsStep() && !options.Has("tref")) {
    return wrong(std::string(temperature ? "--temperature" : "--ancillary") +
                 " needs --tref T, the water temperature of the meter's pure-water calibration");
  }
  // Without a temperature source these three options would have no effect on the output. They are
  // refused rather than ignored, so that nobody takes uncorrected values for corrected ones.
  if (!params.TsStep()) {
    for (const char* name : {"tref", "salinity", "coefficients"}) {
      if (options.Has(name)) {
        return wrong(std::string("--") + name +
                     " belongs to the temperature-salinity correction: give --temperature or --ancillary too");
      }
    }
  }
  if (options.Has("ancillary-tolerance") && !ancillary) return wrong("--ancillary-tolerance needs --ancillary");
  params.referenceTemperature = options.Number("tref", params.referenceTemperature);
  params.salinity = options.Number("salinity", 0.0);
  request.tolerance = options.Number("ancillary-tolerance", kAncillaryTolerance);
  request.coefficientsPath = options.Get("coefficients").value_or("");

  ScatteringOfName(options.Get("scattering").value_or("none"), &params.scattering);
  const ScatteringMethod method = params.scattering;
  // The pairing is checked both ways: the fixed method without its fraction is refused here, and a
  // fraction without the fixed method just below. The 0.0 fallback further down is thus reached
  // only when the fraction is not used.
  if (method == ScatteringMethod::kFixed && !options.Has("fixed-fraction")) {
    return wrong("--scattering fixed needs --fixed-fraction E, the fraction of the scattering the tube misses");
  }
  if (options.Has("fixed-fraction") && method != ScatteringMethod::kFixed) {
    return wrong("--fixed-fraction belongs to --scattering fixed");
  }
  if (options.Has("reference") && method != ScatteringMethod::kBaseline && method != ScatteringMethod::kProportional) {
    return wrong("--reference belongs to --scattering baseline or proportional");
  }
  params.fixedFraction = options.Number("fixed-fraction", 0.0);
  params.referenceWavelength = options.Number("reference", params.referenceWavelength);
  if (auto qc = options.Get("qc")) {
    std::string error;
    if (!ParseQcThresholds(*qc, &request.thresholds, &error)) return wrong("--qc: " + error);
  }
  return request;
}

// Reads in binary mode, so line ends reach the parsers as they stand in the file. `text` is
// assigned only on the way to returning true, and an empty file gives an empty text, which is left
// to the parser to judge.
bool ReadWholeFile(const std::string& path, std::string* text) {
  if (CheckReadable(path) != SUCCESS) return false;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) {
    SayReason(path, "cannot be read");
    return false;
  }
  *text = content.str();
  return true;
}

// A file that is not in its form: the reason ("FILE: line N: ...") on its line, then the failure line.
int FailReading(const std::string& reason) {
  std::fprintf(stderr, "marsolt-cli: %s\n", reason.c_str());
  return FailWith(ERR_READ_FAILED);
}

// Must be called after CorrectionPlan::Prepare, since the reference trace is taken from the plan,
// and after ancillaryFile has been settled, since the wording of the temperature source depends on
// it.
std::vector<MetadataEntry> Metadata(const Request& request, const CorrectionPlan& plan, const TsTable& table) {
  const CorrectionParams& p = request.params;
  std::vector<MetadataEntry> entries;
  const auto text = [&](const std::string& key, const std::string& value) {
    entries.push_back({"processing_" + key, value, false, 0.0});
  };
  // Carries the value twice: `shown` for reading, with its unit and remarks, and the unrounded
  // double, marked by the true flag as a real number. Text entries carry false and an unused 0.0.
  const auto number = [&](const std::string& key, const std::string& shown, double value) {
    entries.push_back({"processing_" + key, shown, true, value});
  };
  text("software", "marsolt-cli " MARSOLT_VERSION " process");
  if (!p.TsStep()) {
    text("temperature_salinity_correction",
         "none: no --temperature or --ancillary was given, the values keep the water's own temperature and salt "
         "effect relative to the pure-water calibration");
  } else {
    text("temperature_salinity_correction",
         "x_ts = x - (psi_T * (T - T_ref) + psi_S * S), psi_S = psi_S_a for a and psi_S_c for c, coefficients "
         "interpolated linearly at each trace's wavelength");
    switch (p.temperatureSource) {
      case TemperatureSource::kFixed:
        text("temperature_source", "fixed: " + Format("%g", p.temperature) + " degC");
        break;
      case TemperatureSource::kMeter:
        text("temperature_source",
             "the meter's own external temperature reading of each record (--temperature meter); records without a "
             "reading are flagged missing");
        break;
      default:
        // The default case is the ancillary source. A recording's own file is matched row by row,
        // so the tolerance is named only for a plain series of lines.
        text("temperature_source",
             request.ancillaryFile
                 ? "the recording's ancillary file " + request.ancillaryPath +
                       ": each record's own row, matched by its time; records without water there are flagged missing"
                 : "ancillary file " + request.ancillaryPath + ": the line nearest in time to each record, within " +
                       Format("%g", request.tolerance) + " s; records without one are flagged missing");
        break;
    }
    text("salinity_source",
         p.temperatureSource == TemperatureSource::kAncillary
             ? "ancillary file " + request.ancillaryPath + " (" + Format("%g", p.salinity) + " PSU where it gives none)"
             : "fixed: " + Format("%g", p.salinity) + " PSU");
    number("reference_temperature", Format("%g", p.referenceTemperature) + " degC (T_ref, the pure-water calibration)",
           p.referenceTemperature);
    // With an ancillary source the salinity can change from record to record, so no single number
    // would be true for the whole output; the salinity_source text above names the fallback
    // instead. The temperature below is likewise a single number only when it is fixed.
    if (p.temperatureSource != TemperatureSource::kAncillary)
      number("salinity", Format("%g", p.salinity) + " PSU", p.salinity);
    if (p.temperatureSource == TemperatureSource::kFixed)
      number("temperature", Format("%g", p.temperature) + " degC", p.temperature);
    text("coefficient_table", table.Name() + (table.Source().empty() ? "" : ": " + table.Source()));
  }
  switch (p.scattering) {
    case ScatteringMethod::kNone:
      text("scattering_method", "none");
      break;
    case ScatteringMethod::kBaseline:
      text("scattering_method",
           "baseline: a_s = a_ts - a_ts(lambda_ref) (Zaneveld, Kitchen and Moore 1994, Proc. SPIE 2258, 44-55)");
      break;
    case ScatteringMethod::kFixed:
      text("scattering_method",
           "fixed: a_s = a_ts - epsilon * (c_ts - a_ts) (Zaneveld, Kitchen and Moore 1994, Proc. SPIE 2258, 44-55)");
      number("fixed_fraction", Format("%g", p.fixedFraction) + " (epsilon)", p.fixedFraction);
      break;
    case ScatteringMethod::kProportional:
      text("scattering_method",
           "proportional: a_s = a_ts - a_ts(lambda_ref) * (c_ts - a_ts) / (c_ts(lambda_ref) - a_ts(lambda_ref)) "
           "(Zaneveld, Kitchen and Moore 1994, Proc. SPIE 2258, 44-55)");
      break;
  }
  // A negative index means the plan uses no reference trace. It has to be tested before the cast,
  // which would turn -1 into a huge index.
  if (plan.ReferenceTrace() >= 0) {
    const std::size_t ref = static_cast<std::size_t>(plan.ReferenceTrace());
    // The number stored is the wavelength of the trace really used, not the one asked for: with
    // 715 requested and the nearest a trace at 714.6, the value is 714.6 and the text names both.
    number("reference_wavelength",
           Format("%g", plan.Layout().wavelengths[ref]) + " nm (trace " + plan.Layout().names[ref] +
               ", the a trace nearest to " + Format("%g", p.referenceWavelength) + " nm)",
           plan.Layout().wavelengths[ref]);
  }
  if (p.scattering != ScatteringMethod::kNone && plan.Layout().Has(TraceChannel::kAttenuation)) {
    text("c_at_a_wavelengths", "c interpolated linearly onto each a trace's wavelength");
  }
  text("quality_flags",
       "QARTOD flags (U.S. IOOS, Manual for the Use of Real-Time Oceanographic Data Quality Control Flags, 2020): "
       "1 pass, 2 not evaluated, 3 suspect, 4 fail, 9 missing; tests: missing value, gross range, records lost inside "
       "the bin, internal temperature outside the temperature-correction table, a above c, spike against a running "
       "median, flat line; the record's qc is the worst of its traces' flags in the order 4 > 3 > 1 > 2 > 9");
  text("quality_thresholds", QcThresholdsText(request.thresholds));
  return entries;
}

// Counts of the records' summary flags, for the closing line.
struct Tally {
  // The array is indexed by the flag value itself, so it needs ten slots for flag 9 to fit. The
  // slots between the flags in use stay zero.
  long records = 0;
  long byFlag[10] = {};
  long withoutTemperature = 0;
};

// Returns the process's exit code. Inputs are opened, described and parsed, and the correction is
// planned, before the staged output is opened, so a refusal up to that point leaves no output to
// clean up. After that, failures are collected in `status` and handled at the end.
int RunProcess(const CliOptions& options) {
  int usage = EXIT_OK;
  Request request = ReadRequest(options, &usage);
  if (usage != EXIT_OK) return usage;
  // The positional argument and --output are taken without a test here, which relies on the
  // command line having been checked against the specification in ProcessCommand.
  const std::string input = options.Positional()[0];
  const std::string output = *options.Get("output");

  std::unique_ptr<Source> file;
  int status = OpenDataFile(input, file);
  if (status != SUCCESS) return FailWith(status);
  // Checked even with --force, which permits replacing an existing file but must not replace the
  // recording while it is being read.
  if (SameFile(input, output)) {
    SayReason(output, "is the data file being read");
    return FailWith(ERR_CANT_OPEN_FILE);
  }
  // The files the correction reads stay what they are: replacing one would lose it.
  for (const std::string& read : {request.ancillaryPath, request.coefficientsPath}) {
    // Options that were not given have empty paths and are skipped.
    if (!read.empty() && SameFile(read, output)) {
      SayReason(output, "is " + read + ", an input of the correction");
      return FailWith(ERR_CANT_OPEN_FILE);
    }
  }
  RecordingInfo recording;
  TraceLayout layout;
  status = DescribeRecording(*file, input, &recording);
  // Runs only if the recording could be described, so the first error is the one reported.
  if (status == SUCCESS) status = DescribeTraces(*file, &layout);
  if (status != SUCCESS) return FailWith(status);

  // Declared at function level because `table` may point to it, and that pointer is still used for
  // the metadata after the writer has been made.
  TsTable userTable;
  const TsTable* table = &TsTable::Shipped();
  std::string error;
  if (!request.coefficientsPath.empty()) {
    std::string text;
    if (!ReadWholeFile(request.coefficientsPath, &text)) return FailWith(ERR_CANT_OPEN_FILE);
    if (!TsTable::Parse(text, request.coefficientsPath, &userTable, &error)) return FailReading(error);
    table = &userTable;
  }
  CorrectionPlan plan;
  // Settles whether the chosen corrections suit this meter's traces and the table, for example
  // whether a scattering method has the c it needs. A refusal ends the run before the output is
  // staged.
  if (!plan.Prepare(layout, request.params, *table, &error))
    return FailText(input + " cannot be corrected so: " + error);

  AncillarySeries ancillary;
  // The recording's own ancillary file also gives the archive formats each record's position.
  std::unique_ptr<AncillaryMatch> rows;
  ExportSources sources;
  if (request.params.temperatureSource == TemperatureSource::kAncillary) {
    // Record times count from the recording's start, so without a known date they cannot be placed
    // on the ancillary file's clock.
    if (!recording.dateKnown) {
      return FailText(input +
                      ": the recording's start is not known (its title line holds no date): its records "
                      "cannot be matched with --ancillary");
    }
    std::string text;
    if (!ReadWholeFile(request.ancillaryPath, &text)) return FailWith(ERR_CANT_OPEN_FILE);
    // A recording's own ancillary file gives its water rows, already after the lag.
    if (IsAncillaryFile(text)) {
      // The kind of file is recognised by its content, not its name, so this can be set only after
      // reading. Metadata depends on it later.
      request.ancillaryFile = true;
      // Rewrites `text` in place as series lines, so the one Parse call below serves both kinds of
      // file. In the record loop, `rows` decides where the water comes from: its matched rows when
      // it is set, the nearest point of the series otherwise.
      if (!AncillaryFileAsSeriesText(request.ancillaryPath, recording.start, &text, &error)) return FailReading(error);
      rows = std::make_unique<AncillaryMatch>();
      if (rows->Open(request.ancillaryPath) != SUCCESS) {
        return FailReading(request.ancillaryPath + ": not an ancillary file");
      }
      // These tell the archive writer whether positions and water are there to be written. For a
      // plain series they keep their defaults, as it comes with no rows.
      sources.positions = rows->AnyPosition();
      sources.water = rows->AnyWater();
    }
    if (!AncillarySeries::Parse(text, request.ancillaryPath, &ancillary, &error)) return FailReading(error);
  }

  // From here on an interruption must not leave the work file behind: SIGINT and SIGTERM only ask the
  // loop to stop.
  InstallStopSignals();
  // The writer fills a work file, and FILE itself is put in place only by Commit after everything
  // has succeeded. Once Open has succeeded, each failing path must call Discard.
  StagedOutput staged;
  status = staged.Open(output, options.Has("force"));
  if (status != SUCCESS) return FailWith(status);
  std::unique_ptr<ProcessedWriter> writer;
  const std::string format = options.Get("format").value_or("csv");
  if (format == "csv") {
    writer = std::make_unique<ProcessCsvWriter>();
  } else {
    // The archive formats take export's view of the recording: its wavelength axes and UTC times.
    Recording described;
    status = DescribeRecording(*file, input, &described);
    if (status != SUCCESS) {
      staged.Discard();
      return FailWith(status);
    }
    TieToUtc(std::nullopt, &described);
    writer = std::make_unique<ProcessArchiveWriter>(format, described, sources);
  }
  // From here errors are no longer returned at once. Each step runs only while `status` is
  // SUCCESS, so a failure falls through to the shared end, where the work file is discarded.
  status = writer->Begin(staged.WorkPath(), output, recording, layout, Metadata(request, plan, *table));

  const int count = layout.Count();
  auto line = SourceLine_New(count);
  // An earlier failure keeps its own code; a missing line buffer is reported only if nothing went
  // wrong before it.
  if (status == SUCCESS && !line) status = ERR_OUT_OF_MEMORY;
  if (status == SUCCESS) status = file->SetBinsize(1);
  QcContext context;
  // This is the recording's own bin size, not the 1 just set for reading: the test for records
  // lost inside a bin needs to know how many the recording put into each.
  context.recordsPerBin = recording.binsize;
  context.haveTempTable = recording.haveTempTable;
  context.tempTableLow = recording.tempTableLow;
  context.tempTableHigh = recording.tempTableHigh;
  RecordQc qc(layout, request.thresholds, context);
  // One slot per trace, allocated once and reused for each record. The pointers placed in
  // ProcessedRecord lead into these buffers, so what they show holds only until the next record
  // overwrites it.
  std::vector<double> corrected(static_cast<std::size_t>(count)), ts(corrected.size()), cAtA(corrected.size());
  std::vector<int> flags(corrected.size());
  Tally tally;
  const CorrectionParams& params = request.params;
  // The guard matters because `line` may be null when `status` already holds a failure.
  if (status == SUCCESS) {
    // Records before the first one that carries the meter's readings have none.
    line->intTemp = line->extTemp = SOURCE_NO_TEMP;
  }
  while (status == SUCCESS) {
    // Asked before each read, including after a read that brought no data, so a stop request is
    // noticed between records and the normal cleanup still runs.
    if (StopRequested()) {
      status = ERR_CANCELLED;
      break;
    }
    status = file->Read(*line);
    if (status == ERR_NO_DATA) {
      // The status must be reset, or the loop condition would end the run. Nothing is counted or
      // written for such a read.
      status = SUCCESS;
      continue;
    }
    if (status == ERR_UNEXPECTED_EOF) {
      // The end of the data is the normal way out. Resetting the status lets Finish and Commit
      // run, even if no record was read at all.
      status = SUCCESS;
      break;
    }
    if (status != SUCCESS) {
      // The count is of records already processed, so after 120 good ones the message points to
      // the line after record 120.
      SayReason(input, "the record line after record " + std::to_string(tally.records) + " cannot be read");
      break;
    }
    // These are the values for a fixed temperature and salinity. The branches below replace the
    // temperature for the other sources, and the salinity only where the ancillary data give one.
    double t = params.temperature;
    double s = params.salinity;
    if (params.temperatureSource == TemperatureSource::kMeter) {
      // The "no reading" marker becomes NaN, so that it can never enter the correction as if it
      // were a temperature.
      t = line->extTemp == SOURCE_NO_TEMP ? NAN : line->extTemp;
    }
    // The record's own row of the recording's ancillary file: its water is the record's, and a record
    // the file has no row for (a file cut short) has none rather than a neighbour's.
    const AncillaryRow* row = rows ? rows->Match(line->time) : nullptr;
    if (rows) {
      // A missing row and a row without water both give NaN. A row with water but no finite
      // salinity keeps its temperature and takes the --salinity value.
      t = row && row->HasWater() ? row->temperature : NAN;
      if (row && row->HasWater() && std::isfinite(row->salinity)) s = row->salinity;
    } else if (params.temperatureSource == TemperatureSource::kAncillary) {
      // Record times are milliseconds since the start, which is in seconds: a start of 1000 and a
      // time of 2500 give 1002.5. Both parts are doubles, so the fraction survives.
      const double when = static_cast<double>(recording.start) + line->time / 1000.0;
      const AncillaryPoint* point = ancillary.Nearest(when, request.tolerance);
      // Nearest gives null when no line lies within the tolerance, and the record then has no
      // temperature.
      t = point ? point->temperature : NAN;
      if (point && std::isfinite(point->salinity)) s = point->salinity;
    }
    // Counted only when the correction needs a temperature; otherwise its absence does not matter.
    if (params.TsStep() && !std::isfinite(t)) ++tally.withoutTemperature;
    // Takes the measured values and fills three results: the final values, those after the
    // temperature-salinity step alone, and c at the a wavelengths. The flag tests below receive
    // all three as well as the measured values, so this call must come first.
    plan.Apply(line->values.data(), t, s, corrected.data(), ts.data(), cAtA.data());
    ProcessedRecord record;
    record.time = line->time;
    record.intTemp = line->intTemp;
    record.extTemp = line->extTemp;
    record.depth = line->depth;
    record.values = corrected.data();
    record.flags = flags.data();
    record.ancillary = row;
    record.summary = qc.Evaluate(line->time, line->intTemp, line->values.data(), corrected.data(), ts.data(),
                                 cAtA.data(), flags.data());
    ++tally.records;
    // The range check keeps an unexpected summary from indexing outside the array. Such a record
    // still counts in the total.
    if (record.summary >= 0 && record.summary <= 9) ++tally.byFlag[record.summary];
    // A failed write ends the loop through its condition, and the end of the function deals with
    // it.
    status = writer->Write(record);
  }
  file->Close();
  // The order matters: the writer has to complete the work file before Commit puts it in place as
  // FILE. If Finish fails, Commit is not called.
  if (status == SUCCESS) status = writer->Finish();
  if (status == SUCCESS) status = staged.Commit();
  if (status != SUCCESS) {
    // Comes before the message and before the possible _exit below, which runs no destructors and
    // so would leave the work file behind.
    staged.Discard();
    const int code = status == ERR_CANCELLED ? FailText("stopped: " + output + " was not written") : FailWith(status);
    if (writer && writer->LibraryBroken()) {
      // After a failed write the NetCDF library's HDF5 layer crashes in its own exit handler: the work
      // file is gone and everything said, so the process ends without running it.
      std::fflush(stdout);
      std::fflush(stderr);
      _exit(code);
    }
    return code;
  }
  if (tally.withoutTemperature > 0) {
    // A warning only: the output has already been committed and the exit code stays EXIT_OK.
    Warn(std::to_string(tally.withoutTemperature) + " records had no water temperature: their values are missing (9)");
  }
  std::fprintf(stderr, "%ld records: %ld pass, %ld suspect, %ld fail, %ld not evaluated, %ld missing\n", tally.records,
               tally.byFlag[kFlagPass], tally.byFlag[kFlagSuspect], tally.byFlag[kFlagFail],
               tally.byFlag[kFlagNotEvaluated], tally.byFlag[kFlagMissing]);
  return EXIT_OK;
}

// The help text is written by hand except for the thresholds, which QcThresholdsHelp supplies. The
// formulas, the flag order and the 715 nm default are also stated elsewhere and have to be kept in
// step.
std::string Summary() {
  return "Corrects the records of data file DAT and flags their quality, into FILE: CSV with the columns of "
         "export (trace columns holding corrected values, six decimals, empty where missing), then one flag "
         "column \"<trace>_qc\" per trace and \"qc\", the record's summary flag, after comment lines (\"# ...\") "
         "stating every parameter; or NetCDF-4 (or NCCSV) in export's CF layout (a(time, wavelength_a), "
         "c(time, wavelength_c), UTC times when the recording's metadata file says how its clock stood) with "
         "the flags as ancillary variables a_qc and c_qc (flag_values, flag_meanings), qc, and the parameters "
         "as global attributes; with the recording's ancillary file as --ancillary, its positions too. "
         "Temperature-salinity "
         "correction (only with --temperature or --ancillary): x_ts = x - (psi_T (T - T_ref) + psi_S S), "
         "coefficients of the published table shipped with the program (Sullivan et al. 2006) or of "
         "--coefficients, interpolated at each wavelength; a wavelength outside the table is refused. "
         "Scattering correction of a, after it, with lambda_ref the a trace nearest --reference (715 nm): "
         "baseline a - a(lambda_ref); fixed a - E (c - a); proportional a - a(lambda_ref) (c - a) / "
         "(c(lambda_ref) - a(lambda_ref)); c is interpolated onto a's wavelengths. A meter without c allows only "
         "baseline, one without a only the temperature-salinity step: anything else is refused (exit 1, no "
         "output). Traces the meter did not measure are missing (flag 9, empty). Flags (QARTOD): 1 pass, 2 not "
         "evaluated, 3 suspect, 4 fail, 9 missing; the summary is the worst, in the order 4 > 3 > 1 > 2 > 9. "
         "Tests: missing value (9); gross range (fail outside the hard range, suspect outside the soft one); "
         "records lost inside the bin (suspect); internal temperature outside the configuration's "
         "temperature-correction table (suspect); a above c (suspect, fail when it lasts); spike against the "
         "running median; flat line. Thresholds (--qc NAME=VALUE,...), with their defaults and why:\n" +
         QcThresholdsHelp() +
         "An existing FILE is refused unless --force; FILE appears only when the run succeeds. Ends with the count "
         "of records by summary flag on standard error.";
}

}  // namespace

// --temperature is declared as text because it also accepts "meter", so ReadRequest checks its
// range itself, while the Number options carry their bounds here. Rules that tie one option to
// another are also left to ReadRequest.
CommandSpec ProcessCommand() {
  return {
      "process",
      "DAT --output FILE [--format csv|netcdf|nccsv] [--temperature T|meter] [--salinity S] [--tref T] "
      "[--ancillary CSV] [--ancillary-tolerance S] [--scattering none|baseline|fixed|proportional] "
      "[--reference NM] [--fixed-fraction E] [--coefficients TSV] [--qc NAME=VALUE,...] [--force]",
      Summary(),
      {"DAT"},
      {Text("output", "FILE", "the file to write", true),
       Choice("format", "the kind of FILE; csv by default", {"csv", "netcdf", "nccsv"}),
       Text("temperature", "T|meter",
            "the water temperature in degrees C (-5 to 60) for every record, or \"meter\": each record's "
            "external temperature reading; needs --tref",
            false, false),
       Number("salinity", "S", "the water's salinity in PSU; 0 by default (the calibration's pure water)", 0.0, 50.0),
       Number("tref", "T", "the water temperature of the meter's pure-water calibration, degrees C", kLowestTemperature,
              kHighestTemperature),
       Text("ancillary", "CSV",
            "temperature and salinity per record from lines \"time,temperature,salinity\" (ISO 8601 times, "
            "local unless a zone is given; an empty salinity takes --salinity), or from the recording's "
            "ancillary file (.anc, written by acquire --tsg); needs --tref"),
       Number("ancillary-tolerance", "S",
              "seconds within which the nearest ancillary line matches a record; 60 by default (a "
              "thermosalinograph's usual interval); records without one are flagged missing",
              0.0, 86400.0),
       Choice("scattering", "the scattering correction of a; none by default",
              {"none", "baseline", "fixed", "proportional"}),
       Number("reference", "NM", "lambda_ref: the a trace nearest to NM nm; 715 by default (near infrared)", 300.0,
              1100.0),
       Number("fixed-fraction", "E", "the fraction of the scattering the tube misses, for --scattering fixed", 0.0,
              1.0),
       Text("coefficients", "TSV",
            "a temperature-salinity coefficient table in the form of the shipped one (columns wavelength_nm, "
            "psi_T, psi_S_c, psi_S_a)"),
       Text("qc", "NAME=VALUE,...", "quality thresholds other than the defaults (listed above)", false, false),
       Flag("force", "replace an existing FILE")},
      RunProcess};
}
