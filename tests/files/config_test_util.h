// Shared helpers of the configuration tests: a scratch directory per test and whole-file text I/O.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "test_files_util.h"

namespace config_test {

using test_files::ReadText;
using test_files::SamplePath;
using test_files::WriteText;

class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_files::NewScratchDir("marsolt_files_test_");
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
