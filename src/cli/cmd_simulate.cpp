// marsolt-cli simulate: the byte stream of the meter a configuration file describes, into a raw
// capture file, onto a serial line, or onto a new pseudo-terminal (for demonstrations and tests). On a
// line the hyperspectral meter also answers the command packets it receives.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "cli/commands.h"
#include "cli/device_config.h"
#include "cli/serial_name.h"
#include "cli/stop_signal.h"
#include "core/device_types.h"
#include "core/status.h"
#include "files/meter_config.h"
#include "files/zephyl_meter_config.h"
#include "input/meter_simulator.h"
#include "input/zephyl_simulator.h"
#include "platform/serial.h"
#include "platform/system.h"

namespace {

// Writes every byte to a file descriptor; false on failure.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  // A stop request ends the loop even after a partial write, which a signal may have cut short.
  while (done < bytes.size() && !StopRequested()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR && !StopRequested()) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return done == bytes.size() || StopRequested();
}

// The a/c meters take no commands: nothing to read or answer, and they always stream.
bool Answer(MeterSimulator&, const std::function<int(uint8_t*, int)>&,
            const std::function<bool(const std::vector<uint8_t>&)>&) {
  return true;
}
bool Streaming(MeterSimulator&) { return true; }
double PollInterval(MeterSimulator&) { return 0.05; }

// The hyperspectral meter answers the command packets that came in on the line.
bool Answer(ZephylSimulator& simulator, const std::function<int(uint8_t*, int)>& receive,
            const std::function<bool(const std::vector<uint8_t>&)>& send) {
  uint8_t bytes[256];
  int count;
  while ((count = receive(bytes, sizeof bytes)) > 0) {
    std::vector<uint8_t> replies = simulator.Receive(bytes, static_cast<size_t>(count), Timer());
    if (!replies.empty() && !send(replies)) return false;
  }
  return true;
}
bool Streaming(ZephylSimulator& simulator) { return simulator.Streaming(Timer()); }
// Commands are answered within a few milliseconds, well inside the program's two seconds.
double PollInterval(ZephylSimulator&) { return 0.005; }

// Sends a frame every period until `seconds` pass (0: until stopped) or `send` fails; in between,
// `receive` (bytes from the line, 0 when none are waiting) feeds the simulated meter's command answers.
template <class Simulator, class Send>
int RunRealTime(
    Simulator& simulator, double seconds, Send send,
    const std::function<int(uint8_t*, int)>& receive = [](uint8_t*, int) { return 0; }) {
  InstallStopSignals();
  const double start = Timer();
  double next = start;
  const std::function<bool(const std::vector<uint8_t>&)> reply = send;
  while (!StopRequested() && (seconds <= 0.0 || Timer() - start < seconds)) {
    if (Streaming(simulator) && !send(simulator.NextFrame())) return FailWith(ERR_WRITE_FAILED);
    next += simulator.FramePeriod();
    while (!StopRequested() && Timer() < next) {
      if (!Answer(simulator, receive, reply)) return FailWith(ERR_WRITE_FAILED);
      Delay(std::min(PollInterval(simulator), next - Timer()));
    }
  }
  std::fprintf(stderr, "%d frames sent\n", simulator.FramesMade());
  return EXIT_OK;
}

template <class Simulator>
int ToCapture(Simulator& simulator, const std::string& path, long frames) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return FailWith(ERR_CANT_OPEN_FILE);
  bool good = true;
  for (long i = 0; i < frames && good; ++i) {
    std::vector<uint8_t> bytes = simulator.NextFrame();
    good = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  }
  if (std::fclose(file) != 0) good = false;
  return good ? EXIT_OK : FailWith(ERR_WRITE_FAILED);
}

template <class Simulator>
int ToPseudoTerminal(Simulator& simulator, const std::string& link, double seconds) {
  int master = -1;
  int slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return FailText("cannot open a pseudo-terminal");
  struct termios raw;
  if (tcgetattr(slave, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
  std::error_code ec;
  std::filesystem::remove(link, ec);
  std::filesystem::create_symlink(name, link, ec);
  if (ec) {
    ::close(master);
    ::close(slave);
    return FailText("cannot make the link " + link + ": " + ec.message());
  }
  std::fprintf(stderr, "simulated meter on %s (linked at %s)\n", name, link.c_str());
  // Keeping the slave open ourselves lets the program under test open and close it at will; while
  // nobody reads, the terminal's queue fills and older bytes are dropped by the flush below.
  int result = RunRealTime(
      simulator, seconds,
      [&](const std::vector<uint8_t>& bytes) {
        int queued = 0;
        if (ioctl(slave, FIONREAD, &queued) == 0 && queued > 16384) tcflush(slave, TCIFLUSH);
        return WriteAll(master, bytes);
      },
      [&](uint8_t* bytes, int room) {
        struct pollfd ready = {master, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLIN)) return 0;
        ssize_t n = ::read(master, bytes, static_cast<size_t>(room));
        return n > 0 ? static_cast<int>(n) : 0;
      });
  std::filesystem::remove(link, ec);
  ::close(master);
  ::close(slave);
  return result;
}

template <class Simulator>
int ToSerialPort(Simulator& simulator, const std::string& name, long baudRate, double seconds) {
  int port = ComPortNumber(name);
  if (port < 0) return FailWith(RS232_ERR_INVALID_PORT);
  int status = OpenComConfig(port, nullptr, baudRate, 0, 8, 1, 4096, 4096);
  if (status < 0) return FailWith(ExplainPortFailure(port, status, name));
  int result = RunRealTime(
      simulator, seconds,
      [&](const std::vector<uint8_t>& bytes) {
        return ComWrt(port, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())) >= 0;
      },
      [&](uint8_t* bytes, int room) {
        int waiting = GetInQLen(port);
        if (waiting <= 0) return 0;
        int n = ComRd(port, reinterpret_cast<char*>(bytes), std::min(waiting, room));
        return n > 0 ? n : 0;
      });
  CloseCom(port);
  return result;
}

