// Throughput of `marsolt-cli convert` on a hyperspectral capture (zephyl_skip1.dev: 100 wavelengths, 200
// values per record), against a floor measured in the same run: a C-style loop that does the least the
// job needs (read the capture, check and decode each frame, compute the 200 values, write them as
// "%.5lf" text with exact digits); each side's best of three runs counts. The floor's values are also compared with the
// data file convert wrote: every number must be the same text.
//
// usage: zephyl_convert_bench [MARSOLT_CLI [RESOURCES_DIR [FRAMES]]]
// The defaults are the build tree's marsolt-cli, the source tree's resources folder and 60000 frames
// (about 38 MB).
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/zephyl_meter_config.h"
#include "input/zephyl_codec.h"
#include "timed_child.h"

namespace {

using bench::ReadFile;
using bench::Run;
using bench::RunTimed;

constexpr int kRuns = 3;

// The temperature correction of one wavelength's table at T, bracketed as the meter does.
double Correction(const ZephylMeterConfig& config, const double* table, double T) {
  const int count = config.tempBinCount;
  if (count <= 0) return 0.0;
  if (count == 1) return table[0];
  int i = 1;
  while (i < count - 1 && T >= config.tempBins[i]) ++i;
  const double lo = config.tempBins[i - 1], hi = config.tempBins[i];
  if (hi == lo) return 0.0;
  return table[i - 1] + (table[i] - table[i - 1]) * (T - lo) / (hi - lo);
}

// The floor: capture in, one line per frame out ("\t%.5lf" per value, after the frame's number), the
// first frame skipped as convert's reset skips it. Returns the number of records written.
long Floor(const char* rawPath, const char* outPath, const ZephylMeterConfig& config) {
  FILE* in = std::fopen(rawPath, "rb");
  FILE* out = std::fopen(outPath, "wb");
  if (!in || !out) return -1;
  std::fseek(in, 0, SEEK_END);
  const long size = std::ftell(in);
  std::fseek(in, 0, SEEK_SET);
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(size)]);
  if (std::fread(bytes.get(), 1, static_cast<size_t>(size), in) != static_cast<size_t>(size)) return -1;
  std::fclose(in);

  const int length = ZephylFrameLength(1);
  std::vector<char> line(200 * 400);
  long records = 0, frame = 0;
  double values[200];
  for (long pos = 0; pos + length + 2 <= size;) {
    const uint8_t* f = bytes.get() + pos;
    if (std::memcmp(f, ZEPHYL_SYNC, 4) != 0 || ReadBE16(f + 4) != length ||
        FrameChecksum(f, length) != ReadBE16(f + length)) {
      ++pos;
      continue;
    }
    pos += length + 2;
    if (frame++ == 0) continue;
    const double T =
        ZephylThermistorTemp(static_cast<int16_t>(ReadBE16(f + 18)), static_cast<int16_t>(ReadBE16(f + 20)));
    for (int w = 0; w < 100; ++w) {
      const uint8_t* t = f + 32 + 6 * w;
      const double ref = ReadBE16(t) == 0 ? 100.0 : ReadBE16(t);
      double rc = ReadBE16(t + 2) / ref, ra = ReadBE16(t + 4) / ref;
      if (!(rc >= 0.0005)) rc = 0.0005;
      if (!(ra >= 0.0005)) ra = 0.0005;
      const ZephylTraceInfo& r = config.traces[w];
      values[w] = r.cOffset - std::log(rc) / config.pathLength;
      values[100 + w] = r.aOffset - std::log(ra) / config.pathLength;
      values[w] -= Correction(config, r.cTempCorr, T);
      values[100 + w] -= Correction(config, r.aTempCorr, T);
    }
    char* p = line.data();
    p = std::to_chars(p, p + 32, frame).ptr;
    for (double v : values) {
      *p++ = '\t';
      p = std::to_chars(p, p + 400, v, std::chars_format::fixed, 5).ptr;
    }
    *p++ = '\n';
    std::fwrite(line.data(), 1, static_cast<size_t>(p - line.data()), out);
    ++records;
  }
  return std::fclose(out) == 0 ? records : -1;
}

