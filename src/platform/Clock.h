// Millisecond clock for time-outs and a wall clock for "now"; both replaceable in tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace lwb::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds from an arbitrary start, never going backwards (steady).
  virtual uint64_t Milliseconds() const = 0;
  // Blocks for the given number of milliseconds (a fake clock advances instead).
  virtual void Sleep(uint64_t ms) = 0;
  // Current local civil time, whole seconds, as broken-down parts.
  virtual std::tm LocalNow() const = 0;
};

// The steady clock of the machine.
Clock& SystemClock();

// A clock that only moves when told to; Sleep advances it.
class FakeClock : public Clock {
 public:
  uint64_t Milliseconds() const override { return now_; }
  void Sleep(uint64_t ms) override { now_ += ms; }
  std::tm LocalNow() const override { return local_; }
  void Advance(uint64_t ms) { now_ += ms; }
  void SetLocalNow(const std::tm& t) { local_ = t; }

 private:
  uint64_t now_ = 0;
  std::tm local_{};
};

}  // namespace lwb::platform
