// The counter simulator as a child process, for tests and benchmarks alike.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace lwb::testing {

// The simulator program: the one the build names, or else the one built beside this test
// (<build>/tests/<folder>/<test>).
inline std::string SimulatorProgram() {
#ifdef LWB_SIMULATOR
  return LWB_SIMULATOR;
#else
  namespace fs = std::filesystem;
  return (fs::canonical("/proc/self/exe").parent_path().parent_path().parent_path() /
          "tools/countersim/lwb-counter-sim")
      .string();
#endif
}

// One simulator process; its first output line is the device to open. It ends with this process even
// when this process dies, so no simulator or pseudo-terminal outlives a run.
class Simulator {
 public:
  explicit Simulator(std::vector<std::string> args) {
    std::string program = SimulatorProgram();
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls between fork and exec.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      dup2(out[1], 1);
      execve(program.c_str(), argv.data(), environ);
      _exit(127);
    }
    close(out[1]);
    char c;
    while (pid_ > 0 && read(out[0], &c, 1) == 1 && c != '\n') device_ += c;
    close(out[0]);
  }
  ~Simulator() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Device() const { return device_; }

 private:
  pid_t pid_ = -1;
  std::string device_;
};

}  // namespace lwb::testing
