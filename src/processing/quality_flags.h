// Quality flags of corrected a/c values, with the values and meanings of the ocean-observing
// convention: U.S. IOOS, "Manual for the Use of Real-Time Oceanographic Data Quality Control Flags"
// (QARTOD), version 1.2 (2020): 1 pass, 2 not evaluated, 3 suspect, 4 fail, 9 missing. Each test is a
// small function over numbers (the few called for every value are defined here, inline); RecordQc (record_qc.h) keeps
// the few bins of history some of them need. Every threshold lives in one table (kQcThresholdTable) with its default
// and the reason for it.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>

constexpr int kFlagPass = 1;
constexpr int kFlagNotEvaluated = 2;
constexpr int kFlagSuspect = 3;
constexpr int kFlagFail = 4;
constexpr int kFlagMissing = 9;

// The worse of two flags in the convention's order 4 > 3 > 1 > 2 > 9: a test that failed outweighs
// one that passed, and a value that passed a test outweighs one no test could judge. The summary flag
// of a record is the worst of its traces' flags. (Called for every test of every value: inline.)
// Place of each flag value in that order, higher is worse; other values rank below all.
inline constexpr int kFlagRank[10] = {-1, 2, 1, 3, 4, -1, -1, -1, -1, 0};
inline int WorseFlag(int a, int b) {
  const int rankA = static_cast<unsigned>(a) <= 9u ? kFlagRank[a] : -1;
  const int rankB = static_cast<unsigned>(b) <= 9u ? kFlagRank[b] : -1;
  return rankA >= rankB ? a : b;
}
// "PASS", "NOT_EVALUATED", "SUSPECT", "FAIL", "MISSING" (the convention's flag_meanings words).
const char* FlagMeaning(int flag);

// The tests' thresholds. Values in 1/m unless the table says otherwise.
struct QcThresholds {
  double rangeFailMin = -0.05;
  double rangeFailMax = 10.0;
  double rangeSuspectMin = -0.005;
  double rangeSuspectMax = 5.0;
  double lostRecords = 0.5;
  double acTolerance = 0.01;
  double acFailBins = 5;
  double spikeWindow = 5;
  double spikeSuspect = 0.05;
  double spikeFail = 0.5;
  double flatTolerance = 0.000005;
  double flatSuspectBins = 5;
  double flatFailBins = 20;
};

struct QcThreshold {
  const char* name;  // as given to --qc NAME=VALUE and in the output's metadata
  double QcThresholds::*field;
  double min;  // values accepted
  double max;
  bool whole;  // a count of bins
  const char* unit;
  const char* reason;  // why the default is what it is
};

extern const QcThreshold kQcThresholdTable[];
extern const std::size_t kQcThresholdCount;

// Reads "NAME=VALUE[,NAME=VALUE...]" into `thresholds`; false with the reason (unknown name, a value
// out of its range, a suspect range wider than the fail range, ...).
bool ParseQcThresholds(const std::string& text, QcThresholds* thresholds, std::string* error);
// One line per threshold: "  NAME  DEFAULT UNIT: REASON".
std::string QcThresholdsHelp();
// "NAME=VALUE NAME=VALUE ..." of every threshold, for the output's metadata.
std::string QcThresholdsText(const QcThresholds& thresholds);

// Missing value: a value that is not a finite number (NaN, infinite) is missing (9); else pass.
inline int FlagMissingValue(double value) { return std::isfinite(value) ? kFlagPass : kFlagMissing; }

// Gross range (QARTOD gross range test): fail (4) outside [rangeFailMin, rangeFailMax], suspect (3)
// outside [rangeSuspectMin, rangeSuspectMax], else pass.
inline int FlagGrossRange(double value, const QcThresholds& t) {
  if (value < t.rangeFailMin || value > t.rangeFailMax) return kFlagFail;
  if (value < t.rangeSuspectMin || value > t.rangeSuspectMax) return kFlagSuspect;
  return kFlagPass;
}

// Records lost inside the bin: with the counter-based record times of a meter, a bin's time advances
// by the same step from bin to bin (the shortest step seen, `shortestMs`) unless records were lost on
// the way, which lengthens the bin. Lost records ~ (intervalMs - shortestMs) / (shortestMs /
// recordsPerBin); suspect (3) when that reaches lostRecords, else pass. Not evaluated (2) before a
// step is known or when time did not advance.
int FlagLostRecords(double intervalMs, double shortestMs, int recordsPerBin, const QcThresholds& thresholds);

// Internal temperature outside the range of the configuration's temperature-correction table: the
// meter's correction is then extrapolated: suspect (3), else pass. Not evaluated (2) without a table
// (a linear correction, or no bins) or without a reading.
int FlagTemperatureTable(double intTemp, bool haveTable, double tableLow, double tableHigh);

// Absorption above attenuation: a <= c always holds in water (c = a + b). a above c by more than
// acTolerance is suspect (3); when it has lasted acFailBins bins in a row (bubbles in the c tube, a
// fouled window) it fails (4). `run` is the number of bins in a row before this one with a above c; it
// is updated for the next bin. Not evaluated (2) without c at the trace's wavelength.
int FlagAboveAttenuation(double a, double c, const QcThresholds& thresholds, int* run);

// Spike against a running median: |value - median of the window| above spikeFail fails (4), above
// spikeSuspect is suspect (3), else pass. The window is the last spikeWindow (odd) of the `count`
// values at `recent`: the trace's valid values before this one, in any order. With fewer than that,
// not evaluated (2).
int FlagSpike(double value, const double* recent, int count, const QcThresholds& thresholds);

// Flat line (QARTOD flat line test): `sameRun` bins in a row, this one included, whose values stay
// within flatTolerance of the first of them: fail (4) from flatFailBins, suspect (3) from
// flatSuspectBins, else pass.
inline int FlagFlatLine(int sameRun, const QcThresholds& t) {
  if (sameRun >= t.flatFailBins) return kFlagFail;
  if (sameRun >= t.flatSuspectBins) return kFlagSuspect;
  return kFlagPass;
}
