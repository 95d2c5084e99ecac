// marsolt-cli export: a data file as CSV, or for archives and data servers as NetCDF-4, NCCSV or
// SeaBASS (export_writer.h and the files it names).
//
// CSV: a header row "time,<trace> (1/m),...,internal temperature (degC),external temperature
// (degC),depth (m)", then one row per record. Times are ISO 8601 ("Z" at the end when they are UTC,
// local times as the title line gives them when the offset from UTC is not known), or seconds since
// the first record when the recording's date is unknown. A temperature the meter did not measure is an
// empty field.
//
// UTC: from the recording's metadata file beside the data file, or --utc-offset for older recordings
// (export_recording.h). --metadata FILE gives what the recording cannot know (export_metadata.h).
//
// Position and water: from the recording's ancillary file beside the data file (DAT's name with the
// extension anc), or the one --ancillary names, each record meeting its own row (ancillary_match.h).
// With positions the archive formats hold a trajectory, and CSV gets the columns "lat (degrees_north)"
// and "lon (degrees_east)" after depth; with water, "tsg temperature (degC)" and "tsg salinity (PSU)"
// after them. A record without a fix or a sample has empty fields there.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/ancillary_match.h"
#include "cli/commands.h"
#include "cli/csv_field.h"
#include "cli/data_file_input.h"
#include "cli/data_file_records.h"
#include "cli/export_layout.h"
#include "cli/export_metadata.h"
#include "cli/export_recording.h"
#include "cli/export_writer.h"
#include "cli/output_target.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "files/ancillary_file.h"

namespace {

// The mark of a temperature that was not measured.
constexpr double kNoTemp = -100.0;

std::string Unit(const ExportTrace& trace) { return trace.channel == 0 ? "" : "1/m"; }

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

// The recording's ancillary file, when there is one to use.
struct Ancillary {
  std::string path;
  AncillaryMatch match;
  ExportSources sources;
  bool used = false;
  long unmatched = 0;  // records it has no row for

