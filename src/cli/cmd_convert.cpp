// marsolt-cli convert: replays a raw capture as the meter its configuration file describes, exactly as
// an acquisition run does, and writes every bin into a data file.
#include <cstdio>

#include "cli/commands.h"
#include "cli/meter_session.h"
#include "cli/output_target.h"
#include "core/status.h"

namespace {

int RunConvert(const CliOptions& options) {
  const std::string device = *options.Get("device");
  const std::string raw = *options.Get("raw");
  OutputTarget output;
  int status = CheckOutput(*options.Get("output"), options.Has("force"), {device, raw}, &output);
  // The capture is the meter's port: a missing one is named here, with the reason.
  if (status == SUCCESS) status = CheckReadable(raw);
  if (status != SUCCESS) return FailWith(status);
  MeterSession session;
  status = session.Start(device, raw, output, static_cast<int>(options.Whole("binsize", 1)));
  if (status != SUCCESS) return FailWith(status);

  for (;;) {
    status = session.Step();
    if (status == SUCCESS || status == ERR_NO_DATA) continue;
    break;
  }
  // A raw capture is used up when its last frame has been read.
  if (status == ERR_UNEXPECTED_EOF) status = SUCCESS;
  int closed = session.Finish();
  if (status == SUCCESS) status = closed;
  std::fprintf(stderr, "%ld bins written, %ld records lost\n", session.BinsWritten(), session.RecordsLost());
  return status == SUCCESS ? EXIT_OK : FailWith(status);
}

}  // namespace

CommandSpec ConvertCommand() {
  return {"convert",
          "--device DEV --raw RAW --output DAT [--binsize N] [--force]",
          "Replays the raw capture RAW as the meter that configuration file DEV describes and writes every bin "
          "into data file DAT; then prints \"N bins written, M records lost\" on standard error.",
          {},
          {Text("device", "DEV", "the meter's configuration file", true),
           Text("raw", "RAW", "the raw capture to replay", true), Text("output", "DAT", "the data file to write", true),
           Whole("binsize", "N", "records averaged into one bin; 1 by default", 1),
           Flag("force", "replace an existing DAT")},
          RunConvert};
}
