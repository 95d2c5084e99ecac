// Test helpers for the serial line: a real pseudo-terminal pair whose slave stands in for a serial
// port (the test plays the meter on the master side), and a scratch program directory whose startup
// settings map port names to device paths.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/system.h"
#include "test_files_util.h"

class PtyPair {
 public:
  PtyPair() {
    struct termios raw {};
    cfmakeraw(&raw);
    char name[256] = {};
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
      ADD_FAILURE() << "openpty failed";
      master_ = slave_ = -1;
    }
    slavePath_ = name;
    // Programs the test starts must not hold the line open: the far end's hang-up would not reach them.
    for (int fd : {master_, slave_}) {
      if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  ~PtyPair() {
    CloseMaster();
    if (slave_ >= 0) close(slave_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // The device path a serial port opens.
  const std::string& SlavePath() const { return slavePath_; }

  // Bytes the "meter" sends.
  void Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      ASSERT_GT(n, 0) << "write to the pseudo-terminal master failed";
      done += static_cast<std::size_t>(n);
    }
  }

  // Sends as much of `bytes` as the pseudo-terminal takes without waiting; returns how much that was.
  std::size_t SendSome(const char* bytes, std::size_t count) {
    int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    ssize_t n = write(master_, bytes, count);
    fcntl(master_, F_SETFL, flags);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }

  // What the port sent: `count` bytes, or fewer when nothing more came for a few seconds.
  std::string Receive(std::size_t count) {
    std::string got;
    while (got.size() < count) {
      struct pollfd ready = {master_, POLLIN, 0};
      if (poll(&ready, 1, 5000) <= 0) break;
      char buffer[512];
      ssize_t n = read(master_, buffer, std::min(sizeof buffer, count - got.size()));
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  // Whether bytes sent have reached the slave's input (waits a few seconds for them).
  bool SlaveHasInput() {
    struct pollfd ready = {slave_, POLLIN, 0};
    return poll(&ready, 1, 5000) > 0 && (ready.revents & POLLIN) != 0;
  }

  // The far end hangs up.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

// A scratch program directory with its own startup settings file; it becomes the program's directory
// for the lifetime of the object.
class ScratchProgramDir {
 public:
  explicit ScratchProgramDir(const std::map<std::string, std::string>& ports = {}) {
    std::ofstream ini(dir_ / "Marsolt.ini");
    ini << "[Ports]\n";
    for (const auto& [key, path] : ports) ini << key << "=" << path << "\n";
    ini.close();
    SetProjectDir(dir_.string());
  }
  ~ScratchProgramDir() { SetProjectDir(""); }
  ScratchProgramDir(const ScratchProgramDir&) = delete;
  ScratchProgramDir& operator=(const ScratchProgramDir&) = delete;

  const std::filesystem::path& Path() const { return dir_; }

 private:
  test_files::ScratchDir scratch_{"marsolt-ports-"};
  const std::filesystem::path dir_ = scratch_.path();
};

// Waits (up to a few seconds) until `available()` reports at least `count` bytes and returns its
// last answer: bytes written to the master reach the slave's queue a moment later.
template <typename Query>
int WaitForBytes(Query available, int count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int now = available();
  while (now >= 0 && now < count && std::chrono::steady_clock::now() < deadline) {
    usleep(1000);
    now = available();
  }
  return now;
}
