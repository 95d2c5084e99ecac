// marsolt-cli config: reads a meter configuration file and prints what it describes; optionally writes
// it again with the model's writer.
#include <cstdio>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/device_config.h"
#include "core/status.h"
#include "files/config.h"

int RunConfig(int argc, char** argv) {
  CliOptions options;
  std::string error;
  if (!options.Parse(argc, argv, 0, {"write"}, {}, &error)) return UsageError(error);
  if (options.Positional().size() != 1) return UsageError("config needs one configuration file");

  std::unique_ptr<Config> config;
  std::string model;
  int status = ReadDeviceConfig(options.Positional()[0], config, &model);
  if (status != SUCCESS) return FailWith(status);
  std::printf("id: %s\nserial: %08lX\nmodel: %s\ntraces: %d\n", config->id,
              static_cast<unsigned long>(config->serialNum), model.c_str(), config->GetTraceCount());

  if (auto out = options.Get("write")) {
    FILE* file = std::fopen(out->c_str(), "w");
    if (!file) return FailWith(ERR_CANT_OPEN_FILE);
    status = config->WriteConfig(file);
    if (std::fclose(file) != 0 && status == SUCCESS) status = ERR_CANT_WRITE_CONFIG;
    if (status != SUCCESS) return FailWith(status);
  }
  return std::fflush(stdout) == 0 ? EXIT_OK : FailWith(ERR_WRITE_FAILED);
}