// Noise (1/m) of a clean-water meter when --noise does not say.
constexpr double kCleanNoise = 0.0005;

int RunSimulate(const CliOptions& options) {
  auto device = options.Get("device");
  auto output = options.Get("output");
  auto port = options.Get("port");
  auto pty = options.Get("pty");
  const bool frames = options.Has("frames");
  const int targets = (output ? 1 : 0) + (port ? 1 : 0) + (pty ? 1 : 0);
  if (targets != 1 || (output && !frames) || (!output && frames) || (output && options.Has("seconds"))) {
    return UsageError("simulate needs one of --output RAW --frames N, --port NAME, --pty LINK");
  }

  std::unique_ptr<Config> config;
  std::string model;
  int status = ReadDeviceConfig(*device, config, &model);
  if (status != SUCCESS) return FailWith(status);
  const double seconds = options.Number("seconds", 0.0);
  auto run = [&](auto& simulator) {
    if (output) return ToCapture(simulator, *output, options.Whole("frames", 0));
    if (pty) return ToPseudoTerminal(simulator, *pty, seconds);
    return ToSerialPort(simulator, *port, config->baudRate, seconds);
  };
  const auto seedValue = static_cast<uint64_t>(options.Whole("seed", 1));
  const int damageEvery = static_cast<int>(options.Whole("damage", 0));
  const bool skip = options.Has("skip");
  // A meter in clean water for calibration and the self-check: any of these options puts it there.
  const bool cleanWater =
      options.Has("clean") || options.Has("saturate") || options.Has("noise") || options.Has("drift");
  auto clean = [&](auto& simulator) {
    if (cleanWater) {
      simulator.SetCleanWater(options.Number("noise", kCleanNoise), options.Number("drift", 0.0),
                              options.Has("saturate"));
    }
  };
  // The hyperspectral meter sends the skip of its configuration unless --skip sets the meter otherwise.
  if (auto* zephyl = dynamic_cast<ZephylMeterConfig*>(config.get())) {
    ZephylSimulator simulator(*zephyl, static_cast<int>(options.Whole("skip", zephyl->skip)), seedValue, damageEvery);
    clean(simulator);
    return run(simulator);
  }
  if (skip) return UsageError("--skip is for the hyperspectral meter only");
  auto* frameConfig = dynamic_cast<MeterConfig*>(config.get());
  if (!frameConfig) return FailWith(ERR_BAD_DEVICE_TYPE);
  MeterSimulator simulator(*frameConfig, config->inTraceCount, seedValue, damageEvery);
  clean(simulator);
  return run(simulator);
}

}  // namespace

CommandSpec SimulateCommand() {
  return {"simulate",
          "--device DEV (--output RAW --frames N | --port NAME [--seconds S] | --pty LINK [--seconds S])\n"
          "                       [--seed S] [--damage K] [--skip N] [--clean] [--noise S] [--drift D] [--saturate]",
          "Produces the byte stream of the meter DEV describes: into a raw capture of N frames, in real time on "
          "a serial port, or on a new pseudo-terminal linked at LINK (answering the hyperspectral meter's "
          "commands); with --damage K every K-th frame is damaged. --clean, --noise, --drift and --saturate "
          "put the meter on the bench in clean water.",
          {},
          {Text("device", "DEV", "the meter's configuration file", true),
           Text("output", "RAW", "write a raw capture to RAW (replaces RAW)"),
           Whole("frames", "N", "frames in the raw capture", 0),
           Text("port", "NAME", "send on serial port NAME (COM1 to COM4 or a device path)"),
           Text("pty", "LINK", "send on a new pseudo-terminal, linked at LINK"),
           Number("seconds", "S", "seconds to send; 0 or none: until stopped", 0.0, 1.0e9),
           Whole("seed", "S", "seed of the simulated values; 1 by default", 0, LONG_MAX),
           Whole("damage", "K", "damage every K-th frame; 0 (none) by default", 0),
           Whole("skip", "N",
                 "hyperspectral meter: send every N-th wavelength (1 to 4); the configuration's by default", 1, 4),
           Flag("clean", "a meter in clean water: every value reads its calibrated zero"),
           Number("noise", "S", "clean water with noise S (1/m); 0.0005 by default", 0.0, 1.0e6),
           Number("drift", "D", "clean water drifted by D (1/m)", -1.0e6, 1.0e6),
           Flag("saturate", "clean water with every signal detector at the top of its range")},
          RunSimulate};
}
