// marsolt-cli acquire: headless live logging from a serial port into a data file, until the given
// time has passed or the process is interrupted; the file is then closed with every bin received.
#include <cstdio>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/meter_session.h"
#include "cli/serial_name.h"
#include "cli/stop_signal.h"
#include "core/status.h"
#include "platform/system.h"

namespace {
// Seconds of waiting for one record of a bin before the meter is taken as silent.
constexpr double kTimeoutPerRecord = 3.0;
// Pause between polls of an idle line: short against a frame period, long enough to leave the CPU idle.
constexpr double kIdlePoll = 0.005;
}  // namespace

int RunAcquire(int argc, char** argv) {
  CliOptions options;
  std::string error;
  if (!options.Parse(argc, argv, 0, {"device", "port", "output", "binsize", "seconds"}, {"force"}, &error)) {
    return UsageError(error);
  }
  std::optional<long> binsize;
  std::optional<double> seconds;
  if (!options.GetInt("binsize", 1, &binsize, &error) || !options.GetDouble("seconds", 0.0, &seconds, &error)) {
    return UsageError(error);
  }
  auto device = options.Get("device");
  auto port = options.Get("port");
  auto output = options.Get("output");
  if (!device || !port || !output || !options.Positional().empty()) {
    return UsageError("acquire needs --device DEV --port NAME --output DAT");
  }
  if (const int exists = CheckWritable(*output, options.Has("force")); exists != SUCCESS) return FailWith(exists);
  std::string comName = ComPortName(*port);
  if (comName.empty()) return FailWith(RS232_ERR_INVALID_PORT);

  InstallStopSignals();
  MeterSession session;
  const int bin = static_cast<int>(binsize.value_or(1));
  int status = session.Start(*device, comName, *output, bin);
  if (status != SUCCESS) return FailWith(status);

  const double start = Timer();
  const double timeout = kTimeoutPerRecord * bin;
  double waitStart = start;
  while (!StopRequested() && (!seconds || Timer() - start < *seconds)) {
    status = session.Step(true);
    if (status == SUCCESS) {
      waitStart = Timer();
      continue;
    }
    if (status != ERR_NO_DATA) break;
    if (Timer() - waitStart > timeout) {
      status = ERR_TIMED_OUT;
      break;
    }
    status = SUCCESS;
    Delay(kIdlePoll);
  }
  // A stop or the end of the time keeps what has already been received: the rest of the frame being
  // handed out and any whole frame waiting at the port.
  while (status == SUCCESS && (status = session.Step(true)) == SUCCESS) {
  }
  if (status == ERR_NO_DATA) status = SUCCESS;
  int closed = session.Finish();
  if (status == SUCCESS) status = closed;
  std::fprintf(stderr, "%ld bins written, %d records lost\n", session.BinsWritten(), session.RecordsLost());
  return status == SUCCESS ? EXIT_OK : FailWith(status);
}
