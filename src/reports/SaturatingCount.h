#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace lwb {

// Counts in the report models are 32-bit. A study whose interval records already hold the largest
// count (a volume step saturates on a tiny axle factor) must not wrap when lanes, intervals or days
// are summed: sums stop at the 32-bit limits instead.
inline int32_t ClampCount(int64_t n) {
  return static_cast<int32_t>(std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

inline void AddSaturated(int32_t& sum, int64_t n) { sum = ClampCount(static_cast<int64_t>(sum) + n); }

}  // namespace lwb