// The 200 value fields of a line whose first field is a time or number.
std::string ValueFields(const std::string& line) {
  size_t start = line.find('\t');
  size_t end = start;
  for (int i = 0; i < 200 && end != std::string::npos; ++i) end = line.find('\t', end + 1);
  if (start == std::string::npos) return "";
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cli = argc > 1 ? argv[1] : MARSOLT_BINARY_DIR "/marsolt-cli";
  const std::string resources = argc > 2 ? argv[2] : MARSOLT_SOURCE_DIR "/resources";
  const long frames = argc > 3 ? std::atol(argv[3]) : 60000;
  const std::string device = resources + "/zephyl_skip1.dev";
  if (!std::filesystem::exists(cli) || !std::filesystem::exists(device) || frames < 2) {
    std::fprintf(stderr, "usage: %s [MARSOLT_CLI [RESOURCES_DIR [FRAMES]]]\n", argv[0]);
    return 2;
  }
  std::string scratch = (std::filesystem::temp_directory_path() / "zephyl-bench-XXXXXX").string();
  if (!mkdtemp(scratch.data())) return 1;
  const std::string raw = scratch + "/capture.raw", dat = scratch + "/capture.dat";
  const std::string floorOut = scratch + "/floor.txt", err = scratch + "/stderr.txt";

  std::unique_ptr<ZephylMeterConfig> config;
  ZephylMeterConfig::New(config, 200, 100);
  FILE* dev = std::fopen(device.c_str(), "r");
  const int read = dev ? config->ReadConfig(dev) : -1;
  if (dev) std::fclose(dev);
  std::vector<std::string> simulate = {cli,        "simulate", "--device", device,
                                       "--output", raw,        "--frames", std::to_string(frames)};
  Run sim = read == 1 ? RunTimed(simulate, err) : Run{};
  std::vector<std::string> convert = {cli, "convert", "--device", device, "--raw", raw, "--output", dat, "--force"};
  // The machine is shared: each side's best of three runs is taken.
  Run conv;
  for (int i = 0; i < kRuns && sim.exitCode == 0; ++i) {
    Run run = RunTimed(convert, err);
    if (i == 0 || run.exitCode != 0 || run.seconds < conv.seconds) conv = run;
    if (run.exitCode != 0) break;
  }
  long bins = 0, lost = 0;
  if (conv.exitCode != 0 || std::sscanf(conv.err.c_str(), "%ld bins written, %ld records lost", &bins, &lost) != 2) {
    std::fprintf(stderr, "convert failed (exit %d): %s%s", conv.exitCode, sim.err.c_str(), conv.err.c_str());
    std::filesystem::remove_all(scratch);
    return 1;
  }
  long floorRecords = 0;
  double floorSeconds = 0.0;
  for (int i = 0; i < kRuns; ++i) {
    const auto floorStart = std::chrono::steady_clock::now();
    floorRecords = Floor(raw.c_str(), floorOut.c_str(), *config);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - floorStart).count();
    if (i == 0 || seconds < floorSeconds) floorSeconds = seconds;
  }

  // Every value convert wrote must be the floor's text.
  const std::string data = ReadFile(dat), reference = ReadFile(floorOut);
  size_t at = data.find("; acquisition binsize\n");
  at = data.find('\n', data.find('\n', at) + 1) + 1;  // past the bin-size and heading lines
  size_t ref = 0;
  long compared = 0, differing = 0;
  while (at < data.size() && ref < reference.size()) {
    const size_t end = data.find('\n', at), refEnd = reference.find('\n', ref);
    if (ValueFields(data.substr(at, end - at)) != ValueFields(reference.substr(ref, refEnd - ref))) ++differing;
    ++compared;
    at = end + 1;
    ref = refEnd + 1;
  }

  const long records = bins + lost;
  const double rate = records / conv.seconds, floorRate = floorRecords / floorSeconds;
  std::printf("capture  %s: %ju bytes, %ld frames of 634 bytes (skip 1), simulated in %.2f s\n", raw.c_str(),
              std::filesystem::file_size(raw), frames, sim.seconds);
  std::printf("convert  %s\n",
              [&] {
                std::string text;
                for (const auto& arg : convert) text += (text.empty() ? "" : " ") + arg;
                return text;
              }()
                  .c_str());
  std::printf(
      "         best of %d: %.3f s, %ld records (%ld bins written, %ld lost): %.0f records/s, %.2f million values/s\n",
      kRuns, conv.seconds, records, bins, lost, rate, rate * 200 / 1e6);
  std::printf(
      "floor    C-style decode, compute and exact text, in this process, best of %d: %.3f s, %ld records: "
      "%.0f records/s\n",
      kRuns, floorSeconds, floorRecords, floorRate);
  std::printf("ratio    convert / floor: %.2f (convert takes %.2f times the floor's time)\n", rate / floorRate,
              floorRate / rate);
  std::printf("exact    %ld record lines compared with the floor's values: %ld differ\n", compared, differing);
  std::printf("target   30000 records/s: %s\n", rate >= 30000.0 ? "met" : "NOT met");
  std::filesystem::remove_all(scratch);
  return differing == 0 && compared == bins && floorRecords == bins ? 0 : 1;
}
