// Axle pairing: the two filtered hit lists of a lane's hose pair become clusters of axles with speeds,
// lengths, axle groups and the measures the classification rules read. Speeds are in km/h, lengths in cm.
#pragma once

#include <cstdint>

#include "study/ProcessingRecords.h"
#include "study/StudyRecords.h"

namespace lwb {

// What pairing needs of the study: the hose spacing and the two spacings of the working scheme, and the
// highest index the rules read of each measure (axles per group, spacing from first, axle spacing, group
// spacing, in that order).
struct PairingParams {
  int32_t HoseSpacing = 0;       // cm
  int32_t MaxAxleSpacing = 1;    // cm; a longer gap between axles separates clusters
  int32_t GroupAxleSpacing = 0;  // cm; closer axles form one axle group
  uint32_t MaxRuleIndex[4] = {};
};

enum RuleIndexSlot {
  kIndexAxlesPerGroup = 0,
  kIndexSpacingFromFirst = 1,
  kIndexAxleSpacing = 2,
  kIndexGroupSpacing = 3
};

// spacing * 3600 / seconds * 0.00001; 0 when the spacing is 0 or less or the seconds are 0.
double SpeedKph(int32_t spacing, double seconds);
// (a - b) / crossing * spacing + 0.5, truncated toward zero (held within 32 bits); 0 when the crossing time
// or the spacing is 0 or less.
int32_t SpacingFromTimes(int32_t spacing, double a, double b, double crossing);
// Seconds to cover the spacing at the speed; 0 when either is 0.
double TimeFromSpeed(int32_t spacing, double kph);
// A speed in km/h as the whole number pairing works with.
int32_t WholeSpeed(double kph);

// Builds the lane's clusters from the hits of hose B and hose A (any hit of each list). Returns the number
// of clusters started (dropped one-axle clusters included), -1 without a cluster list, -2 without hits.
int BuildClusters(const PairingParams& p, int lane, ClusterList* clusters, TIMESTAMP_HOSE_DATA2* hitsB,
                  TIMESTAMP_HOSE_DATA2* hitsA);
// Axle groups of every cluster of the list; 1 for an empty list, else 0.
int GroupAxlesInLane(const PairingParams& p, int lane, ClusterList& clusters);
int GroupClusterAxles(const PairingParams& p, int lane, CLUSTER_DATA& cluster);
// The rule measures of every cluster of the list; 1 for an empty list, else 0.
int MeasureLaneClusters(const PairingParams& p, ClusterList& clusters);
int MeasureCluster(const PairingParams& p, CLUSTER_DATA& cluster);
// Length of a cluster: the larger of the first-to-last distances on hose A and hose B (a missing last hit
// counts 0), compared as the given width (16 or 32 bits).
uint32_t ClusterLength(const PairingParams& p, const CLUSTER_DATA& c, bool sixteenBit);

}  // namespace lwb
