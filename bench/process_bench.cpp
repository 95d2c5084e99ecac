// Throughput of `marsolt-cli process` against `marsolt-cli dump` of the same nine-wavelength data file,
// in one run: simulates a capture of the nine-wavelength meter (quorl_v2.dev), converts it into a data
// file, then times, each as a child process and the fastest of several rounds, `dump` (to a pipe),
// `process` with every step (temperature-salinity at a fixed temperature, proportional scattering
// correction, all flags, CSV into a file) and the floor, process_floor: a plain C program that reads,
// corrects and writes the same records with strtod and fprintf. The target: process at no less than
// half the records per second of dump.
//
// usage: process_bench [MARSOLT_CLI [RESOURCES_DIR [FRAMES [FLOOR [ROUNDS]]]]]
// The defaults are the build tree's marsolt-cli, the source tree's resources folder, 30000 frames
// (300,000 records), the build tree's process_floor and 3 rounds.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "timed_child.h"

namespace {

using bench::Run;
using bench::RunTimed;
using bench::Shown;

// The fastest of the rounds counts, which keeps the figures steadier while other work shares the machine.
void KeepFastest(Run& best, const Run& run, int round) {
  if (round == 0 || (run.exitCode == 0 && run.seconds < best.seconds)) best = run;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cli = argc > 1 ? argv[1] : MARSOLT_BINARY_DIR "/marsolt-cli";
  const std::string resources = argc > 2 ? argv[2] : MARSOLT_SOURCE_DIR "/resources";
  const long frames = argc > 3 ? std::max(1L, std::atol(argv[3])) : 30000;
  const std::string floor = argc > 4 ? argv[4] : MARSOLT_PROCESS_FLOOR;
  const int rounds = argc > 5 ? std::max(1, std::atoi(argv[5])) : 3;
  const std::string device = resources + "/quorl_v2.dev";
  if (!std::filesystem::exists(cli) || !std::filesystem::exists(device) || !std::filesystem::exists(floor)) {
    std::fprintf(stderr, "usage: %s [MARSOLT_CLI [RESOURCES_DIR [FRAMES [FLOOR [ROUNDS]]]]]\n(%s, %s or %s missing)\n",
                 argv[0], cli.c_str(), device.c_str(), floor.c_str());
    return 2;
  }
  std::string scratch = (std::filesystem::temp_directory_path() / "process-bench-XXXXXX").string();
  if (!mkdtemp(scratch.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string raw = scratch + "/capture.raw", dat = scratch + "/capture.dat", err = scratch + "/stderr.txt";
  const std::string csv = scratch + "/processed.csv", floorCsv = scratch + "/floor.csv";
  Run sim = RunTimed({cli, "simulate", "--device", device, "--output", raw, "--frames", std::to_string(frames)}, err);
  Run conv =
      sim.exitCode == 0 ? RunTimed({cli, "convert", "--device", device, "--raw", raw, "--output", dat}, err) : Run{};
  long bins = 0, lost = 0;
  if (conv.exitCode != 0 || std::sscanf(conv.err.c_str(), "%ld bins written, %ld records lost", &bins, &lost) != 2) {
    std::fprintf(stderr, "making the data file failed: %s%s", sim.err.c_str(), conv.err.c_str());
    std::filesystem::remove_all(scratch);
    return 1;
  }

  const std::vector<std::string> dump = {cli, "dump", dat};
  const std::vector<std::string> process = {cli,  "process", dat,  "--output",   csv,  "--force",      "--temperature",
                                            "25", "--tref",  "20", "--salinity", "35", "--scattering", "proportional"};
  const std::vector<std::string> floorRun = {floor, dat, floorCsv};
  Run dumped, processed, floored;
  int result = 0;
  for (int round = 0; round < rounds && result == 0; ++round) {
    Run d = RunTimed(dump, err);
    Run p = RunTimed(process, err);
    Run f = RunTimed(floorRun, err);
    long processedRecords = -1;
    std::sscanf(p.err.c_str(), "%ld records:", &processedRecords);
    if (d.exitCode != 0 || d.outLines != bins || p.exitCode != 0 || processedRecords != bins || f.exitCode != 0) {
      std::fprintf(stderr,
                   "a run failed: dump exit %d (%ld lines for %ld bins), process exit %d: %s, floor exit %d: %s",
                   d.exitCode, d.outLines, bins, p.exitCode, p.err.c_str(), f.exitCode, f.err.c_str());
      result = 1;
    }
    KeepFastest(dumped, d, round);
    KeepFastest(processed, p, round);
    KeepFastest(floored, f, round);
  }
  long floorRecords = 0;
  int floorValues = 0;
  double floorSeconds = 0.0, floorCpu = 0.0;
  if (result == 0 && std::sscanf(floored.out.c_str(), "%ld records of %d values processed in %lf s (%lf s",
                                 &floorRecords, &floorValues, &floorSeconds, &floorCpu) != 4) {
    std::fprintf(stderr, "floor said: %s", floored.out.c_str());
    result = 1;
  }
  if (result == 0) {
    const double records = static_cast<double>(bins);
    const double dumpRate = records / dumped.seconds;
    const double processRate = records / processed.seconds;
    const double floorRate = static_cast<double>(floorRecords) / floorSeconds;
    std::printf("data     %s: %.1f MB, %ld records of the nine-wavelength meter (18 values each)\n", dat.c_str(),
                static_cast<double>(std::filesystem::file_size(dat)) / 1e6, bins);
    std::printf("fastest of %d rounds of each program\n", rounds);
    std::printf("dump     %s > pipe\n         %.3f s (%.3f s of processor): %.0f records/s\n", Shown(dump).c_str(),
                dumped.seconds, dumped.cpuSeconds, dumpRate);
    std::printf("process  %s\n         %.3f s (%.3f s of processor): %.0f records/s, %.1f MB of CSV\n",
                Shown(process).c_str(), processed.seconds, processed.cpuSeconds, processRate,
                static_cast<double>(std::filesystem::file_size(csv)) / 1e6);
    std::printf(
        "floor    %s\n         %.3f s (%.3f s of processor) reading, correcting and writing %ld records of "
        "%d values with strtod and fprintf: %.0f records/s\n",
        Shown(floorRun).c_str(), floorSeconds, floorCpu, floorRecords, floorValues, floorRate);
    std::printf("process / dump records per second: %.2f (target at least 0.50: %s); process / floor: %.2f\n",
                processRate / dumpRate, processRate >= 0.5 * dumpRate ? "met" : "NOT met", processRate / floorRate);
  }
  std::filesystem::remove_all(scratch);
  return result;
}
