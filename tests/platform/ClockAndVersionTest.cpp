/*
 * Checks the shared system clock and the FakeClock used in tests, and that the version text agrees
 * with its numeric parts.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/Clock.h"
#include "platform/Version.h"

namespace lwb::platform {
namespace {

// The 20 ms sleep must move Milliseconds on by at least 20. SystemClock hands back the same object
// on every call.
TEST(Clock, SystemClockIsSteadyAndLocalTimeIsNow) {
  Clock& clock = SystemClock();
  const uint64_t start = clock.Milliseconds();
  clock.Sleep(20);
  const uint64_t later = clock.Milliseconds();
  EXPECT_GE(later - start, 20u);
  EXPECT_EQ(&SystemClock(), &clock);

  const std::tm now = clock.LocalNow();
  EXPECT_GE(now.tm_year + 1900, 2024);
  EXPECT_GE(now.tm_mon, 0);
  EXPECT_LE(now.tm_mon, 11);
  EXPECT_GE(now.tm_mday, 1);

  // Sleep and Advance both move the fake time forward without waiting: 1500 + 2 = 1502.
  FakeClock fake;
  fake.Sleep(1500);
  fake.Advance(2);
  EXPECT_EQ(fake.Milliseconds(), 1502u);
}

TEST(Version, TextMatchesItsNumbers) {
  char expected[64];
  std::snprintf(expected, sizeof expected, "%u.%u.%u.%u", version::kMajor, version::kMinor, version::kRelease,
                version::kBuild);
  EXPECT_EQ(std::string(version::kText), expected);
  // kIsBeta is only read here, which checks that it exists as a bool.
  const bool beta = version::kIsBeta;
  (void)beta;
}

}  // namespace
}  // namespace lwb::platform
