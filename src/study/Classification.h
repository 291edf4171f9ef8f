// Rule-based classification of axle clusters and the working copy of a scheme that a processing run uses.
#pragma once

#include <cstdint>
#include <memory>

#include "study/ClassificationScheme.h"
#include "study/ProcessingRecords.h"

namespace lwb {

// Makes `working` a fresh deep copy of `loaded`, finds the highest target index the rules read of each
// measure (axles per group, spacing from first, axle spacing, group spacing: test types 4, 6, 2, 3) and
// closes gaps of one to three centimetres below the minimum of spacing rules in the copy. Returns 0, or
// -1 without a loaded scheme (nothing changes).
int PrepareScheme(const ClassificationScheme* loaded, std::unique_ptr<ClassificationScheme>& working,
                  uint32_t maxRuleIndex[4]);

// Walks the rule tree for a cluster: the class number (1 and up), 0 when the cluster stays unclassified
// or is not a vehicle, -1 without a scheme, -2 without a cluster.
int ClassifyCluster(const ClassificationScheme* scheme, const CLUSTER_DATA* cluster,
                    const uint32_t maxRuleIndex[4]);

}  // namespace lwb
