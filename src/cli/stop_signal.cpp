#include "cli/stop_signal.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t stopRequested = 0;

void OnStop(int) { stopRequested = 1; }
}  // namespace

void InstallStopSignals() {
  struct sigaction action = {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() { return stopRequested != 0; }
