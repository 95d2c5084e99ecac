#include "processing/quality_flags.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// Place of a flag in the order 4 > 3 > 1 > 2 > 9 (higher is worse); other values rank below all.
int Rank(int flag) {
  switch (flag) {
    case kFlagFail:
      return 4;
    case kFlagSuspect:
      return 3;
    case kFlagPass:
      return 2;
    case kFlagNotEvaluated:
      return 1;
    case kFlagMissing:
      return 0;
    default:
      return -1;
  }
}

std::string Number(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

const QcThreshold kQcThresholdTable[] = {
    {"range_fail_min", &QcThresholds::rangeFailMin, -100.0, 0.0, false, "1/m",
     "a value this far below zero is an offset or calibration fault, not noise (ten times the meters' "
     "accuracy of 0.005 1/m)"},
    {"range_fail_max", &QcThresholds::rangeFailMax, 0.0, 1000.0, false, "1/m",
     "above it less than a tenth of the light crosses a 25 cm tube (exp(-10 x 0.25) = 0.08): the detector "
     "works at its floor"},
    {"range_suspect_min", &QcThresholds::rangeSuspectMin, -100.0, 0.0, false, "1/m",
     "below zero by more than the meters' accuracy of 0.005 1/m after correction"},
    {"range_suspect_max", &QcThresholds::rangeSuspectMax, 0.0, 1000.0, false, "1/m",
     "river plumes and stirred-up sediment reach it; rare at sea, worth a look"},
    {"lost_records", &QcThresholds::lostRecords, 0.01, 1000.0, false, "records",
     "half a record period: record times step by whole periods, so one lost record shows as a whole one"},
    {"ac_tolerance", &QcThresholds::acTolerance, 0.0, 100.0, false, "1/m",
     "a and c each carry the accuracy of 0.005 1/m: a may show above c by their sum without a fault"},
    {"ac_fail_bins", &QcThresholds::acFailBins, 1.0, 100000.0, true, "bins",
     "one bin with a above c can be a bubble passing; five in a row mean one stuck in the c tube or a "
     "fouled window"},
    {"spike_window", &QcThresholds::spikeWindow, 1.0, 51.0, true, "bins",
     "the median of the five bins before a value ignores one earlier spike among them"},
    {"spike_suspect", &QcThresholds::spikeSuspect, 0.0, 1000.0, false, "1/m",
     "ten times the accuracy: a large particle or a bubble crossing the beam"},
    {"spike_fail", &QcThresholds::spikeFail, 0.0, 1000.0, false, "1/m",
     "a jump no water mass makes from one bin to the next"},
    {"flat_tolerance", &QcThresholds::flatTolerance, 0.0, 1.0, false, "1/m",
     "half the last of the five decimals a data file keeps: the same value as written"},
    {"flat_suspect_bins", &QcThresholds::flatSuspectBins, 2.0, 100000.0, true, "bins",
     "a working detector's noise moves the fifth decimal from bin to bin; five equal bins suggest a stuck "
     "signal"},
    {"flat_fail_bins", &QcThresholds::flatFailBins, 2.0, 100000.0, true, "bins",
     "twenty equal bins leave no doubt that the signal is stuck"},
};
const std::size_t kQcThresholdCount = std::size(kQcThresholdTable);

int WorseFlag(int a, int b) { return Rank(a) >= Rank(b) ? a : b; }

const char* FlagMeaning(int flag) {
  switch (flag) {
    case kFlagPass:
      return "PASS";
    case kFlagNotEvaluated:
      return "NOT_EVALUATED";
    case kFlagSuspect:
      return "SUSPECT";
    case kFlagFail:
      return "FAIL";
    case kFlagMissing:
      return "MISSING";
    default:
      return "UNKNOWN";
  }
}

bool ParseQcThresholds(const std::string& text, QcThresholds* thresholds, std::string* error) {
  QcThresholds changed = *thresholds;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    start = end + 1;
    if (item.empty()) {
      *error = "an empty NAME=VALUE in \"" + text + "\"";
      return false;
    }
    const std::size_t equals = item.find('=');
    const std::string name = item.substr(0, equals);
    const QcThreshold* entry = nullptr;
    for (const QcThreshold& each : kQcThresholdTable) {
      if (name == each.name) entry = &each;
    }
    if (!entry) {
      *error = "no quality threshold is called \"" + name + "\"";
      return false;
    }
    const std::string valueText = equals == std::string::npos ? "" : item.substr(equals + 1);
    char* stop = nullptr;
    errno = 0;
    const double value = valueText.empty() ? NAN : std::strtod(valueText.c_str(), &stop);
    const bool number = !valueText.empty() && *stop == '\0' && errno != ERANGE && std::isfinite(value);
    if (!number || value < entry->min || value > entry->max || (entry->whole && value != std::floor(value))) {
      *error = std::string(entry->name) + " needs " + (entry->whole ? "a whole number" : "a number") + " from " +
               Number(entry->min) + " to " + Number(entry->max) + ", not \"" + valueText + "\"";
      return false;
    }
    changed.*(entry->field) = value;
    if (end == text.size()) break;
  }
  if (changed.rangeSuspectMin < changed.rangeFailMin || changed.rangeSuspectMax > changed.rangeFailMax) {
    *error = "the suspect range must lie inside the fail range";
    return false;
  }
  if (changed.spikeSuspect > changed.spikeFail || changed.flatSuspectBins > changed.flatFailBins) {
    *error = "a suspect threshold must not lie beyond its fail threshold";
    return false;
  }
  *thresholds = changed;
  return true;
}

