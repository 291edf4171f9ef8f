#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "study/ProcessingRecords.h"

namespace lwb {
namespace {

std::vector<CLUSTER_DATA*> Forward(const ClusterList& list) {
  std::vector<CLUSTER_DATA*> out;
  for (CLUSTER_DATA* c = list.Oldest(); c; c = c->Newer) out.push_back(c);
  return out;
}

TEST(NodeList, LinksStayConsistentThroughInsertUnlinkAndRecycle) {
  ClusterList list;
  CLUSTER_DATA* a = list.Append();
  CLUSTER_DATA* b = list.Append();
  CLUSTER_DATA* c = list.NewNode();
  list.InsertAfter(a, c);
  EXPECT_EQ(Forward(list), (std::vector<CLUSTER_DATA*>{a, c, b}));
  EXPECT_EQ(b->Older, c);

  list.Remove(a);  // the oldest
  EXPECT_EQ(list.Oldest(), c);
  EXPECT_EQ(c->Older, nullptr);
  list.Remove(b);  // the newest
  EXPECT_EQ(list.Newest(), c);
  EXPECT_EQ(c->Newer, nullptr);
  EXPECT_EQ(list.Size(), 1u);

  // A recycled node comes back zeroed; addresses of other nodes never move.
  c->AxleCount = 7;
  CLUSTER_DATA* d = list.Append();
  EXPECT_EQ(d->AxleCount, 0u);
  EXPECT_EQ(c->AxleCount, 7u);
  list.InsertAfter(nullptr, list.NewNode());
  EXPECT_EQ(Forward(list).size(), 3u);
  list.Clear();
  EXPECT_TRUE(list.Empty());
}

TEST(BinnedData, TablesAreSizedByTheStudyAndGuardTheirBounds) {
  BINNED_DATA r;
  r.AllocateTables(3, 2, 4);
  r.AddLaneClass(1, 1);
  r.AddLaneClass(1, 2);  // class 3 of a two-class scheme: ignored
  r.AddLaneSpeedBin(3, 3);
  r.AddLaneSpeedBin(3, 0);
  r.AddGapBin(4, 2);
  r.AddSpeedClass(2, 3, 2);
  r.AddSpeedClass(2, 3, 2);
  r.AddSpeedClass(2, 4, 1);  // beyond the last speed bin
  r.AddSpeedClass(2, 1, 3);  // beyond the last class
  EXPECT_EQ(r.LaneClassCount(1, 1), 1);
  EXPECT_EQ(r.LaneClassCount(1, 2), 0);
  EXPECT_EQ(r.LaneClassCount(4, 0), 0);
  EXPECT_EQ(r.LaneSpeedBinCount(3, 3), 1);
  EXPECT_EQ(r.LaneSpeedBinCount(3, 0), 1);
  EXPECT_EQ(r.GapBinCount(4), 2);
  EXPECT_EQ(r.SpeedClassCount(2, 3, 2), 2);
  EXPECT_EQ(r.SpeedClassEntries().size(), 1u);

  BINNED_DATA copy = r;
  r.AddGapBin(4);
  EXPECT_EQ(copy.GapBinCount(4), 2);
  EXPECT_EQ(copy.SpeedClassCount(2, 3, 2), 2);

  BINNED_DATA empty;  // no tables: every count reads 0 and counting is ignored
  empty.AddLaneClass(0, 0);
  EXPECT_EQ(empty.LaneClassCount(0, 0), 0);
}

}  // namespace
}  // namespace lwb

namespace lwb {
namespace {

TEST(CounterData, QualityFiguresAndAnEmptyStudy) {
  COUNTER_DATA c;
  EXPECT_EQ(c.DataQualityPercent(), 0.0);
  EXPECT_EQ(c.ClassificationQualityPercent(1), 0.0);
  c.UsedHits = 900;
  c.UnusedHits = 100;
  EXPECT_DOUBLE_EQ(c.DataQualityPercent(), 90.0);
  c.LaneClusterCounts[0] = 40;
  c.LaneReclusteredClusters[0] = 10;
  c.LaneUnclassifiedClusters[0] = 5;
  c.LaneClusterCounts[1] = 50;
  c.LaneUnclassifiedClusters[1] = 15;
  EXPECT_DOUBLE_EQ(c.ClassificationQualityPercent(1), 90.0);
  EXPECT_DOUBLE_EQ(c.ClassificationQualityPercent(2), 80.0);
}

}  // namespace
}  // namespace lwb

