// Records that processing derives from a study's hits: axle clusters and their axle groups, vehicles,
// one-minute interval records and the statistics of a processing run, with the lists that own them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "study/KMDateTime.h"
#include "study/NodeList.h"
#include "study/StudyRecords.h"

namespace lwb {

// One group of close axles within a cluster.
struct AXLE_GROUP_DATA {
  int32_t AxleCount = 0;
  TIMESTAMP_HOSE_DATA2* FirstOnA = nullptr;
  TIMESTAMP_HOSE_DATA2* FirstOnB = nullptr;
  TIMESTAMP_HOSE_DATA2* LastOnA = nullptr;
  TIMESTAMP_HOSE_DATA2* LastOnB = nullptr;
};

// Axles that one lane's hose pair saw together. The hit pointers point into the day's filtered
// per-channel lists and are valid while those lists are.
struct CLUSTER_DATA {
  uint8_t Speed = 0;     // km/h of the first pair, 5..159
  uint32_t Length = 0;   // cm from the first to the last axle
  uint32_t HitsOnA = 0;  // axles seen on hose A
  uint32_t HitsOnB = 0;  // axles seen on hose B
  uint32_t AxleCount = 0;
  int32_t GroupCount = 0;
  std::vector<AXLE_GROUP_DATA> Groups;  // first group first
  TIMESTAMP_HOSE_DATA2* FirstOnA = nullptr;
  TIMESTAMP_HOSE_DATA2* FirstOnB = nullptr;
  TIMESTAMP_HOSE_DATA2* LastOnA = nullptr;
  TIMESTAMP_HOSE_DATA2* LastOnB = nullptr;
  // Measures read by the classification rules; element 0 holds entry 1. Each is sized by the highest
  // index the scheme's rules read (empty when no rule reads it); entries beyond the cluster stay 0.
  std::vector<int32_t> AxleSpacings;      // cm from axle k to axle k + 1
  std::vector<int32_t> GroupSpacings;     // cm from the last axle of group k to the first of group k + 1
  std::vector<int32_t> AxlesPerGroup;     // axles of group k
  std::vector<int32_t> SpacingFromFirst;  // cm from the first axle to axle k + 1
  uint8_t LaneMask = 0;                   // bit lane - 1
  CLUSTER_DATA* Older = nullptr;
  CLUSTER_DATA* Newer = nullptr;

  // A cleared cluster that keeps the capacity of its arrays.
  void ResetForReuse() {
    Speed = 0;
    Length = HitsOnA = HitsOnB = AxleCount = 0;
    GroupCount = 0;
    Groups.clear();
    FirstOnA = FirstOnB = LastOnA = LastOnB = nullptr;
    AxleSpacings.clear();
    GroupSpacings.clear();
    AxlesPerGroup.clear();
    SpacingFromFirst.clear();
    LaneMask = 0;
    Older = Newer = nullptr;
  }
};

// One vehicle.
struct VEHICLE_DATA {
  TimestampValue FirstOnA;  // first axle on hose A
  TimestampValue LastOnB;   // last axle on hose B
  TimestampValue LastOnA;   // last axle on hose A
  uint8_t Lane = 0;         // 1..4
  uint8_t Class = 0;        // 0 for none
  uint8_t Speed = 0;        // km/h for a metric study, else mph
  uint8_t AxleCount = 0;
  std::vector<int16_t> AxleSpacings;  // AxleCount - 1 spacings in cm, or none
  VEHICLE_DATA* Older = nullptr;
  VEHICLE_DATA* Newer = nullptr;

  void ResetForReuse() {
    FirstOnA = LastOnB = LastOnA = TimestampValue();
    Lane = Class = Speed = AxleCount = 0;
    AxleSpacings.clear();
    Older = Newer = nullptr;
  }
};

// One-minute interval record. It exists only for an interval with data and counts the intervals without
// data that follow it. The count tables are sized by the study's class, speed-bin and gap-bin counts
// when the record is made; the speed-by-class tables are kept sparse. Read them through the accessors,
// which give 0 for any index outside the tables.
class BINNED_DATA {
 public:
  KMDateTime Start;  // start of the interval
  int32_t EmptyIntervalsAfter = 0;
  int32_t Hits[4] = {};      // hits per channel A..D (only on days without vehicles)
  int32_t Vehicles[4] = {};  // vehicles per lane 1..4 (index 0..3)
  int32_t Axles[4] = {};     // axles per lane
  BINNED_DATA* Older = nullptr;
  BINNED_DATA* Newer = nullptr;

  BINNED_DATA() = default;
  BINNED_DATA(const BINNED_DATA& other);
  BINNED_DATA& operator=(const BINNED_DATA& other);
  BINNED_DATA(BINNED_DATA&&) noexcept = default;
  BINNED_DATA& operator=(BINNED_DATA&&) noexcept = default;