std::string QcThresholdsHelp() {
  const QcThresholds defaults;
  std::string text;
  for (const QcThreshold& entry : kQcThresholdTable) {
    text += std::string("  ") + entry.name + " " + Number(defaults.*(entry.field)) + " " + entry.unit + ": " +
            entry.reason + "\n";
  }
  return text;
}

std::string QcThresholdsText(const QcThresholds& thresholds) {
  std::string text;
  for (const QcThreshold& entry : kQcThresholdTable) {
    text += (text.empty() ? "" : " ") + std::string(entry.name) + "=" + Number(thresholds.*(entry.field));
  }
  return text;
}

int FlagMissingValue(double value) { return std::isfinite(value) ? kFlagPass : kFlagMissing; }

int FlagGrossRange(double value, const QcThresholds& t) {
  if (value < t.rangeFailMin || value > t.rangeFailMax) return kFlagFail;
  if (value < t.rangeSuspectMin || value > t.rangeSuspectMax) return kFlagSuspect;
  return kFlagPass;
}

int FlagLostRecords(double intervalMs, double shortestMs, int recordsPerBin, const QcThresholds& t) {
  if (!(shortestMs > 0.0) || !(intervalMs > 0.0) || recordsPerBin < 1) return kFlagNotEvaluated;
  const double period = shortestMs / recordsPerBin;
  const double lost = (intervalMs - shortestMs) / period;
  return lost >= t.lostRecords ? kFlagSuspect : kFlagPass;
}

int FlagTemperatureTable(double intTemp, bool haveTable, double tableLow, double tableHigh) {
  if (!haveTable || !std::isfinite(intTemp)) return kFlagNotEvaluated;
  return intTemp < tableLow || intTemp > tableHigh ? kFlagSuspect : kFlagPass;
}

int FlagAboveAttenuation(double a, double c, const QcThresholds& t, int* run) {
  if (!std::isfinite(a) || !std::isfinite(c)) return kFlagNotEvaluated;
  if (a - c <= t.acTolerance) {
    *run = 0;
    return kFlagPass;
  }
  *run += 1;
  return *run >= t.acFailBins ? kFlagFail : kFlagSuspect;
}

double MedianOf(double* values, int count) {
  const int middle = count / 2;
  std::nth_element(values, values + middle, values + count);
  const double upper = values[middle];
  if (count % 2 == 1) return upper;
  const double lower = *std::max_element(values, values + middle);
  return (lower + upper) / 2.0;
}

int FlagSpike(double value, const double* recent, int count, const QcThresholds& t) {
  const int window = static_cast<int>(t.spikeWindow);
  if (count < window || window < 1 || !std::isfinite(value)) return kFlagNotEvaluated;
  double scratch[64];
  const int n = std::min(window, static_cast<int>(std::size(scratch)));
  std::copy(recent + (count - n), recent + count, scratch);
  const double deviation = std::fabs(value - MedianOf(scratch, n));
  if (deviation > t.spikeFail) return kFlagFail;
  if (deviation > t.spikeSuspect) return kFlagSuspect;
  return kFlagPass;
}

int FlagFlatLine(int sameRun, const QcThresholds& t) {
  if (sameRun >= t.flatFailBins) return kFlagFail;
  if (sameRun >= t.flatSuspectBins) return kFlagSuspect;
  return kFlagPass;
}
