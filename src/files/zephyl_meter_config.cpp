#include "files/zephyl_meter_config.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

#include "core/colors.h"
#include "core/status.h"
#include "core/text_utils.h"
#include "files/meter_config.h"

namespace {

constexpr int kColorWordSize = 32;  // a colour word of at most 31 characters

// Reads one blank-delimited word as fscanf's "%s" does. 1 when read, 0 at end of file, -1 when the word
// is longer than size - 1 characters (the rest of the word is consumed).
int ScanWord(FILE* stream, char* buffer, int size) {
  int c = std::getc(stream);
  while (c != EOF && std::isspace(c)) c = std::getc(stream);
  if (c == EOF) return 0;
  int length = 0;
  bool tooLong = false;
  while (c != EOF && !std::isspace(c)) {
    if (length < size - 1)
      buffer[length++] = static_cast<char>(c);
    else
      tooLong = true;
    c = std::getc(stream);
  }
  if (c != EOF) std::ungetc(c, stream);
  buffer[length] = '\0';
  return tooLong ? -1 : 1;
}

std::unique_ptr<ZephylTraceInfo[]> NewRecordTable(int count) {
  if (count < 0 || count > ZephylMeterConfig::kMaxTraces) return nullptr;
  return std::unique_ptr<ZephylTraceInfo[]>(new (std::nothrow) ZephylTraceInfo[count]());
}

int ClampedBins(int count) { return std::clamp(count, 0, ZephylMeterConfig::kMaxBins); }

// The colour of a wavelength by its place between the smallest and the largest wavelength of the file,
// along the same ramp as the other meters' "default" (magenta for the shortest, red for the longest).
int PlaceColor(double wavelength, double smallest, double largest) {
  double place = largest > smallest ? (wavelength - smallest) / (largest - smallest) : 0.0;
  if (!(place > 0.0)) place = 0.0;
  if (place > 1.0) place = 1.0;
  return DefaultTraceColor(400.0 + 280.0 * place);
}

}  // namespace

ZephylMeterConfig::ZephylMeterConfig(int traceCount, int inTraceCount) : Config(traceCount, inTraceCount) {}

int ZephylMeterConfig::New(std::unique_ptr<ZephylMeterConfig>& config, int traceCount, int inTraceCount) {
  config.reset();
  // Every wavelength record needs its a-trace record after the first inTraceCount.
  if (traceCount < 0 || traceCount > kMaxTraces || inTraceCount < 0 || 2 * inTraceCount > traceCount)
    return ERR_BAD_ARGUMENT;
  config.reset(new (std::nothrow) ZephylMeterConfig(traceCount, inTraceCount));
  return config ? SUCCESS : ERR_OUT_OF_MEMORY;
}

int ZephylMeterConfig::New(std::unique_ptr<Config>& config, int traceCount, int inTraceCount) {
  std::unique_ptr<ZephylMeterConfig> made;
  int status = New(made, traceCount, inTraceCount);
  config = std::move(made);
  return status;
}

double* ZephylMeterConfig::Limits(int index) {
  double* const limits[kLimitCount] = {&maxANoise,      &maxCNoise,      &maxANonConform, &maxCNonConform,
                                       &maxADifference, &maxCDifference, &minACounts,     &minCCounts,
                                       &minRCounts,     &maxTempSdev,    &maxDepthSdev};
  return limits[index];
}

const double* ZephylMeterConfig::Limits(int index) const { return const_cast<ZephylMeterConfig*>(this)->Limits(index); }

