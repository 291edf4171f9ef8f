// The counter simulator for device tests: one simulator process on a pseudo-terminal, the serial
// port opened on it, and both protocols over that port.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "device/NewKMXProtocol.h"
#include "device/OldKMXProtocol.h"
#include "device/SerialPort.h"
#include "study/DeviceData.h"

extern char** environ;

namespace lwb::testing {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// One simulator process; its first output line is the device to open. It ends with this test process
// even when the test dies, so no simulator or pseudo-terminal outlives a run.
class Simulator {
 public:
  explicit Simulator(std::vector<std::string> args) {
    // The simulator is built beside this test: <build>/tests/device/test_device.
    std::string program = (fs::canonical("/proc/self/exe").parent_path().parent_path().parent_path() /
                           "tools/countersim/lwb-counter-sim")
                              .string();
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

// Read time-outs wide enough that a reply is never missed on a busy machine. Tests of the counter's own
// time-outs, and of faults where nothing comes back, keep the port's standard ones.
inline PortTimeouts Patient() {
  PortTimeouts t;
  t.readInterval = 600;
  t.readTotalConstant = 600;
  return t;
}

// A simulator, the port opened on it, and both protocols over that port.
struct Bench {
  Simulator sim;
  SerialPort port;
  DeviceData unit;
  DeviceData config;
  NewKMXProtocol newer;
  OldKMXProtocol older;
  explicit Bench(std::vector<std::string> args, bool patient = true) : sim(std::move(args)) {
    EXPECT_FALSE(sim.Device().empty());
    EXPECT_EQ(port.Open(sim.Device()), 0);
    if (patient) port.SetTimeouts(Patient());
    newer.Init(&unit, &config, &port);
    older.Init(&unit, &config, &port);
  }
};

inline fs::path TempFile(const std::string& name);

// Writes bytes to a temporary file and gives its path.
inline fs::path WriteTemp(const std::string& name, const Bytes& bytes) {
  fs::path file = TempFile(name);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file;
}

inline fs::path TempFile(const std::string& name) {
  return fs::temp_directory_path() / ("lwb-sim-" + std::to_string(getpid()) + "-" + name);
}

// Memory with every byte value, the ones a line discipline would eat first.
inline Bytes TrickyImage(size_t size) {
  Bytes image(size);
  std::mt19937 rng(3);
  for (auto& b : image) b = static_cast<uint8_t>(rng());
  const uint8_t tricky[] = {0x00, 0x0D, 0x0A, 0x11, 0x13, 0xFF, 0x7F, 0x03, 0x1C, 0x15};
  for (size_t i = 0; i < size; i += 3) image[i] = tricky[(i / 3) % sizeof tricky];
  return image;
}

inline long ElapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
          .count());
}

}  // namespace lwb::testing
