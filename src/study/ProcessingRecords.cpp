/*
 * Implements the interval record's single block of count tables, its sparse speed-by-class list,
 * and the two quality percentages of the run statistics. AllocateTables fixes the class, speed-bin
 * and gap-bin counts and sizes the block. The private slot helpers turn a lane and an index into
 * an offset in that block, or return null outside the ranges, so the accessors read 0 and the Add
 * methods drop the count. Copying duplicates the block and reuses the destination's memory when it
 * is large enough.
 */
#include "study/ProcessingRecords.h"

#include <algorithm>
#include <cstring>

namespace lwb {

namespace {
// Keeps each table count in 0..256 so the uint16 fields and the block size stay bounded; for
// example, -3 gives 0 and 300 gives 256.
uint16_t CapCount(int n) {
  return static_cast<uint16_t>(std::clamp(n, 0, 256));
}
}  // namespace

// The new record starts as a default one with no block, so the assignment below allocates whenever
// the source has tables.
BINNED_DATA::BINNED_DATA(const BINNED_DATA& other) {
  *this = other;
}

BINNED_DATA& BINNED_DATA::operator=(const BINNED_DATA& other) {
  if (this == &other) return *this;
  Start = other.Start;
  EmptyIntervalsAfter = other.EmptyIntervalsAfter;
  std::copy(std::begin(other.Hits), std::end(other.Hits), Hits);
  std::copy(std::begin(other.Vehicles), std::end(other.Vehicles), Vehicles);
  std::copy(std::begin(other.Axles), std::end(other.Axles), Axles);
  Older = other.Older;
  Newer = other.Newer;
  classCount_ = other.classCount_;
  speedBinCount_ = other.speedBinCount_;
  gapBinCount_ = other.gapBinCount_;
  tables_ = other.tables_;
  if (other.tables_) {
    // A record that is reused keeps its memory when the tables fit.
    const std::size_t size = TableSize();
    // Allocates only when there is no block or it is too small; with capacity 100 and size 80 the
    // copy goes into the old block, and entries 80..99 keep their old values.
    if (!counts_ || capacity_ < size) {
      counts_ = std::make_unique<int32_t[]>(size);
      capacity_ = static_cast<uint32_t>(size);
    }
    std::memcpy(counts_.get(), other.counts_.get(), size * sizeof(int32_t));
  } else {
    // A source without tables leaves this record with no block at all, so the next AllocateTables
    // allocates again.
    counts_.reset();
    capacity_ = 0;
  }
  speedClass_ = other.speedClass_;
  return *this;
}

std::size_t BINNED_DATA::TableSize() const {
  // Example: 13 classes, 10 speed bins and 5 gap bins give 4*13 + 4*11 + 6 = 102 entries.
  return 4u * classCount_ + 4u * (speedBinCount_ + 1u) + (gapBinCount_ + 1u);
}

void BINNED_DATA::AllocateTables(int speedBinCount, int classCount, int gapBinCount) {
  speedBinCount_ = CapCount(speedBinCount);
  classCount_ = CapCount(classCount);
  gapBinCount_ = CapCount(gapBinCount);
  const std::size_t size = TableSize();
  // A block that is large enough is zeroed only over the new size; otherwise a new zeroed block
  // replaces it.
  if (counts_ && capacity_ >= size) {
    std::fill_n(counts_.get(), size, 0);
  } else {
    counts_ = std::make_unique<int32_t[]>(size);  // value-initialised: zero
    capacity_ = static_cast<uint32_t>(size);
  }
  speedClass_.clear();
  tables_ = true;
}

void BINNED_DATA::FreeTables() {
  counts_.reset();
  capacity_ = 0;
  tables_ = false;
  speedClass_.clear();
  speedClass_.shrink_to_fit();
  classCount_ = speedBinCount_ = gapBinCount_ = 0;
}

// Unlike FreeTables, this keeps counts_, capacity_ and the vector's capacity, so the next
// AllocateTables only zeroes the old block; with tables_ false, every accessor reads 0 meanwhile.
void BINNED_DATA::ResetForReuse() {
  Start = KMDateTime();
  EmptyIntervalsAfter = 0;
  std::fill(std::begin(Hits), std::end(Hits), 0);
  std::fill(std::begin(Vehicles), std::end(Vehicles), 0);
  std::fill(std::begin(Axles), std::end(Axles), 0);
  Older = Newer = nullptr;
  tables_ = false;
  classCount_ = speedBinCount_ = gapBinCount_ = 0;
  speedClass_.clear();
}

int32_t* BINNED_DATA::LaneClassSlot(int lane, int classIndex) const {
  if (!tables_ || lane < 0 || lane > 3 || classIndex < 0 || classIndex >= classCount_) return nullptr;
  // Lane-major offset: lane 2 and class index 4 with 13 classes give 2*13 + 4 = 30.
  return counts_.get() + lane * classCount_ + classIndex;
}

int32_t* BINNED_DATA::LaneSpeedSlot(int lane, int index) const {
  // The upper bound is inclusive because slot 0 is the no-bin slot, giving speedBinCount + 1 slots
  // per lane.
  if (!tables_ || lane < 0 || lane > 3 || index < 0 || index > speedBinCount_) return nullptr;
  return counts_.get() + 4 * classCount_ + lane * (speedBinCount_ + 1) + index;
}

int32_t* BINNED_DATA::GapSlot(int index) const {
  if (!tables_ || index < 0 || index > gapBinCount_) return nullptr;
  return counts_.get() + 4 * classCount_ + 4 * (speedBinCount_ + 1) + index;
}

int32_t BINNED_DATA::LaneClassCount(int lane, int classIndex) const {
  const int32_t* p = LaneClassSlot(lane, classIndex);
  return p ? *p : 0;
}

int32_t BINNED_DATA::LaneSpeedBinCount(int lane, int index) const {
  const int32_t* p = LaneSpeedSlot(lane, index);
  return p ? *p : 0;
}

int32_t BINNED_DATA::GapBinCount(int index) const {
  const int32_t* p = GapSlot(index);
  return p ? *p : 0;
}

int32_t BINNED_DATA::SpeedClassCount(int lane, int bin, int cls) const {
  // Linear search; a combination that was never added reads 0.
  for (const SpeedClassEntry& e : speedClass_)
    if (e.lane == lane && e.bin == bin && e.cls == cls) return e.count;
  return 0;
}

void BINNED_DATA::AddLaneClass(int lane, int classIndex, int32_t n) {
  if (int32_t* p = LaneClassSlot(lane, classIndex)) *p += n;
}

void BINNED_DATA::AddLaneSpeedBin(int lane, int index, int32_t n) {
  if (int32_t* p = LaneSpeedSlot(lane, index)) *p += n;
}

void BINNED_DATA::AddGapBin(int index, int32_t n) {
  if (int32_t* p = GapSlot(index)) *p += n;
}

void BINNED_DATA::AddSpeedClass(int lane, int bin, int cls, int32_t n) {
  // Bins and classes here are 1-based with no slot 0, unlike the dense tables; any other input is
  // dropped.
  if (lane < 0 || lane > 3 || bin < 1 || bin > speedBinCount_ || cls < 1 || cls > classCount_) return;
  for (SpeedClassEntry& e : speedClass_) {
    if (e.lane == lane && e.bin == bin && e.cls == cls) {
      e.count += n;
      return;
    }
  }
  if (speedClass_.capacity() == 0) speedClass_.reserve(16);
  speedClass_.push_back(
      {static_cast<uint16_t>(bin), static_cast<uint8_t>(lane), static_cast<uint8_t>(cls), n});
}

double COUNTER_DATA::DataQualityPercent() const {
  const double all = static_cast<double>(UsedHits) + UnusedHits;
  // 900 used and 100 unused hits give 100 - 10 = 90; with no hits at all the result is 0.
  return all != 0 ? 100.0 - UnusedHits / all * 100.0 : 0.0;
}

double COUNTER_DATA::ClassificationQualityPercent(int laneCount) const {
  // Only lanes 1 and 2 are summed, however many lanes beyond one the layout has.
  const int lanes = laneCount > 1 ? 2 : 1;
  double clusters = 0, unclassified = 0;
  for (int k = 0; k < lanes; ++k) {
    // Pieces added by re-clustering enlarge the divisor: 40 clusters, 10 added and 5 unclassified
    // give 100 - 5/50*100 = 90.
    clusters += static_cast<double>(LaneClusterCounts[k]) + LaneReclusteredClusters[k];
    unclassified += LaneUnclassifiedClusters[k];
  }
  return clusters != 0 ? 100.0 - unclassified / clusters * 100.0 : 0.0;
}

}  // namespace lwb
