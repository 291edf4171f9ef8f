// The byte link under every device protocol: a real serial port, a pseudo-terminal or an in-memory
// script. Protocols see only this interface, so each of them runs unchanged over all three.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lwb {

// Read and write time-outs in milliseconds, with the meaning a counter link has always had:
// a read returns when `readInterval` passes between two bytes (once the first byte is in), or after
// `readTotalConstant` + `readTotalMultiplier` per requested byte in all; a write gives up after
// `writeTotalConstant` + `writeTotalMultiplier` per byte.
struct PortTimeouts {
  uint32_t readInterval = 200;
  uint32_t readTotalMultiplier = 1;
  uint32_t readTotalConstant = 200;
  uint32_t writeTotalMultiplier = 10;
  uint32_t writeTotalConstant = 250;
};

// Results of Transport::SetRate.
enum SetRateResult : int {
  kRateSet = 0,
  kRateStateUnreadable = 1,  // the port's settings cannot be read
  kRateNotConvertible = 2,   // no such rate on this platform
  kRateNotAccepted = 3,      // the port refused the rate, or reads back another one
};

class Transport {
 public:
  virtual ~Transport() = default;

  virtual bool IsOpen() const = 0;
  // Sets the line rate (8 data bits, no parity, 1 stop bit); one of SetRateResult.
  virtual int SetRate(uint32_t baud) = 0;
  virtual uint32_t Rate() const = 0;
  virtual bool SetTimeouts(const PortTimeouts& timeouts) = 0;
  virtual PortTimeouts Timeouts() const = 0;
  // Blocks until `count` bytes arrived or a time-out ended the read; returns the bytes read.
  virtual size_t Read(uint8_t* buffer, size_t count) = 0;
  // Blocks until every byte went out or the write time-out passed; returns the bytes written.
  virtual size_t Write(const uint8_t* buffer, size_t count) = 0;
  // Drops whatever waits in both directions.
  virtual bool Purge() = 0;
};

}  // namespace lwb
