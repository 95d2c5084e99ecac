/*
 * Turns the samples the inputs hold into rows of a second file that runs beside the data file.
 * Start opens the inputs before the writer. After that each AddBin merges what earlier Poll calls
 * have taken into a row and hands it to the writer. The first failure sets failed_, which stops
 * writing and syncing while the inputs stay open. NextFile clears it for the next file, and Finish
 * returns it as a status.
 */
#include "input/ancillary_recorder.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/status.h"
#include "platform/system.h"

// Members are initialised in declaration order, and inputs_ comes before say_, so it copies `say`
// before the move empties it.
AncillaryRecorder::AncillaryRecorder(const AncillarySettings& settings, AncillaryInputs::Say say)
    : inputs_(settings, say), say_(std::move(say)) {}

// Cuts the first line in place at its first two tabs and joins the two pieces after them with a
// space. A file that does not open, is empty or has fewer than two tabs in that line gives "".
std::string AncillaryRecorder::RecordingStamp(const std::string& dataPath) {
  FILE* in = std::fopen(dataPath.c_str(), "r");
  if (!in) return "";
  char line[160] = {};
  const bool read = std::fgets(line, sizeof line, in) != nullptr;
  std::fclose(in);
  if (!read) return "";
  // "Marsolt ver 5.0a\tMM-DD-YYYY\tHH:MM:SS\n"
  char* date = std::strchr(line, '\t');
  if (!date) return "";
  char* time = std::strchr(++date, '\t');
  if (!time) return "";
  *time++ = '\0';
  // Without a line end strcspn gives the index of the terminator, so the time stays whole.
  time[std::strcspn(time, "\r\n")] = '\0';
  return std::string(date) + " " + time;
}

AncillaryHeader AncillaryRecorder::HeaderFor(const AncillarySettings& settings, const std::string& stamp) {
  AncillaryHeader header;
  char number[32];
  header.Set("recording", stamp);
  header.Set("gps", settings.gpsPort);
  header.Set("tsg", settings.tsgPort);
  header.Set("tsg_fields", settings.tsgPort.empty() ? "" : settings.tsgFormat.FieldsText());
  header.Set("tsg_delimiter", settings.tsgPort.empty() ? "" : settings.tsgFormat.DelimiterText());
  std::snprintf(number, sizeof number, "%.3f", settings.lag);
  header.Set("lag_seconds", number);
  std::snprintf(number, sizeof number, "%.3f", settings.tolerance);
  header.Set("tolerance_seconds", number);
  return header;
}

AncillaryRow AncillaryRecorder::RowFor(int64_t binTime, double clockUtc, const MergedValues& values,
                                       const GpsClock& gps) {
  AncillaryRow row;
  row.binTime = binTime;
  row.clockUtc = clockUtc;
  row.utc = gps.Utc(clockUtc);
  // This assignment must come before the |= lines below, or it would wipe their flags.
  row.missing = gps.Known() ? 0 : ancillary_file::kClockOnly;
  if (values.position) {
    row.latitude = values.fix.latitude;
    row.longitude = values.fix.longitude;
    row.positionAge = values.positionAge;
  } else {
    row.missing |= ancillary_file::kNoPosition;
  }
  if (values.water) {
    row.temperature = values.sample.temperature;
    row.salinity = values.sample.salinity;
    row.conductivity = values.sample.conductivity;
    row.waterAge = values.waterAge;
  } else {
    row.missing |= ancillary_file::kNoWater;
  }
  return row;
}

int AncillaryRecorder::Start(const std::string& dataPath, OutputMode mode, const std::vector<int>& taken) {
  // Settings that cannot work return here, before an ancillary file is opened. If the writer fails
  // later, the inputs are closed again.
  int status = inputs_.Open(taken);
  if (status != SUCCESS) return status;
  const std::string path = ancillary_file::PathFor(dataPath);
  status = writer_.Open(path, mode, HeaderFor(inputs_.Settings(), RecordingStamp(dataPath)));
  if (status != SUCCESS) {
    say_(path + ": " +
         (status == ERR_CANT_OPEN_FILE ? OutputFileReason(writer_.Error()) : std::strerror(writer_.Error())));
    writer_.Close();
    inputs_.Close();
  }
  return status;
}

void AncillaryRecorder::Fail(const std::string& what) {
  if (failed_) return;
  failed_ = true;
  say_(writer_.Path() + ": " + what + " (" + std::strerror(writer_.Error()) +
       "); the ancillary file ends here, the meter's logging goes on");
}

void AncillaryRecorder::AddBin(int64_t binTime) { AddBin(binTime, Timer(), AncillaryInputs::UtcNow()); }

void AncillaryRecorder::AddBin(int64_t binTime, double clock, double utc) {
  // Merged before the check, so LastRow follows the bins even after the file has failed.
  last_ = RowFor(binTime, utc, inputs_.At(clock), inputs_.Clock());
  if (failed_ || !writer_.IsOpen()) return;
  if (writer_.Write(last_) != SUCCESS) Fail("writing failed");
}

void AncillaryRecorder::Sync() {
  if (failed_ || !writer_.IsOpen()) return;
  if (writer_.Sync() != SUCCESS) Fail("putting it on the disk failed");
}

int AncillaryRecorder::NextFile(const std::string& dataPath, OutputMode mode) {
  if (writer_.IsOpen()) {
    Sync();
    if (writer_.Close() != SUCCESS) Fail("closing failed");
  }
  // Cleared only after the old file is closed: a failure in closing belongs to that file and must
  // not stop the rows of the new one.
  failed_ = false;
  const std::string path = ancillary_file::PathFor(dataPath);
  const int status = writer_.Open(path, mode, HeaderFor(inputs_.Settings(), RecordingStamp(dataPath)));
  if (status != SUCCESS) {
    failed_ = true;
    say_(path + ": " +
         (status == ERR_CANT_OPEN_FILE ? OutputFileReason(writer_.Error()) : std::strerror(writer_.Error())) +
         "; the meter's logging goes on without it");
    writer_.Close();
  }
  return status;
}

int AncillaryRecorder::Finish() {
  inputs_.Close();
  // The writer is not open here when, for instance, NextFile could not open its file; failed_
  // still carries that to the caller.
  if (!writer_.IsOpen()) return failed_ ? ERR_WRITE_FAILED : SUCCESS;
  const int status = writer_.Close();
  if (status != SUCCESS) Fail("closing failed");
  return failed_ ? ERR_WRITE_FAILED : SUCCESS;
}
