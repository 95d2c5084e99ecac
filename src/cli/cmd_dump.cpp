// marsolt-cli dump: replays a data file as a source and prints each bin in the record-line form.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/commands.h"
#include "cli/data_file_input.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "files/data_file.h"

namespace {

int RunDump(const CliOptions& options) {
  // A dump is mostly output: a large buffer spares a system call every few dozen lines (a pipe gets
  // only stdio's few kilobytes). Nothing has been written to standard output yet.
  static char outputBuffer[1 << 18];
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  std::unique_ptr<Source> file;
  int status = OpenDataFile(options.Positional()[0], file);
  if (status != SUCCESS) return FailWith(status);
  status = file->SetBinsize(static_cast<int>(options.Whole("binsize", 1)));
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
  // A replay ends at a damaged record line; the line is named (export goes on past it).
  if (status == ERR_READ_FAILED) {
    if (auto* dataFile = dynamic_cast<DataFile*>(file.get())) {
      SayReason(options.Positional()[0], "line " + std::to_string(dataFile->LineNumber()) + " is not a record line");
    }
  }
  file->Close();
  if (std::fflush(stdout) != 0) {
    SayErrno("standard output", errno);
    return FailWith(ERR_WRITE_FAILED);
  }
  return status == ERR_UNEXPECTED_EOF ? EXIT_OK : FailWith(status);
}

}  // namespace

CommandSpec DumpCommand() {
  return {"dump",
          "DAT [--binsize N]",
          "Replays data file DAT with bin size N and prints each bin on standard output as a record line.",
          {"DAT"},
          {Whole("binsize", "N", "records averaged into one bin; 1 by default", 1)},
          RunDump};
}
