// Interval binning: one day's vehicles (or, on a day without vehicles, its hits) are counted into the
// study's one-minute interval records and its statistics; volume layouts turn the records' hits into
// vehicles by axle factors.
#pragma once

#include <cstdint>
#include <vector>

#include "study/Bins.h"
#include "study/DeviceSettings.h"
#include "study/KMDateTime.h"
#include "study/ProcessingRecords.h"
#include "study/RoadLayout.h"
#include "study/StudyRecords.h"

namespace lwb {

struct BinningContext {
  KMDateTime StudyStart;
  const SpeedBins* Speed = nullptr;
  const GapBins* Gap = nullptr;
  bool Metric = true;
  int ClassCount = 0;  // of the working scheme, 0 without one
  bool DirectionalVolume = false;
  // Lanes that have both a primary and a second hose, in lane order: their index (0..3) and the
  // channels (0..3) of the two hoses.
  int PairedLaneCount = 0;
  int PairedLane[4] = {};
  int PrimaryChannel[4] = {};
  int SecondChannel[4] = {};

  // Fills the paired lanes from the layout.
  void SetLanes(const LAYOUT_DATA& layout);
};

// A day's vehicles in time order, left in their lanes' lists.
using VehicleOrder = std::vector<const VEHICLE_DATA*>;

// Counts the day's items into the interval records (continuing from the newest record, or starting a
// first record at the study start) and into the statistics. Returns 0.
int BinDay(const BinningContext& ctx, COUNTER_DATA& stats, const VehicleList& vehicles, int minutes,
           BinnedList& bins, const HitList& hits);
int BinDay(const BinningContext& ctx, COUNTER_DATA& stats, const VehicleOrder& vehicles, int minutes,
           BinnedList& bins, const HitList& hits);

// BinDay for a day binned apart from the study's list, as it would be binned after a record whose
// interval ended before the day's first item: `dayBins` is cleared, and the first item opens a record at
// the start of its own interval. *firstItem receives that item's time. Returns whether any record was
// made.
bool BinDayAfterGap(const BinningContext& ctx, COUNTER_DATA& stats, const VehicleList& vehicles, int minutes,
                    BinnedList& dayBins, const HitList& hits, KMDateTime* firstItem);
bool BinDayAfterGap(const BinningContext& ctx, COUNTER_DATA& stats, const VehicleOrder& vehicles, int minutes,
                    BinnedList& dayBins, const HitList& hits, KMDateTime* firstItem);
// Moves the records of a day binned by BinDayAfterGap to the newest end of the study's list and counts
// the empty intervals between them on the list's newest record, as BinDay on that list would have.
// Returns false, changing nothing, when the list is empty or its newest record's interval does not end
// before the first item (the day must then be binned with BinDay).
bool AppendDayBins(BinnedList& bins, BinnedList& dayBins, const KMDateTime& firstItem, int minutes);

// Copies the records, oldest first, to the newest end of `bins`, into nodes that keep the memory of the
// records they held before.
void AppendRecordCopies(BinnedList& bins, const BinnedList& records);

// Vehicles of a volume layout for one interval record. carry holds each lane's fraction of a vehicle from
// record to record (start at 0). Adds every lane's vehicles to the statistics.
void VolumeStep(BINNED_DATA& record, float carry[4], const LAYOUT_DATA& layout,
                const ProcessingSettings& processing, COUNTER_DATA& stats);

}  // namespace lwb
