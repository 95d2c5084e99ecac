/*
 * Builds the command table on the first call and returns that same list afterwards, in the order
 * written here.
 */
#include "cli/commands.h"

const std::vector<CommandSpec>& Commands() {
  static const std::vector<CommandSpec> commands = {ConvertCommand(),  DumpCommand(),         ConfigCommand(),
                                                    SimulateCommand(), SimulateNmeaCommand(), AcquireCommand(),
                                                    ExportCommand(),   ProcessCommand(),      DiagnoseCommand()};
  return commands;
}
