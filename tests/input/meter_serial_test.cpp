// A meter on a real serial line: a pseudo-terminal pair whose slave the startup settings map to COM1,
// with the test playing the meter on the master side.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/device_types.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "input/a_meter.h"
#include "input/rs232_port.h"
#include "meter_test_util.h"
#include "pty_pair.h"

using namespace meter_test;

namespace {

class MeterOnSerialLine : public ::testing::Test {
 protected:
  MeterOnSerialLine() : dir_({{"COM1", pty_.SlavePath()}}) {
    devPath_ = (dir_.Path() / "a.dev").string();
    WriteText(devPath_, AMeterConfig());
  }

  PtyPair pty_;
  ScratchProgramDir dir_;
  std::string devPath_;
};

TEST_F(MeterOnSerialLine, NearlyFullOnlyAboveThreeQuartersOfTheInputQueue) {
  std::unique_ptr<Source> meter;
  ASSERT_EQ(NewMeter(meter, devPath_, "COM1"), SUCCESS);
  ASSERT_EQ(meter->Open(), SUCCESS);
  DPort* port = nullptr;
  ASSERT_EQ(meter->GetPort(port), SUCCESS);
  ASSERT_NE(dynamic_cast<RS232Port*>(port), nullptr);

  pty_.Send(std::string(3072, 'x'));
  ASSERT_EQ(WaitForBytes([&] { return port->BytesAvail(); }, 3072), 3072);
  EXPECT_EQ(meter->BufNearFull(), 0);
  EXPECT_EQ(meter->MustRead(), 0);
  pty_.Send("y");
  ASSERT_EQ(WaitForBytes([&] { return port->BytesAvail(); }, 3073), 3073);
  EXPECT_EQ(meter->BufNearFull(), 1);
  EXPECT_EQ(meter->MustRead(), 1);
  EXPECT_EQ(meter->Close(), SUCCESS);
}

TEST_F(MeterOnSerialLine, ReadsFramesAsTheyArrive) {
  std::unique_ptr<Source> meter;
  ASSERT_EQ(NewMeter(meter, devPath_, "COM1"), SUCCESS);
  ASSERT_EQ(meter->Open(), SUCCESS);

  // The meter sends a frame every few milliseconds until the test has what it needs; Reset empties
  // the queue first, so the frames must keep coming.
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    uint16_t counter = 0;
    for (int frame = 0; !stop && frame < 2000; ++frame) {
      std::vector<uint8_t> bytes = EncodeFrame(AFrame(1, counter));
      counter = static_cast<uint16_t>(counter + 10);
      pty_.Send(std::string(bytes.begin(), bytes.end()));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  EXPECT_EQ(meter->Reset(), SUCCESS);
  EXPECT_EQ(meter->GetSerialnum(), kASerial);
  auto line = SourceLine_New(3);
  int result = ERR_NO_DATA;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (result == ERR_NO_DATA && std::chrono::steady_clock::now() < deadline) {
    result = meter->Read(*line);
    if (result == ERR_NO_DATA) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop = true;
  sender.join();

  ASSERT_EQ(result, SUCCESS);
  EXPECT_EQ(line->status, SUCCESS);
  EXPECT_EQ(line->time, 0);
  EXPECT_NEAR(line->values[0], 0.1 + std::log(kRefs[0] / Signal(1, 0, 0)) / 0.25, 1e-9);
  EXPECT_EQ(std::string(line->text).substr(0, 5), "24.23");  // internal temperature of count 500
  EXPECT_EQ(meter->Close(), SUCCESS);
}

}  // namespace
