// A serial port of the machine (or a pseudo-terminal) in raw 8N1 mode, opened exclusively.
// Reads and writes keep the counter link's time-outs: poll() waits exactly as long as those allow, and
// a write returns once its bytes have left the port (or its time-out has passed).
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

#include "device/Transport.h"

namespace lwb {

class PortList;

class SerialPort : public Transport {
 public:
  SerialPort() = default;
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens a device path: exclusive, raw, the link time-outs set, the fastest of 921600, 460800 and
  // 230400 that the port accepts noted (else 115200), then 115200 set and both buffers purged.
  // 0 opened; 1 the port cannot be opened or configured (nothing stays open).
  int Open(const std::string& device);
  // Opens the port of the given number of a port list: -1 for a number below 1, 1 when the list has no
  // such port or it cannot be opened, else 0.
  int Open(int number, const PortList& ports);
  // Puts back the settings the port had before it was opened and closes it. 0 closed; 1 none was open.
  int Close();

  const std::string& Device() const { return device_; }
  // Fastest rate the port accepted when it was opened (115200 when none of the faster ones).
  uint32_t FastestRate() const { return fastestRate_; }

  bool IsOpen() const override { return fd_ >= 0; }
  int SetRate(uint32_t baud) override;
  uint32_t Rate() const override { return rate_; }
  bool SetTimeouts(const PortTimeouts& timeouts) override;
  PortTimeouts Timeouts() const override { return timeouts_; }
  size_t Read(uint8_t* buffer, size_t count) override;
  size_t Write(const uint8_t* buffer, size_t count) override;
  bool Purge() override;

  // The termios speed constant of a rate, or 0 when the platform has none.
  static speed_t SpeedConstant(uint32_t baud);

 private:
  int fd_ = -1;
  std::string device_;
  uint32_t rate_ = 0;
  uint32_t fastestRate_ = 0;
  PortTimeouts timeouts_;
  termios saved_{};
  bool undrained_ = false;  // the last write gave up with bytes still queued
};

}  // namespace lwb