int ZephylMeterConfig::WriteConfig(FILE* stream) {
  // Without the wavelength records there is no complete file to write.
  if (!traces) return ERR_CANT_WRITE_CONFIG;
  if (version < 2) version = 2;
  int status = Config::WriteConfig(stream);
  const int bins = ClampedBins(tempBinCount);
  bool ok = true;
  ok &= std::fprintf(stream, "%d\t\t\t; skip value\n", skip) >= 0;
  ok &= std::fprintf(stream, "%d\t\t\t; number of temperature bins\n", bins) >= 0;
  ok &= std::fprintf(stream, "\t\t\t\t\t") >= 0;
  for (int j = 0; j < bins; ++j) ok &= std::fprintf(stream, "%lf\t", tempBins[j]) >= 0;
  if (bins == 0) ok &= std::fprintf(stream, "0\t") >= 0;
  ok &= std::fprintf(stream, "; temperature bins\n") >= 0;
  for (int i = 0; i < inTraceCount; ++i) {
    const ZephylTraceInfo& record = traces[i];
    ok &= std::fprintf(stream, "%s\t%s\t%lf\t%lf\t", record.name, ColorName(record.color), record.cOffset,
                       record.aOffset) >= 0;
    ok &= std::fprintf(stream, "\t") >= 0;
    for (int j = 0; j < bins; ++j) ok &= std::fprintf(stream, "%lf\t", record.cTempCorr[j]) >= 0;
    ok &= std::fprintf(stream, "\t") >= 0;
    for (int j = 0; j < bins; ++j) ok &= std::fprintf(stream, "%lf\t", record.aTempCorr[j]) >= 0;
    ok &= std::fprintf(stream, "\t; C and A offset, and C and A temperature correction info\n") >= 0;
  }
  ok &= std::fprintf(stream, "%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf", maxANoise, maxCNoise,
                     maxANonConform, maxCNonConform, maxADifference, maxCDifference, minACounts, minCCounts, minRCounts,
                     maxTempSdev, maxDepthSdev) >= 0;
  ok &= std::fprintf(stream,
                     "\t; maxANoise\tmaxCNoise\tmaxANonConform\tmaxCNonConform\tmaxADifference\tmaxCDifference"
                     "\tminACounts\tminCCounts\tminRCounts\tmaxTempSdev\tmaxDepthSdev\n") >= 0;
  if (!ok || std::ferror(stream)) status = ERR_CANT_WRITE_CONFIG;
  return status;
}

int ZephylMeterConfig::ReadConfig(FILE* stream) {
  traces.reset();
  int status = Config::ReadConfig(stream);
  if (status != SUCCESS) return status;
  return ReadBody(stream);
}

int ZephylMeterConfig::ReadBody(FILE* stream) {
  int value = 0;
  if (std::fscanf(stream, "%d", &value) != 1 || value < 1 || value > 4) return ERR_CFG_SKIP;
  skip = static_cast<int8_t>(value);
  eatComment(stream);

  int count = 0;
  int found = std::fscanf(stream, "%d", &count);
  ignore(stream, '\n');
  // A table larger than the bins kept cannot be read.
  if (found != 1 || count < 0 || count > kMaxBins) return ERR_CFG_TEMP_BIN_COUNT;
  tempBinCount = count;
  for (int j = 0; j < tempBinCount; ++j) {
    tempBins[j] = 0.0;
    if (std::fscanf(stream, "%lf", &tempBins[j]) != 1) return ERR_CFG_TEMP_BINS;
  }
  ignore(stream, '\n');

  // The table is installed only when everything was read, so a failed read leaves no records.
  std::unique_ptr<ZephylTraceInfo[]> table = NewRecordTable(traceCount);
  if (!table) return ERR_OUT_OF_MEMORY;
  std::vector<std::array<char, kColorWordSize>> colorWords(static_cast<size_t>(inTraceCount));
  double smallest = 1e8;
  double largest = 0.0;
  for (int i = 0; i < inTraceCount; ++i) {
    ZephylTraceInfo& record = table[i];
    if (ScanWord(stream, record.name, ZephylTraceInfo::kNameSize) != 1) return ERR_CFG_TRACE_INFO;
    if (ScanWord(stream, colorWords[i].data(), kColorWordSize) != 1) return ERR_CFG_TRACE_INFO;
    if (std::fscanf(stream, "%lf %lf", &record.cOffset, &record.aOffset) != 2) return ERR_CFG_TRACE_INFO;
    for (int j = 0; j < tempBinCount; ++j)
      if (std::fscanf(stream, "%lf", &record.cTempCorr[j]) != 1) return ERR_CFG_TRACE_INFO;
    for (int j = 0; j < tempBinCount; ++j)
      if (std::fscanf(stream, "%lf", &record.aTempCorr[j]) != 1) return ERR_CFG_TRACE_INFO;
    char letter[2];
    double wavelength = 0.0;
    if (std::sscanf(record.name, "%1s%lf", letter, &wavelength) != 2) wavelength = 0.0;
    record.wavelength = wavelength;
    smallest = std::min(smallest, wavelength);
    largest = std::max(largest, wavelength);
    table[inTraceCount + i].wavelength = wavelength;
    ignore(stream, '\n');
  }

  double limits[kLimitCount] = {};
  if (version >= 2) {
    if (std::fscanf(stream, "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &limits[0], &limits[1], &limits[2],
                    &limits[3], &limits[4], &limits[5], &limits[6], &limits[7], &limits[8], &limits[9],
                    &limits[10]) != kLimitCount) {
      return ERR_CFG_TRACE_INFO;
    }
    ignore(stream, '\n');
  }
  for (int k = 0; k < kLimitCount; ++k) *Limits(k) = limits[k];

  for (int i = 0; i < inTraceCount; ++i) {
    const char* word = colorWords[i].data();
    int color;
    if (stricmp(word, "default") == 0) {
      color = PlaceColor(table[i].wavelength, smallest, largest);
    } else {
      color = ColorNum(word);
      if (color < 0) color = ColorNum("Black");
    }
    table[i].color = color;
    table[inTraceCount + i].color = color + 128;
  }

  if (std::ferror(stream)) return ERR_CFG_PREMATURE_EOF;
  traces = std::move(table);
  return SUCCESS;
}

