// The day the timestamp views show, copied out of a study right after the day was processed, so that
// no view ever holds a pointer into the study's day lists (the next processing of any day replaces
// them). The copies are sorted by time, which lets a view find the first element of a time window by
// binary search and draw one mark per pixel column however many hits share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "study/StudyRecords.h"

namespace lwb {

class DeviceData;

// One hose hit of a channel.
struct DayHit {
  TimestampValue Time;
  uint8_t Amplitude = 0;     // fixed-record units only
  bool FilteredOut = false;  // dwell filtering removed it
};

// A hit of any channel, for the lists that show all channels by time.
struct DayHitRef {
  uint32_t Index = 0;  // into TimestampDay::Hits[Channel]
  uint8_t Channel = 0;
};

struct DayCluster {
  double FirstOnA = 0;
  double LastOnA = 0;
  uint8_t Speed = 0;  // km/h
  uint32_t Length = 0;  // cm
  uint32_t HitsOnA = 0;
  uint32_t HitsOnB = 0;
  int32_t GroupCount = 0;
  std::vector<int32_t> GroupAxles;  // axle count of each group, first group first
};

struct DayVehicle {
  double FirstOnA = 0;
  double LastOnB = 0;
  uint8_t Lane = 0;  // 1..lane count of the layout
  uint8_t Class = 0;
  uint8_t Speed = 0;  // as stored
  uint8_t AxleCount = 0;
  std::vector<int16_t> AxleSpacings;  // cm
};

// Half-open range of indexes into one of the arrays.
struct IndexRange {
  std::size_t First = 0;
  std::size_t Last = 0;
  std::size_t Size() const { return Last - First; }
};

class TimestampDay {
 public:
  static constexpr int kChannels = 4;
  static constexpr int kLanes = 4;

  // Copies the lists that the last processing of a day left in the study: the raw hits of each channel
  // below the layout's hose count with their filtered-out flags, the merged vehicles of the layout's
  // lanes (other lanes skipped) and the clusters of each lane.
  void TakeFromStudy(const DeviceData& study);
  void Clear();
  bool Empty() const { return Merged.empty() && Vehicles.empty(); }

  // The elements of [start, end) (seconds since the study start).
  IndexRange HitsIn(int channel, double start, double end) const;
  IndexRange MergedIn(double start, double end) const;
  IndexRange VehiclesIn(double start, double end) const;
  IndexRange ClustersIn(int lane, double start, double end) const;

  const DayHit& HitOf(const DayHitRef& ref) const { return Hits[ref.Channel][ref.Index]; }

  std::array<std::vector<DayHit>, kChannels> Hits;  // by time
  std::vector<DayHitRef> Merged;                    // all channels by time; lower channel first
  std::vector<DayVehicle> Vehicles;                 // by first hit on hose A
  std::array<std::vector<DayCluster>, kLanes> Clusters;  // by first hit on hose A
};

// ---- texts the views show ----

// Seconds as the lists show them: up to five decimals, no trailing zeros ("12.5", "3").
std::string ListSecondsText(double seconds);
// The hint of a hit: its time with three decimals ("12.500", ".250"), its counter bytes and, for
// units of model 8, its amplitude. Lines end in CR LF.
std::string HitHint(const DayHit& hit, bool withAmplitude);
// The hint of a cluster; speed and length in km/h and cm when metric, else mph and inches.
std::string ClusterHint(const DayCluster& cluster, bool metric);
std::string VehicleHint(const DayVehicle& vehicle);

}  // namespace lwb
