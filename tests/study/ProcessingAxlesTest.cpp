#include <gtest/gtest.h>

#include "ProcessingFixtures.h"
#include "study/ProcessingAxles.h"

namespace lwb {
namespace {

using testing::FillHits;
using testing::HoseTimes;
using testing::TestVehicle;

constexpr int32_t kSpacing = 300;

// A lane's two hose lists. A one-axle "vehicle" at time 0 leads, so that the first real vehicle follows a
// long gap (the first hit of a list never starts a vehicle).
struct LaneHits {
  HoseHitList a, b;
  explicit LaneHits(std::vector<TestVehicle> vehicles, bool primer = true) {
    if (primer) vehicles.insert(vehicles.begin(), TestVehicle{0.0, 50, {}});
    FillHits(a, HoseTimes(vehicles, 0));
    FillHits(b, HoseTimes(vehicles, kSpacing));
  }
};

PairingParams Params(int32_t maxSpacing, int32_t groupSpacing = 0) {
  PairingParams p;
  p.HoseSpacing = kSpacing;
  p.MaxAxleSpacing = maxSpacing;
  p.GroupAxleSpacing = groupSpacing;
  return p;
}

TEST(AxlePairing, SpeedDistanceAndTimeFormulas) {
  EXPECT_EQ(WholeSpeed(SpeedKph(300, 0.108)), 100);
  EXPECT_EQ(WholeSpeed(SpeedKph(300, 0.25)), 43);
  EXPECT_EQ(SpeedKph(0, 0.25), 0);
  EXPECT_EQ(SpeedKph(300, 0), 0);
  // Two hits 1 s apart at 5 km/h over 300 cm hoses: -138.4 truncated.
  EXPECT_EQ(SpacingFromTimes(300, 0.0, 1.0, 300 * 0.0072), -138);
  EXPECT_EQ(SpacingFromTimes(300, 1.0, 0.0, 0), 0);
  EXPECT_EQ(SpacingFromTimes(-5, 1.0, 0.0, 1), 0);
  EXPECT_EQ(SpacingFromTimes(300, 1e12, 0.0, 1e-9), INT32_MAX);  // held within 32 bits
  EXPECT_NEAR(TimeFromSpeed(500, 60), 0.3, 1e-6);
  EXPECT_NEAR(TimeFromSpeed(10, 60), 0.006, 1e-6);
  EXPECT_EQ(TimeFromSpeed(0, 60), 0);
}

TEST(AxlePairing, AVehicleStartsOnlyAfterAGapLongerThanTheMaximumSpacing) {
  // Primer hits 1.0 s before a two-axle vehicle: at 5 km/h that gap measures 138 cm.
  struct Case {
    int32_t max;
    int clusters;
  } cases[] = {{140, 0}, {137, 1}};
  for (const Case& c : cases) {
    LaneHits lane({{1.0, 50, {100}}}, false);
    // The primer: one hit on each hose, exactly 1.0 s before the vehicle's hits.
    TIMESTAMP_HOSE_DATA2* pa = lane.a.NewNode();
    pa->LaneMask = 1;
    pa->Time.SetSeconds(0.0);
    lane.a.InsertAfter(nullptr, pa);
    TIMESTAMP_HOSE_DATA2* pb = lane.b.NewNode();
    pb->LaneMask = 1;
    pb->Time.SetSeconds(lane.b.Oldest()->Time.Seconds() - 1.0);
    lane.b.InsertAfter(nullptr, pb);
    ClusterList clusters;
    EXPECT_EQ(BuildClusters(Params(c.max), 1, &clusters, lane.b.Oldest(), lane.a.Oldest()), c.clusters)
        << c.max;
    EXPECT_EQ(clusters.Size(), static_cast<size_t>(c.clusters));
  }
}

TEST(AxlePairing, SpacingsRoundDownAndLengthsRoundToNearest) {
  struct Case {
    double trueSpacing;
    int32_t measured;
    uint32_t length;
  } cases[] = {{100.3, 99, 100}, {100.7, 100, 101}};
  for (const Case& c : cases) {
    LaneHits lane({{10.0, 50, {c.trueSpacing}}});
    PairingParams p = Params(500);
    p.MaxRuleIndex[kIndexAxleSpacing] = 3;
    ClusterList clusters;
    ASSERT_EQ(BuildClusters(p, 1, &clusters, lane.b.Oldest(), lane.a.Oldest()), 1);
    CLUSTER_DATA* cl = clusters.Oldest();
    GroupAxlesInLane(p, 1, clusters);
    MeasureLaneClusters(p, clusters);
    EXPECT_EQ(cl->Speed, 50);
    EXPECT_EQ(cl->AxleCount, 2u);
    EXPECT_EQ(cl->Length, c.length);
    EXPECT_EQ(cl->AxleSpacings, (std::vector<int32_t>{c.measured, 0, 0}));
  }
}

TEST(AxlePairing, ClustersThatCannotStandAreNotBuilt) {
  struct Case {
    const char* what;
    std::vector<TestVehicle> vehicles;
    bool primer;
    int32_t max;
    int result;
    size_t kept;
  } cases[] = {
      {"one hit on each hose", {{0.0, 50, {}}}, false, 500, 0, 0},
      {"a one-axle cluster is counted, then dropped", {{10.0, 50, {}}, {20.0, 50, {250}}}, true, 500, 2, 1},
      {"maximum spacing 1 leaves only one-axle clusters",
       {{10.0, 50, {250}}, {20.0, 60, {300}}},
       true,
       1,
       4,
       0},
  };
  for (const Case& c : cases) {
    LaneHits lane(c.vehicles, c.primer);
    ClusterList clusters;
    EXPECT_EQ(BuildClusters(Params(c.max), 1, &clusters, lane.b.Oldest(), lane.a.Oldest()), c.result)
        << c.what;
    EXPECT_EQ(clusters.Size(), c.kept) << c.what;
  }
  // A vehicle driving from hose B to hose A: the pair is never accepted.
  LaneHits reverse({{10.0, 50, {250}}});
  ClusterList clusters;
  EXPECT_EQ(BuildClusters(Params(500), 1, &clusters, reverse.a.Oldest(), reverse.b.Oldest()), 0);
  EXPECT_TRUE(clusters.Empty());
  EXPECT_EQ(BuildClusters(Params(500), 1, nullptr, reverse.a.Oldest(), reverse.b.Oldest()), -1);
  EXPECT_EQ(BuildClusters(Params(500), 1, &clusters, nullptr, reverse.b.Oldest()), -2);
}

TEST(AxlePairing, GroupsAndMeasuresOfASemitrailer) {
  // Steer axle, tandem drive axles, tandem trailer axles (cm).
  LaneHits lane({{10.0, 80, {400, 130, 900, 120}}});
  PairingParams p = Params(1100, 200);
  p.MaxRuleIndex[kIndexAxlesPerGroup] = 4;
  p.MaxRuleIndex[kIndexSpacingFromFirst] = 4;
  p.MaxRuleIndex[kIndexAxleSpacing] = 5;
  p.MaxRuleIndex[kIndexGroupSpacing] = 2;
  ClusterList clusters;
  ASSERT_EQ(BuildClusters(p, 1, &clusters, lane.b.Oldest(), lane.a.Oldest()), 1);
  GroupAxlesInLane(p, 1, clusters);
  MeasureLaneClusters(p, clusters);
  const CLUSTER_DATA& c = *clusters.Oldest();
  EXPECT_EQ(c.AxleCount, 5u);
  EXPECT_EQ(c.Speed, 80);
  EXPECT_EQ(c.GroupCount, 3);
  EXPECT_EQ(c.AxlesPerGroup, (std::vector<int32_t>{1, 2, 2, 0}));
  EXPECT_EQ(c.AxleSpacings, (std::vector<int32_t>{399, 129, 899, 119, 0}));
  EXPECT_EQ(c.SpacingFromFirst, (std::vector<int32_t>{399, 528, 1427, 1546}));
  EXPECT_EQ(c.GroupSpacings, (std::vector<int32_t>{399, 899}));
  EXPECT_EQ(c.Length, 1550u);

  // Without rules that read them the arrays stay unallocated; targets above 255 are capped.
  PairingParams none = Params(1100, 200);
  MeasureLaneClusters(none, clusters);
  EXPECT_TRUE(c.AxleSpacings.empty() && c.GroupSpacings.empty() && c.AxlesPerGroup.empty() &&
              c.SpacingFromFirst.empty());
  none.MaxRuleIndex[kIndexAxleSpacing] = 100000;
  MeasureLaneClusters(none, clusters);
  EXPECT_EQ(c.AxleSpacings.size(), 255u);
}

}  // namespace
}  // namespace lwb
