// Shared pieces of the counter simulator: bytes, control codes, the clock and the exit on a bad start.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace countersim {

using Bytes = std::vector<uint8_t>;
using SteadyClock = std::chrono::steady_clock;

constexpr uint8_t kAck = 0x06, kNak = 0x15, kCan = 0x18, kEsc = 0x1B;

// Milliseconds on the steady clock.
uint64_t NowMs();
// Nanoseconds on the steady clock, and a sleep until such a time.
uint64_t NowNs();
void SleepUntilNs(uint64_t ns);
// Prints the message and ends the simulator with exit code 2 (bad options, unusable files).
[[noreturn]] void Fail(const std::string& message);
// Appends a 16-bit value, low byte first.
void Put16(Bytes& b, unsigned v);

}  // namespace countersim
