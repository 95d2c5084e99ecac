// Throughput of marsolt-cli on a large capture: simulates about 100 MB of the nine-wavelength meter
// (quorl_v2.dev), then times `marsolt-cli convert` (bin size 1) and `marsolt-cli dump` of the data file
// it wrote, each as a child process, wall time around the whole process. Beside them it runs the
// floor, convert_floor: a plain C program that only writes the same records with one fprintf "%.5lf"
// per value, and prints convert's time as a share of the floor's (ratios hold on a noisy machine,
// absolute rates do not).
//
// usage: convert_bench [MARSOLT_CLI [RESOURCES_DIR [MEGABYTES [DEVICE [FLOOR [ROUNDS]]]]]]
// The defaults are the build tree's marsolt-cli, the source tree's resources folder, 100 MB, the
// configuration quorl_v2.dev of that folder, the build tree's convert_floor and 3 rounds.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "timed_child.h"

namespace {

using bench::ReadFile;
using bench::Run;
using bench::RunTimed;
using bench::Shown;

// Values in a record line of the nine-wavelength meter (nine a and nine c).
constexpr int kNineWavelengthValues = 18;

double Megabytes(std::uintmax_t bytes) { return static_cast<double>(bytes) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  const std::string cli = argc > 1 ? argv[1] : MARSOLT_BINARY_DIR "/marsolt-cli";
  const std::string resources = argc > 2 ? argv[2] : MARSOLT_SOURCE_DIR "/resources";
  const double megabytes = argc > 3 ? std::atof(argv[3]) : 100.0;
  const int rounds = argc > 6 ? std::max(1, std::atoi(argv[6])) : 3;
  const std::string device = resources + "/" + (argc > 4 ? argv[4] : "quorl_v2.dev");
  const std::string floor = argc > 5 ? argv[5] : MARSOLT_CONVERT_FLOOR;
  if (!std::filesystem::exists(cli) || !std::filesystem::exists(device) || !std::filesystem::exists(floor) ||
      !(megabytes > 0.0)) {
    std::fprintf(stderr,
                 "usage: %s [MARSOLT_CLI [RESOURCES_DIR [MEGABYTES [DEVICE [FLOOR [ROUNDS]]]]]]\n(%s, %s or %s missing)\n",
                 argv[0], cli.c_str(), device.c_str(), floor.c_str());
    return 2;
  }
  std::string scratch = (std::filesystem::temp_directory_path() / "convert-bench-XXXXXX").string();
  if (!mkdtemp(scratch.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string raw = scratch + "/capture.raw";
  const std::string dat = scratch + "/capture.dat";
  const std::string err = scratch + "/stderr.txt";
  int result = 0;

  // One frame first, to size the capture.
  Run probe = RunTimed({cli, "simulate", "--device", device, "--output", raw, "--frames", "1"}, err);
  const std::uintmax_t frameBytes = probe.exitCode == 0 ? std::filesystem::file_size(raw) : 0;
  if (frameBytes == 0) {
    std::fprintf(stderr, "simulate failed: %s", probe.err.c_str());
    std::filesystem::remove_all(scratch);
    return 1;
  }
  const long frames = static_cast<long>(megabytes * 1e6 / static_cast<double>(frameBytes)) + 1;
  std::vector<std::string> simulate = {cli, "simulate", "--device", device, "--output", raw, "--frames",
                                       std::to_string(frames)};
  Run sim = RunTimed(simulate, err);
  // Every program runs `rounds` times, one after the other in turn; the fastest run of each counts, which
  // keeps the figures steadier while other work shares the machine.
  std::vector<std::string> convert = {cli, "convert", "--device", device, "--raw", raw, "--output", dat, "--force"};
  std::vector<std::string> dump = {cli, "dump", dat};
  std::vector<std::string> floorRun = {floor, dat, scratch + "/floor.dat"};
  Run conv, dumped;
  long bins = 0, lost = 0;
  long floorRecords = 0;
  int floorValues = 0;
  double floorSeconds = 0.0, floorCpuSeconds = 0.0;
  auto keepFastest = [](Run& best, const Run& run, int round) {
    if (round == 0 || run.seconds < best.seconds) {
      const double cpu = round == 0 ? run.cpuSeconds : std::min(best.cpuSeconds, run.cpuSeconds);
      best = run;
      best.cpuSeconds = cpu;
    } else {
      best.cpuSeconds = std::min(best.cpuSeconds, run.cpuSeconds);
    }
  };
  for (int round = 0; round < rounds && result == 0; ++round) {
    Run convRound = sim.exitCode == 0 ? RunTimed(convert, err) : Run{};
    if (convRound.exitCode != 0 ||
        std::sscanf(convRound.err.c_str(), "%ld bins written, %ld records lost", &bins, &lost) != 2) {
      std::fprintf(stderr, "convert failed (exit %d): %s%s", convRound.exitCode, sim.err.c_str(),
                   convRound.err.c_str());
      std::filesystem::remove_all(scratch);
      return 1;
    }
    keepFastest(conv, convRound, round);
    Run dumpRound = RunTimed(dump, err);
    if (dumpRound.exitCode != 0 || dumpRound.outLines != bins) {
      std::fprintf(stderr, "dump failed (exit %d, %ld lines for %ld bins): %s", dumpRound.exitCode,
                   dumpRound.outLines, bins, dumpRound.err.c_str());
      result = 1;
    }
    keepFastest(dumped, dumpRound, round);
    Run floored = RunTimed(floorRun, err);
    long records = 0;
    double seconds = 0.0, cpuSeconds = 0.0;
    if (floored.exitCode != 0 ||
        std::sscanf(floored.out.c_str(), "%ld records of %d values written in %lf s (%lf s of processor)", &records,
                    &floorValues, &seconds, &cpuSeconds) != 4 ||
        records != bins || !(seconds > 0.0)) {
      std::fprintf(stderr, "floor failed (exit %d): %s%s", floored.exitCode, floored.out.c_str(), floored.err.c_str());
      result = 1;
    }
    floorRecords = records;
    floorSeconds = round == 0 ? seconds : std::min(floorSeconds, seconds);
    floorCpuSeconds = round == 0 ? cpuSeconds : std::min(floorCpuSeconds, cpuSeconds);
  }

  const std::uintmax_t rawSize = std::filesystem::file_size(raw);
  const std::uintmax_t datSize = std::filesystem::file_size(dat);
  const long records = bins + lost;
  std::printf("capture  %s: %ju bytes (%.1f MB), %ld frames of %ju bytes, simulated in %.2f s\n", raw.c_str(), rawSize,
              Megabytes(rawSize), frames, frameBytes, sim.seconds);
  std::printf("data     %s: %ju bytes (%.1f MB), %ld record lines\n", dat.c_str(), datSize, Megabytes(datSize), bins);
  std::printf("fastest of %d rounds of each program\n", rounds);
  std::printf("convert  %s\n", Shown(convert).c_str());
  std::printf("         %.3f s (%.3f s of processor), %ld records (%ld bins written, %ld lost): %.0f records/s, "
              "%.1f MB/s of capture\n",
              conv.seconds, conv.cpuSeconds, records, bins, lost, static_cast<double>(records) / conv.seconds,
              Megabytes(rawSize) / conv.seconds);
  std::printf("dump     %s > pipe\n", Shown(dump).c_str());
  std::printf("         %.3f s (%.3f s of processor), %ld lines: %.0f records/s, %.1f MB/s of data file\n",
              dumped.seconds, dumped.cpuSeconds, dumped.outLines, static_cast<double>(dumped.outLines) / dumped.seconds,
              Megabytes(datSize) / dumped.seconds);
  std::printf("floor    %s\n", Shown(floorRun).c_str());
  std::printf("         %.3f s (%.3f s of processor) writing %ld records of %d values with fprintf: %.0f records/s, "
              "%.0f ns per value\n",
              floorSeconds, floorCpuSeconds, floorRecords, floorValues, static_cast<double>(floorRecords) / floorSeconds,
              floorSeconds * 1e9 / (static_cast<double>(floorRecords) * std::max(floorValues, 1)));
  const double convertRate = static_cast<double>(records) / conv.seconds;
  const double dumpRate = static_cast<double>(dumped.outLines) / dumped.seconds;
  const double ratio = floorSeconds > 0.0 ? conv.seconds / floorSeconds : 0.0;
  // Wall time is the figure that counts; processor time is a check when other work shares the machine.
  std::printf("convert / floor time: %.3f (%.0f ns per value written against the floor's %.0f); "
              "processor time convert / floor: %.3f\n",
              ratio,
              conv.seconds * 1e9 / (static_cast<double>(bins) * std::max(floorValues, 1)),
              floorSeconds * 1e9 / (static_cast<double>(floorRecords) * std::max(floorValues, 1)),
              floorCpuSeconds > 0.0 ? conv.cpuSeconds / floorCpuSeconds : 0.0);
  const char* ratioMet = ratio > 0.0 && ratio <= 0.30 ? "met" : "NOT met";
  if (floorValues == kNineWavelengthValues) {
    std::printf("convert target 1300000 records/s: %s; convert target at most 0.30 of the floor: %s; "
                "dump target 1000000 records/s: %s\n",
                convertRate >= 1300000.0 ? "met" : "NOT met", ratioMet, dumpRate >= 1000000.0 ? "met" : "NOT met");
  } else {
    // The record rates are targets of the nine-wavelength meter; a meter with more values per record
    // is held to the same share of the floor for every value written.
    std::printf("convert target at most 0.30 of the floor, per value written: %s\n", ratioMet);
  }
  std::filesystem::remove_all(scratch);
  return result;
}
