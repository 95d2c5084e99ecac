/*
 * Collects what an export needs to know of a data file and turns its record times into seconds,
 * units and ISO text. DescribeRecording comes first: it fills in the traces, the meter and, from
 * the title line, a start in local time. TieToUtc may then move that start to UTC, from the
 * metadata file or the command-line offset. Seconds, TimeUnits and Iso all branch on the resulting
 * timeBase, so they should be called after both steps, or their answers will not agree.
 */
#include "cli/export_recording.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "cli/cli_options.h"
#include "core/source.h"
#include "core/status.h"

namespace {

// "MM-DD-YYYY" and "HH:MM:SS" as the title line writes them, as seconds of a clock that runs in the
// same zone as they do (calendar arithmetic without any time zone).
bool ParseTitleDate(const std::string& date, const std::string& time, std::time_t* start) {
  struct tm when {};
  // Catches a character left over after the last number: sscanf then returns 4 instead of 3 and
  // the text is refused.
  char tail = 0;
  if (std::sscanf(date.c_str(), "%d-%d-%d%c", &when.tm_mon, &when.tm_mday, &when.tm_year, &tail) != 3) return false;
  if (std::sscanf(time.c_str(), "%d:%d:%d%c", &when.tm_hour, &when.tm_min, &when.tm_sec, &tail) != 3) return false;
  // Second 60 is let through for a leap second; timegm carries it into the next minute.
  if (when.tm_mon < 1 || when.tm_mon > 12 || when.tm_mday < 1 || when.tm_mday > 31 || when.tm_year < 1900 ||
      when.tm_year > 9999 || when.tm_hour > 23 || when.tm_min > 59 || when.tm_sec > 60 || when.tm_hour < 0 ||
      when.tm_min < 0 || when.tm_sec < 0) {
    return false;
  }
  // struct tm counts months from 0 and years from 1900: 03-05-2024 is held as month 2, day 5, year
  // 124.
  when.tm_mon -= 1;
  when.tm_year -= 1900;
  *start = timegm(&when);
  return true;
}

// "YYYY-MM-DDTHH:MM:SS" of seconds of a clock that runs in no particular zone.
std::string NaiveIso(std::time_t seconds) {
  struct tm parts {};
  gmtime_r(&seconds, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

}  // namespace

std::string ConfigurationBlock(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::string block;
  if (!std::getline(in, line)) return block;
  while (std::getline(in, line)) {
    // The marker line itself is left out. If no line holds the marker, the block runs to the end
    // of the file.
    if (line.find("; acquisition binsize") != std::string::npos) break;
    block += line + "\n";
  }
  return block;
}

std::string Recording::SerialText() const {
  char text[16];
  // The cast matches %lX whatever type uint32_t is. Eight digits and the terminator fit the
  // buffer.
  std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(serial));
  return text;
}

double Recording::Seconds(int32_t milliseconds) const {
  const double seconds = milliseconds / 1000.0;
  // Only UTC times carry the start within the number. With a start of 1000, 1500 ms gives 1001.5
  // in UTC and 1.5 otherwise; local times have their start in TimeUnits instead.
  return timeBase == TimeBase::kUtc ? static_cast<double>(start) + seconds : seconds;
}

std::string Recording::TimeUnits() const {
  switch (timeBase) {
    case TimeBase::kUtc:
      return "seconds since 1970-01-01T00:00:00Z";
    case TimeBase::kLocal:
      return "seconds since " + NaiveIso(start);
    case TimeBase::kUnknown:
      break;
  }
  return "s";
}

std::string Recording::Iso(double seconds) const {
  // Seconds leaves the start out of local times, so it is added back here; a UTC value already
  // contains it.
  const double since = timeBase == TimeBase::kLocal ? static_cast<double>(start) + seconds : seconds;
  // Rounded to whole milliseconds before the split, so that a carry reaches the seconds: 1.9996
  // becomes 2000 ms and prints as 02.000.
  const long long milliseconds = std::llround(since * 1000.0);
  long long whole = milliseconds / 1000;
  long long fraction = milliseconds % 1000;
  // Division truncates towards zero, so times before 1970 need a borrow: -1500 ms splits into -1
  // and -500, which becomes -2 and 500, that is 23:59:58.500 of the day before.
  if (fraction < 0) {
    fraction += 1000;
    whole -= 1;
  }
  const std::time_t when = static_cast<std::time_t>(whole);
  struct tm parts {};
  gmtime_r(&when, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lld%s", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, fraction,
                timeBase == TimeBase::kUtc ? "Z" : "");
  return text;
}

// Traces are appended, so the recording passed in should be a fresh one; on a failure it is left
// partly filled.
int DescribeRecording(Source& file, const std::string& path, Recording* recording) {
  recording->path = path;
  const int count = file.GetTraceCount();
  if (count < 0) return count;
  recording->traceCount = count;
  // GetWavelengths is given no length, so the buffer has 256 entries to spare beyond the trace
  // count.
  std::vector<double> wavelengths(static_cast<std::size_t>(std::max(count, 1)) + 256, 0.0);
  file.GetWavelengths(wavelengths.data());
  std::vector<int> map(static_cast<std::size_t>(std::max(count, 256)), 0);
  const int mapped = file.GetTraceMap(map.data());
  // A map of zeros counts as no map. If GetTraceMap returns a negative number the loop does not
  // run, and the kinds below are 0.
  bool anyMapped = false;
  for (int i = 0; i < std::min(mapped, count); ++i) anyMapped = anyMapped || map[static_cast<std::size_t>(i)] != 0;
  for (int i = 0; i < count; ++i) {
    ExportTrace trace;
    const int status = file.GetHeading(i, trace.name);
    if (status != SUCCESS) return status;
    trace.wavelength = wavelengths[static_cast<std::size_t>(i)];
    trace.index = i;
    const int kind = i < mapped ? map[static_cast<std::size_t>(i)] : 0;
    // With a map, a trace of kind 0 still goes to the branch below and may get its channel from
    // its name, though it is marked as not recorded.
    if (anyMapped && kind != 0) {
      // The map says what each trace the file records is (3 absorption, 5 attenuation).
      if ((kind & 2) != 0) trace.channel = 'a';
      // The kinds are told apart by bits: 3 (binary 011) has bit 2 and gives 'a', 5 (binary 101)
      // has bit 4 and gives 'c'. Any other kind without either bit leaves the channel 0.
      if ((kind & 4) != 0) trace.channel = 'c';
    } else if (!trace.name.empty() && (trace.name[0] == 'a' || trace.name[0] == 'c')) {
      // Files of the single meters give no kinds: their traces are named after their channel.
      trace.channel = trace.name[0];
    }
    // A file with a map records only the traces it marks.
    trace.recorded = !anyMapped || kind != 0;
    recording->traces.push_back(trace);
  }
  std::string date, time;
  // A missing date is not a failure: the time base stays kUnknown. A date that is read but does
  // not parse is still kept in stamp.
  if (file.GetDate(date, time) == SUCCESS) {
    recording->stamp = date + " " + time;
    if (ParseTitleDate(date, time, &recording->start)) recording->timeBase = TimeBase::kLocal;
  }
  file.GetID(recording->id);
  recording->serial = file.GetSerialnum();
  recording->binsize = file.GetOrigBinsize();
  recording->hasDepth = file.HasDepth() != 0;
  recording->configuration = ConfigurationBlock(path);
  return SUCCESS;
}

// Needs path, start and timeBase as DescribeRecording leaves them. The metadata is read even when
// an offset is given, so that a disagreement can be reported.
void TieToUtc(const std::optional<int>& utcOffset, Recording* recording) {
  const std::string metaPath = RecordingMetadata::PathFor(recording->path);
  std::optional<RecordingMetadata> metadata;
  RecordingMetadata read;
  const int status = read.Read(metaPath);
  if (status == SUCCESS) {
    // Brings the metadata's start into the terms of the title line: an offset of +120 minutes adds
    // 7200 seconds. Without a title date there is nothing to compare, and the metadata is
    // accepted.
    const std::time_t localStart = read.startUtc + read.utcOffsetMinutes * 60L;
    if (recording->timeBase == TimeBase::kLocal && localStart != recording->start) {
      // A metadata file left from another recording of the same name would shift every time.
      Warn(metaPath + " belongs to another recording (it starts at " + read.StartLocal() +
           " local time, the data file at " + NaiveIso(recording->start) + "): not used");
    } else {
      metadata = read;
    }
  } else if (status != ERR_CANT_OPEN_FILE) {
    // A file that cannot be opened is passed over silently, since recordings may have none.
    Warn(metaPath + " is not a recording metadata file: not used");
  }

  if (utcOffset) {
    if (recording->timeBase != TimeBase::kLocal) {
      Warn("--utc-offset is not used: " + recording->path + " has no recording date");
      return;
    }
    if (metadata && metadata->utcOffsetMinutes != *utcOffset) {
      Warn("--utc-offset " + FormatUtcOffset(*utcOffset) + " replaces the offset " +
           FormatUtcOffset(metadata->utcOffsetMinutes) + " of " + metaPath);
    }
    // The offset is local minus UTC, so it is subtracted: 12:00 local at +02:00 becomes 10:00 UTC.
    // From here on start is true UTC, and timeBase has to change with it.
    recording->start -= *utcOffset * 60L;
    recording->timeBase = TimeBase::kUtc;
    recording->timeSource = "UTC offset " + FormatUtcOffset(*utcOffset) + " given on the command line";
    recording->metadata = metadata;
    return;
  }
  if (metadata) {
    recording->start = metadata->startUtc;
    recording->timeBase = TimeBase::kUtc;
    recording->timeSource = "recording metadata " + metaPath;
    recording->metadata = metadata;
  }
}
