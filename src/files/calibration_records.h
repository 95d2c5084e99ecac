// Reading a meter's records for a calibration in a reference medium, with the progress message the
// user watches meanwhile.
#pragma once

#include <functional>

class Meter;
struct SourceLine;

// Lost records a calibration tolerates; the next one ends it.
constexpr int kCalibrationMaxLost = 5;
// Seconds a calibration waits for the meter's next record, as a live run waits for a record: a meter
// that falls silent ends the calibration with ERR_TIMED_OUT, and nothing changes.
constexpr double kCalibrationSilence = 3.0;

// What a calibration does while it waits, asleep, for the meter's next record.
enum class WhileWaiting { ProcessEvents, Poll };

// Calls `read` until it returns something other than ERR_NO_DATA, asleep between calls: that status,
// or ERR_TIMED_OUT once kCalibrationSilence seconds passed without one.
int WaitForRecord(WhileWaiting waiting, const std::function<int()>& read);

// Reads `sampleCount` uncorrected records of `meter` into `record`, each counted in the progress
// message and handed to `add` (a lost record still holds the previous record's values). SUCCESS, the
// status of a failed read, ERR_TIMED_OUT when the meter fell silent, or ERR_UNRECOGNIZED_DATA after
// more than kCalibrationMaxLost lost records.
int ReadCalibrationRecords(Meter& meter, SourceLine& record, int sampleCount, WhileWaiting waiting,
                           const std::function<void()>& add);
