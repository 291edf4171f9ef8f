/*
 * Prepares a working copy of a classification scheme and runs axle clusters through its rule tree.
 * PrepareScheme deep-copies the loaded scheme, stores in maxRuleIndex the highest 1-based Target
 * each array-reading test type uses, and pulls spacing minima down onto a nearby maximum.
 * ClassifyCluster must be given that copy and that same array, which bounds every array lookup.
 */
#include "study/Classification.h"

#include <vector>

#include "study/ProcessingAxles.h"

namespace lwb {

namespace {

// Slot of MaxRuleIndex for a test type that reads a cluster array; -1 for the others.
int IndexSlot(uint32_t testType) {
  switch (testType) {
    case kTestNumAxlesInGroup:
      return kIndexAxlesPerGroup;
    case kTestSpacingFromFirst:
      return kIndexSpacingFromFirst;
    case kTestAxleSpacing:
      return kIndexAxleSpacing;
    case kTestGroupSpacing:
      return kIndexGroupSpacing;
    default:
      return -1;
  }
}

// Spacing rules whose maximum can close a gap below another rule's minimum; the lists are limited.
constexpr std::size_t kMaxGapList = 10000;

// Takes the first listed maximum c with c < Minimum < c + 4 and sets Minimum to c + 1. Example:
// with maxima {250}, a Minimum of 253 becomes 251, while 254 stays. The sum is widened to 64 bits
// so a maximum near the top of uint32 cannot wrap.
void CloseGap(RULE_DATA& rule, const std::vector<uint32_t>& maxima) {
  for (uint32_t c : maxima) {
    if (c < rule.Minimum && static_cast<uint64_t>(rule.Minimum) < static_cast<uint64_t>(c) + 4) {
      rule.Minimum = c + 1;
      return;
    }
  }
}

// Target counts from 1. A target of 0, one above the highest target the prepared rules use, or one
// past the cluster's array all read as 0.
uint32_t ArrayValue(const std::vector<int32_t>& values, uint32_t target, uint32_t maxIndex) {
  if (target == 0 || target > maxIndex || target > values.size()) return 0;
  return static_cast<uint32_t>(values[target - 1]);
}

}  // namespace

int PrepareScheme(const ClassificationScheme* loaded, std::unique_ptr<ClassificationScheme>& working,
                  uint32_t maxRuleIndex[4]) {
  if (!loaded) return -1;
  working = loaded->Clone();
  for (int i = 0; i < 4; ++i) maxRuleIndex[i] = 0;
  std::vector<uint32_t> spacingMaxima, groupMaxima;
  // Pre-order reaches every rule of the copy, nested or not. Only the first 10000 maxima of each
  // spacing kind can close a gap.
  for (RULE_DATA* r = working->GetRootRule(); r; r = r->NextPreOrder()) {
    int slot = IndexSlot(r->TestType);
    if (slot >= 0 && r->Target > maxRuleIndex[slot]) maxRuleIndex[slot] = r->Target;
    if (r->TestType == kTestAxleSpacing && spacingMaxima.size() < kMaxGapList)
      spacingMaxima.push_back(r->Maximum);
    if (r->TestType == kTestGroupSpacing && groupMaxima.size() < kMaxGapList)
      groupMaxima.push_back(r->Maximum);
  }
  for (RULE_DATA* r = working->GetRootRule(); r; r = r->NextPreOrder()) {
    if (r->TestType == kTestAxleSpacing)
      CloseGap(*r, spacingMaxima);
    else if (r->TestType == kTestGroupSpacing)
      CloseGap(*r, groupMaxima);
  }
  return 0;
}

int ClassifyCluster(const ClassificationScheme* scheme, const CLUSTER_DATA* cluster,
                    const uint32_t maxRuleIndex[4]) {
  if (!scheme) return -1;
  if (!cluster) return -2;
  // A cluster with more than 255 axles is never tested and stays unclassified.
  if (cluster->AxleCount > 255) return 0;
  const RULE_DATA* r = scheme->GetRootRule();
  while (r) {
    bool pass;
    if (r->TestType == kTestAlways) {
      pass = true;
    } else {
      uint32_t v = 0;
      switch (r->TestType) {
        case kTestNumAxles:
          v = cluster->AxleCount;
          break;
        case kTestNumGroups:
          v = static_cast<uint32_t>(cluster->GroupCount);
          break;
        case kTestTotalAxleSpacing:
          v = cluster->Length;
          break;
        case kTestAxleSpacing:
          v = ArrayValue(cluster->AxleSpacings, r->Target, maxRuleIndex[kIndexAxleSpacing]);
          break;
        case kTestGroupSpacing:
          v = ArrayValue(cluster->GroupSpacings, r->Target, maxRuleIndex[kIndexGroupSpacing]);
          break;
        case kTestNumAxlesInGroup:
          v = ArrayValue(cluster->AxlesPerGroup, r->Target, maxRuleIndex[kIndexAxlesPerGroup]);
          break;
        case kTestSpacingFromFirst:
          v = ArrayValue(cluster->SpacingFromFirst, r->Target, maxRuleIndex[kIndexSpacingFromFirst]);
          break;
        default:
          v = 0;
          break;  // unknown test types test the value 0
      }
      pass = r->Minimum <= v && v <= r->Maximum;
    }
    if (r->Invert) pass = !pass;

    // A passing rule ends the walk with its class, or with 0 for not a vehicle. A passing Continue
    // Testing rule with sub-rules descends into them.
    if (pass && r->ResultType == kResultClassify) return r->ResultValue;
    if (pass && r->ResultType == kResultNotAVehicle) return 0;
    if (pass && r->ResultType == kResultContinueTesting && r->FirstChild) {
      r = r->FirstChild;
      continue;
    }
    // A failed rule, or a passing Continue Testing rule without sub-rules, hands over to its next
    // sibling. Every other case climbs.
    if ((!pass || r->ResultType == kResultContinueTesting) && r->NextSibling) {
      r = r->NextSibling;
      continue;
    }
    // Climb out of the sub-tree; else rules that follow it are skipped.
    r = r->Parent;
    while (r && !r->NextSibling) r = r->Parent;
    // Siblings flagged ElseFlag are skipped after a climb, so such a rule is reached only by the
    // direct next-sibling step.
    if (r) {
      r = r->NextSibling;
      while (r && r->ElseFlag) r = r->NextSibling;
    }
  }
  return 0;
}

}  // namespace lwb
