/*
 * Turns corrected and flagged records into an export file by handing them to an ExportWriter.
 * Begin builds the layout, adds the flags and the processing's attributes to it, and moves it into
 * the writer; Write then copies each record's fields into an ExportRecord, and Finish ends the
 * file. Write uses the writer without checking for it, so Begin must have succeeded first. A bad
 * status from the writer sets failed_, which LibraryBroken reports for "netcdf" alone.
 */
#include "cli/process_archive_writer.h"

#include "cli/export_quality_flags.h"
#include "core/status.h"
#include "processing/quality_flags.h"

#ifndef MARSOLT_VERSION
#define MARSOLT_VERSION "unknown"
#endif

namespace {

// The order counts: Begin builds both the flag values and the text of their meanings from this
// array, so the nth word describes the nth value.
const int kFlagValues[] = {kFlagPass, kFlagNotEvaluated, kFlagSuspect, kFlagFail, kFlagMissing};

// "/data/run.dat" gives "run.dat"; a name without a slash comes back whole. It keeps folder names
// out of the history attribute.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ProcessArchiveWriter::ProcessArchiveWriter(std::string format, Recording recording, ExportSources sources)
    : format_(std::move(format)), recording_(std::move(recording)), sources_(sources) {}

int ProcessArchiveWriter::Begin(const std::string& path, const std::string& shownName, const RecordingInfo&,
                                const TraceLayout&, const std::vector<MetadataEntry>& metadata) {
  ExportLayout layout = BuildExportLayout(recording_, ExportMetadata(), format_, shownName, sources_);
  std::string meanings;
  for (int flag : kFlagValues) meanings += (meanings.empty() ? "" : " ") + std::string(FlagMeaning(flag));
  AddQualityFlags(std::vector<int>(std::begin(kFlagValues), std::end(kFlagValues)), meanings, &layout);

  std::vector<ExportAttribute>& globals = layout.globals;
  PutAttribute(&globals,
               TextAttribute("title", "a/c meter recording " + recording_.id + ", corrected and quality-flagged"));
  PutAttribute(&globals,
               TextAttribute("processing_level",
                             "corrected and quality-flagged by marsolt-cli process, as the processing_* attributes "
                             "say; QARTOD flags as ancillary variables"));
  // The history line reuses the layout's own date_created, so that the two attributes state the
  // same time.
  std::string created;
  for (const ExportAttribute& attribute : globals) {
    if (attribute.name == "date_created") created = attribute.text;
  }
  PutAttribute(&globals, TextAttribute("history", created + " marsolt-cli " MARSOLT_VERSION " process " +
                                                      BaseName(recording_.path) + " --format " + format_ +
                                                      " --output " + BaseName(shownName)));
  for (const MetadataEntry& entry : metadata) {
    PutAttribute(&globals,
                 entry.numeric ? NumberAttribute(entry.key, {entry.number}) : TextAttribute(entry.key, entry.text));
  }

  bool made = false;
  const int status =
      NewExportWriter(format_, std::move(layout), ExportMetadata(), path, OutputMode::Replace, &made, &writer_);
  if (status != SUCCESS) {
    failed_ = true;
    return status;
  }
  return SUCCESS;
}

int ProcessArchiveWriter::Write(const ProcessedRecord& record) {
  ExportRecord in;
  in.time = record.time;
  in.values = record.values;
  in.intTemp = record.intTemp;
  in.extTemp = record.extTemp;
  in.depth = record.depth;
  in.ancillary = record.ancillary;
  in.flags = record.flags;
  in.summary = record.summary;
  const int status = writer_->Add(in);
  if (status != SUCCESS) failed_ = true;
  return status;
}

int ProcessArchiveWriter::Finish() {
  // There is no writer to end when Begin was not called or made none.
  if (!writer_) return ERR_WRITE_FAILED;
  const int status = writer_->Finish();
  if (status != SUCCESS) failed_ = true;
  return status;
}
