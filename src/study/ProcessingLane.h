// Turning a lane's clusters into vehicles: classification by the rule tree, and the scheme's handling of
// clusters that no rule classifies (leave, always classify, divide, class table, re-cluster).
#pragma once

#include <cstdint>

#include "study/ClassificationScheme.h"
#include "study/ProcessingAxles.h"
#include "study/ProcessingRecords.h"

namespace lwb {

struct LaneVehicleContext {
  const ClassificationScheme* Scheme = nullptr;  // the run's working scheme
  PairingParams Pairing;
  bool Metric = true;  // vehicle speeds in km/h, else mph
  int LaneCount = 1;   // of the layout: one-lane layouts cut clusters at vehicle gaps
  bool Spacings = true;  // vehicles of the rule tree get their axle spacings (only counts need none)
  // Vehicles given each class by the class-table method over the whole study (class c at c - 1).
  uint32_t* ClassTableCounts = nullptr;  // [256]
  uint32_t* ClassTableTotal = nullptr;
};

// Counters of one lane that vehicle building adds to.
struct LaneVehicleCounts {
  int32_t* ClustersAdded = nullptr;  // pieces that re-clustering added beyond the first
  int32_t* Reclusterings = nullptr;  // re-clusterings that stood
  int32_t* UnusedAxles = nullptr;    // hose-A axles of clusters left unclassified
  int32_t* Unclassified = nullptr;   // clusters left unclassified
};

// Classifies every cluster of the lane (oldest first), appends vehicles at the newest end of `vehicles`
// and replaces re-clustered clusters in `clusters` by their pieces. Returns -1 without a scheme, else 0.
int BuildLaneVehicles(const LaneVehicleContext& ctx, ClusterList& clusters, VehicleList& vehicles,
                      const LaneVehicleCounts& counts, int lane);

// A vehicle of the cluster with the class; with spacings, its axle spacings measured on hose A.
void MakeVehicle(const LaneVehicleContext& ctx, const CLUSTER_DATA& c, int cls, int lane, bool withSpacings,
                 VEHICLE_DATA& v);

}  // namespace lwb
