// marsolt-cli simulate-nmea: a ship's GPS (NMEA GGA and RMC) and thermosalinograph, each on a new
// pseudo-terminal or sent as UDP datagrams (as ships spread them on their network), for demonstrations
// and tests of acquire --gps/--tsg. The ship sails east; the water warms along the track and may step
// at a set moment; the GPS may fall silent for a while.
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/commands.h"
#include "cli/stop_signal.h"
#include "input/ancillary_inputs.h"
#include "input/ship_simulator.h"
#include "platform/system.h"
#include "platform/udp.h"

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

// Datagrams to a host and port: one line each, with its line end, as navigation is spread on a ship's
// network.
struct Datagrams {
  int handle = -1;
  std::string to;

  ~Datagrams() { UdpClose(handle); }

  // EXIT_OK, or the failure said; `at` is "HOST:PORT".
  int Open(const std::string& at, const char* what) {
    const std::size_t colon = at.rfind(':');
    const std::string host = colon == std::string::npos ? "" : at.substr(0, colon);
    const std::string digits = colon == std::string::npos ? "" : at.substr(colon + 1);
    int port = 0;
    const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (host.empty() || digits.empty() || read.ec != std::errc() || read.ptr != digits.data() + digits.size() ||
        port < 1 || port > 65535) {
      return UsageError(std::string(what) + ": give HOST:PORT, HOST an IPv4 address or a name and PORT 1 to 65535");
    }
    std::string reason;
    handle = UdpOpenSender(host, port, &reason);
    if (handle < 0) return FailText("cannot send to " + at + ": " + reason);
    to = at;
    return EXIT_OK;
  }

  bool Write(const std::string& line, std::string* reason) {
    if (handle < 0) return true;
    const std::string bytes = line + "\r\n";
    return UdpSend(handle, bytes.data(), static_cast<int>(bytes.size()), reason) == 1;
  }
};

// Where one instrument's lines go: a pseudo-terminal, datagrams, or both.
struct Outlet {
  const char* what;
  Terminal terminal;
  Datagrams datagrams;

  bool Used() const { return terminal.master >= 0 || datagrams.handle >= 0; }
  // EXIT_OK, or the failure said.
  int Open(const CliOptions& options, const char* ptyOption, const char* udpOption) {
    if (options.Has(ptyOption)) {
      if (const int failed = terminal.Open(*options.Get(ptyOption), what); failed != EXIT_OK) return failed;
    }
    if (options.Has(udpOption)) {
      if (const int failed = datagrams.Open(*options.Get(udpOption), ("--" + std::string(udpOption)).c_str());
          failed != EXIT_OK)
        return failed;
      std::fprintf(stderr, "simulated %s sent to %s over UDP\n", what, datagrams.to.c_str());
    }
    return EXIT_OK;
  }
  // EXIT_OK, or the failure said.
  int Write(const std::string& line) {
    if (!terminal.Write(line)) return FailText(std::string("the ") + what + "'s pseudo-terminal failed");
    std::string reason;
    if (!datagrams.Write(line, &reason)) {
      return FailText(std::string("sending the ") + what + " to " + datagrams.to + " failed: " + reason);
    }
    return EXIT_OK;
  }
};

int RunSimulateNmea(const CliOptions& options) {
  if (!options.Has("gps-pty") && !options.Has("tsg-pty") && !options.Has("gps-udp") && !options.Has("tsg-udp")) {
    return UsageError("give --gps-pty or --gps-udp, --tsg-pty or --tsg-udp, or both");
  }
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
  Outlet gps{"GPS", {}, {}};
  Outlet tsg{"thermosalinograph", {}, {}};
  if (const int failed = gps.Open(options, "gps-pty", "gps-udp"); failed != EXIT_OK) return failed;
  if (const int failed = tsg.Open(options, "tsg-pty", "tsg-udp"); failed != EXIT_OK) return failed;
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
        if (const int failed = gps.Write(line); failed != EXIT_OK) return failed;
      }
    }
    if (ship.stepAt >= 0.0 && elapsed >= ship.stepAt && !stepTold && tsg.Used()) {
      std::fprintf(stderr, "temperature step sent at %.3f\n", utc);
      stepTold = true;
    }
    if (const int failed = tsg.Write(ship.TsgLine(utc, elapsed)); failed != EXIT_OK) return failed;
    std::fflush(stderr);
  }
  return EXIT_OK;
}

}  // namespace

CommandSpec SimulateNmeaCommand() {
  return {"simulate-nmea",
          "[--gps-pty LINK] [--gps-udp HOST:PORT] [--tsg-pty LINK] [--tsg-udp HOST:PORT] [--rate HZ] [--seconds S] "
          "[--step C --step-at S] "
          "[--gps-stop-at S --gps-stop-for S]",
          "Sends a ship's GPS fixes (NMEA GGA and RMC) and thermosalinograph lines "
          "(\"TEMPERATURE,SALINITY,CONDUCTIVITY,SENT\": --tsg-fields 1,2 or 1,2,3) on new pseudo-terminals linked "
          "at the LINKs or as UDP datagrams (a line each) to HOST:PORT (a broadcast address too), HZ times a second, "
          "until S seconds pass or the process is stopped. The ship sails east "
          "at 10 knots from 43.5 N 9.25 W; the water warms by 0.001 degrees a second, and by C degrees more from "
          "S seconds on. The GPS can be stopped for a while. Says on standard error when the step is sent and "
          "when the GPS stops and comes back, with the UTC second.",
          {},
          {Text("gps-pty", "LINK", "send the GPS on a new pseudo-terminal linked at LINK"),
           Text("gps-udp", "HOST:PORT", "send the GPS as UDP datagrams to HOST:PORT"),
           Text("tsg-pty", "LINK", "send the thermosalinograph on a new pseudo-terminal linked at LINK"),
           Text("tsg-udp", "HOST:PORT", "send the thermosalinograph as UDP datagrams to HOST:PORT"),
           Number("rate", "HZ", "lines a second; 1 by default", 0.01, 100.0),
           Number("seconds", "S", "seconds to send; 0 or none: until stopped", 0.0, 1.0e9),
           Number("step", "C", "degrees Celsius the water steps by", -30.0, 30.0),
           Number("step-at", "S", "seconds after the start of the step", 0.0, 1.0e9),
           Number("gps-stop-at", "S", "seconds after the start when the GPS stops", 0.0, 1.0e9),
           Number("gps-stop-for", "S", "seconds the GPS stays silent", 0.0, 1.0e9)},
          RunSimulateNmea};
}
