// marsolt-cli: Marsolt's work without a screen. Data goes to standard output, diagnostics to standard
// error; command_line.h describes the command line.
#include "cli/command_line.h"

int main(int argc, char** argv) { return RunCommandLine(argc, argv); }
