// Shared pieces of the fuzz targets: a port on the fuzzer's bytes, a scratch directory per process, whole files written from the
// fuzzer's bytes, and the sample files the targets start from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "core/status.h"
#include "input/dport.h"

namespace fuzz {

// A port on a byte array: what a serial line holds, with no waiting.
class MemoryPort : public DPort {
 public:
  MemoryPort(const uint8_t* bytes, std::size_t size, int waitingLimit)
      : bytes(bytes), size(size), waitingLimit(waitingLimit) {}
  int Open(int32_t) override { return SUCCESS; }
  int Close() override { return SUCCESS; }
  int Reset() override { return SUCCESS; }
  int BufferSize() override { return 4096; }
  int BytesAvail() override {
    const std::size_t left = size - at;
    return static_cast<int>(left < static_cast<std::size_t>(waitingLimit) ? left : waitingLimit);
  }
  int Read(void* buffer, int count) override {
    if (count < 0 || static_cast<std::size_t>(count) > size - at) return ERR_UNEXPECTED_EOF;
    std::memcpy(buffer, bytes + at, static_cast<std::size_t>(count));
    at += static_cast<std::size_t>(count);
    return SUCCESS;
  }
  int Search(const void* pattern, int length, int maxBytes) override {
    return ScanFor(pattern, length, maxBytes, [this]() { return at < size ? static_cast<int>(bytes[at++]) : ERR_UNEXPECTED_EOF; });
  }

 private:
  const uint8_t* bytes;
  std::size_t size;
  std::size_t at = 0;
  int waitingLimit;
};

// A directory of our own under the system's temporary directory, removed when the process ends.
inline const std::filesystem::path& ScratchDir() {
  struct Dir {
    std::filesystem::path path;
    Dir() {
      std::string pattern = (std::filesystem::temp_directory_path() / "marsolt-fuzz-XXXXXX").string();
      if (!mkdtemp(pattern.data())) std::abort();
      path = pattern;
    }
    ~Dir() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static Dir dir;
  return dir.path;
}

inline std::string ScratchPath(const std::string& name) { return (ScratchDir() / name).string(); }

inline void WriteFile(const std::string& path, const uint8_t* data, std::size_t size) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
  if (std::fclose(out) != 0) std::abort();
}

inline void WriteFile(const std::string& path, const std::string& text) {
  WriteFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

inline std::string SourcePath(const std::string& relative) {
  return (std::filesystem::path(MARSOLT_SOURCE_DIR) / relative).string();
}

// A check of the target failed: says what was expected and what came, then stops as a crash does.
[[noreturn]] inline void Mismatch(const std::string& what, const std::string& expected, const std::string& got) {
  std::fprintf(stderr, "fuzz check failed: %s\n--- expected (%zu bytes):\n%s\n--- got (%zu bytes):\n%s\n---\n", what.c_str(),
               expected.size(), expected.c_str(), got.size(), got.c_str());
  __builtin_trap();
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample configuration of each binary-frame model, in the order the targets pick them.
inline const char* const kSampleConfigs[] = {"resources/quorl_v2.dev", "resources/tavik_v2.dev",
                                            "resources/ameter_v2.dev", "resources/cmeter_v2.dev",
                                            "resources/quorl_v0.dev", "resources/tavik_v1.dev",
                                            "resources/ameter_v0.dev", "resources/cmeter_v1.dev"};
constexpr int kSampleConfigCount = sizeof kSampleConfigs / sizeof kSampleConfigs[0];

}  // namespace fuzz
