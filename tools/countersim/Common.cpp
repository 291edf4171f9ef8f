/*
 * Steady-clock readings in milliseconds and nanoseconds, an absolute sleep on that same clock, a
 * fatal exit with code 2, and the low-byte-first 16-bit append that the reply builders use.
 */
#include "Common.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace countersim {

uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count());
}

uint64_t NowNs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count());
}

void SleepUntilNs(uint64_t ns) {
  // The argument counts from the steady clock's epoch, so NowNs() plus a delay gives a wake time.
  std::this_thread::sleep_until(SteadyClock::time_point(std::chrono::nanoseconds(ns)));
}

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "lwb-counter-sim: %s\n", message.c_str());
  std::exit(2);
}

void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

}  // namespace countersim
