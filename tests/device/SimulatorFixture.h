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
#include "device/SimulatorProcess.h"
#include "study/DeviceData.h"

namespace lwb::testing {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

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
