#include "files/meter_config.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "core/colors.h"
#include "core/status.h"
#include "core/text_utils.h"

namespace {

constexpr int kColorWordSize = 32;  // a colour word of at most 31 characters
constexpr int kLimitCount = 9;

// Reads one blank-delimited word as fscanf's "%s" does. 1 when read, 0 at end of file, -1 when the word
// is longer than size - 1 characters (what fits is stored and the rest of the word is consumed) or
// holds a NUL byte (no text: the word would be cut short, or be empty, where it is written back).
int ScanWord(FILE* stream, char* buffer, int size) {
  int c = std::getc(stream);
  while (c != EOF && std::isspace(c)) c = std::getc(stream);
  if (c == EOF) return 0;
  int length = 0;
  bool tooLong = false;
  while (c != EOF && !std::isspace(c)) {
    if (c == '\0') {
      tooLong = true;
    } else if (length < size - 1) {
      buffer[length++] = static_cast<char>(c);
    } else {
      tooLong = true;
    }
    c = std::getc(stream);
  }
  if (c != EOF) std::ungetc(c, stream);
  buffer[length] = '\0';
  return tooLong ? -1 : 1;
}

// A zeroed trace table, or null when it cannot be made.
std::unique_ptr<TraceInfo[]> NewTraceTable(int count) {
  if (count < 0 || count > MeterConfig::kMaxTraces) return nullptr;
  return std::unique_ptr<TraceInfo[]>(new (std::nothrow) TraceInfo[count]());
}

int ClampedBins(int count) { return std::clamp(count, 0, MeterConfig::kMaxBins); }


int TraceColor(const char* word, double wavelength) {
  if (stricmp(word, "default") == 0) return DefaultTraceColor(wavelength);
  int color = ColorNum(word);
  // Only 0..255 index the colour table; anything else is taken as an unknown word.
  if (color < 0 || color > 255) color = ColorNum("Black");
  return color;
}

}  // namespace

double WavelengthOfName(const char* name) {
  char letter[2];
  double wavelength = 0.0;
  if (std::sscanf(name, "%1s%lf", letter, &wavelength) != 2) return 0.0;
  return wavelength;
}

int DefaultTraceColor(double wavelength) {
  // Distance above 400 nm -> step of the bright ramp; straight lines between these points.
  struct Point {
    double distance;
    double color;
  };
  static constexpr Point kPoints[] = {{0, 0}, {50, 25}, {90, 50}, {130, 75}, {180, 100}, {280, 124}};
  double distance = wavelength - 400.0;
  if (!(distance > 0.0)) return 0;  // also a missing (NaN) wavelength
  const Point* upper = std::find_if(std::begin(kPoints), std::end(kPoints),
                                    [distance](const Point& p) { return p.distance >= distance; });
  if (upper == std::end(kPoints)) return 124;
  const Point* lower = upper - 1;
  double color = lower->color + (upper->color - lower->color) * (distance - lower->distance) /
                                    (upper->distance - lower->distance);
  return static_cast<int>(std::lround(color));
}

MeterConfig::MeterConfig(int traceCount, int inTraceCount) : Config(traceCount, inTraceCount) {}

int MeterConfig::New(std::unique_ptr<MeterConfig>& config, int traceCount, int inTraceCount) {
  if (traceCount < 0 || traceCount > kMaxTraces || inTraceCount < 0 || inTraceCount > kMaxTraces) {
    return ERR_BAD_ARGUMENT;
  }
  config.reset(new (std::nothrow) MeterConfig(traceCount, inTraceCount));
  return config ? SUCCESS : ERR_OUT_OF_MEMORY;
}

int MeterConfig::New(std::unique_ptr<Config>& config, int traceCount, int inTraceCount) {
  std::unique_ptr<MeterConfig> made;
  int status = New(made, traceCount, inTraceCount);
  config = std::move(made);
  return status;
}

int MeterConfig::WriteConfig(FILE* stream) {
  // Without trace calibration there is no complete file to write.
  if (!traces) return ERR_CANT_WRITE_CONFIG;
  int status = Config::WriteConfig(stream);
  if (WriteBody(stream) != SUCCESS) status = ERR_CANT_WRITE_CONFIG;
  return status;
}

