#include <gtest/gtest.h>

#include "ProcessingFixtures.h"
#include "study/ProcessingAlign.h"

namespace lwb {
namespace {

using testing::FillHits;
using testing::HoseTimes;
using testing::TestVehicle;
using testing::Times;

constexpr int32_t kSpacing = 100;  // shorter than any axle spacing: each S1 hit pairs with its own S2 hit
constexpr int32_t kOffset = 300;   // cm from S1 to P; calibration looks within four pair times

// Channels: A = S1, B = S2 (near lane's pair), C = P, D = Q (the far lane's pair, across both lanes).
struct FourHoses {
  HoseHitList lists[4];
  FourHoses(const std::vector<TestVehicle>& near, const std::vector<TestVehicle>& far,
            int32_t offset = kOffset) {
    FillHits(lists[0], HoseTimes(near, 0));
    FillHits(lists[1], HoseTimes(near, kSpacing));
    std::vector<TestVehicle> both = near;
    for (TestVehicle& v : both) v.start += offset / testing::CmPerSecond(v.kph);
    both.insert(both.end(), far.begin(), far.end());
    FillHits(lists[2], HoseTimes(both, 0));
    FillHits(lists[3], HoseTimes(both, kSpacing));
  }
  int Align() { return AlignFourHoseLane(lists, 1, 4, 3, 2, kSpacing, 400); }
};

TEST(FourHoseLane, NearLaneVehiclesLeaveTheFarLaneLists) {
  const std::vector<TestVehicle> near = {{1.0, 60, {250}}, {10.0, 60, {250}}, {20.0, 45, {300, 120}}};
  const std::vector<TestVehicle> far = {{5.0, 70, {280}}, {20.9, 50, {260}}};
  // The far pair after the near pair, and before it (the vehicles reach P before S1).
  for (int32_t offset : {kOffset, -kOffset}) {
    SCOPED_TRACE(offset);
    FourHoses h(near, far, offset);
    ASSERT_EQ(h.Align(), 0);
    EXPECT_EQ(Times(h.lists[2]), HoseTimes(far, 0));
    EXPECT_EQ(Times(h.lists[3]), HoseTimes(far, kSpacing));
    EXPECT_EQ(Times(h.lists[0]), HoseTimes(near, 0));  // the near pair keeps its hits
    EXPECT_EQ(h.lists[1].Size(), 7u);
  }
}

TEST(FourHoseLane, NothingIsRemovedWithoutACommonVehicle) {
  {  // the only near vehicle has no gap before it on S1
    FourHoses h({{1.0, 60, {250}}}, {{5.0, 70, {280}}});
    EXPECT_EQ(h.Align(), 1);
    EXPECT_EQ(h.lists[2].Size(), 4u);
  }
  {  // no near-lane vehicle at all
    FourHoses h({}, {{5.0, 70, {280}}, {9.0, 70, {280}}});
    EXPECT_EQ(h.Align(), 1);
    EXPECT_EQ(h.lists[3].Size(), 4u);
  }
  FourHoses h({{1.0, 60, {250}}}, {});
  EXPECT_EQ(AlignFourHoseLane(h.lists, 0, 4, 3, 2, kSpacing, 400), -1);
  EXPECT_EQ(AlignFourHoseLane(h.lists, 1, 4, 5, 2, kSpacing, 400), -1);
}

TEST(FourHoseLane, SlowPairsOnTheNearLaneRemoveNothing) {
  // Calibrated by two vehicles; a later S1/S2 pair below 5 km/h leaves the far hits that sit at its
  // expected times alone.
  FourHoses h({{1.0, 60, {250}}, {10.0, 60, {250}}}, {});
  const double sAt = 30.0;
  TIMESTAMP_HOSE_DATA2* s1 = h.lists[0].Append();
  s1->Time.SetSeconds(sAt);
  TIMESTAMP_HOSE_DATA2* s2 = h.lists[1].Append();
  s2->Time.SetSeconds(sAt + 1.0);  // 100 cm in 1 s: 3.6 km/h
  for (int ch : {2, 3}) {
    TIMESTAMP_HOSE_DATA2* x = h.lists[ch].Append();
    x->Time.SetSeconds(sAt + kOffset / testing::CmPerSecond(3.6) + (ch == 3 ? 1.0 : 0.0));
  }
  ASSERT_EQ(h.Align(), 0);
  EXPECT_EQ(h.lists[2].Size(), 1u);
  EXPECT_EQ(h.lists[3].Size(), 1u);
}

}  // namespace
}  // namespace lwb
