/*
 * Collects a fixed number of uncorrected meter records for a calibration. ReadCalibrationRecords
 * fetches each one through WaitForRecord into the same `record`, so `add` has to use the values
 * before the next read replaces them.
 */
#include "files/calibration_records.h"

#include <cstdio>
#include <string>

#include "core/error.h"
#include "core/source_line.h"
#include "core/status.h"
#include "input/meter.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {
constexpr double kNapSeconds = 0.005;
}  // namespace

int WaitForRecord(WhileWaiting waiting, const std::function<int()>& read) {
  const double start = Timer();
  int status;
  while ((status = read()) == ERR_NO_DATA) {
    // The clock starts anew with each call, so the limit applies to one record, not to the whole
    // calibration.
    if (Timer() - start > kCalibrationSilence) return ERR_TIMED_OUT;
    // A record comes every few hundredths of a second or slower: nap between looks rather than keep a
    // core busy for the whole calibration.
    if (waiting == WhileWaiting::ProcessEvents) {
      WaitForEvents(kNapSeconds);
    } else {
      Delay(kNapSeconds);
    }
  }
  return status;
}

int ReadCalibrationRecords(Meter& meter, SourceLine& record, int sampleCount, WhileWaiting waiting,
                           const std::function<void()>& add) {
  std::string message = "\n   Reading data from meter...\n   Sample";
  Message_Show(message.c_str());
  int status = SUCCESS;
  int lost = 0;
  for (int i = 0; i < sampleCount; ++i) {
    char item[32];
    std::snprintf(item, sizeof item, "%s %d", i == 0 ? "" : ",", i);
    message += item;
    Message_Update(message.c_str());

    const int read = WaitForRecord(waiting, [&] { return meter.ReadUnCorrData(record); });
    if (read != SUCCESS) {
      status = read;
      break;
    }
    // With a limit of 5, the first five lost records still go to `add`; the sixth ends the loop
    // before `add` runs.
    if (record.status == ERR_RECORD_LOST && ++lost > kCalibrationMaxLost) {
      status = ERR_UNRECOGNIZED_DATA;
      break;
    }
    add();
  }
  // The early exits break out of the loop instead of returning, so that the message is taken down
  // after a failure too.
  Message_Hide();
  return status;
}
