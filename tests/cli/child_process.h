// Running marsolt-cli (or any program) as a child process from the tests: its standard output and
// standard error are captured into strings, its exit code is returned. A background child can be sent
// a signal and waited for.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ProcessResult {
  // The exit status; 128 + the signal number when a signal ended the child; -1 when it could not be
  // started or had to be killed after the time allowed.
  int exitCode = -1;
  std::string out;
  std::string err;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  // A child still running is killed and reaped.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts args[0] with the arguments that follow it, in `workingDir` when one is given; false when
  // the program could not be started.
  bool Start(const std::vector<std::string>& args, const std::string& workingDir = "");
  bool Running() const { return pid_ > 0; }
  // Sends `signal` to the child; false when it is not running.
  bool Signal(int signal);
  // Collects the child's output until it ends and returns its result. A child that has not ended
  // after `timeoutSeconds` is killed and reported with exit code -1.
  ProcessResult Wait(double timeoutSeconds = 60.0);

 private:
  void Drain(int timeoutMs);

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string out_;
  std::string err_;
};

// Runs a program to its end (at most `timeoutSeconds`).
ProcessResult RunProcess(const std::vector<std::string>& args, double timeoutSeconds = 60.0,
                         const std::string& workingDir = "");