namespace lwb {
namespace {

TEST(NodeList, ClearingReusesNodesAndMovingLeavesTheSourceEmpty) {
  ClusterList list;
  CLUSTER_DATA* first = list.Append();
  first->AxleSpacings = {1, 2, 3};
  list.Append()->AxleCount = 4;
  list.Clear();
  EXPECT_TRUE(list.Empty());
  CLUSTER_DATA* again = list.Append();
  EXPECT_EQ(again, first);  // the same node, reset
  EXPECT_TRUE(again->AxleSpacings.empty());
  EXPECT_EQ(list.Append()->AxleCount, 0u);
  EXPECT_EQ(list.Size(), 2u);

  ClusterList moved = std::move(list);
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(moved.Oldest(), first);
  EXPECT_EQ(moved.Size(), 2u);
  list.Append();  // the source is usable again
  EXPECT_EQ(list.Size(), 1u);
}

TEST(NodeList, ALongListIsRefilledFromItsOwnNodesEachResetAndGrowsWithFreshOnes) {
  ClusterList list;
  std::vector<CLUSTER_DATA*> firstFill;
  for (uint32_t i = 0; i < 5000; ++i) {
    CLUSTER_DATA* c = list.Append();
    c->AxleCount = i + 1;
    c->AxleSpacings.assign(3, 7);
    firstFill.push_back(c);
  }
  ASSERT_EQ(Forward(list), firstFill);
  list.Clear();

  std::vector<CLUSTER_DATA*> secondFill;
  for (int i = 0; i < 6000; ++i) {
    CLUSTER_DATA* c = list.Append();
    // Every node comes out as new, whether it held a cluster before or not.
    ASSERT_EQ(c->AxleCount, 0u) << i;
    ASSERT_TRUE(c->AxleSpacings.empty()) << i;
    c->AxleCount = 1;
    secondFill.push_back(c);
  }
  EXPECT_EQ(Forward(list), secondFill);
  EXPECT_EQ(list.Size(), 6000u);
  // The earlier nodes in the same order, then fresh ones: no node is handed out twice.
  EXPECT_TRUE(std::equal(firstFill.begin(), firstFill.end(), secondFill.begin()));
  std::vector<CLUSTER_DATA*> sorted = secondFill;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST(NodeList, MoveAssignmentHandsOverEndsAndCountAndEmptiesTheSource) {
  HoseHitList day;
  TIMESTAMP_HOSE_DATA2* a = day.Append();
  TIMESTAMP_HOSE_DATA2* b = day.Append();
  TIMESTAMP_HOSE_DATA2* spare = day.Append();
  day.Remove(spare);  // a recycled node waits in the pool
  HoseHitList kept;
  kept.Append();
  kept.Append();
  kept.Append();

  kept = std::move(day);  // the nodes of the destination go; the source's move in with their addresses
  EXPECT_EQ(kept.Oldest(), a);
  EXPECT_EQ(kept.Newest(), b);
  EXPECT_EQ(kept.Size(), 2u);
  EXPECT_EQ(a->Newer, b);
  EXPECT_EQ(day.Oldest(), nullptr);
  EXPECT_EQ(day.Newest(), nullptr);
  EXPECT_EQ(day.Size(), 0u);

  // The moved-from list neither hands out the moved nodes nor keeps stale ends after a clear.
  day.Clear();
  TIMESTAMP_HOSE_DATA2* fresh = day.Append();
  EXPECT_NE(fresh, a);
  EXPECT_NE(fresh, b);
  EXPECT_EQ(day.Oldest(), fresh);
  EXPECT_EQ(day.Size(), 1u);
  EXPECT_EQ(kept.Size(), 2u);
  EXPECT_EQ(kept.Append(), spare);  // the recycled node came along and is reused
  EXPECT_EQ(spare->Older, b);
  EXPECT_EQ(kept.Size(), 3u);

  // Moving into a fresh list and back again keeps the same nodes.
  HoseHitList other(std::move(kept));
  kept = std::move(other);
  EXPECT_EQ(kept.Oldest(), a);
  EXPECT_EQ(kept.Size(), 3u);
  EXPECT_TRUE(other.Empty());
  EXPECT_EQ(other.Size(), 0u);
}

}  // namespace
}  // namespace lwb
