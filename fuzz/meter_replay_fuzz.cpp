// A raw capture replayed as a meter, the way `marsolt-cli convert` and a replay in the program take
// it: the meter's reset (synchronisation and serial check), then the binning read record after
// record, each bin formatted as a data-file line.
//
// Input: byte 0 picks the sample configuration (the model), byte 1 the bin size; the rest is the
// capture.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/device_types.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static FILE* sink = std::fopen("/dev/null", "w");
  const std::string config = fuzz::SourcePath(fuzz::kSampleConfigs[data[0] % fuzz::kSampleConfigCount]);
  const std::string capture = fuzz::ScratchPath("capture.raw");
  fuzz::WriteFile(capture, data + 2, size - 2);

  std::unique_ptr<Source> meter;
  if (NewSource(meter, SOURCE_DEVICE, config, capture) != SUCCESS) __builtin_trap();
  if (meter->Open() != SUCCESS) __builtin_trap();
  int result = meter->Reset();
  if (result == ERR_SERIAL_MISMATCH) result = SUCCESS;
  if (result == SUCCESS) result = meter->SetBinsize(1 + data[1] % 4);
  auto line = SourceLine_New(meter->GetTraceCount());
  for (int reads = 0; result == SUCCESS && reads < 5000; ++reads) {
    result = meter->Read(*line);
    if (result == ERR_NO_DATA) result = SUCCESS;
    if (result == SUCCESS && SourceLine_Write(sink, *line) != SUCCESS) __builtin_trap();
  }
  meter->Close();
  return 0;
}
