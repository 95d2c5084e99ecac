// The device configuration file (".dev") of the binary-frame meters: identification, common part,
// traces, temperature bins, self-check limits. A configuration that reads must write, read back and
// write again to the same text: what the program saves it must be able to open.
//
// Input: byte 0 picks the trace counts (the models' 18, 6 and 3, or 1 to 256 from byte 1); the rest
// is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/status.h"
#include "core/text_utils.h"
#include "files/meter_config.h"
#include "fuzz_util.h"

namespace {

constexpr int kModelTraces[] = {18, 6, 3};

// Writes the configuration into a string; false when it refuses to write.
bool Written(MeterConfig& config, std::string* text) {
  char* buffer = nullptr;
  std::size_t length = 0;
  FILE* stream = open_memstream(&buffer, &length);
  if (!stream) std::abort();
  const int result = config.WriteConfig(stream);
  std::fclose(stream);
  text->assign(buffer, length);
  std::free(buffer);
  return result == SUCCESS;
}

int ReadFrom(MeterConfig& config, const void* bytes, std::size_t size) {
  if (size == 0) return ERR_CFG_PREMATURE_EOF;
  FILE* stream = fmemopen(const_cast<void*>(bytes), size, "r");
  if (!stream) std::abort();
  const int result = config.ReadConfig(stream);
  std::fclose(stream);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int traces = data[0] < 192 ? kModelTraces[data[0] % 3] : 1 + data[1];
  const uint8_t* file = data + 2;
  const std::size_t length = size - 2;

  // The identification header alone, as the factories read it to pick a class.
  if (length > 0) {
    FILE* stream = fmemopen(const_cast<uint8_t*>(file), length, "r");
    uint32_t serial = 0;
    char id[64];
    ReadID(stream, &serial, id);
    if (std::strlen(id) > 63) __builtin_trap();
    std::fclose(stream);
  }

  std::unique_ptr<MeterConfig> config;
  if (MeterConfig::New(config, traces, traces) != SUCCESS) std::abort();
  if (ReadFrom(*config, file, length) != SUCCESS) return 0;

  int colors[256];
  double wavelengths[256];
  config->GetColors(colors);
  config->GetWavelengths(wavelengths);
  for (int i = 0; i < traces; ++i) {
    if (colors[i] < 0 || colors[i] > 255) __builtin_trap();
    char heading[16];
    config->GetHeading(i, heading);
    if (std::strlen(heading) > 15) __builtin_trap();
  }

  std::string first;
  if (!Written(*config, &first)) return 0;
  std::unique_ptr<MeterConfig> again;
  if (MeterConfig::New(again, traces, traces) != SUCCESS) std::abort();
  const int reread = ReadFrom(*again, first.data(), first.size());
  if (reread != SUCCESS) fuzz::Mismatch("written text read back: status " + std::to_string(reread), "", first);
  std::string second;
  if (!Written(*again, &second)) __builtin_trap();
  if (second != first) fuzz::Mismatch("written, read back and written again", first, second);
  return 0;
}