int ZephylMeterConfig::CopyConfig(Config& destination) const {
  if (&destination == this) return SUCCESS;
  auto* target = dynamic_cast<ZephylMeterConfig*>(&destination);
  if (!target) return ERR_BAD_ARGUMENT;
  target->traces.reset();
  Config::CopyConfig(destination);
  target->skip = skip;
  if (traces) {
    std::unique_ptr<ZephylTraceInfo[]> table = NewRecordTable(traceCount);
    if (!table) return ERR_OUT_OF_MEMORY;
    std::copy(traces.get(), traces.get() + traceCount, table.get());
    target->traces = std::move(table);
  }
  target->tempBinCount = ClampedBins(tempBinCount);
  std::copy(tempBins, tempBins + target->tempBinCount, target->tempBins);
  for (int k = 0; k < kLimitCount; ++k) *target->Limits(k) = *Limits(k);
  return SUCCESS;
}

int ZephylMeterConfig::CompConfig(const Config& other) const {
  const auto* that = dynamic_cast<const ZephylMeterConfig*>(&other);
  if (!that || !Config::CompConfig(other)) return 0;
  if (skip != that->skip || tempBinCount != that->tempBinCount) return 0;
  for (int j = 0; j < ClampedBins(tempBinCount); ++j)
    if (!ConfigValuesMatch(tempBins[j], that->tempBins[j])) return 0;
  for (int k = 0; k < kLimitCount; ++k)
    if (!ConfigValuesMatch(*Limits(k), *that->Limits(k))) return 0;
  if (!traces || !that->traces) return !traces && !that->traces ? 1 : 0;
  for (int i = 0; i < inTraceCount; ++i)
    if (std::strcmp(traces[i].name, that->traces[i].name) != 0) return 0;
  for (int k = 0; k < traceCount; ++k) {
    const ZephylTraceInfo& a = traces[k];
    const ZephylTraceInfo& b = that->traces[k];
    if (!ConfigValuesMatch(a.cOffset, b.cOffset) || !ConfigValuesMatch(a.aOffset, b.aOffset) || a.color != b.color)
      return 0;
  }
  return 1;
}

int ZephylMeterConfig::GetColors(int colors[]) const {
  if (!traces) return Config::GetColors(colors);
  for (int k = 0; k < traceCount; ++k) colors[k] = traces[k].color;
  return SUCCESS;
}

int ZephylMeterConfig::GetWavelengths(double wavelengths[]) const {
  if (!traces) return Config::GetWavelengths(wavelengths);
  for (int k = 0; k < traceCount; ++k) wavelengths[k] = traces[k].wavelength;
  return SUCCESS;
}

int ZephylMeterConfig::GetHeading(int index, char heading[]) const {
  if (!traces || index < 0 || index >= traceCount || index >= 2 * inTraceCount)
    return Config::GetHeading(index, heading);
  const bool attenuation = index < inTraceCount;
  std::snprintf(heading, kHeadingSize, "%s", traces[attenuation ? index : index - inTraceCount].name);
  if (heading[0] == '\0') heading[1] = '\0';
  heading[0] = attenuation ? 'c' : 'a';
  return SUCCESS;
}
