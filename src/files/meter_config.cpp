/*
 * Reads and writes the version-dependent body of a meter's configuration text: temperature bins,
 * one line per trace, then limits and capabilities. WriteBody and ReadBody mirror each other, so a
 * change to the layout has to be made in both. Reading fills a separate trace table, derives each
 * wavelength from the trace name and uses it for a default colour; the finished table then becomes
 * the one that writing, comparison and headings use.
 */
#include "files/meter_config.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

#include "core/colors.h"
#include "core/status.h"
#include "core/text_utils.h"

namespace {

constexpr int kLimitCount = static_cast<int>(std::size(MeterConfig::kLimits));

}  // namespace

double WavelengthOfName(const char* name) {
  char letter[2];
  double wavelength = 0.0;
  // %1s takes one character and leaves the digits for %lf, so "a412" gives 412; a name such as "a"
  // converts only one item and gives 0.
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
  // The first point lies at 0 and distance is above 0 here, so upper is at least the second point
  // and upper - 1 stays inside the table.
  const Point* lower = upper - 1;
  // For 515 nm the distance is 115, between 90 and 130: 50 + 25 * 25 / 40 = 65.625, which rounds
  // to 66.
  double color = lower->color + (upper->color - lower->color) * (distance - lower->distance) /
                                    (upper->distance - lower->distance);
  return static_cast<int>(std::lround(color));
}

MeterConfig::MeterConfig(int traceCount, int inTraceCount) : TraceTableConfig(traceCount, inTraceCount) {}

int MeterConfig::New(std::unique_ptr<MeterConfig>& config, int traceCount, int inTraceCount) {
  if (traceCount < 0 || traceCount > kMaxTraces || inTraceCount < 0 || inTraceCount > kMaxTraces) {
    return ERR_BAD_ARGUMENT;
  }
  config.reset(new (std::nothrow) MeterConfig(traceCount, inTraceCount));
  return config ? SUCCESS : ERR_OUT_OF_MEMORY;
}

int MeterConfig::WriteConfig(FILE* stream) {
  // Without trace calibration there is no complete file to write.
  if (!traces) return ERR_CANT_WRITE_CONFIG;
  int status = Config::WriteConfig(stream);
  // The body is written even when the common part failed; a failure here replaces that status,
  // while success leaves it as it was.
  if (WriteBody(stream) != SUCCESS) status = ERR_CANT_WRITE_CONFIG;
  return status;
}

int MeterConfig::WriteBody(FILE* stream) const {
  bool ok = true;
  // The count line, the bin line and each trace's corrections share this one number, because
  // ReadBody uses the stated count to know how many values to expect.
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
    // These values must keep the order of kLimits, which is how reading assigns them back; the
    // format is spelled out by hand and does not grow with that table.
    ok &= std::fprintf(stream, "%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf", maxANoise, maxCNoise, maxADifference,
                       maxCDifference, minACounts, minCCounts, minRCounts, maxTempSdev, maxDepthSdev) >= 0;
    ok &= std::fprintf(stream,
                       "\t; maxANoise\tmaxCNoise\tmaxADifference\tmaxCDifference\tminACounts\tminCCounts"
                       "\tminRCounts\tmaxTempSdev\tmaxDepthSdev\n") >= 0;
    ok &= std::fprintf(stream, "%d\t\t\t; auxilliary capabilities\n", auxCaps) >= 0;
  }
  return ok ? SUCCESS : ERR_CANT_WRITE_CONFIG;
}

int MeterConfig::ReadBody(FILE* stream) {
  // The table is installed only when everything was read, so a failed read leaves no traces.
  std::unique_ptr<TraceInfo[]> table = NewTable(traceCount);
  if (!table) return ERR_OUT_OF_MEMORY;

  // A version 0 file has no bin line, so a count left from an earlier read must not survive.
  tempBinCount = 0;
  if (version >= 1) {
    int status = ReadTempBins(stream, kMaxBins, &tempBinCount, tempBins);
    if (status != SUCCESS) return status;
  }

  for (int k = 0; k < traceCount; ++k) {
    TraceInfo& trace = table[k];
    char colorWord[kColorWordSize];
    // The colour stays a word for now, since "default" can be resolved only once the wavelength is
    // known.
    if (!ReadTraceWords(stream, trace.name, TraceInfo::kNameSize, colorWord, NulBytes::Refuse)) {
      return ERR_CFG_TRACE_INFO;
    }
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
    // Needs the wavelength set just above: "c650" lies 250 above 400, so its default is 100 + 24 *
    // 70 / 100 = 116.8, rounded to 117.
    trace.color = ColorOfWord(colorWord, DefaultTraceColor(trace.wavelength));
    // Drops the trailing comment so that the next name is read from its own line.
    ignore(stream, '\n');
  }

  // Below version 2 these zeros are what gets installed, replacing values from an earlier read.
  double limits[kLimitCount] = {};
  int caps = 0;
  if (version >= 2) {
    if (!ReadNumbers(stream, limits, kLimitCount)) return ERR_CFG_TRACE_INFO;
    ignore(stream, '\n');
    caps = auxCaps;
    // Unlike the limits, a missing capabilities number is no error: the present value is kept.
    if (std::fscanf(stream, "%d", &caps) != 1) caps = auxCaps;
    ignore(stream, '\n');
  }
  SetLimits(limits);
  auxCaps = caps;

  // Only a stream error counts here; merely reaching the end of the file after the last item is
  // accepted.
  if (std::ferror(stream)) return ERR_CFG_PREMATURE_EOF;
  traces = std::move(table);
  return SUCCESS;
}

// Both tables must exist and contain index. Wavelength needs no comparison of its own, as ReadBody
// derives it from the name.
bool MeterConfig::SameTrace(int index, const MeterConfig& other) const {
  const TraceInfo& a = traces[index];
  const TraceInfo& b = other.traces[index];
  return std::strcmp(a.name, b.name) == 0 && ConfigValuesMatch(a.offset, b.offset) &&
         ConfigValuesMatch(a.refTemp, b.refTemp) && ConfigValuesMatch(a.tempSlope, b.tempSlope) && a.color == b.color;
}

int MeterConfig::GetHeading(int index, char heading[]) const {
  if (!traces || index < 0 || index >= traceCount) return Config::GetHeading(index, heading);
  // The caller's buffer must hold TraceInfo::kNameSize characters, the terminating NUL included.
  std::strcpy(heading, traces[index].name);
  return SUCCESS;
}
