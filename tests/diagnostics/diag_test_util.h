// What the self-check tests of both meters share: the text a report writer wrote, a report without its
// dated line, and a fixture with a scratch program folder, the headless backend and simulated captures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/device_types.h"
#include "core/main_panel.h"
#include "core/source.h"
#include "core/status.h"
#include "diagnostics/diag_data.h"
#include "platform/headless/headless_backend.h"
#include "pty_pair.h"
#include "test_files_util.h"

namespace diag_test {

// How the simulated meter sits in clean water.
struct Water {
  double noise = 0.0005;
  double drift = 0.0;
  bool saturate = false;
};

using test_files::Written;

// The report without its second line (the time and date of the run).
inline std::string Timeless(const std::string& report) {
  const auto first = report.find('\n');
  const auto second = report.find('\n', first + 1);
  if (first == std::string::npos || second == std::string::npos) return report;
  EXPECT_EQ(report.compare(first + 1, 19, "Diagnostics run at "), 0);
  return report.substr(0, first + 1) + report.substr(second + 1);
}

// A scratch program folder with the panels, the headless backend, and the bench meter `device`.
class DiagnosticsFixture : public ::testing::Test {
 protected:
  explicit DiagnosticsFixture(std::string device) : device_(std::move(device)) {}

  void SetUp() override {
    ui_ = HeadlessBackend::InstallHeadless();
    std::filesystem::copy_file(test_files::SamplePath("marsolt.uir"), dir_.Path() / "marsolt.uir");
    MainPanelID = 0;
  }
  void TearDown() override { ui_->SetIdleHook({}); }

  // `frames` frames of `simulator` in a new capture file; its path.
  template <class Simulator>
  std::string WriteCapture(Simulator& simulator, int frames) {
    const std::string path = (dir_.Path() / ("capture" + std::to_string(captures_++) + ".raw")).string();
    FILE* file = std::fopen(path.c_str(), "wb");
    for (int i = 0; i < frames; ++i) {
      std::vector<uint8_t> bytes = simulator.NextFrame();
      std::fwrite(bytes.data(), 1, bytes.size(), file);
    }
    std::fclose(file);
    return path;
  }

  // The bench meter opened on `port` (a capture file, a device, or "" for none).
  std::unique_ptr<Source> Open(const std::string& port) {
    std::unique_ptr<Source> source;
    EXPECT_EQ(NewMeter(source, device_, port), SUCCESS);
    EXPECT_EQ(source->Open(), SUCCESS);
    return source;
  }

  // `samples` good samples taken as the live run takes them; the record with the statistics.
  template <class M>
  std::unique_ptr<DiagData> Sample(M& meter, int samples) {
    auto data = DiagData_New();
    EXPECT_EQ(meter.StartDiagnostics(*data), SUCCESS);
    int slot = 0;
    int taken = 0;
    while (taken < samples) {
      int result = meter.RefreshDiagnostics(*data, 0, slot, taken + 1);
      if (result == SUCCESS) {
        ++taken;
      } else {
        EXPECT_EQ(result, ERR_NO_DATA);
        if (result != ERR_NO_DATA) break;
      }
    }
    return data;
  }

  ScratchProgramDir dir_;
  HeadlessBackend* ui_ = nullptr;

 private:
  std::string device_;
  int captures_ = 0;
};

}  // namespace diag_test
