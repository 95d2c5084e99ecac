/*
 * Keeps the adjustable quality limits in one table and judges single values against them. The
 * parser, the help text and the one-line listing all walk the table, so a new row reaches all
 * three at once. The flag functions get the thresholds as an argument and keep no state of their
 * own; where a run of bins matters, the count lives with the caller. A test whose inputs are
 * missing answers kFlagNotEvaluated rather than pass.
 */
#include "processing/quality_flags.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// %g drops trailing zeros and keeps six significant digits, so 0.05 prints as "0.05" and 100000 in
// full.
std::string Number(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

// Each row ties a name to a QcThresholds member, followed by the lowest and highest value accepted
// (both allowed), whether it must be whole, its unit and the reason shown in the help. The
// defaults are not here but in QcThresholds itself, so a changed default may call for a new reason
// text. The order of the rows is the order of both printed lists.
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
     "the median of the five bins before a value ignores up to two earlier spikes among them (odd: the "
     "median is one of the values)"},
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

// Works on a copy that starts from the caller's current values: names not mentioned keep theirs, a
// name given twice takes the last value, and any error leaves *thresholds as it was.
bool ParseQcThresholds(const std::string& text, QcThresholds* thresholds, std::string* error) {
  QcThresholds changed = *thresholds;
  std::size_t start = 0;
  // The <= lets the loop run once more after a trailing comma, and once for an empty text; both
  // then end in the empty item error.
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
    // Without an equals sign the whole item is the name and the value stays empty, so a known name
    // is reported as needing a number.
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
    // For an empty value strtod is not called and `stop` stays null; the next line tests for
    // emptiness before it looks at *stop.
    const double value = valueText.empty() ? NAN : std::strtod(valueText.c_str(), &stop);
    const bool number = !valueText.empty() && *stop == '\0' && errno != ERANGE && std::isfinite(value);
    // The spike test's window has a middle value.
    const bool needsOdd = entry->field == &QcThresholds::spikeWindow;
    // fmod leaves 1 for 5, 0 for 4 and 1.5 for 5.5, so this one comparison refuses even numbers
    // and fractions alike.
    const bool odd = !needsOdd || std::fmod(value, 2.0) == 1.0;
    if (!number || value < entry->min || value > entry->max || (entry->whole && value != std::floor(value)) || !odd) {
      *error = std::string(entry->name) + " needs " +
               (needsOdd       ? "an odd whole number"
                : entry->whole ? "a whole number"
                               : "a number") +
               " from " + Number(entry->min) + " to " + Number(entry->max) + ", not \"" + valueText + "\"";
      return false;
    }
    changed.*(entry->field) = value;
    if (end == text.size()) break;
  }
  // Limits are compared with each other only after every item is in, so a suspect and a fail limit
  // can be moved together in either order. Equal limits are accepted.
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

// Blanks stand between the pairs here, whereas ParseQcThresholds splits at commas, so this text
// cannot be fed back to it as it is.
std::string QcThresholdsText(const QcThresholds& thresholds) {
  std::string text;
  for (const QcThreshold& entry : kQcThresholdTable) {
    text += (text.empty() ? "" : " ") + std::string(entry.name) + "=" + Number(thresholds.*(entry.field));
  }
  return text;
}

// The shortest interval stands for a bin with nothing lost. With 1000 ms for 4 records the period
// is 250 ms, so an interval of 1250 ms means one lost record, which is suspect at a threshold of
// 0.5. The negated comparisons also turn NaN away.
int FlagLostRecords(double intervalMs, double shortestMs, int recordsPerBin, const QcThresholds& t) {
  if (!(shortestMs > 0.0) || !(intervalMs > 0.0) || recordsPerBin < 1) return kFlagNotEvaluated;
  const double period = shortestMs / recordsPerBin;
  const double lost = (intervalMs - shortestMs) / period;
  return lost >= t.lostRecords ? kFlagSuspect : kFlagPass;
}

// A temperature exactly at either end of the table still passes.
int FlagTemperatureTable(double intTemp, bool haveTable, double tableLow, double tableHigh) {
  if (!haveTable || !std::isfinite(intTemp)) return kFlagNotEvaluated;
  return intTemp < tableLow || intTemp > tableHigh ? kFlagSuspect : kFlagPass;
}

// *run counts the bins in a row with a above c, so the caller must keep one counter per series and
// call in time order. With ac_fail_bins at 5, the first four such bins are suspect and the fifth
// fails. A bin without a or c leaves the counter alone: it neither ends the run nor lengthens it.
int FlagAboveAttenuation(double a, double c, const QcThresholds& t, int* run) {
  if (!std::isfinite(a) || !std::isfinite(c)) return kFlagNotEvaluated;
  if (a - c <= t.acTolerance) {
    *run = 0;
    return kFlagPass;
  }
  *run += 1;
  return *run >= t.acFailBins ? kFlagFail : kFlagSuspect;
}

// Compares `value` with the median of the last `window` entries of `recent`, which must not
// include `value` itself. With fewer entries than that there is no verdict.
int FlagSpike(double value, const double* recent, int count, const QcThresholds& t) {
  const int window = static_cast<int>(t.spikeWindow);
  if (count < window || window < 1 || !std::isfinite(value)) return kFlagNotEvaluated;
  const double* last = recent + (count - window);
  // Every value of the window, and so its median, within spikeSuspect of this one: a pass, known without
  // looking for the median (the usual case, and one without branches).
  double low = last[0], high = last[0];
  for (int i = 1; i < window; ++i) {
    low = std::min(low, last[i]);
    high = std::max(high, last[i]);
  }
  // This also rules out a fail, because ParseQcThresholds keeps spikeSuspect from exceeding
  // spikeFail.
  if (low >= value - t.spikeSuspect && high <= value + t.spikeSuspect) return kFlagPass;
  // With an odd window of 2h + 1 values the median lies below x exactly when h + 1 of them do, and above
  // x exactly when h + 1 of them do: counting answers the test without sorting the window.
  int belowFail = 0, aboveFail = 0, belowSuspect = 0, aboveSuspect = 0;
  for (int i = 0; i < window; ++i) {
    belowFail += last[i] < value - t.spikeFail;
    aboveFail += last[i] > value + t.spikeFail;
    belowSuspect += last[i] < value - t.spikeSuspect;
    aboveSuspect += last[i] > value + t.spikeSuspect;
  }
  // For a window of 5, half is 2. Take 0.1, 0.1, 0.9, 0.1, 0.9 before a value of 0.1, with a
  // suspect limit of 0.05: two entries lie above, the median is still 0.1, and the value passes. A
  // third 0.9 would move the median and raise a flag.
  const int half = window / 2;
  // Fail is asked first, since a jump large enough to fail exceeds the suspect limit as well.
  if (belowFail > half || aboveFail > half) return kFlagFail;
  if (belowSuspect > half || aboveSuspect > half) return kFlagSuspect;
  return kFlagPass;
}
