/*
 * Runs a program with its standard output and standard error captured through pipes. Start forks,
 * executes the program and learns through a third pipe whether that worked; Wait calls Drain until
 * both streams end or the deadline passes, then reaps the child and hands over the text. A pid_
 * above zero marks a child not yet reaped, and a descriptor of -1 a closed stream.
 */
#include "cli/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Rounded down and cut off at 0, because poll takes a negative timeout as no limit at all.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  CloseFd(outFd_);
  CloseFd(errFd_);
}

bool ChildProcess::Start(const std::vector<std::string>& args, const std::string& workingDir) {
  if (args.empty() || pid_ > 0) return false;
  int out[2], err[2], exec[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return false;
  }
  // Closed by a successful exec; carries errno when exec fails, so that Start can tell.
  if (::pipe2(exec, O_CLOEXEC) != 0) {
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    return false;
  }
  // Built before the fork to keep allocation out of the child; the pointers borrow from args.
  // execv does not search PATH, so args[0] has to be a path.
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // The test runner may ignore or block signals; the child starts with the defaults.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // A failed chdir skips execv, and its errno reaches the parent the same way as that of a
    // failed exec.
    if (workingDir.empty() || ::chdir(workingDir.c_str()) == 0) ::execv(argv[0], argv.data());
    int code = errno;
    (void)!::write(exec[1], &code, sizeof code);
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  ::close(exec[1]);
  if (pid < 0) {
    for (int fd : {out[0], err[0], exec[0]}) ::close(fd);
    return false;
  }
  int code = 0;
  ssize_t n;
  // Blocks until exec closes the last write end (0 bytes) or an errno arrives; with the parent's
  // own copy still open, the end would not be seen.
  do {
    n = ::read(exec[0], &code, sizeof code);
  } while (n < 0 && errno == EINTR);
  ::close(exec[0]);
  pid_ = pid;
  outFd_ = out[0];
  errFd_ = err[0];
  out_.clear();
  err_.clear();
  if (n > 0) {
    // Reaps the child that left with 127 and resets the fields, so that Start can be called again.
    Wait(5.0);
    return false;
  }
  return true;
}

bool ChildProcess::Signal(int signal) { return pid_ > 0 && ::kill(pid_, signal) == 0; }

void ChildProcess::Drain(int timeoutMs) {
  struct pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  int ready = ::poll(fds, 2, timeoutMs);
  if (ready <= 0) return;
  for (int i = 0; i < 2; ++i) {
    // poll skips negative descriptors, so a closed stream can stay in the array.
    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
    int& fd = i == 0 ? outFd_ : errFd_;
    std::string& text = i == 0 ? out_ : err_;
    char buffer[65536];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      CloseFd(fd);
    }
  }
}

ProcessResult ChildProcess::Wait(double timeoutSeconds) {
  ProcessResult result;
  if (pid_ <= 0) return result;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long long>(timeoutSeconds * 1000.0));
  while ((outFd_ >= 0 || errFd_ >= 0) && MillisecondsUntil(deadline) > 0) Drain(MillisecondsUntil(deadline));

  int status = 0;
  // A child can close its streams before it exits, so its exit is polled for separately, every 10
  // ms.
  pid_t done = 0;
  while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && MillisecondsUntil(deadline) > 0) ::usleep(10000);
  if (done == pid_) {
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    // A child ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
  } else {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  CloseFd(outFd_);
  CloseFd(errFd_);
  result.out = std::move(out_);
  result.err = std::move(err_);
  out_.clear();
  err_.clear();
  return result;
}

ProcessResult RunProcess(const std::vector<std::string>& args, double timeoutSeconds, const std::string& workingDir) {
  ChildProcess child;
  if (!child.Start(args, workingDir)) return {};
  return child.Wait(timeoutSeconds);
}
