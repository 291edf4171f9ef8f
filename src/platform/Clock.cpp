/*
 * Gives the process one shared clock: milliseconds counted from its first use, sleeping, and local
 * wall time.
 */
#include "platform/Clock.h"

#include <thread>

namespace lwb::platform {

namespace {

class SteadyClock : public Clock {
 public:
  uint64_t Milliseconds() const override {
    const auto since = std::chrono::steady_clock::now() - start_;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }
  void Sleep(uint64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::tm LocalNow() const override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, so concurrent callers share no result buffer.
    localtime_r(&now, &local);
    return local;
  }

 private:
  // Set when SystemClock first builds its static, so Milliseconds counts from that first call.
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

Clock& SystemClock() {
  static SteadyClock clock;
  return clock;
}

}  // namespace lwb::platform
