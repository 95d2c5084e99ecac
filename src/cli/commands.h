// The commands of marsolt-cli: each file cmd_NAME.cpp describes its command (options, help) and runs
// it; Commands() in commands.cpp lists them.
#pragma once

#include "cli/command_line.h"

CommandSpec ConvertCommand();
CommandSpec DumpCommand();
CommandSpec ConfigCommand();
CommandSpec SimulateCommand();
CommandSpec SimulateNmeaCommand();
CommandSpec AcquireCommand();
CommandSpec ExportCommand();
CommandSpec ProcessCommand();
CommandSpec DiagnoseCommand();
