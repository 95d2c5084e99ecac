// marsolt-cli simulate-nmea: a ship's GPS (NMEA GGA and RMC) and thermosalinograph, each on a new
// pseudo-terminal, for demonstrations and tests of acquire --gps/--tsg. The ship sails east; the water
// warms along the track and may step at a set moment; the GPS may fall silent for a while.
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/commands.h"
#include "cli/stop_signal.h"
#include "input/ancillary_inputs.h"
#include "input/ship_simulator.h"
#include "platform/system.h"

namespace {

// A pseudo-terminal whose far end is linked at `link`; the near end is written, the far end kept open
// so that the reader may come and go.
struct Terminal {
  int master = -1;
  int slave = -1;
  std::string link;

  ~Terminal() {
    if (!link.empty()) {
      std::error_code ec;
      std::filesystem::remove(link, ec);
    }
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }

  // EXIT_OK, or the failure said.
  int Open(const std::string& at, const char* what) {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return FailText("cannot open a pseudo-terminal");
    struct termios raw;
    if (tcgetattr(slave, &raw) == 0) {
      cfmakeraw(&raw);
      tcsetattr(slave, TCSANOW, &raw);
    }
    std::error_code ec;
    if (std::filesystem::is_symlink(at, ec)) std::filesystem::remove(at, ec);
    std::filesystem::create_symlink(name, at, ec);
    if (ec) return FailText("cannot make the link " + at + ": " + ec.message());
    link = at;
    std::fprintf(stderr, "simulated %s on %s (linked at %s)\n", what, name, at.c_str());
    return EXIT_OK;
  }

  // Writes a line; a queue nobody reads is dropped rather than let fill.
  bool Write(const std::string& line) {
    if (master < 0) return true;
    int queued = 0;
    if (ioctl(slave, FIONREAD, &queued) == 0 && queued > 16384) tcflush(slave, TCIFLUSH);
    const std::string bytes = line + "\r\n";
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) {
        if (StopRequested()) return true;
        continue;
      }
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
};

int RunSimulateNmea(const CliOptions& options) {
  if (!options.Has("gps-pty") && !options.Has("tsg-pty")) return UsageError("give --gps-pty, --tsg-pty or both");
  if (options.Has("step") != options.Has("step-at")) return UsageError("--step and --step-at go together");
  if (options.Has("gps-stop-for") != options.Has("gps-stop-at")) {
    return UsageError("--gps-stop-at and --gps-stop-for go together");
  }
  ShipSimulator ship;
  ship.stepAt = options.Number("step-at", -1.0);
  ship.step = options.Number("step", 0.0);
  const double seconds = options.Number("seconds", 0.0);
  const double period = 1.0 / options.Number("rate", 1.0);
  const double stopAt = options.Number("gps-stop-at", -1.0);
  const double stopFor = options.Number("gps-stop-for", 0.0);

  InstallStopSignals();
  Terminal gps;
  Terminal tsg;
  if (options.Has("gps-pty")) {
    if (const int failed = gps.Open(*options.Get("gps-pty"), "GPS"); failed != EXIT_OK) return failed;
  }
  if (options.Has("tsg-pty")) {
    if (const int failed = tsg.Open(*options.Get("tsg-pty"), "thermosalinograph"); failed != EXIT_OK) return failed;
  }
  const double start = Timer();
  bool stepTold = false;
  bool stopTold = false;
  bool backTold = false;
  for (long tick = 0; !StopRequested(); ++tick) {
    const double due = start + tick * period;
    if (seconds > 0.0 && due - start >= seconds) break;
    if (!WaitUnlessStopped(std::max(0.0, due - Timer()))) break;
    const double elapsed = Timer() - start;
    const double utc = AncillaryInputs::UtcNow();
    const bool gpsStopped = stopAt >= 0.0 && elapsed >= stopAt && elapsed < stopAt + stopFor;
    // The moments a test looks for, said as they happen (UTC seconds by this computer's clock).
    if (gpsStopped && !stopTold) {
      std::fprintf(stderr, "GPS stopped at %.3f\n", utc);
      stopTold = true;
    }
    if (!gpsStopped && stopTold && !backTold) {
      std::fprintf(stderr, "GPS back at %.3f\n", utc);
      backTold = true;
    }
    if (!gpsStopped) {
      for (const std::string& line : ship.NmeaLines(utc, elapsed)) {
        if (!gps.Write(line)) return FailText("the GPS's pseudo-terminal failed");
      }
    }
    if (ship.stepAt >= 0.0 && elapsed >= ship.stepAt && !stepTold && tsg.master >= 0) {
      std::fprintf(stderr, "temperature step sent at %.3f\n", utc);
      stepTold = true;
    }
    if (!tsg.Write(ship.TsgLine(utc, elapsed))) return FailText("the thermosalinograph's pseudo-terminal failed");
    std::fflush(stderr);
  }
  return EXIT_OK;
}

}  // namespace

CommandSpec SimulateNmeaCommand() {
  return {"simulate-nmea",
          "[--gps-pty LINK] [--tsg-pty LINK] [--rate HZ] [--seconds S] [--step C --step-at S] "
          "[--gps-stop-at S --gps-stop-for S]",
          "Sends a ship's GPS fixes (NMEA GGA and RMC) and thermosalinograph lines "
          "(\"TEMPERATURE,SALINITY,CONDUCTIVITY,SENT\": --tsg-fields 1,2 or 1,2,3) on new pseudo-terminals linked "
          "at the LINKs, HZ times a second, until S seconds pass or the process is stopped. The ship sails east "
          "at 10 knots from 43.5 N 9.25 W; the water warms by 0.001 degrees a second, and by C degrees more from "
          "S seconds on. The GPS can be stopped for a while. Says on standard error when the step is sent and "
          "when the GPS stops and comes back, with the UTC second.",
          {},
          {Text("gps-pty", "LINK", "send the GPS on a new pseudo-terminal linked at LINK"),
           Text("tsg-pty", "LINK", "send the thermosalinograph on a new pseudo-terminal linked at LINK"),
           Number("rate", "HZ", "lines a second; 1 by default", 0.01, 100.0),
           Number("seconds", "S", "seconds to send; 0 or none: until stopped", 0.0, 1.0e9),
           Number("step", "C", "degrees Celsius the water steps by", -30.0, 30.0),
           Number("step-at", "S", "seconds after the start of the step", 0.0, 1.0e9),
           Number("gps-stop-at", "S", "seconds after the start when the GPS stops", 0.0, 1.0e9),
           Number("gps-stop-for", "S", "seconds the GPS stays silent", 0.0, 1.0e9)},
          RunSimulateNmea};
}
