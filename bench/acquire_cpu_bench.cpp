// Processor share of marsolt-cli acquire logging a simulated meter (quorl_v2.dev: a frame of ten
// records every 1.67 s, 6 records/s) on a pseudo-terminal, against a floor measured in the same run:
// a plain reader that waits on the line with poll() and copies what comes to /dev/null.
//
//   build/bench/acquire_cpu_bench [SECONDS] [MARSOLT_CLI]
//
// Prints the CPU time of each (user + system, from wait4) as a share of one core, over its whole life
// and, from the scheduler's count, over the run after the first seconds.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kWarmUpSeconds = 5.0;

pid_t Spawn(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// CPU seconds a child used, once it has ended after `signal`.
double StopAndMeasure(pid_t pid, int signal) {
  kill(pid, signal);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor seconds the threads of a running process have used so far, in nanoseconds' precision
// (the scheduler's own count), or -1 when it cannot be read.
double RunningCpu(pid_t pid) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  double total = 0.0;
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::FILE* stat = std::fopen((task.path() / "schedstat").c_str(), "r");
    if (!stat) continue;
    unsigned long long ns = 0;
    if (std::fscanf(stat, "%llu", &ns) == 1) {
      total += static_cast<double>(ns) / 1e9;
      any = true;
    }
    std::fclose(stat);
  }
  return any && !error ? total : -1.0;
}

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return std::filesystem::exists(path);
}

// The floor: waits on the line and throws the bytes away, until `seconds` pass.
void PlainReader(const std::string& path, double seconds) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) _exit(1);
  int sink = open("/dev/null", O_WRONLY);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    struct pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, 1000) > 0) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      if (write(sink, buffer, static_cast<std::size_t>(n)) < 0) break;
    }
  }
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = std::max(argc > 1 ? std::atof(argv[1]) : 60.0, 2 * kWarmUpSeconds);
  const std::string cli = argc > 2 ? argv[2] : MARSOLT_BINARY_DIR "/marsolt-cli";
  const std::string device = MARSOLT_SOURCE_DIR "/resources/quorl_v2.dev";
  char scratch[] = "/tmp/acquire-cpu-XXXXXX";
  if (!mkdtemp(scratch)) return 1;
  const std::string dir = scratch;

  pid_t meterA = Spawn({cli, "simulate", "--device", device, "--pty", dir + "/a"});
  pid_t meterB = Spawn({cli, "simulate", "--device", device, "--pty", dir + "/b"});
  if (!WaitForFile(dir + "/a") || !WaitForFile(dir + "/b")) return 1;

  pid_t acquire = Spawn({cli, "acquire", "--device", device, "--port", dir + "/a", "--output", dir + "/live.dat"});
  pid_t floor = fork();
  if (floor == 0) PlainReader(dir + "/b", seconds + 1.0);
  // The steady share leaves out start-up (loading the libraries, finding the frames): it is what a
  // run of days costs.
  std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUpSeconds));
  const double acquireStart = RunningCpu(acquire), floorStart = RunningCpu(floor);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds - kWarmUpSeconds));
  const double acquireSteady = RunningCpu(acquire) - acquireStart, floorSteady = RunningCpu(floor) - floorStart;
  const double acquireCpu = StopAndMeasure(acquire, SIGINT);
  const double floorCpu = StopAndMeasure(floor, SIGTERM);
  StopAndMeasure(meterA, SIGINT);
  StopAndMeasure(meterB, SIGINT);

  std::uintmax_t bytes = std::filesystem::file_size(dir + "/live.dat");
  std::printf("acquire: %.3f s CPU in %.0f s = %.4f %% of a core (%ju bytes logged)\n", acquireCpu, seconds,
              100.0 * acquireCpu / seconds, bytes);
  std::printf("floor (poll + read to /dev/null): %.3f s CPU = %.4f %% of a core\n", floorCpu,
              100.0 * floorCpu / seconds);
  std::printf("ratio acquire / floor: %.1f\n", floorCpu > 0 ? acquireCpu / floorCpu : 0.0);
  if (acquireStart >= 0.0 && floorStart >= 0.0) {
    const double steadySeconds = seconds - kWarmUpSeconds;
    std::printf("steady, after the first %.0f s: acquire %.4f %% of a core, floor %.4f %%, ratio %.1f\n",
                kWarmUpSeconds, 100.0 * acquireSteady / steadySeconds, 100.0 * floorSteady / steadySeconds,
                floorSteady > 0 ? acquireSteady / floorSteady : 0.0);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