int MeterConfig::WriteBody(FILE* stream) const {
  bool ok = true;
  const int bins = ClampedBins(tempBinCount);
  if (version >= 1) {
    ok &= std::fprintf(stream, "%d\t\t\t; number of temperature calibration bins\n", bins) >= 0;
    ok &= std::fprintf(stream, "\t\t\t\t") >= 0;
    for (int j = 0; j < bins; ++j) ok &= std::fprintf(stream, "%.5lf\t", tempBins[j]) >= 0;
    ok &= std::fprintf(stream, "; temperature bins\n") >= 0;
    for (int k = 0; k < traceCount; ++k) {
      const TraceInfo& trace = traces[k];
      ok &= std::fprintf(stream, "%s\t%s\t%.5lf\t\t", trace.name, ColorName(trace.color), trace.offset) >= 0;
      for (int j = 0; j < bins; ++j) ok &= std::fprintf(stream, "%.5lf\t", trace.tempCorr[j]) >= 0;
      ok &= std::fprintf(stream, "\t; offset and temperature correction info\n") >= 0;
    }
  } else {
    for (int k = 0; k < traceCount; ++k) {
      const TraceInfo& trace = traces[k];
      ok &= std::fprintf(stream, "%s\t%s\t%.5lf\t%.5lf\t%.5lf\n", trace.name, ColorName(trace.color), trace.offset,
                         trace.refTemp, trace.tempSlope) >= 0;
    }
  }
  if (version >= 2) {
    ok &= std::fprintf(stream, "%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf", maxANoise, maxCNoise, maxADifference,
                       maxCDifference, minACounts, minCCounts, minRCounts, maxTempSdev, maxDepthSdev) >= 0;
    ok &= std::fprintf(stream,
                       "\t; maxANoise\tmaxCNoise\tmaxADifference\tmaxCDifference\tminACounts\tminCCounts"
                       "\tminRCounts\tmaxTempSdev\tmaxDepthSdev\n") >= 0;
    ok &= std::fprintf(stream, "%d\t\t\t; auxilliary capabilities\n", auxCaps) >= 0;
  }
  return ok ? SUCCESS : ERR_CANT_WRITE_CONFIG;
}

int MeterConfig::ReadConfig(FILE* stream) {
  traces.reset();
  int status = Config::ReadConfig(stream);
  if (status != SUCCESS) return status;
  return ReadBody(stream);
}

int MeterConfig::ReadBody(FILE* stream) {
  // The table is installed only when everything was read, so a failed read leaves no traces.
  std::unique_ptr<TraceInfo[]> table = NewTraceTable(traceCount);
  if (!table) return ERR_OUT_OF_MEMORY;

  tempBinCount = 0;
  if (version >= 1) {
    int count = 0;
    int found = std::fscanf(stream, "%d", &count);
    ignore(stream, '\n');
    if (found != 1 || count < 0 || count > kMaxBins) return ERR_CFG_TEMP_BIN_COUNT;
    tempBinCount = count;
    for (int j = 0; j < tempBinCount; ++j) {
      tempBins[j] = 0.0;
      if (std::fscanf(stream, "%lf", &tempBins[j]) != 1) return ERR_CFG_TEMP_BINS;
    }
    ignore(stream, '\n');
  }

  for (int k = 0; k < traceCount; ++k) {
    TraceInfo& trace = table[k];
    char colorWord[kColorWordSize];
    if (ScanWord(stream, trace.name, TraceInfo::kNameSize) != 1) return ERR_CFG_TRACE_INFO;
    if (ScanWord(stream, colorWord, kColorWordSize) != 1) return ERR_CFG_TRACE_INFO;
    if (version <= 0) {
      if (std::fscanf(stream, "%lf %lf %lf", &trace.offset, &trace.refTemp, &trace.tempSlope) != 3) {
        return ERR_CFG_TRACE_INFO;
      }
    } else {
      if (std::fscanf(stream, "%lf", &trace.offset) != 1) return ERR_CFG_TRACE_INFO;
      for (int j = 0; j < tempBinCount; ++j) {
        if (std::fscanf(stream, "%lf", &trace.tempCorr[j]) != 1) return ERR_CFG_TRACE_INFO;
      }
    }
    trace.wavelength = WavelengthOfName(trace.name);
    trace.color = TraceColor(colorWord, trace.wavelength);
    ignore(stream, '\n');
  }

  double limits[kLimitCount] = {};
  int caps = 0;
  if (version >= 2) {
    if (std::fscanf(stream, "%lf %lf %lf %lf %lf %lf %lf %lf %lf", &limits[0], &limits[1], &limits[2], &limits[3],
                    &limits[4], &limits[5], &limits[6], &limits[7], &limits[8]) != kLimitCount) {
      return ERR_CFG_TRACE_INFO;
    }
    ignore(stream, '\n');
    caps = auxCaps;
    if (std::fscanf(stream, "%d", &caps) != 1) caps = auxCaps;
    ignore(stream, '\n');
  }
  maxANoise = limits[0];
  maxCNoise = limits[1];
  maxADifference = limits[2];
  maxCDifference = limits[3];
  minACounts = limits[4];
  minCCounts = limits[5];
  minRCounts = limits[6];
  maxTempSdev = limits[7];
  maxDepthSdev = limits[8];
  auxCaps = caps;

  if (std::ferror(stream)) return ERR_CFG_PREMATURE_EOF;
  traces = std::move(table);
  return SUCCESS;
}

