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

// The colour of a wavelength by its place between the smallest and the largest wavelength of the file,
// along the same ramp as the other meters' "default" (magenta for the shortest, red for the longest).
int PlaceColor(double wavelength, double smallest, double largest) {
  double place = largest > smallest ? (wavelength - smallest) / (largest - smallest) : 0.0;
  if (!(place > 0.0)) place = 0.0;
  if (place > 1.0) place = 1.0;
  return DefaultTraceColor(400.0 + 280.0 * place);
}

}  // namespace

ZephylMeterConfig::ZephylMeterConfig(int traceCount, int inTraceCount) : TraceTableConfig(traceCount, inTraceCount) {}

int ZephylMeterConfig::New(std::unique_ptr<ZephylMeterConfig>& config, int traceCount, int inTraceCount) {
  config.reset();
  // Every wavelength record needs its a-trace record after the first inTraceCount.
  if (traceCount < 0 || traceCount > kMaxTraces || inTraceCount < 0 || 2 * inTraceCount > traceCount)
    return ERR_BAD_ARGUMENT;
  config.reset(new (std::nothrow) ZephylMeterConfig(traceCount, inTraceCount));
  return config ? SUCCESS : ERR_OUT_OF_MEMORY;
}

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

int ZephylMeterConfig::ReadBody(FILE* stream) {
  int value = 0;
  if (std::fscanf(stream, "%d", &value) != 1 || value < 1 || value > 4) return ERR_CFG_SKIP;
  skip = static_cast<int8_t>(value);
  eatComment(stream);

  int status = ReadTempBins(stream, kMaxBins, &tempBinCount, tempBins);
  if (status != SUCCESS) return status;

  // The table is installed only when everything was read, so a failed read leaves no records.
  std::unique_ptr<ZephylTraceInfo[]> table = NewTable(traceCount);
  if (!table) return ERR_OUT_OF_MEMORY;
  std::vector<std::array<char, kColorWordSize>> colorWords(static_cast<size_t>(inTraceCount));
  double smallest = 1e8;
  double largest = 0.0;
  for (int i = 0; i < inTraceCount; ++i) {
    ZephylTraceInfo& record = table[i];
    // A NUL byte would cut the name short where it is written back, or leave it empty, and every file
    // written with it unreadable.
    if (!ReadTraceWords(stream, record.name, ZephylTraceInfo::kNameSize, colorWords[i].data(), NulBytes::Refuse)) {
      return ERR_CFG_TRACE_INFO;
    }
    if (std::fscanf(stream, "%lf %lf", &record.cOffset, &record.aOffset) != 2) return ERR_CFG_TRACE_INFO;
    for (int j = 0; j < tempBinCount; ++j)
      if (std::fscanf(stream, "%lf", &record.cTempCorr[j]) != 1) return ERR_CFG_TRACE_INFO;
    for (int j = 0; j < tempBinCount; ++j)
      if (std::fscanf(stream, "%lf", &record.aTempCorr[j]) != 1) return ERR_CFG_TRACE_INFO;
    const double wavelength = WavelengthOfName(record.name);
    record.wavelength = wavelength;
    smallest = std::min(smallest, wavelength);
    largest = std::max(largest, wavelength);
    table[inTraceCount + i].wavelength = wavelength;
    ignore(stream, '\n');
  }

  double limits[kLimitCount] = {};
  if (version >= 2) {
    if (!ReadNumbers(stream, limits, kLimitCount)) return ERR_CFG_TRACE_INFO;
    ignore(stream, '\n');
  }
  SetLimits(limits);

  for (int i = 0; i < inTraceCount; ++i) {
    const int color = ColorOfWord(colorWords[i].data(), PlaceColor(table[i].wavelength, smallest, largest));
    table[i].color = color;
    // The a trace is drawn in the other shade of the c trace's colour (see OtherShade).
    table[inTraceCount + i].color = OtherShade(color);
  }

  if (std::ferror(stream)) return ERR_CFG_PREMATURE_EOF;
  traces = std::move(table);
  return SUCCESS;
}

void ZephylMeterConfig::CopyFields(ZephylMeterConfig& target) const { target.skip = skip; }

bool ZephylMeterConfig::SameFields(const ZephylMeterConfig& that) const { return skip == that.skip; }

// Only the wavelength records carry names; every record has offsets and a colour.
bool ZephylMeterConfig::SameTrace(int index, const ZephylMeterConfig& that) const {
  const ZephylTraceInfo& a = traces[index];
  const ZephylTraceInfo& b = that.traces[index];
  return (index >= inTraceCount || std::strcmp(a.name, b.name) == 0) && ConfigValuesMatch(a.cOffset, b.cOffset) &&
         ConfigValuesMatch(a.aOffset, b.aOffset) && a.color == b.color;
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
