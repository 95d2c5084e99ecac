// marsolt-cli dump: replays a data file as a source and prints each bin in the record-line form.
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "core/device_types.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"

int RunDump(int argc, char** argv) {
  // A dump is mostly output: a large buffer spares a system call every few dozen lines (a pipe gets
  // only stdio's few kilobytes). Nothing has been written to standard output yet.
  static char outputBuffer[1 << 18];
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  CliOptions options;
  std::string error;
  if (!options.Parse(argc, argv, 0, {"binsize"}, {}, &error)) return UsageError(error);
  std::optional<long> binsize;
  if (!options.GetInt("binsize", 1, &binsize, &error)) return UsageError(error);
  if (options.Positional().size() != 1) return UsageError("dump needs one data file");

  std::unique_ptr<Source> file;
  int status = CheckReadable(options.Positional()[0]);
  if (status == SUCCESS) status = NewSource(file, SOURCE_FILE, options.Positional()[0], "");
  if (status != SUCCESS) return FailWith(status);
  status = file->Open();
  if (status != SUCCESS) return FailWith(status);
  status = file->SetBinsize(static_cast<int>(binsize.value_or(1)));
  auto line = SourceLine_New(file->GetTraceCount());
  if (!line) status = ERR_OUT_OF_MEMORY;
  while (status == SUCCESS) {
    status = file->Read(*line);
    // A replayed file pauses now and then so that a user interface can breathe; here we just go on.
    if (status == ERR_NO_DATA) {
      status = SUCCESS;
      continue;
    }
    if (status == SUCCESS) {
      // A record read back keeps the tab in front of its text, and writing adds one: drop it, so that a
      // dump with bin size 1 gives the file's own record lines.
      if (line->text[0] == '\t') std::memmove(line->text, line->text + 1, std::strlen(line->text));
      status = SourceLine_Write(stdout, *line);
    }
  }
  file->Close();
  if (std::fflush(stdout) != 0) return FailWith(ERR_WRITE_FAILED);
  return status == ERR_UNEXPECTED_EOF ? EXIT_OK : FailWith(status);
}
