// Peak memory and time of marsolt-cli export on a long recording: simulates the nine-wavelength meter
// (quorl_v2.dev) until a data file holds RECORDS records (a million by default), then runs `export` into
// every format as a child process and prints each one's peak resident memory (the child's ru_maxrss) and
// wall time. Beside them it runs the floor, export_floor: a plain C program that only reads the same
// record lines and writes their numbers into one NetCDF-4 variable a chunk at a time, with the same
// library, and prints the NetCDF export's memory and time as multiples of the floor's. To show that
// memory does not grow with the recording's length, the NetCDF export also runs on the first tenth of
// the records. An older marsolt-cli given as OLD_CLI is measured the same way, for comparison.
//
// usage: export_memory_bench [MARSOLT_CLI [RESOURCES_DIR [RECORDS [OLD_CLI]]]]
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "timed_child.h"

namespace {

using bench::Run;
using bench::RunTimed;
using bench::Shown;

double Megabytes(long kilobytes) { return static_cast<double>(kilobytes) / 1024.0; }

// The first `records` record lines of data file `from`, with its header, into `to`.
long CopyRecords(const std::string& from, const std::string& to, long records) {
  std::ifstream in(from);
  std::ofstream out(to);
  std::string line;
  bool header = true;
  long copied = 0;
  while (std::getline(in, line) && copied < records) {
    out << line << '\n';
    if (!header) ++copied;
    if (header && line.find("; acquisition binsize") != std::string::npos) header = false;
  }
  return copied;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cli = argc > 1 ? argv[1] : MARSOLT_BINARY_DIR "/marsolt-cli";
  const std::string resources = argc > 2 ? argv[2] : MARSOLT_SOURCE_DIR "/resources";
  const long records = argc > 3 ? std::atol(argv[3]) : 1000000;
  const std::string oldCli = argc > 4 ? argv[4] : "";
  const std::string floor = MARSOLT_EXPORT_FLOOR;
  const std::string device = resources + "/quorl_v2.dev";
  if (!std::filesystem::exists(cli) || !std::filesystem::exists(device) || !std::filesystem::exists(floor) ||
      records < 10 || (!oldCli.empty() && !std::filesystem::exists(oldCli))) {
    std::fprintf(stderr, "usage: %s [MARSOLT_CLI [RESOURCES_DIR [RECORDS [OLD_CLI]]]]\n", argv[0]);
    return 2;
  }
  std::string scratch = (std::filesystem::temp_directory_path() / "export-bench-XXXXXX").string();
  if (!mkdtemp(scratch.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string err = scratch + "/stderr.txt";
  const std::string raw = scratch + "/capture.raw", dat = scratch + "/run.dat", tenth = scratch + "/tenth.dat";
  int result = 0;

  // Ten records a frame; the first frame goes to the meter's reset.
  Run sim = RunTimed(
      {cli, "simulate", "--device", device, "--output", raw, "--frames", std::to_string(records / 10 + 1)}, err);
  Run conv =
      sim.exitCode == 0 ? RunTimed({cli, "convert", "--device", device, "--raw", raw, "--output", dat}, err) : sim;
  if (conv.exitCode != 0) {
    std::fprintf(stderr, "making the recording failed: %s", conv.err.c_str());
    std::filesystem::remove_all(scratch);
    return 1;
  }
  std::filesystem::remove(raw);
  const long tenthRecords = CopyRecords(dat, tenth, records / 10);
  {
    std::ofstream about(scratch + "/about.txt");
    about << "title = benchmark\ninvestigators = A_B\naffiliations = Lab\ncontact = a@b.c\nexperiment = BENCH\n"
             "cruise = b1\ndocuments = none\ncalibration_files = quorl_v2.dev\ndata_type = flow_thru\n"
             "water_depth = NA\nlatitude = 43.25\nlongitude = -7.5\n";
  }
  std::printf("recording %s: %ju bytes, %ld records of the nine-wavelength meter (18 values each)\n", dat.c_str(),
              static_cast<std::uintmax_t>(std::filesystem::file_size(dat)), records);

  auto exportRun = [&](const std::string& program, const std::string& input, const std::string& format, bool archive) {
    const std::string output = scratch + "/out." + format;
    std::vector<std::string> args = {program, "export", input, "--format", format, "--output", output, "--force"};
    if (archive) args.insert(args.end(), {"--metadata", scratch + "/about.txt", "--utc-offset", "+00:00"});
    Run run = RunTimed(args, err);
    const std::uintmax_t size = std::filesystem::exists(output) ? std::filesystem::file_size(output) : 0;
    std::filesystem::remove(output);
    if (run.exitCode != 0) {
      std::fprintf(stderr, "%s failed (exit %d): %s", Shown(args).c_str(), run.exitCode, run.err.c_str());
      result = 1;
    }
    std::printf("%-8s %-44s peak %7.1f MB, %7.2f s, %ju bytes written\n", format.c_str(),
                (program == cli ? std::string("marsolt-cli") : "old " + program).c_str(), Megabytes(run.maxRssKb),
                run.seconds, size);
    return run;
  };

  std::printf("marsolt-cli %s, export of %ld records:\n", cli.c_str(), records);
  exportRun(cli, dat, "csv", false);
  const Run netcdf = exportRun(cli, dat, "netcdf", true);
  exportRun(cli, dat, "nccsv", true);
  exportRun(cli, dat, "seabass", true);
  std::printf("the same NetCDF export of the first %ld records:\n", tenthRecords);
  const Run netcdfTenth = exportRun(cli, tenth, "netcdf", true);

  Run floored = RunTimed({floor, dat, scratch + "/floor.nc"}, err);
  std::filesystem::remove(scratch + "/floor.nc");
  if (floored.exitCode != 0) {
    std::fprintf(stderr, "floor failed: %s%s", floored.out.c_str(), floored.err.c_str());
    result = 1;
  }
  std::printf("floor    %s\n         peak %7.1f MB, %7.2f s: %s", Shown({floor, dat, "floor.nc"}).c_str(),
              Megabytes(floored.maxRssKb), floored.seconds, floored.out.c_str());
  if (floored.maxRssKb > 0 && floored.seconds > 0.0) {
    std::printf("netcdf export / floor: peak memory %.2f, time %.2f\n",
                static_cast<double>(netcdf.maxRssKb) / static_cast<double>(floored.maxRssKb),
                netcdf.seconds / floored.seconds);
  }
  std::printf(
      "netcdf export peak memory, %ld records / %ld records: %.2f (1.00 when memory does not grow with "
      "the length)\n",
      records, tenthRecords, static_cast<double>(netcdf.maxRssKb) / static_cast<double>(netcdfTenth.maxRssKb));

  if (!oldCli.empty()) {
    std::printf("older marsolt-cli %s:\n", oldCli.c_str());
    exportRun(oldCli, dat, "csv", false);
    exportRun(oldCli, dat, "netcdf", false);
  }
  std::filesystem::remove_all(scratch);
  return result;
}