  // Sizes the tables (all zero): classes 1..classCount, speed bins 1..speedBinCount plus the "no bin"
  // slot 0, gap bins 1..gapBinCount plus slot 0. Counts are capped at 256.
  void AllocateTables(int speedBinCount, int classCount, int gapBinCount);
  void FreeTables();
  // An empty record without tables that keeps its memory for the next AllocateTables.
  void ResetForReuse();
  int ClassCount() const { return classCount_; }
  int SpeedBinCount() const { return speedBinCount_; }
  int GapBinCount() const { return gapBinCount_; }

  // Vehicles of lane (0..3) and class index (class - 1).
  int32_t LaneClassCount(int lane, int classIndex) const;
  // Vehicles of lane (0..3) per speed bin: index 0 = no bin, index b = bin b.
  int32_t LaneSpeedBinCount(int lane, int index) const;
  // Gaps per gap bin: index 0 = no bin, index g = bin g.
  int32_t GapBinCount(int index) const;
  // Vehicles of lane (0..3), speed bin b (1..) and class c (1..).
  int32_t SpeedClassCount(int lane, int bin, int cls) const;

  // Counting; indexes as for the accessors; indexes outside the tables are ignored.
  void AddLaneClass(int lane, int classIndex, int32_t n = 1);
  void AddLaneSpeedBin(int lane, int index, int32_t n = 1);
  void AddGapBin(int index, int32_t n = 1);
  void AddSpeedClass(int lane, int bin, int cls, int32_t n = 1);

  struct SpeedClassEntry {
    uint16_t bin;
    uint8_t lane;
    uint8_t cls;
    int32_t count;
  };
  // The non-zero entries of the speed-by-class tables, in no particular order.
  const std::vector<SpeedClassEntry>& SpeedClassEntries() const { return speedClass_; }

 private:
  int32_t* LaneClassSlot(int lane, int classIndex) const;
  int32_t* LaneSpeedSlot(int lane, int index) const;
  int32_t* GapSlot(int index) const;
  std::size_t TableSize() const;

  uint16_t classCount_ = 0;
  uint16_t speedBinCount_ = 0;
  uint16_t gapBinCount_ = 0;
  bool tables_ = false;    // the tables are allocated and sized as the counts say
  uint32_t capacity_ = 0;  // entries allocated in counts_
  // [4][classCount] lane classes, [4][speedBinCount + 1] lane speed bins, [gapBinCount + 1] gap bins.
  std::unique_ptr<int32_t[]> counts_;
  std::vector<SpeedClassEntry> speedClass_;
};

// Statistics of the last processing run of a study. Class tables hold class c at index c - 1; speed-bin and
// gap-bin tables hold the values in no bin at index 0 and bin b at index b; lanes 1..4 at index 0..3.
struct COUNTER_DATA {
  int32_t KeptHits[4] = {};
  int32_t RawHits[4] = {};
  int32_t ClassCounts[257] = {};
  int32_t SpeedBinCounts[257] = {};
  int32_t GapBinCounts[257] = {};
  int32_t LaneClassCounts[4][257] = {};
  int32_t LaneSpeedBinCounts[4][257] = {};
  int32_t GapBinTotals[257] = {};
  int32_t TimestampsAdded[4] = {};
  int32_t EchoesRemoved = 0;
  int32_t UnusedAxles = 0;
  int32_t UsedAxles = 0;
  int32_t LaneUnusedAxles[4] = {};
  int32_t LaneAxles[4] = {};
  int32_t UnusedHits = 0;
  int32_t UsedHits = 0;
  int32_t LaneClusterCounts[4] = {};
  int32_t LaneReclusterings[4] = {};
  int32_t LaneReclusteredClusters[4] = {};
  int32_t LaneUnclassifiedClusters[4] = {};
  int32_t TotalVehicles = 0;
  int32_t LaneVehicleTotals[4] = {};

  void Clear() { *this = COUNTER_DATA{}; }

  // The quality figures the data overview shows, in percent over lane 1, or lanes 1 and 2 when the
  // layout has more than one lane; 0 when there is nothing to measure.
  // 100 - unused hits / (used + unused hits) * 100.
  double DataQualityPercent() const;
  // 100 - unclassified clusters / (clusters + clusters added by re-clustering) * 100.
  double ClassificationQualityPercent(int laneCount) const;
};

using ClusterList = NodeList<CLUSTER_DATA>;
using VehicleList = NodeList<VEHICLE_DATA>;
using BinnedList = NodeList<BINNED_DATA>;

}  // namespace lwb
