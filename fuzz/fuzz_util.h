// Shared pieces of the fuzz targets: a scratch directory per process, whole files written from the
// fuzzer's bytes, and the sample files the targets start from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace fuzz {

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
