#include "processing/record_qc.h"

#include <cmath>

#include "core/source.h"

RecordQc::RecordQc(const TraceLayout& layout, const QcThresholds& thresholds, const QcContext& context)
    : layout_(layout), thresholds_(thresholds), context_(context), history_(static_cast<std::size_t>(layout.Count())) {}

int RecordQc::RecordFlag(int32_t timeMs, double intTemp) {
  int lost = kFlagNotEvaluated;
  if (haveTime_) {
    const double interval = static_cast<double>(timeMs) - static_cast<double>(lastTime_);
    if (interval > 0.0) {
      if (shortest_ <= 0.0 || interval < shortest_) shortest_ = interval;
      lost = FlagLostRecords(interval, shortest_, context_.recordsPerBin, thresholds_);
    } else {
      // Time went back (a new run appended to the file): the step is learnt again.
      shortest_ = 0.0;
    }
  }
  haveTime_ = true;
  lastTime_ = timeMs;
  const double temp = intTemp == SOURCE_NO_TEMP ? NAN : intTemp;
  const int table = FlagTemperatureTable(temp, context_.haveTempTable, context_.tempTableLow, context_.tempTableHigh);
  return WorseFlag(lost, table);
}

int RecordQc::Evaluate(int32_t timeMs, double intTemp, const double* calibrated, const double* corrected,
                       const double* ts, const double* cAtA, int* flags) {
  const int recordFlag = RecordFlag(timeMs, intTemp);
  const std::size_t window = static_cast<std::size_t>(thresholds_.spikeWindow);
  int summary = kFlagMissing;
  for (std::size_t k = 0; k < history_.size(); ++k) {
    History& history = history_[k];
    const double value = corrected[k];
    if (FlagMissingValue(value) == kFlagMissing) {
      flags[k] = kFlagMissing;
      continue;
    }
    int flag = WorseFlag(recordFlag, FlagGrossRange(value, thresholds_));
    flag =
        WorseFlag(flag, FlagSpike(value, history.recent.data(), static_cast<int>(history.recent.size()), thresholds_));
    history.recent.push_back(value);
    if (history.recent.size() > window) history.recent.erase(history.recent.begin());

    if (history.sameRun > 0 && std::fabs(calibrated[k] - history.runStart) <= thresholds_.flatTolerance) {
      ++history.sameRun;
    } else {
      history.runStart = calibrated[k];
      history.sameRun = 1;
    }
    flag = WorseFlag(flag, FlagFlatLine(history.sameRun, thresholds_));

    if (layout_.channels[k] == TraceChannel::kAbsorption) {
      flag = WorseFlag(flag, FlagAboveAttenuation(ts[k], cAtA[k], thresholds_, &history.aboveRun));
    }
    flags[k] = flag;
    summary = WorseFlag(summary, flag);
  }
  return summary;
}
