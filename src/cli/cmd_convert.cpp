// marsolt-cli convert: replays a raw capture as the meter its configuration file describes, exactly as
// an acquisition run does, and writes every bin into a data file.
#include <cstdio>
#include <memory>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/meter_session.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "files/data_file.h"

int RunConvert(int argc, char** argv) {
  CliOptions options;
  std::string error;
  if (!options.Parse(argc, argv, 0, {"device", "raw", "output", "binsize"}, {"force"}, &error)) return UsageError(error);
  std::optional<long> binsize;
  if (!options.GetInt("binsize", 1, &binsize, &error)) return UsageError(error);
  auto device = options.Get("device");
  auto raw = options.Get("raw");
  auto output = options.Get("output");
  if (!device || !raw || !output || !options.Positional().empty()) {
    return UsageError("convert needs --device DEV --raw RAW --output DAT");
  }

  int status = CheckWritable(*output, options.Has("force"));
  if (status != SUCCESS) return FailWith(status);
  MeterSession session;
  status = session.Start(*device, *raw, *output, static_cast<int>(binsize.value_or(1)));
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
  std::fprintf(stderr, "%ld bins written, %d records lost\n", session.BinsWritten(), session.RecordsLost());
  return status == SUCCESS ? EXIT_OK : FailWith(status);
}
