// marsolt-cli: Marsolt's work without a screen. Data goes to standard output, diagnostics to standard
// error; see usage.h for the command line.
#include <cstdio>
#include <cstring>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/usage.h"
#include "platform/headless/headless_backend.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  // --home DIR stands in for the program's directory, where the startup settings file lies.
  if (argc >= 3 && std::strcmp(argv[1], "--home") == 0) {
    SetProjectDir(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc < 2) return UsageError("no command given");
  const char* command = argv[1];
  // Help asked anywhere on the line (`marsolt-cli convert --help`) is help, not a wrong command line.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 ||
        (i == 1 && std::strcmp(argv[i], "help") == 0)) {
      std::fputs(kUsage, stdout);
      return EXIT_OK;
    }
  }
  // No window ever opens: every popup the shared code might show is answered by the headless backend.
  HeadlessBackend::InstallHeadless();
  struct Entry {
    const char* name;
    int (*run)(int, char**);
  };
  static const Entry entries[] = {{"convert", RunConvert}, {"dump", RunDump},       {"config", RunConfig},
                                  {"simulate", RunSimulate}, {"acquire", RunAcquire},
                                  {"diagnose", RunDiagnose}};
  for (const auto& entry : entries) {
    if (std::strcmp(command, entry.name) == 0) return entry.run(argc - 2, argv + 2);
  }
  return UsageError(std::string("unknown command \"") + command + "\"");
}
