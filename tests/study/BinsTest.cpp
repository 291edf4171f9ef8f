/*
 * Tests the speed and gap bin tables. FindBin returns a 1-based bin number, or 0 when no bin holds
 * the value, including NaN, infinity and values past the last bin. GetBinText prints a bin's name
 * or its truncated limits, and "No bin #n" for numbers outside the table. Assignment copies
 * entries beyond NumBins, and Clear empties them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "study/Bins.h"

namespace lwb {
namespace {

// Default-constructed tables have no bins, so every lookup gives 0.
TEST(Bins, NewRecordsHaveNoBins) {
  const SpeedBins speed;
  const GapBins gap;
  EXPECT_EQ(speed.NumBins, 0);
  EXPECT_EQ(gap.NumBins, 0);
  for (float v : {0.0f, 5.0f, 50.0f, 1000.0f}) {
    EXPECT_EQ(speed.FindBin(false, v), 0);
    EXPECT_EQ(speed.FindBin(true, v), 0);
    EXPECT_EQ(gap.FindBin(v), 0);
  }
  EXPECT_TRUE(speed.KPHBins[255].UseRangeAsName);
  EXPECT_EQ(speed.GetBinText(false, 0, false), "No bin #0");
}

TEST(Bins, FindBinInDefaults) {
  SpeedBins speed;
  speed.SetDefaults();
  GapBins gap;
  gap.SetDefaults();
  struct Case {
    int kind;  // 0 mph, 1 km/h, 2 gap
    float value;
    int32_t expected;
  } cases[] = {
      {0, 14.7f, 1},         {0, 15.0f, 2},
      {0, 4.9f, 0},          {0, 99.9f, 15},
      {0, 100.0f, 0},        {0, 80.0f, 15},
      {0, 79.99f, 14},       {0, -3.0f, 0},
      {1, 159.0f, 15},       {1, 19.5f, 1},
      {1, 160.0f, 0},        {1, 20.0f, 2},
      {2, 0.5f, 0},          {2, 5.9f, 1},
      {2, 29.99f, 13},       {2, 30.0f, 14},
      {2, 100000.0f, 0},     {2, 6.0f, 2},
      {2, 99999.9f, 14},     {0, std::numeric_limits<float>::infinity(), 0},
      {0, std::nanf(""), 0},
  };
  // Lower limits are inclusive and upper limits exclusive: 14.7 mph is in bin 1, 15.0 is in bin 2,
  // and 100.0 is in no bin.
  for (const auto& c : cases) {
    const int32_t got = c.kind == 2 ? gap.FindBin(c.value) : speed.FindBin(c.kind == 1, c.value);
    EXPECT_EQ(got, c.expected) << "kind " << c.kind << " value " << c.value;
  }
}

// Bins are searched in order and the first that holds the value wins. The expected text shows
// limits beyond the 64-bit integer range printed at that range's ends.
TEST(Bins, OverlapsHolesAndExtremeLimits) {
  GapBins gap;
  gap.NumBins = 4;
  gap.Bins[0].Min = 10, gap.Bins[0].Max = 20;
  gap.Bins[1].Min = 15, gap.Bins[1].Max = 30;         // overlaps bin 1: the lower number wins
  gap.Bins[2].Min = 40, gap.Bins[2].Max = 50;         // 31..39 is a hole
  gap.Bins[3].Min = -1e30f, gap.Bins[3].Max = 1e30f;  // far beyond any 32-bit integer
  EXPECT_EQ(gap.FindBin(17), 1);
  EXPECT_EQ(gap.FindBin(25), 2);
  EXPECT_EQ(gap.FindBin(35), 4);
  EXPECT_EQ(gap.FindBin(-5e29f), 4);
  EXPECT_EQ(gap.GetBinText(3, false), "-9223372036854775808-9223372036854775807");
}

TEST(Bins, BinTexts) {
  SpeedBins speed;
  speed.SetDefaults();
  speed.MPHBins[2].UseRangeAsName = false;
  speed.MPHBins[2].Name = "Fast";
  speed.KPHBins[3].Min = 12.9f;
  speed.KPHBins[3].Max = 20.7f;
  GapBins gap;
  gap.SetDefaults();
  // Limits print truncated toward zero: −2.7 prints as −2, and 12.9 and 20.7 as 12 and 20.
  gap.Bins[5].Min = 3e9f;  // beyond int32: still printed truncated, never undefined
  gap.Bins[6].Min = -2.7f;
  struct Case {
    std::string got, expected;
  } cases[] = {
      {speed.GetBinText(false, 0, true), "5-14 MPH"},     {speed.GetBinText(true, 14, false), "150-159"},
      {speed.GetBinText(true, 0, true), "5-19 KPH"},      {speed.GetBinText(true, 15, true), "No bin #15"},
      {speed.GetBinText(false, -1, false), "No bin #-1"}, {speed.GetBinText(false, 2, true), "Fast"},
      {speed.GetBinText(false, 2, false), "Fast"},        {speed.GetBinText(true, 3, false), "12-20"},
      {gap.GetBinText(13, true), "30-99999 Sec"},         {gap.GetBinText(1, false), "6-7"},
      {gap.GetBinText(5, false), "3000000000-15"},        {gap.GetBinText(6, false), "-2-17"},
      {gap.GetBinText(14, false), "No bin #14"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Bins, AssignCopiesUnusedEntries) {
  SpeedBins a;
  a.SetDefaults();
  a.KPHBins[200].Name = "kept";
  SpeedBins b;
  // Assignment copies entries past NumBins (index 200), and Clear empties them too.
  b = a;
  EXPECT_EQ(b.NumBins, 15);
  EXPECT_EQ(b.KPHBins[200].Name, "kept");
  EXPECT_EQ(b.MPHBins[14].Max, 99.0f);
  b.Clear();
  EXPECT_EQ(b.NumBins, 0);
  EXPECT_EQ(b.KPHBins[200].Name, "");
}

}  // namespace
}  // namespace lwb
