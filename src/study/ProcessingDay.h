// One day chunk's processing, apart from the study whose lists it may fill: the study's own ProcessDay
// runs it on the study's day lists, the workers of a processing run on lists of their own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "study/Binning.h"
#include "study/KMDateTime.h"
#include "study/ProcessingRecords.h"
#include "study/StudyRecords.h"

namespace lwb {

class DeviceData;

// The lists a day's processing fills (arrays of 4: channels A..D or lanes 1..4).
struct DayLists {
  HitList* DayHits = nullptr;
  HoseHitList* SpareHoseHits = nullptr;
  HoseHitList* ChannelHits = nullptr;
  HoseHitList* FilteredChannelHits = nullptr;
  ClusterList* LaneClusters = nullptr;
  VehicleList* LaneVehicles = nullptr;
  VehicleList* MergedVehicles = nullptr;
  HitList* MergedHits = nullptr;
  VehicleOrder* Order = nullptr;  // a lean day's vehicles in time order
};

// Day lists of a worker; they keep their memory from day to day.
struct DayScratch {
  HitList DayHits;
  HoseHitList SpareHoseHits[4];
  HoseHitList ChannelHits[4];
  HoseHitList FilteredChannelHits[4];
  ClusterList LaneClusters[4];
  VehicleList LaneVehicles[4];
  VehicleList MergedVehicles;
  HitList MergedHits;
  VehicleOrder Vehicles;

  DayLists Lists() {
    return {&DayHits,     SpareHoseHits,   ChannelHits, FilteredChannelHits, LaneClusters,
            LaneVehicles, &MergedVehicles, &MergedHits, &Vehicles};
  }
};

// Where a day's class-table vehicles come from and when the day may use the counts.
class ClassTableTurn {
 public:
  virtual ~ClassTableTurn() = default;
  // Before the day's vehicles are built: the counts may be used from here on.
  virtual void Begin() = 0;
  // After they are built.
  virtual void End() = 0;
};

enum class DayBinning : uint8_t {
  None,      // a day processed again for a view or an export: the interval records stay as they are
  Continue,  // counted into the study's interval records, continuing from the newest one
  AfterGap,  // counted into records of the day's own (see BinDayAfterGap)
};

struct DayRun {
  COUNTER_DATA* Stats = nullptr;  // the day's counts are added here (never null)
  bool Volume = false;
  bool FreeFilteredLists = true;
  // Only what the day's counts and interval records need: no day hit list, the channel lists filtered in
  // place, the lanes one after the other through one cluster list, vehicles without axle spacings and
  // ordered in place of merged copies, merged hits only for a day without vehicles. Needs lists with an
  // Order.
  bool Lean = false;
  DayBinning Binning = DayBinning::None;
  BinnedList* Bins = nullptr;         // Continue: the study's records; AfterGap: the day's own
  KMDateTime* FirstItem = nullptr;    // AfterGap: time of the first item binned
  uint32_t* TableCounts = nullptr;    // [256] class-table counts the day's vehicles use and add to
  uint32_t* TableTotal = nullptr;
  ClassTableTurn* TableTurn = nullptr;  // may be null
};

// Decodes, filters, pairs, classifies and bins one day chunk into `lists`, reading the study's settings,
// scheme and layout only.
void RunDay(const DeviceData& study, const DayLists& lists, const DayRun& run, const uint8_t counterAtStart[6],
            int32_t length, const uint8_t* data);

// Whether the study's working scheme can hand out classes by the class table, whose counts run on from
// day to day.
bool UsesClassTable(const DeviceData& study);

// Keeps the class-table counts a day of the whole run began with, for the day processed again on its
// own (keyed by the chunk's memory).
void KeepDayTableStart(DeviceData& study, const uint8_t* data, const std::array<uint32_t, 256>& counts);

// The day chunks of a processing run on up to `workers` threads, merged in day order into the study's
// interval records, statistics and class-table counts; the last day's lists become the study's day
// lists. The results are those of processing the chunks one after the other.
void ProcessDaysOnWorkers(DeviceData& study, const std::vector<MEMORY_CHUNK_LLIST*>& chunks, bool volume,
                          int workers);

}  // namespace lwb
