// A data file (".dat") replayed as a source, as `marsolt-cli dump` and the program's replay take it:
// the factory picks the model from the configuration block, then the title, configuration block and
// bin-size line are read, and the record lines binned until the end; rewound and read again.
//
// Input: byte 0 the bin size; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/device_types.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "files/data_file.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static FILE* sink = std::fopen("/dev/null", "w");
  const std::string path = fuzz::ScratchPath("replay.dat");
  fuzz::WriteFile(path, data + 1, size - 1);

  std::string id;
  DataFile::FileDevType(path, id);
  std::unique_ptr<Source> file;
  if (NewSource(file, SOURCE_FILE, path, "") != SUCCESS) return 0;
  if (file->Open() != SUCCESS) return 0;
  std::string date, time;
  file->GetDate(date, time);
  file->GetID(id);
  if (file->SetBinsize(1 + data[0] % 5) != SUCCESS) __builtin_trap();
  auto line = SourceLine_New(file->GetTraceCount());
  if (!line) __builtin_trap();
  for (int pass = 0; pass < 2; ++pass) {
    int result = SUCCESS;
    for (int reads = 0; result == SUCCESS && reads < 20000; ++reads) {
      result = file->Read(*line);
      if (result == ERR_NO_DATA) result = SUCCESS;
      if (result == SUCCESS && SourceLine_Write(sink, *line) != SUCCESS) __builtin_trap();
    }
    // At the end of the file a reset rewinds it for another replay.
    if (file->Reset() != SUCCESS) break;
  }
  file->Close();
  return 0;
}
