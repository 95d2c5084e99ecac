// TraceTableConfig: what the configurations with a temperature-bin table, a table of trace records and
// self-check limits have in common, whatever a record holds: making, reading, copying and comparing
// the tables and limits, and the colours and wavelengths of the records. A model's class names its
// record type and bin limit, lists its limits in `kLimits` (members of type double, in the order of
// the file), reads the rest of its file in ReadBody and adds its own fields through the hooks below. Also the pieces of
// reading such a file that the models share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

#include "core/status.h"
#include "files/config.h"

// What ScanWord makes of a NUL byte inside a word.
enum class NulBytes { Refuse, Keep };

// Reads one blank-delimited word as fscanf's "%s" does. 1 when read, 0 at end of file, -1 when the word
// is longer than size - 1 characters (what fits is stored and the rest of the word is consumed) or,
// with NulBytes::Refuse, holds a NUL byte (the word would be cut short, or be empty, where it is written
// back). With NulBytes::Keep a NUL byte is stored like any other character.
int ScanWord(FILE* stream, char* buffer, int size, NulBytes nul);

// The first two words of a trace line, the name and the colour word (room for kColorWordSize - 1
// characters); false when either is missing or does not fit.
constexpr int kColorWordSize = 32;
bool ReadTraceWords(FILE* stream, char* name, int nameSize, char colorWord[kColorWordSize], NulBytes nul);

// The colour number of a colour word: `defaultColor` for the word "default", black for a word that
// names no colour.
int ColorOfWord(const char* word, int defaultColor);

// `count` numbers separated by blanks; false when any is missing.
bool ReadNumbers(FILE* stream, double values[], int count);

// The line with the number of temperature bins (0 .. maxBins), then the line of the bins: `count` is
// set as soon as the count is read. ERR_CFG_TEMP_BIN_COUNT or ERR_CFG_TEMP_BINS on a fault.
int ReadTempBins(FILE* stream, int maxBins, int32_t* count, double bins[]);

template <class Derived, class Trace, int MaxBins>
class TraceTableConfig : public Config {
 public:
  static constexpr int kMaxBins = MaxBins;
  static constexpr int kMaxTraces = 256;

  // The model's New behind a Config pointer.
  static int New(std::unique_ptr<Config>& config, int traceCount, int inTraceCount) {
    std::unique_ptr<Derived> made;
    int status = Derived::New(made, traceCount, inTraceCount);
    config = std::move(made);
    return status;
  }

  // On any failure the records are released; the object stays usable for another read.
  int ReadConfig(FILE* stream) override {
    traces.reset();
    int status = Config::ReadConfig(stream);
    if (status != SUCCESS) return status;
    return ReadBody(stream);
  }

  int CopyConfig(Config& destination) const override {
    if (&destination == this) return SUCCESS;
    auto* target = dynamic_cast<Derived*>(&destination);
    if (!target) return ERR_BAD_ARGUMENT;
    target->traces.reset();
    Config::CopyConfig(destination);
    if (traces) {
      std::unique_ptr<Trace[]> table = NewTable(traceCount);
      if (!table) return ERR_OUT_OF_MEMORY;
      std::copy(traces.get(), traces.get() + traceCount, table.get());
      target->traces = std::move(table);
    }
    target->tempBinCount = ClampedBins(tempBinCount);
    std::copy(tempBins, tempBins + target->tempBinCount, target->tempBins);
    for (auto limit : Derived::kLimits) target->*limit = Self().*limit;
    CopyFields(*target);
    return SUCCESS;
  }

  int CompConfig(const Config& other) const override {
    const auto* that = dynamic_cast<const Derived*>(&other);
    if (!that || !Config::CompConfig(other) || tempBinCount != that->tempBinCount) return 0;
    for (int j = 0; j < ClampedBins(tempBinCount); ++j) {
      if (!ConfigValuesMatch(tempBins[j], that->tempBins[j])) return 0;
    }
    if (!SameFields(*that)) return 0;
    for (auto limit : Derived::kLimits) {
      if (!ConfigValuesMatch(Self().*limit, that->*limit)) return 0;
    }
    if (!traces || !that->traces) return !traces && !that->traces ? 1 : 0;
    for (int k = 0; k < traceCount; ++k) {
      if (!SameTrace(k, *that)) return 0;
    }
    return 1;
  }

  int GetColors(int colors[]) const override {
    if (!traces) return Config::GetColors(colors);
    for (int k = 0; k < traceCount; ++k) colors[k] = traces[k].color;
    return SUCCESS;
  }

  int GetWavelengths(double wavelengths[]) const override {
    if (!traces) return Config::GetWavelengths(wavelengths);
    for (int k = 0; k < traceCount; ++k) wavelengths[k] = traces[k].wavelength;
    return SUCCESS;
  }

  int32_t tempBinCount = 0;
  double tempBins[MaxBins] = {};
  std::unique_ptr<Trace[]> traces;  // traceCount records; null until read or copied
  // The self-check limits every such model has (a model may add more to its kLimits).
  double maxANoise = 0.0;
  double maxCNoise = 0.0;
  double maxADifference = 0.0;
  double maxCDifference = 0.0;
  double minACounts = 0.0;
  double minCCounts = 0.0;
  double minRCounts = 0.0;
  double maxTempSdev = 0.0;
  double maxDepthSdev = 0.0;

 protected:
  TraceTableConfig(int traceCount, int inTraceCount) : Config(traceCount, inTraceCount) {}

  // A zeroed record table, or null when it cannot be made.
  static std::unique_ptr<Trace[]> NewTable(int count) {
    if (count < 0 || count > kMaxTraces) return nullptr;
    return std::unique_ptr<Trace[]>(new (std::nothrow) Trace[count]());
  }
  static int ClampedBins(int count) { return std::clamp(count, 0, MaxBins); }
  // The limits from `values`, in the order of Derived::kLimits.
  void SetLimits(const double values[]) {
    for (auto limit : Derived::kLimits) static_cast<Derived&>(*this).*limit = *values++;
  }

  // The model's part of the file after the common lines.
  virtual int ReadBody(FILE* stream) = 0;
  // The model's own fields besides the tables and limits: copied last, compared before the records.
  virtual void CopyFields(Derived&) const {}
  virtual bool SameFields(const Derived&) const { return true; }
  // Record `index` of both, when both have records.
  virtual bool SameTrace(int index, const Derived& other) const = 0;

 private:
  const Derived& Self() const { return static_cast<const Derived&>(*this); }
};
