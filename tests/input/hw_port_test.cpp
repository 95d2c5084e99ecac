#include "input/hw_port.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/status.h"
#include "platform/serial.h"
#include "pty_pair.h"

namespace {

class HWPortMap : public ::testing::Test {
 protected:
  // Only COM1 leads to a device; the other three names lead nowhere.
  HWPortMap()
      : dir_({{"COM1", pty_.SlavePath()},
              {"COM2", "/nonexistent/tty-marsolt-2"},
              {"COM3", "/nonexistent/tty-marsolt-3"},
              {"COM4", "/nonexistent/tty-marsolt-4"}}) {}
  ~HWPortMap() override { HWPort_SetMap(0xFFFFFFFFu); }

  PtyPair pty_;
  ScratchProgramDir dir_;
};

TEST_F(HWPortMap, TheProbeFreesOnlyThePortsThatOpen) {
  HWPort_Init(4);
  EXPECT_EQ(HWPort_Available(1), 1);
  for (int n : {0, 2, 3, 4, 5, 31, 32, -1}) EXPECT_EQ(HWPort_Available(n), 0) << n;
  uint32_t map = 0;
  EXPECT_EQ(HWPort_GetMap(&map), SUCCESS);
  EXPECT_EQ(map, 0xFFFFFFFDu);
  // The probe closes what it opened.
  EXPECT_EQ(GetInQLen(1), RS232_ERR_PORT_NOT_OPEN);
}

TEST_F(HWPortMap, AProbeOfFewerPortsLeavesTheRestSet) {
  HWPort_Init(0);
  EXPECT_EQ(HWPort_Available(1), 0);
  uint32_t map = 0;
  HWPort_GetMap(&map);
  EXPECT_EQ(map, 0xFFFFFFFFu);
}

TEST_F(HWPortMap, ReserveAndRelease) {
  HWPort_Init(4);
  EXPECT_EQ(HWPort_Reserve(1), SUCCESS);
  EXPECT_EQ(HWPort_Available(1), 0);
  EXPECT_EQ(HWPort_Reserve(1), ERR_PORT_IN_USE);
  EXPECT_EQ(HWPort_Release(1), SUCCESS);
  EXPECT_EQ(HWPort_Available(1), 1);
  EXPECT_EQ(HWPort_Release(1), ERR_PORT_NOT_IN_USE);
  // An absent port counts as taken.
  EXPECT_EQ(HWPort_Reserve(2), ERR_PORT_IN_USE);
}

TEST_F(HWPortMap, OnlyPortsOneToFourCanBeReleased) {
  // Bit 0 and the bits above port 4 stand for no port: releasing them would offer a port that is not
  // there.
  for (int n : {0, 5, 31, -1}) {
    HWPort_SetMap(0xFFFFFFFFu);
    EXPECT_EQ(HWPort_Release(n), ERR_BAD_PORT_NUMBER) << n;
    uint32_t map = 0;
    HWPort_GetMap(&map);
    EXPECT_EQ(map, 0xFFFFFFFFu) << n;
    EXPECT_EQ(HWPort_Available(n), 0) << n;
  }
  HWPort_SetMap(0xFFFFFFFFu);
  EXPECT_EQ(HWPort_Release(4), SUCCESS);
  EXPECT_EQ(HWPort_Available(4), 1);
}

TEST_F(HWPortMap, SetMapReplacesTheWord) {
  EXPECT_EQ(HWPort_SetMap(0x14u), SUCCESS);  // ports 2 and 4 taken
  EXPECT_EQ(HWPort_Available(1), 1);
  EXPECT_EQ(HWPort_Available(2), 0);
  EXPECT_EQ(HWPort_Available(3), 1);
  EXPECT_EQ(HWPort_Available(4), 0);
  uint32_t map = 0;
  HWPort_GetMap(&map);
  EXPECT_EQ(map, 0x14u);
  // Numbers beyond the word have no bit to free.
  EXPECT_EQ(HWPort_Available(40), 0);
  EXPECT_EQ(HWPort_Reserve(40), ERR_PORT_IN_USE);
  EXPECT_EQ(HWPort_Release(40), ERR_BAD_PORT_NUMBER);
}

}  // namespace
