// Shared by the export tests: a recording of the nine-wavelength meter made by marsolt-cli itself
// (simulate, convert), what dump reads from it, and the helpers that read exported files back.
#pragma once

#include <unistd.h>

#include <cmath>
#include <ctime>
#include <regex>

#include "cli/cli_test.h"

namespace cli_test {

// The numbers of a dump line: time, the 18 values, then, on a frame's first record only, its text:
// internal temperature, sample rate, depth, external temperature and more.
inline std::vector<double> Numbers(const std::string& line) {
  std::vector<double> numbers;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) {
    if (field.empty()) continue;
    char* end = nullptr;
    double value = std::strtod(field.c_str(), &end);
    if (*end != '\0') break;
    numbers.push_back(value);
  }
  return numbers;
}

// A program found on the PATH, as a shell would find it; empty when there is none.
inline std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

class ExportFixture : public CliTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RecordSimulated(6));
    ProcessResult dump = Cli({"dump", Path("data.dat")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    dumped_ = Lines(dump.out);
    ASSERT_EQ(dumped_.size(), 50u);
    double intTemp = NAN, extTemp = NAN, depth = NAN;
    for (const std::string& line : dumped_) {
      std::vector<double> numbers = Numbers(line);
      ASSERT_GE(numbers.size(), 19u) << line;
      if (numbers.size() >= 23) {
        intTemp = numbers[19];
        depth = numbers[21];
        extTemp = numbers[22];
      }
      numbers.resize(19);
      numbers.insert(numbers.end(), {intTemp, extTemp, depth});
      expected_.push_back(numbers);
    }
    // The title line: "Marsolt ver 5.0a\tMM-DD-YYYY\tHH:MM:SS".
    std::smatch match;
    const std::string title = Lines(ReadText(Path("data.dat"))).at(0);
    ASSERT_TRUE(
        std::regex_match(title, match, std::regex(R"(Marsolt ver 5\.0a\t(\d\d)-(\d\d)-(\d{4})\t(\d\d:\d\d:\d\d))")))
        << title;
    start_ = match[3].str() + "-" + match[1].str() + "-" + match[2].str() + "T" + match[4].str();
  }

  // The recording's start plus `milliseconds`, as export writes a time ("YYYY-MM-DDTHH:MM:SS.mmm"); the
  // clock's date arithmetic runs in UTC so that no change of summer time moves it.
  std::string StartPlus(long milliseconds) const {
    std::tm start{};
    strptime(start_.c_str(), "%Y-%m-%dT%H:%M:%S", &start);
    const std::time_t seconds = timegm(&start) + milliseconds / 1000;
    std::tm when{};
    gmtime_r(&seconds, &when);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &when);
    return std::string(text) + "." + std::to_string(1000 + milliseconds % 1000).substr(1);
  }

  std::vector<std::string> dumped_;
  std::vector<std::vector<double>> expected_;  // per record: time, 18 values, temperatures, depth
  std::string start_;                          // the recording's start, ISO 8601
};

}  // namespace cli_test
