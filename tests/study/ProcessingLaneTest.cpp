#include <gtest/gtest.h>

#include "ProcessingFixtures.h"
#include "study/Classification.h"
#include "study/ProcessingLane.h"

namespace lwb {
namespace {

using testing::FillHits;
using testing::HoseTimes;
using testing::TestVehicle;

constexpr int32_t kSpacing = 100;

RULE_DATA Rule(uint32_t type, uint32_t min, uint32_t max, int32_t cls) {
  RULE_DATA r;
  r.TestType = type;
  r.Minimum = min;
  r.Maximum = max;
  r.ResultType = kResultClassify;
  r.ResultValue = cls;
  return r;
}

std::vector<double> Axles(int n, double spacing = 200) {
  return std::vector<double>(n - 1, spacing);
}

// One lane of one day: hits from vehicles, clusters, then vehicles by the scheme.
struct Lane {
  ClassificationScheme scheme;
  std::unique_ptr<ClassificationScheme> working;
  HoseHitList a, b;
  ClusterList clusters;
  VehicleList vehicles;
  uint32_t tableCounts[256] = {};
  uint32_t tableTotal = 0;
  int32_t added = 0, reclusterings = 0, unused = 0, unclassified = 0;
  LaneVehicleContext ctx;

  Lane() {
    scheme.SetClassCount(13);
    scheme.MaxAxleSpacing = 500;
    scheme.GroupAxleSpacing = 150;
  }
  int Run(std::vector<TestVehicle> vs, int laneCount = 2) {
    vs.insert(vs.begin(), TestVehicle{0.0, 50, {}});  // the first hit of a list never starts a vehicle
    FillHits(a, HoseTimes(vs, 0));
    FillHits(b, HoseTimes(vs, kSpacing));
    ctx.Pairing.HoseSpacing = kSpacing;
    ctx.Pairing.MaxAxleSpacing = static_cast<int32_t>(scheme.MaxAxleSpacing);
    ctx.Pairing.GroupAxleSpacing = static_cast<int32_t>(scheme.GroupAxleSpacing);
    PrepareScheme(&scheme, working, ctx.Pairing.MaxRuleIndex);
    BuildClusters(ctx.Pairing, 1, &clusters, b.Oldest(), a.Oldest());
    GroupAxlesInLane(ctx.Pairing, 1, clusters);
    MeasureLaneClusters(ctx.Pairing, clusters);
    ctx.Scheme = working.get();
    ctx.LaneCount = laneCount;
    ctx.ClassTableCounts = tableCounts;
    ctx.ClassTableTotal = &tableTotal;
    return BuildLaneVehicles(ctx, clusters, vehicles, {&added, &reclusterings, &unused, &unclassified}, 1);
  }
  std::vector<std::pair<int, int>> ClassesAndAxles() const {
    std::vector<std::pair<int, int>> out;
    for (const VEHICLE_DATA* v = vehicles.Oldest(); v; v = v->Newer) out.emplace_back(v->Class, v->AxleCount);
    return out;
  }
};

using Pairs = std::vector<std::pair<int, int>>;

TEST(LaneVehicles, ClassifiedClustersBecomeVehiclesWithSpacings) {
  Lane lane;
  lane.scheme.AddRule(Rule(kTestNumAxles, 2, 2, 2), nullptr, nullptr);
  lane.ctx.Metric = false;
  ASSERT_EQ(lane.Run({{10, 80, {270}}, {20, 60, {300, 120}}}), 0);
  EXPECT_EQ(lane.ClassesAndAxles(), (Pairs{{2, 2}}));  // the 3-axle cluster stays unclassified (method 0)
  const VEHICLE_DATA& v = *lane.vehicles.Oldest();
  EXPECT_EQ(v.Speed, 50);  // 80 km/h in mph
  EXPECT_EQ(v.Lane, 1);
  EXPECT_EQ(v.AxleSpacings, (std::vector<int16_t>{269}));
  EXPECT_NEAR(v.FirstOnA.Seconds(), 10.0, 1e-9);
  EXPECT_EQ(lane.unclassified, 0);

  Lane none;
  none.ctx.Scheme = nullptr;
  int32_t dummy = 0;
  EXPECT_EQ(BuildLaneVehicles(none.ctx, none.clusters, none.vehicles, {&dummy, &dummy, &dummy, &dummy}, 1),
            -1);
}

TEST(LaneVehicles, AlwaysDivideAndClassTableMethods) {
  {  // divide with 2.5 axles per vehicle carries the remainder to the next cluster
    Lane lane;
    lane.scheme.Unclassified.Method = kUnclassifiedDivideAxles;
    lane.scheme.Unclassified.DivideAxles = 2.5f;
    lane.scheme.Unclassified.DivideClass = 1;
    lane.Run({{10, 50, Axles(7)}, {20, 50, Axles(3)}});
    EXPECT_EQ(lane.ClassesAndAxles(), (Pairs{{2, 3}, {2, 3}, {2, 2}, {2, 2}}));
    EXPECT_TRUE(lane.vehicles.Oldest()->AxleSpacings.empty());
  }
  {  // always classify: two vehicles of class 2 from a 5-axle cluster
    Lane lane;
    lane.scheme.Unclassified.Method = kUnclassifiedAlwaysClassify;
    lane.scheme.Unclassified.AlwaysClass = 1;
    lane.scheme.Unclassified.AlwaysCount = 2;
    lane.Run({{10, 50, Axles(5)}});
    EXPECT_EQ(lane.ClassesAndAxles(), (Pairs{{2, 2}, {2, 2}}));
  }
  {  // class table: shares 60 and 40 balance over the clusters
    Lane lane;
    lane.scheme.Unclassified.Method = kUnclassifiedClassTable;
    for (auto& row : lane.scheme.ClassTable) row.Share = 0;
    lane.scheme.ClassTable[0].Share = 60;
    lane.scheme.ClassTable[1].Share = 40;
    lane.Run({{10, 50, Axles(2)}, {20, 50, Axles(2)}, {30, 50, Axles(2)}});
    EXPECT_EQ(lane.ClassesAndAxles(), (Pairs{{1, 2}, {2, 2}, {1, 2}}));
    EXPECT_EQ(lane.tableTotal, 3u);
    EXPECT_EQ(lane.tableCounts[0], 2u);
  }
  {  // empty rows share what the set rows leave; a share of 0 is never chosen; axle ranges are tested
    Lane lane;
    lane.scheme.Unclassified.Method = kUnclassifiedClassTable;
    lane.scheme.Unclassified.TableTestAxles = 1;
    for (auto& row : lane.scheme.ClassTable) row = {0, 0, 255, 0, 0, 0};
    lane.scheme.ClassTable[0] = {30, 2, 2, 0, 0, 0};
    lane.scheme.ClassTable[4] = {CLASS_TABLE_ENTRY::kEmptyShare, 2, 3, 0, 0, 0};  // 70 of 100 left
    lane.scheme.ClassTable[5] = {0, 0, 9, 0, 0, 0};
    lane.Run({{10, 50, Axles(2)}, {20, 50, Axles(3)}, {30, 50, Axles(4)}});
    EXPECT_EQ(lane.ClassesAndAxles(), (Pairs{{5, 2}, {5, 3}}));  // 4 axles: no row matches
  }
  {  // unusable settings: a vehicle count of 0, 0 axles per vehicle or a class beyond the scheme
    struct Case {
      uint8_t method, alwaysCount, cls;
      float per;
    } cases[] = {{kUnclassifiedAlwaysClassify, 0, 1, 0},
                 {kUnclassifiedDivideAxles, 0, 1, 0.0f},
                 {kUnclassifiedAlwaysClassify, 1, 20, 0},
                 {kUnclassifiedDivideAxles, 0, 200, 2.0f}};
    for (const Case& c : cases) {
      Lane lane;
      lane.scheme.Unclassified.Method = c.method;
      lane.scheme.Unclassified.AlwaysCount = c.alwaysCount;
      lane.scheme.Unclassified.AlwaysClass = c.cls;
      lane.scheme.Unclassified.DivideClass = c.cls;
      lane.scheme.Unclassified.DivideAxles = c.per;
      lane.Run({{10, 50, Axles(4)}});
      EXPECT_TRUE(lane.vehicles.Empty());
      EXPECT_EQ(lane.unclassified, 1);
      EXPECT_EQ(lane.unused, 4);
    }
  }
}

TEST(LaneVehicles, ReclusterTestsChooseBetweenReclusteringAndTheOtherwiseChoice) {
  for (int axles : {10, 13}) {
    Lane lane;
    lane.scheme.Unclassified.Method = kUnclassifiedRecluster;
    lane.scheme.Unclassified.ReclusterTests = kReclusterTestAxles;
    lane.scheme.Unclassified.ReclusterAxles = 12;
    lane.scheme.Unclassified.Otherwise = kFallbackAlwaysClassify;
    lane.scheme.Unclassified.AlwaysClass = 2;
    lane.scheme.Unclassified.AlwaysCount = 1;
    lane.Run({{10, 50, Axles(axles)}});
    if (axles == 10) {
      EXPECT_EQ(lane.ClassesAndAxles(), (Pairs{{3, 10}}));
    } else {
      EXPECT_TRUE(lane.vehicles.Empty());  // re-clustered, nothing classifies, no after-choice
      EXPECT_EQ(lane.unclassified, 1);
      EXPECT_EQ(lane.unused, 13);
    }
  }
}

TEST(LaneVehicles, ReclusteringCutsClustersOfCloseVehicles) {
  for (bool useAll : {true, false}) {
    // One lane: two 3-axle vehicles 6 m apart at 50 km/h join into one 6-axle cluster; the cut comes
    // where the gap exceeds 213 + (50 - 16) * 5.68 = 406 cm.
    Lane lane;
    lane.scheme.MaxAxleSpacing = 800;
    lane.scheme.AddRule(Rule(kTestNumAxles, 3, 3, 6), nullptr, nullptr);
    lane.scheme.Unclassified.Method = kUnclassifiedRecluster;
    lane.scheme.Unclassified.UseAllAxles = useAll;
    const double start2 = 10 + (430 + 600) / testing::CmPerSecond(50);
    lane.Run({{10, 50, {300, 130}}, {start2, 50, {300, 130}}}, 1);
    EXPECT_EQ(lane.ClassesAndAxles(), (Pairs{{6, 3}, {6, 3}})) << useAll;
    EXPECT_EQ(lane.clusters.Size(), 2u);
    EXPECT_EQ(lane.reclusterings, 1);  // without use-all the rest becomes an ordinary cluster
    EXPECT_EQ(lane.added, useAll ? 1 : 0);
    EXPECT_EQ(lane.unclassified, 0);
    const VEHICLE_DATA& second = *lane.vehicles.Newest();
    EXPECT_NEAR(second.FirstOnA.Seconds(), start2, 1e-9);
    EXPECT_EQ(second.AxleSpacings, (std::vector<int16_t>{299, 129}));
  }
}

TEST(LaneVehicles, UseAllAxlesBacktracksAndGivesUpOnce) {
  Lane lane;
  lane.scheme.AddRule(Rule(kTestNumAxles, 2, 2, 1), nullptr, nullptr);
  lane.scheme.Unclassified.Method = kUnclassifiedRecluster;
  lane.scheme.Unclassified.UseAllAxles = 1;
  lane.Run({{10, 50, Axles(5)}, {20, 50, Axles(4)}});
  // 5 axles cannot be cut into 2-axle vehicles; 4 can.
  EXPECT_EQ(lane.ClassesAndAxles(), (Pairs{{1, 2}, {1, 2}}));
  EXPECT_EQ(lane.unclassified, 1);
  EXPECT_EQ(lane.unused, 5);
  EXPECT_EQ(lane.reclusterings, 1);
  EXPECT_EQ(lane.added, 1);
  EXPECT_EQ(lane.clusters.Size(), 3u);  // the 5-axle cluster stays whole, the 4-axle one is two pieces

  // With an after-re-cluster choice the whole cluster is handled by it instead.
  Lane after;
  after.scheme.AddRule(Rule(kTestNumAxles, 2, 2, 1), nullptr, nullptr);
  after.scheme.Unclassified.Method = kUnclassifiedRecluster;
  after.scheme.Unclassified.UseAllAxles = 1;
  after.scheme.Unclassified.AfterRecluster = kFallbackAlwaysClassify;
  after.scheme.Unclassified.AlwaysClass = 8;
  after.scheme.Unclassified.AlwaysCount = 1;
  after.Run({{10, 50, Axles(5)}});
  EXPECT_EQ(after.ClassesAndAxles(), (Pairs{{9, 5}}));
  EXPECT_EQ(after.unclassified, 0);
}

TEST(LaneVehicles, AClusterWhoseAHitIsNotFirstIsSkipped) {
  Lane lane;
  lane.scheme.AddRule(Rule(kTestAlways, 0, 0, 1), nullptr, nullptr);
  lane.Run({{10, 50, Axles(2)}});
  ASSERT_EQ(lane.clusters.Size(), 1u);
  CLUSTER_DATA* c = lane.clusters.Oldest();
  std::swap(c->FirstOnA, c->FirstOnB);  // as if hose B had been hit first
  lane.vehicles.Clear();
  int32_t added = 0, re = 0, unused = 0, uncl = 0;
  BuildLaneVehicles(lane.ctx, lane.clusters, lane.vehicles, {&added, &re, &unused, &uncl}, 1);
  EXPECT_TRUE(lane.vehicles.Empty());
  EXPECT_EQ(added + re + unused + uncl, 0);
}

}  // namespace
}  // namespace lwb

namespace lwb {
namespace {

TEST(LaneVehicles, AHugeClusterFromDamagedDataEndsInReasonableTime) {
  // 3000 axles 2 m apart: a stretch of flapping hoses. Re-clustering may cut some vehicles off it, but
  // stops once its work budget for the lane and day is spent; the next cluster is still classified.
  Lane lane;
  lane.scheme.AddRule(Rule(kTestNumAxles, 2, 2, 1), nullptr, nullptr);
  lane.scheme.Unclassified.Method = kUnclassifiedRecluster;
  lane.Run({{10, 50, Axles(3000)}, {1000, 50, Axles(2)}});
  ASSERT_FALSE(lane.vehicles.Empty());
  EXPECT_NEAR(lane.vehicles.Newest()->FirstOnA.Seconds(), 1000, 1e-6);
  EXPECT_GE(lane.unclassified, 1);
}

}  // namespace
}  // namespace lwb
