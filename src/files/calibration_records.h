// Reading a meter's records for a calibration in a reference medium, with the progress message the
// user watches meanwhile.
#pragma once

#include <functional>

class Meter;
struct SourceLine;

// Lost records a calibration tolerates; the next one ends it.
constexpr int kCalibrationMaxLost = 5;

// What a calibration does while it waits, asleep, for the meter's next record.
enum class WhileWaiting { ProcessEvents, Poll };

// Reads `sampleCount` uncorrected records of `meter` into `record`, each counted in the progress
// message and handed to `add` (a lost record still holds the previous record's values). SUCCESS, the
// status of a failed read, or ERR_UNRECOGNIZED_DATA after more than kCalibrationMaxLost lost records.
int ReadCalibrationRecords(Meter& meter, SourceLine& record, int sampleCount, WhileWaiting waiting,
                           const std::function<void()>& add);
