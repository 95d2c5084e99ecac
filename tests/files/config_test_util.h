// Shared helpers of the configuration tests: a scratch directory per test and whole-file text I/O.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace config_test {

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::filesystem::path SamplePath(const std::string& name) {
  return std::filesystem::path(MARSOLT_SOURCE_DIR) / "resources" / name;
}

class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("marsolt_files_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes `text` to a scratch file and opens it for reading; the caller closes it.
  FILE* OpenText(const std::string& text, const std::string& name = "input.dev") {
    WriteText(dir_ / name, text);
    return std::fopen((dir_ / name).c_str(), "r");
  }

  std::filesystem::path dir_;
};

}  // namespace config_test
