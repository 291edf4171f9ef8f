#include "Common.h"

#include <cstdio>
#include <cstdlib>

namespace countersim {

uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count());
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
