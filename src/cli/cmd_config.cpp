// marsolt-cli config: reads a meter configuration file and prints what it describes; optionally writes
// it again with the model's writer.
#include <cerrno>
#include <cstdio>

#include "cli/commands.h"
#include "cli/device_config.h"
#include "cli/output_target.h"
#include "core/status.h"
#include "files/config.h"

namespace {

int RunConfig(const CliOptions& options) {
  // OUT is replaced, but never DEV itself, and never while another program writes it.
  OutputTarget target;
  if (auto out = options.Get("write")) {
    const int checked = CheckOutput(*out, true, {options.Positional()[0]}, &target);
    if (checked != SUCCESS) return FailWith(checked);
  }
  std::unique_ptr<Config> config;
  std::string model;
  int status = ReadDeviceConfig(options.Positional()[0], config, &model);
  if (status != SUCCESS) return FailWith(status);
  std::printf("id: %s\nserial: %08lX\nmodel: %s\ntraces: %d\n", config->id,
              static_cast<unsigned long>(config->serialNum), model.c_str(), config->GetTraceCount());

  if (auto out = options.Get("write")) {
    FILE* file = OpenOutputTarget(target);
    if (!file) return FailWith(ERR_CANT_OPEN_FILE);
    status = config->WriteConfig(file);
    if (std::fclose(file) != 0 && status == SUCCESS) {
      SayErrno(*out, errno);
      status = ERR_CANT_WRITE_CONFIG;
    }
    if (status != SUCCESS) return FailWith(status);
  }
  return std::fflush(stdout) == 0 ? EXIT_OK : FailWith(ERR_WRITE_FAILED);
}

}  // namespace

CommandSpec ConfigCommand() {
  return {"config",
          "DEV [--write OUT]",
          "Reads configuration file DEV and prints its id, serial number, meter model and trace count.",
          {"DEV"},
          {Text("write", "OUT", "also write the configuration to OUT with the model's writer (replaces OUT)")},
          RunConfig};
}
