/*
 * Runs the numbered-port serial calls against a pseudo-terminal, with the test playing the
 * instrument at the far end. The fixture maps COM1 to that terminal and COM2 to a path that does
 * not exist, and leaves ports 3 and 4 at their defaults. A typical test opens COM1, sends bytes
 * from the far end, waits until the input queue reports them and then reads them back. Open ports
 * are addressed by number alone, so the fixture closes them after each test.
 */
#include "platform/serial.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/status.h"
#include "pty_pair.h"

namespace {

class SerialLine : public ::testing::Test {
 protected:
  SerialLine()
      : dir_({{"COM1", pty_.SlavePath()}, {"COM2", "/nonexistent/tty-marsolt"}}) {}
  ~SerialLine() override {
    // Closes all four numbers without knowing which a test opened; a port that is not open merely
    // returns an error, ignored here.
    for (int port = 1; port <= 4; ++port) CloseCom(port);
  }

  // Opens COM1 as the system does: no device name, 8N1, 4096-byte queues.
  int OpenFirst(long baud = 19200) { return OpenComConfig(1, "", baud, 0, 8, 1, 4096, 4096); }

  // Must stay declared before dir_, whose initializer asks it for the slave path.
  PtyPair pty_;
  ScratchProgramDir dir_;
};

TEST_F(SerialLine, PortNumbersMapThroughTheStartupSettings) {
  EXPECT_EQ(ComDevicePath(1), pty_.SlavePath());
  EXPECT_EQ(ComDevicePath(2), "/nonexistent/tty-marsolt");
  EXPECT_EQ(ComDevicePath(3), "/dev/ttyS2");
  EXPECT_EQ(ComDevicePath(4), "/dev/ttyS3");

  SetComDevicePath(3, "/tmp/elsewhere");
  EXPECT_EQ(ComDevicePath(3), "/tmp/elsewhere");
  // An empty path drops the override, and port 3 is again the system's device numbered one lower,
  // ttyS2.
  SetComDevicePath(3, "");
  EXPECT_EQ(ComDevicePath(3), "/dev/ttyS2");
}

TEST_F(SerialLine, PortNumbersOutsideOneToFourAreInvalid) {
  for (int port : {0, 5, -1}) {
    EXPECT_EQ(OpenComConfig(port, "", 9600, 0, 8, 1, 4096, 4096), RS232_ERR_INVALID_PORT) << port;
    EXPECT_EQ(GetInQLen(port), RS232_ERR_INVALID_PORT) << port;
    EXPECT_EQ(ComRdByte(port), RS232_ERR_INVALID_PORT) << port;
  }
}

TEST_F(SerialLine, OperationsOnAPortNotOpenFail) {
  char buffer[4];
  EXPECT_EQ(CloseCom(3), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(FlushInQ(3), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(FlushOutQ(3), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(GetInQLen(3), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(ComRd(3, buffer, 4), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(ComRdTerm(3, buffer, 4, 10), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(ComWrt(3, "x", 1), RS232_ERR_PORT_NOT_OPEN);
  EXPECT_EQ(SetComTime(3, 1.0), RS232_ERR_PORT_NOT_OPEN);
}

TEST_F(SerialLine, BadLineSettingsAreRefused) {
  const struct {
    long baud;
    int parity, dataBits, stopBits, inQ, outQ;
    int expected;
  } cases[] = {
      {0, 0, 8, 1, 4096, 4096, RS232_ERR_INVALID_BAUD},
      {9600, 5, 8, 1, 4096, 4096, RS232_ERR_INVALID_PARITY},
      {9600, 0, 9, 1, 4096, 4096, RS232_ERR_INVALID_DATA_BITS},
      {9600, 0, 8, 3, 4096, 4096, RS232_ERR_INVALID_STOP_BITS},
      {9600, 0, 8, 1, -1, 4096, RS232_ERR_INPUT_QUEUE_SIZE},
      {9600, 0, 8, 1, 4096, -1, RS232_ERR_OUTPUT_QUEUE_SIZE},
  };
  // Each row spoils one setting and keeps the others valid, so the code returned names the setting
  // at fault.
  for (const auto& test : cases) {
    EXPECT_EQ(OpenComConfig(1, "", test.baud, test.parity, test.dataBits, test.stopBits, test.inQ, test.outQ),
              test.expected);
  }
  EXPECT_EQ(GetInQLen(1), RS232_ERR_PORT_NOT_OPEN);
}

TEST_F(SerialLine, ADeviceThatCannotBeOpenedGivesCantOpenPort) {
  // The settings are valid here, so the failure comes from the device itself, and the port stays
  // closed.
  EXPECT_EQ(OpenComConfig(2, "", 9600, 0, 8, 1, 4096, 4096), RS232_ERR_CANT_OPEN_PORT);
  EXPECT_EQ(GetInQLen(2), RS232_ERR_PORT_NOT_OPEN);
}

TEST_F(SerialLine, AnExplicitDeviceNameWinsOverTheMapping) {
  // Port 2 is mapped to a path that cannot be opened, so success shows that the name given was
  // used.
  ASSERT_EQ(OpenComConfig(2, pty_.SlavePath().c_str(), 9600, 0, 8, 1, 4096, 4096), 0);
  pty_.Send("hi");
  char buffer[2];
  EXPECT_EQ(ComRd(2, buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "hi");
}

TEST_F(SerialLine, BytesTravelBothWays) {
  ASSERT_EQ(OpenFirst(), 0);
  EXPECT_EQ(ComWrt(1, "to meter", 8), 8);
  EXPECT_EQ(pty_.Receive(8), "to meter");

  pty_.Send("from meter");
  // Waits for all ten bytes, since the counts below depend on it: 4 read leave 6, one blank leaves
  // 5, and the last read leaves 0.
  EXPECT_EQ(WaitForBytes([] { return GetInQLen(1); }, 10), 10);
  char buffer[16] = {};
  EXPECT_EQ(ComRd(1, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "from");
  EXPECT_EQ(GetInQLen(1), 6);
  EXPECT_EQ(ComRdByte(1), ' ');
  EXPECT_EQ(ComRd(1, buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "meter");
  EXPECT_EQ(GetInQLen(1), 0);
}

TEST_F(SerialLine, ComRdByteDeliversBytesAbove127AsUnsigned) {
  ASSERT_EQ(OpenFirst(), 0);
  // The length is given because the third byte is NUL. Sign extension would turn 0xFF into -1
  // instead of 255.
  pty_.Send(std::string("\xff\x80\x00", 3));
  EXPECT_EQ(ComRdByte(1), 255);
  EXPECT_EQ(ComRdByte(1), 128);
  EXPECT_EQ(ComRdByte(1), 0);
}

TEST_F(SerialLine, ReadsWaitAtMostTheTimeOut) {
  ASSERT_EQ(OpenFirst(), 0);
  ASSERT_EQ(SetComTime(1, 0.2), 0);
  EXPECT_EQ(ComRdByte(1), RS232_ERR_TIMEOUT);

  // A read that times out delivers what came.
  pty_.Send("abc");
  char buffer[8] = {};
  // Five bytes are asked for and three come: the time-out yields the count, not an error. Only a
  // read that got nothing, as above, reports RS232_ERR_TIMEOUT.
  EXPECT_EQ(ComRd(1, buffer, 5), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");

  pty_.Send("partial");
  // No terminator comes and seven bytes do not fill the count of eight, so the time-out ends this
  // read too.
  EXPECT_EQ(ComRdTerm(1, buffer, 8, '\n'), 7);
  EXPECT_EQ(std::string(buffer, 7), "partial");

  EXPECT_EQ(SetComTime(1, -1.0), RS232_ERR_INVALID_PARAMETER);
}

TEST_F(SerialLine, ComRdTermStopsAtTheTerminatorOrTheCount) {
  ASSERT_EQ(OpenFirst(), 0);
  pty_.Send("one\ntwo-three\n");
  char buffer[16] = {};
  // The terminator is taken off the queue but is neither counted nor stored, so the next read
  // starts at "two".
  EXPECT_EQ(ComRdTerm(1, buffer, 16, '\n'), 3);
  EXPECT_EQ(std::string(buffer, 3), "one");
  // The count is reached first: the rest, terminator included, stays queued.
  EXPECT_EQ(ComRdTerm(1, buffer, 3, '\n'), 3);
  EXPECT_EQ(std::string(buffer, 3), "two");
  EXPECT_EQ(ComRdTerm(1, buffer, 16, '\n'), 6);
  EXPECT_EQ(std::string(buffer, 6), "-three");
  EXPECT_EQ(GetInQLen(1), 0);
}

TEST_F(SerialLine, TheInputQueueReportsAtMostItsSizeAndLosesNothing) {
  ASSERT_EQ(OpenFirst(), 0);
  std::string sent;
  // The sequence goes 904 bytes past the 4096-byte queue; the running alphabet lets a lost or
  // swapped byte show up in the comparison.
  for (int i = 0; i < 5000; ++i) sent += static_cast<char>('a' + i % 26);
  pty_.Send(sent);
  EXPECT_EQ(WaitForBytes([] { return GetInQLen(1); }, 4096), 4096);
  EXPECT_EQ(GetInQLen(1), 4096);

  std::string received(5000, '\0');
  // One read larger than the queue still gets everything, including the bytes the queue length did
  // not report.
  EXPECT_EQ(ComRd(1, received.data(), 5000), 5000);
  EXPECT_EQ(received, sent);
}

TEST_F(SerialLine, FlushInQEmptiesTheQueue) {
  ASSERT_EQ(OpenFirst(), 0);
  pty_.Send("stale bytes");
  // The stale bytes must have arrived before the flush, or they could turn up after it and be read
  // as "fresh".
  ASSERT_EQ(WaitForBytes([] { return GetInQLen(1); }, 11), 11);
  EXPECT_EQ(FlushInQ(1), 0);
  EXPECT_EQ(GetInQLen(1), 0);
  EXPECT_EQ(FlushOutQ(1), 0);
  pty_.Send("fresh");
  char buffer[5];
  EXPECT_EQ(ComRd(1, buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "fresh");
}

TEST_F(SerialLine, ReopeningAnOpenPortStartsItAfresh) {
  ASSERT_EQ(OpenFirst(9600), 0);
  // Opened again with no close between. One CloseCom then suffices, and the second finds the port
  // not open.
  ASSERT_EQ(OpenFirst(115200), 0);
  pty_.Send("ok");
  char buffer[2];
  EXPECT_EQ(ComRd(1, buffer, 2), 2);
  EXPECT_EQ(CloseCom(1), 0);
  EXPECT_EQ(CloseCom(1), RS232_ERR_PORT_NOT_OPEN);
}

TEST_F(SerialLine, AFarEndThatHangsUpIsAnIoErrorNotATimeOut) {
  ASSERT_EQ(OpenFirst(), 0);
  // With so long a time-out, a hang-up taken for mere silence would stall the read and then return
  // the wrong code.
  ASSERT_EQ(SetComTime(1, 30.0), 0);
  pty_.Send("x");
  ASSERT_EQ(WaitForBytes([] { return GetInQLen(1); }, 1), 1);
  pty_.CloseMaster();
  // What was queued before the hang-up is still delivered.
  EXPECT_EQ(ComRdByte(1), 'x');
  EXPECT_EQ(ComRdByte(1), RS232_ERR_GENERAL_IO);
  EXPECT_EQ(GetInQLen(1), RS232_ERR_GENERAL_IO);
}

// Where an event loop runs, Qt reads the line by itself; a line that nobody reads keeps only its
// newest bytes rather than growing without end.
TEST_F(SerialLine, UnderAnEventLoopAnUnreadLineKeepsOnlyItsNewestBytes) {
  // QCoreApplication keeps references to argc and argv, so they have to outlive it.
  int argc = 1;
  char program[] = "serial_test";
  char* argv[] = {program, nullptr};
  QCoreApplication app(argc, argv);
  ASSERT_EQ(OpenFirst(), 0);

  std::string sent(1 << 20, '\0');
  // The pattern repeats every 251 bytes, so a stretch displaced by a power of two would not match.
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i % 251);
  std::size_t done = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Sending alternates with event processing, because the line takes only part of the data at a
  // time and Qt has to drain it. The deadline ends the loop if it stalls.
  while (done < sent.size() && std::chrono::steady_clock::now() < deadline) {
    done += pty_.SendSome(sent.data() + done, sent.size() - done);
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(done, sent.size());

  ASSERT_EQ(SetComTime(1, 0.5), 0);
  std::string received(sent.size(), '\0');
  // Asks for the full megabyte; the time-out ends the read with whatever was kept.
  const int result = ComRd(1, received.data(), static_cast<int>(sent.size()));
  ASSERT_GT(result, 0);
  const std::size_t got = static_cast<std::size_t>(result);
  EXPECT_LT(got, sent.size() / 4);
  // What is left is the newest stretch of the stream, without gaps.
  EXPECT_EQ(received.substr(0, got), sent.substr(sent.size() - got));
  // Closed here because app is destroyed at the end of this body, before the fixture's destructor
  // runs.
  EXPECT_EQ(CloseCom(1), 0);
}

}  // namespace
