/*
 * Collects what is known of a recording besides its records, and formats record times.
 * DescribeRecording resets the RecordingInfo and fills it from the open source: ParseDate supplies
 * the start, and TableRange the temperature limits when the source is a MeterFile. IsoClock adds a
 * record's milliseconds to such a start and writes local time, keeping the text of the last second
 * between calls.
 */
#include "cli/recording_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cli/export_recording.h"
#include "core/source.h"
#include "core/status.h"
#include "files/meter_config.h"
#include "files/meter_file.h"
#include "files/zephyl_meter_config.h"

namespace {

// "MM-DD-YYYY" and "HH:MM:SS" as the title line holds them.
bool ParseDate(const std::string& date, const std::string& time, RecordingInfo* info) {
  struct tm when {};
  char tail = 0;
  // The final %c catches trailing text: "05-01-2024x" converts four items instead of three and is
  // refused.
  if (std::sscanf(date.c_str(), "%d-%d-%d%c", &when.tm_mon, &when.tm_mday, &when.tm_year, &tail) != 3) return false;
  if (std::sscanf(time.c_str(), "%d:%d:%d%c", &when.tm_hour, &when.tm_min, &when.tm_sec, &tail) != 3) return false;
  if (when.tm_mon < 1 || when.tm_mon > 12 || when.tm_mday < 1 || when.tm_mday > 31 || when.tm_year < 1900 ||
      when.tm_year > 9999 || when.tm_hour < 0 || when.tm_hour > 23 || when.tm_min < 0 || when.tm_min > 59 ||
      when.tm_sec < 0 || when.tm_sec > 60) {
    return false;
  }
  char iso[96];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d", when.tm_year, when.tm_mon, when.tm_mday, when.tm_hour,
                when.tm_min, when.tm_sec);
  // Taken before the fields are shifted for mktime below. It stays set even if mktime fails, so
  // dateKnown is what tells whether the start can be used.
  info->startIso = iso;
  // struct tm counts months from 0 and years from 1900: May 2024 becomes 4 and 124. The -1 lets
  // mktime work out whether daylight saving time applies.
  when.tm_mon -= 1;
  when.tm_year -= 1900;
  when.tm_isdst = -1;
  info->start = std::mktime(&when);
  info->dateKnown = info->start != static_cast<std::time_t>(-1);
  return info->dateKnown;
}

// The bins of a temperature-correction table: the a/c meters' from structure version 1 on (version 0
// corrects along a line), the hyperspectral meter's whenever it has bins.
template <class Table>
void TableRange(const Table& config, bool used, RecordingInfo* info) {
  // The clamp keeps the reads inside the array whatever count the configuration states. Fewer than
  // two bins span no range, so haveTempTable stays false.
  const int bins = std::clamp<int>(config.tempBinCount, 0, static_cast<int>(std::size(config.tempBins)));
  if (!used || bins < 2) return;
  info->haveTempTable = true;
  // Searched for rather than taken from the two ends, so the result does not depend on the order
  // of the bins.
  info->tempTableLow = *std::min_element(config.tempBins, config.tempBins + bins);
  info->tempTableHigh = *std::max_element(config.tempBins, config.tempBins + bins);
}

}  // namespace

int DescribeRecording(Source& file, const std::string& path, RecordingInfo* info) {
  *info = RecordingInfo();
  std::string date, time;
  // A date that cannot be read or parsed is no failure: dateKnown stays false and the other fields
  // are still filled.
  if (file.GetDate(date, time) == SUCCESS) ParseDate(date, time, info);
  file.GetID(info->id);
  info->serial = file.GetSerialnum();
  info->binsize = std::max(1, file.GetOrigBinsize());
  info->configuration = ConfigurationBlock(path);
  // Other kinds of source keep the default of no table. A null configuration also passes through
  // harmlessly, since dynamic_cast of a null pointer gives null.
  if (auto* meterFile = dynamic_cast<MeterFile*>(&file)) {
    const Config* config = meterFile->GetConfig();
    if (const auto* meter = dynamic_cast<const MeterConfig*>(config)) TableRange(*meter, meter->version >= 1, info);
    if (const auto* zephyl = dynamic_cast<const ZephylMeterConfig*>(config)) TableRange(*zephyl, true, info);
  }
  return SUCCESS;
}

char* IsoClock::Write(char* out, int32_t milliseconds) {
  // Floor division: a time before the first record (never written by a meter) still reads right.
  long long second = milliseconds / 1000;
  int fraction = static_cast<int>(milliseconds % 1000);
  if (fraction < 0) {
    fraction += 1000;
    --second;
  }
  // The date text is rebuilt only when the second changes: records at 1250 and 1500 ms share
  // second 1 and differ only in the ".250" and ".500" appended below.
  if (second != second_) {
    const std::time_t seconds = start_ + static_cast<std::time_t>(second);
    struct tm local {};
    localtime_r(&seconds, &local);
    std::strftime(text_, sizeof text_, "%Y-%m-%dT%H:%M:%S", &local);
    second_ = second;
  }
  const std::size_t length = std::strlen(text_);
  std::memcpy(out, text_, length);
  out += length;
  *out++ = '.';
  *out++ = static_cast<char>('0' + fraction / 100);
  *out++ = static_cast<char>('0' + fraction / 10 % 10);
  *out++ = static_cast<char>('0' + fraction % 10);
  return out;
}
