// The boot loader's own small protocol: check, read information, write one block, run.
// Commands are ">" and a letter; numbers go little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/Transport.h"
#include "platform/Clock.h"

namespace lwb {

// Byte 2 of the ">I" reply while the boot loader runs (byte 3 is the loader's model code).
inline constexpr uint8_t kBootLoaderMark = 0x1E;

class BootstrapProtocol {
 public:
  explicit BootstrapProtocol(platform::Clock& clock = platform::SystemClock()) : clock_(clock) {}

  void SetPort(Transport* port) { port_ = port; }
  Transport* Port() const { return port_; }

  int Purge();
  // ">C": 0 acknowledged; 1 no reply; 2 another reply; -2 short write.
  int Check();
  // ">I": four bytes of information (copied when `info` is not null): 0; 1 fewer than four; -2 short write.
  int ReadInfo(uint8_t* info);
  // ">W": the block at `start`, all `size` bytes of it, then their 16-bit sum.
  // 0 written; -1..-4 a short write of the command, the address, the block or the sum; 4 no first
  // acknowledgement within 1000 ms, 1 another first reply; 2 the closing reply is not three bytes,
  // 3 it does not start with ACK.
  int WriteBlock(uint16_t start, const uint8_t* block, size_t size);
  // ">R": 0 acknowledged; 1 no reply within 1000 ms; 2 another reply; -1 short write.
  int Run();

 private:
  bool Send(const uint8_t* bytes, size_t count);
  // Reads until `count` bytes are in or a read returns after `ms` since the wait began.
  size_t Collect(uint8_t* buffer, size_t count, uint64_t ms);

  platform::Clock& clock_;
  Transport* port_ = nullptr;
};

}  // namespace lwb