  const AncillaryRow* Row(const SourceLine& record) {
    if (!used) return nullptr;
    const AncillaryRow* row = match.Match(record.time);
    if (!row) ++unmatched;
    return row;
  }
};

// Finds the ancillary file (`given`, or the one beside the data file) and checks that it belongs to the
// recording. SUCCESS when the export can go on, with or without it; a failure (after a line naming the
// file and the reason) only for a file the user named.
int FindAncillary(const std::optional<std::string>& given, const Recording& recording, Ancillary* ancillary) {
  ancillary->path = given ? *given : ancillary_file::PathFor(recording.path);
  errno = 0;
  const int status = ancillary->match.Open(ancillary->path);
  if (status != SUCCESS) {
    if (!given && status == ERR_CANT_OPEN_FILE && errno == ENOENT) return SUCCESS;
    const std::string reason =
        status == ERR_CANT_OPEN_FILE ? std::strerror(errno) : "is not a recording's ancillary file";
    if (given) {
      SayReason(ancillary->path, reason);
      return status == ERR_CANT_OPEN_FILE ? status : ERR_READ_FAILED;
    }
    Warn(ancillary->path + (status == ERR_CANT_OPEN_FILE ? ": " : " ") + reason + ": not used");
    return SUCCESS;
  }
  const std::string stamp = ancillary->match.RecordingStamp();
  if (!stamp.empty() && !recording.stamp.empty() && stamp != recording.stamp) {
    // A file left from another recording of the same name would give every record a wrong position.
    const std::string reason =
        "belongs to another recording (started " + stamp + ", the data file " + recording.stamp + ")";
    if (given) {
      SayReason(ancillary->path, reason);
      return ERR_READ_FAILED;
    }
    Warn(ancillary->path + " " + reason + ": not used");
    return SUCCESS;
  }
  ancillary->used = true;
  ancillary->sources.positions = ancillary->match.AnyPosition();
  ancillary->sources.water = ancillary->match.AnyWater();
  return SUCCESS;
}

// A value of the ancillary file in a CSV row: empty when it is not known.
void CsvValue(FILE* out, double value) {
  if (std::isnan(value)) {
    std::fputs(",", out);
  } else {
    std::fprintf(out, ",%.10g", value);
  }
}

// Writes into `out` (opened and locked by the caller, closed here).
int ToCsv(DataFileRecords& file, SourceLine& line, const Recording& recording, Ancillary& ancillary, FILE* out,
          const std::string& output) {
  const bool dated = recording.timeBase != TimeBase::kUnknown;
  std::string header = dated ? "time" : "time (s)";
  for (const ExportTrace& trace : recording.traces) {
    const std::string unit = Unit(trace);
    header += "," + CsvField(unit.empty() ? trace.name : trace.name + " (" + unit + ")");
  }
  header += ",internal temperature (degC),external temperature (degC),depth (m)";
  const ExportSources& sources = ancillary.sources;
  if (sources.positions) header += ",lat (degrees_north),lon (degrees_east)";
  if (sources.water) header += ",tsg temperature (degC),tsg salinity (PSU)";
  header += "\n";
  std::fputs(header.c_str(), out);
  int status = EachRecord(file, line, [&](const SourceLine& record) {
    if (dated) {
      std::fputs(recording.Iso(recording.Seconds(record.time)).c_str(), out);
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
    std::fprintf(out, ",%.10g", record.depth);
    if (sources.positions || sources.water) {
      const AncillaryRow* row = ancillary.Row(record);
      const bool position = row && row->HasPosition(), water = row && row->HasWater();
      if (sources.positions) {
        CsvValue(out, position ? row->latitude : NAN);
        CsvValue(out, position ? row->longitude : NAN);
      }
      if (sources.water) {
        CsvValue(out, water ? row->temperature : NAN);
        CsvValue(out, water ? row->salinity : NAN);
      }
    }
    std::fputs("\n", out);
    return std::ferror(out) ? ERR_WRITE_FAILED : SUCCESS;
  });
  if (std::fclose(out) != 0 && status == SUCCESS) status = ERR_WRITE_FAILED;
  if (status == ERR_WRITE_FAILED) SayErrno(output, errno);
  return status;
}

// An archive format: the writer of export_writer.h fed with every record.
// *made tells whether the output was made, and so is to be removed if the export fails: one that could
// not be made is somebody else's (held by another program, or there already).
int ToArchive(const std::string& format, DataFileRecords& file, SourceLine& line, const ExportLayout& layout,
              const ExportMetadata& metadata, Ancillary& ancillary, const std::string& output, OutputMode mode,
              bool* made) {
  std::unique_ptr<ExportWriter> writer;
  int status = NewExportWriter(format, layout, metadata, output, mode, made, &writer);
  if (status != SUCCESS) return status;
  const bool rows = ancillary.sources.positions || ancillary.sources.water;
  status = EachRecord(file, line, [&](const SourceLine& record) {
    return writer->Add(record, rows ? ancillary.Row(record) : nullptr);
  });
  if (status == SUCCESS) status = writer->Finish();
  return status;
}

int RunExport(const CliOptions& options) {
  const std::string format = *options.Get("format");
  std::optional<int> utcOffset;
  if (const auto offset = options.Get("utc-offset")) {
    int minutes = 0;
    if (!ParseUtcOffset(*offset, &minutes)) {
      return UsageError("--utc-offset needs +HH:MM or -HH:MM (local time minus UTC, at most 14:00), not \"" + *offset +
                        "\"");
    }
    utcOffset = minutes;
  }
  const std::string input = options.Positional()[0];
  OutputTarget target;
  // Every file the export reads is an input: the ancillary file (named, or the one beside DAT) and the
  // metadata file too.
  const std::string ancillaryPath = options.Get("ancillary").value_or(ancillary_file::PathFor(input));
  int status = CheckOutput(*options.Get("output"), options.Has("force"),
                           {input, ancillaryPath, options.Get("metadata").value_or("")}, &target);
  if (status != SUCCESS) return FailWith(status);
  const std::string& output = target.path;
  ExportMetadata metadata;
  if (const auto path = options.Get("metadata")) {
    if (format == "csv") {
      Warn("--metadata is for the archive formats: a CSV file has no place for it");
    } else {
      status = metadata.Read(*path);
      if (status != SUCCESS) return FailWith(status);
    }
  }
  std::unique_ptr<Source> file;
  status = OpenDataFile(input, file);
  if (status != SUCCESS) return FailWith(status);
  Recording recording;
  status = DescribeRecording(*file, input, &recording);
  if (status == SUCCESS) TieToUtc(utcOffset, &recording);
  Ancillary ancillary;
  if (status == SUCCESS) {
    status = FindAncillary(options.Get("ancillary"), recording, &ancillary);
  }
  auto line = SourceLine_New(recording.traceCount);
  bool made = false;
  if (status == SUCCESS && !line) status = ERR_OUT_OF_MEMORY;
  if (status == SUCCESS) status = file->SetBinsize(1);
  DataFileRecords records(*file, input);
  if (status == SUCCESS) {
    line->count = recording.traceCount;
    if (format == "csv") {
      // The output is made (or, with --force, emptied) only now, and stays locked while it is written.
      FILE* out = OpenOutputTarget(target);
      made = out != nullptr;
      status = out ? ToCsv(records, *line, recording, ancillary, out, output) : ERR_CANT_OPEN_FILE;
    } else {
      const ExportLayout layout = BuildExportLayout(recording, metadata, format, output, ancillary.sources);
      const std::string refusal = ExportRefusal(format, layout, metadata);
      if (!refusal.empty()) {
        file->Close();
        return FailText(refusal);
      }
      if (recording.timeBase == TimeBase::kLocal) {
        Warn(recording.path + " has no recording metadata (" + RecordingMetadata::PathFor(recording.path) +
             ") and no --utc-offset was given: its times are the recording computer's local time");
      }
      status = ToArchive(format, records, *line, layout, metadata, ancillary, output, target.mode, &made);
    }
    if (status == SUCCESS) status = records.Finish("exported");
    if (status == SUCCESS && ancillary.unmatched > 0) {
      Warn(ancillary.path + " has no row for " + std::to_string(ancillary.unmatched) + " of " +
           std::to_string(records.Records()) +
           " records (it ends early or lacks them): their position and water are "
           "left empty");
    }
  }
  file->Close();
  if (status != SUCCESS) {
    // Half an export is no use to anyone: it goes.
    std::error_code ignored;
    // Only a regular file: a device given with --force (/dev/null) is not ours to delete.
    if (made && std::filesystem::is_regular_file(output, ignored)) std::filesystem::remove(output, ignored);
    return FailWith(status);
  }
  return EXIT_OK;
}

}  // namespace

CommandSpec ExportCommand() {
  return {"export",
          "DAT --format csv|netcdf|nccsv|seabass --output FILE [--metadata FILE] [--utc-offset +HH:MM] "
          "[--ancillary FILE] [--force]",
          "Writes the records of data file DAT into FILE: CSV with a header row of trace names and units; NetCDF-4 "
          "following the CF 1.8 and ACDD 1.3 conventions (a and c over wavelength dimensions, standard names, "
          "discovery attributes); NCCSV, the same content as CSV that data servers read; or SeaBASS. Times are UTC "
          "when the recording's metadata file (DAT's name with the extension meta) or --utc-offset says how the "
          "recording computer's clock stood, else local as the data file gives them. The recording's ancillary "
          "file (DAT's name with the extension anc, or --ancillary) gives each record the ship's position (a "
          "trajectory, with lat and lon) and the water's temperature and salinity, matched by the record's time. A "
          "SeaBASS file needs UTC and its required header keys.",
          {"DAT"},
          {Choice("format", "the kind of FILE", {"csv", "netcdf", "nccsv", "seabass"}, true),
           Text("output", "FILE", "the file to write", true),
           Text("metadata", "FILE",
                "key = value lines for the archive formats: title, summary, institution, creator_name, project, "
                "license... (NetCDF, NCCSV); investigators, affiliations, contact, experiment, cruise... (SeaBASS); "
                "latitude and longitude of a fixed station"),
           Text("ancillary", "FILE",
                "the recording's ancillary file (written by acquire --gps/--tsg), when it is not DAT's name with the "
                "extension anc"),
           Text("utc-offset", "+HH:MM",
                "the recording computer's local time minus UTC, for recordings without a metadata file", false, false),
           Flag("force", "replace an existing FILE")},
          RunExport};
}