int MeterConfig::CopyConfig(Config& destination) const {
  if (&destination == this) return SUCCESS;
  auto* target = dynamic_cast<MeterConfig*>(&destination);
  if (!target) return ERR_BAD_ARGUMENT;
  target->traces.reset();
  Config::CopyConfig(destination);
  if (traces) {
    std::unique_ptr<TraceInfo[]> table = NewTraceTable(traceCount);
    if (!table) return ERR_OUT_OF_MEMORY;
    std::copy(traces.get(), traces.get() + traceCount, table.get());
    target->traces = std::move(table);
  }
  target->tempBinCount = ClampedBins(tempBinCount);
  std::copy(tempBins, tempBins + target->tempBinCount, target->tempBins);
  target->maxANoise = maxANoise;
  target->maxCNoise = maxCNoise;
  target->maxADifference = maxADifference;
  target->maxCDifference = maxCDifference;
  target->minACounts = minACounts;
  target->minCCounts = minCCounts;
  target->minRCounts = minRCounts;
  target->maxTempSdev = maxTempSdev;
  target->maxDepthSdev = maxDepthSdev;
  return SUCCESS;
}

int MeterConfig::CompConfig(const Config& other) const {
  const auto* that = dynamic_cast<const MeterConfig*>(&other);
  if (!that || !Config::CompConfig(other)) return 0;
  if (tempBinCount != that->tempBinCount) return 0;
  for (int j = 0; j < ClampedBins(tempBinCount); ++j) {
    if (!ConfigValuesMatch(tempBins[j], that->tempBins[j])) return 0;
  }
  const double mine[] = {maxANoise,  maxCNoise,  maxADifference, maxCDifference, minACounts,
                         minCCounts, minRCounts, maxTempSdev,    maxDepthSdev};
  const double theirs[] = {that->maxANoise,  that->maxCNoise,  that->maxADifference, that->maxCDifference,
                           that->minACounts, that->minCCounts, that->minRCounts,     that->maxTempSdev,
                           that->maxDepthSdev};
  for (int i = 0; i < kLimitCount; ++i) {
    if (!ConfigValuesMatch(mine[i], theirs[i])) return 0;
  }
  if (!traces || !that->traces) return !traces && !that->traces ? 1 : 0;
  for (int k = 0; k < traceCount; ++k) {
    const TraceInfo& a = traces[k];
    const TraceInfo& b = that->traces[k];
    if (std::strcmp(a.name, b.name) != 0 || !ConfigValuesMatch(a.offset, b.offset) ||
        !ConfigValuesMatch(a.refTemp, b.refTemp) || !ConfigValuesMatch(a.tempSlope, b.tempSlope) ||
        a.color != b.color) {
      return 0;
    }
  }
  return 1;
}

int MeterConfig::GetColors(int colors[]) const {
  if (!traces) return Config::GetColors(colors);
  for (int k = 0; k < traceCount; ++k) colors[k] = traces[k].color;
  return SUCCESS;
}

int MeterConfig::GetWavelengths(double wavelengths[]) const {
  if (!traces) return Config::GetWavelengths(wavelengths);
  for (int k = 0; k < traceCount; ++k) wavelengths[k] = traces[k].wavelength;
  return SUCCESS;
}

int MeterConfig::GetHeading(int index, char heading[]) const {
  if (!traces || index < 0 || index >= traceCount) return Config::GetHeading(index, heading);
  std::strcpy(heading, traces[index].name);
  return SUCCESS;
}
