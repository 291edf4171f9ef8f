// Pieces of a study's processing run that work on lists alone: dwell filtering, merging the lanes'
// vehicles and the channels' hits into time order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "study/Binning.h"
#include "study/ProcessingRecords.h"
#include "study/StudyRecords.h"

namespace lwb {

// Volume counting: in place, keeps the first hit and removes every hit that follows the last kept hit by
// no more than the dwell. Adds the removed hits to *removed. Returns 0.
int RemoveDwellHits(HoseHitList& hits, int32_t* removed, double dwell);
// Pairing: copies the channel's hits into `filtered` (cleared first), dropping, when removeDwells is set,
// every hit within the dwell after the last copied hit (counted in *echoes). Returns 10 for an empty
// channel list, else 0.
int FilterDwellHits(const HoseHitList& hits, double dwell, bool removeDwells, int32_t* echoes,
                    HoseHitList& filtered);
// Threads that process the days of a study of `chunks` day chunks when ProcessData is given `workers`
// (0: the default, one per hardware thread up to a limit; 1: the calling thread alone).
int ProcessingThreads(int workers, std::size_t chunks);

// Merges the lanes' vehicle lists into `merged` (cleared first) by the time of the first axle on hose A,
// the lower lane first on equal times; every vehicle is copied with its spacings.
void MergeLaneVehicles(const VehicleList lanes[], int laneCount, VehicleList& merged);
// The lanes' vehicles in the order MergeLaneVehicles gives them, as pointers into the lanes' lists.
void OrderLaneVehicles(const VehicleList lanes[], int laneCount, VehicleOrder& order);
// Merges the channels' hits into `merged` (cleared first) in time order, the lower channel first on equal
// times; a merged hit keeps its time and channel.
void MergeChannelHits(const HoseHitList channels[], int channelCount, HitList& merged);

}  // namespace lwb
