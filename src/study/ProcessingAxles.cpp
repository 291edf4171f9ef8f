/*
 * Turns the two filtered hit lists of a lane's hose pair into clusters of axles. BuildClusters
 * pairs an A hit with a B hit at a plausible speed, extends the cluster while both hoses' axle
 * gaps stay under the maximum axle spacing, and links each cluster of two axles or more into the
 * list. GroupClusterAxles then splits a cluster into axle groups at gaps of the group spacing, and
 * MeasureCluster fills the arrays the rules index. Every distance is a time gap scaled by the
 * crossing time of a pair's first axle.
 */
#include "study/ProcessingAxles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lwb {

namespace {

using Hit = TIMESTAMP_HOSE_DATA2;

inline double T(const Hit* h) {
  return h->Time.Seconds();
}

// The lane walks over a channel list (the hits whose lane mask holds the lane's bit), inline for the
// pairing loops.
inline uint8_t LaneBit(int lane) {
  // Lanes outside 1..4 get bit 0, which no lane mask holds, so the walks below then find nothing.
  return lane >= 1 && lane <= 4 ? static_cast<uint8_t>(1u << (lane - 1)) : 0;
}
inline Hit* NextLane(Hit* h, uint8_t bit) {
  // The start hit is never returned; the walk begins at its neighbour.
  for (h = h ? h->Newer : nullptr; h; h = h->Newer)
    if (h->LaneMask & bit) return h;
  return nullptr;
}
inline Hit* PreviousLane(Hit* h, uint8_t bit) {
  for (h = h ? h->Older : nullptr; h; h = h->Older)
    if (h->LaneMask & bit) return h;
  return nullptr;
}

constexpr int kMinSpeed = 5;
constexpr int kMaxSpeed = 159;
// Highest index a rule may ask for; larger targets are capped before they size a cluster's arrays.
constexpr uint32_t kMaxMeasureIndex = 255;

// NaN gives 0, and values past either end saturate instead of overflowing the cast.
int32_t ClampToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

uint32_t Magnitude(int32_t v) {
  return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// Centimetres a vehicle that needs `crossing` seconds for the hose spacing covers from the earlier hit x to
// the later hit y of one hose.
uint32_t Distance(int32_t spacing, const Hit* x, const Hit* y, double crossing) {
  // With x before y the signed value is negative, so the +0.5 rounds toward zero: an exact -300.0
  // becomes -299.5, truncates to -299 and is reported as 299.
  return Magnitude(SpacingFromTimes(spacing, T(x), T(y), crossing));
}

int PairSpeed(int32_t spacing, const Hit* a, const Hit* b) {
  return WholeSpeed(SpeedKph(spacing, std::fabs(T(b) - T(a))));
}

bool Plausible(int s) {
  return s >= kMinSpeed && s <= kMaxSpeed;
}

std::size_t MeasureSize(uint32_t maxIndex) {
  return std::min(maxIndex, kMaxMeasureIndex);
}

}  // namespace

double SpeedKph(int32_t spacing, double seconds) {
  if (spacing <= 0 || seconds == 0) return 0;
  // For example, 100 cm crossed in 0.06 s is 100 * 3600 / 0.06 * 0.00001 = 60 km/h.
  return spacing * 3600.0 / seconds * 0.00001;
}

int32_t SpacingFromTimes(int32_t spacing, double a, double b, double crossing) {
  if (crossing <= 0 || spacing <= 0) return 0;
  return ClampToInt32((a - b) / crossing * spacing + 0.5);
}

double TimeFromSpeed(int32_t spacing, double kph) {
  if (spacing == 0 || kph == 0) return 0;
  // 27.777778 is cm/s per km/h, so 10 cm at 36 km/h takes 10 / 1000 = 0.01 s.
  return spacing / (kph * 27.777778);
}

int32_t WholeSpeed(double kph) {
  return ClampToInt32(kph);
}

uint32_t ClusterLength(const PairingParams& p, const CLUSTER_DATA& c, bool sixteenBit) {
  if (!c.FirstOnA || !c.FirstOnB) return 0;
  double d = std::fabs(T(c.FirstOnB) - T(c.FirstOnA));
  auto one = [&](const Hit* first, const Hit* last) -> uint32_t {
    if (!last) return 0;
    uint32_t v = static_cast<uint32_t>(SpacingFromTimes(p.HoseSpacing, T(last), T(first), d));
    // The 16-bit form keeps only the low 16 bits, so 70000 cm reads as 4464; the 32-bit form takes
    // the magnitude.
    return sixteenBit ? static_cast<uint16_t>(v) : Magnitude(static_cast<int32_t>(v));
  };
  return std::max(one(c.FirstOnA, c.LastOnA), one(c.FirstOnB, c.LastOnB));
}

int BuildClusters(const PairingParams& p, int lane, ClusterList* clusters, Hit* hitsB, Hit* hitsA) {
  if (!clusters) return -1;
  if (!hitsA || !hitsB) return -2;
  const int32_t spacing = p.HoseSpacing;
  const uint32_t max = static_cast<uint32_t>(p.MaxAxleSpacing);
  Hit* a = FindFirstLaneHit(hitsA, lane);
  Hit* b = FindFirstLaneHit(hitsB, lane);
  const uint8_t bit = LaneBit(lane);
  auto next = [bit](Hit* h) { return NextLane(h, bit); };

  // Moves the earlier hit on while the pair is too slow and the later one while it is too fast; stops at a
  // plausible pair or when a hose runs out.
  auto pairUp = [&]() {
    while (a && b) {
      int s = PairSpeed(spacing, a, b);
      // Too slow means the hits lie too far apart, so the earlier one moves on; too fast, the
      // later one moves on to widen the gap.
      if (s < kMinSpeed) {
        if (T(a) < T(b))
          a = next(a);
        else
          b = next(b);
      } else if (s > kMaxSpeed) {
        if (T(a) > T(b))
          a = next(a);
        else
          b = next(b);
      } else {
        return;
      }
    }
  };

  // Phase 1: a start where both hoses begin a vehicle, after a gap longer than the maximum axle spacing
  // (taken at 5 km/h).
  const double slowCrossing = spacing * 0.0072;
  // slowCrossing is the crossing time at 5 km/h. It turns a time gap into the smallest distance
  // any plausible speed gives, so a gap over the maximum here is over it at every speed.
  auto toVehicleStart = [&](Hit* h) {
    for (; h; h = next(h)) {
      Hit* prev = PreviousLane(h, bit);
      if (prev && Distance(spacing, prev, h, slowCrossing) > max) break;
    }
    return h;
  };
  // The two hoses find their starts independently and may land on different vehicles, so the
  // pair's speed is checked and the search repeats until it is plausible.
  for (;;) {
    pairUp();
    if (!a || !b) return 0;
    a = toVehicleStart(a);
    b = toVehicleStart(b);
    if (!a || !b) return 0;
    if (Plausible(PairSpeed(spacing, a, b))) break;
  }

  // Phase 2: clusters.
  int started = 0;
  const CLUSTER_DATA* prev = nullptr;
  const uint8_t laneMask = (lane >= 1 && lane <= 4) ? static_cast<uint8_t>(1u << (lane - 1)) : 0;
  while (a && b) {
    int s = 0;
    double d = 0;
    bool accepted = false;
    while (a && b) {
      s = PairSpeed(spacing, a, b);
      if (s < kMinSpeed) {
        if (T(a) < T(b))
          a = next(a);
        else
          b = next(b);
        continue;
      }
      if (s > kMaxSpeed) {
        if (T(a) > T(b))
          a = next(a);
        else
          b = next(b);
        continue;
      }
      // After a cluster, an A-first pair too close behind the previous cluster's last A hit is
      // refused: a faster follower moves B on, while a slower or equal one moves A on.
      if (prev && T(a) < T(b)) {
        // A pair that would run into the previous vehicle's last axle is refused.
        const double lastA = T(prev->LastOnA);
        if (prev->Speed < s) {
          if (T(a) < lastA + (s - prev->Speed) * 0.911344 / 15) {
            b = next(b);
            continue;
          }
        } else if (T(a) < lastA + 65.8368 / s - 65.8368 / prev->Speed) {
          a = next(a);
          continue;
        }
      }
      d = T(b) - T(a);
      if (T(b) < T(a)) {
        a = next(a);
        b = next(b);
        continue;
      }
      accepted = true;
      break;
    }
    if (!accepted) break;

    CLUSTER_DATA& c = *clusters->NewNode();
    c.Speed = static_cast<uint8_t>(s);
    c.HitsOnA = c.HitsOnB = c.AxleCount = 1;
    c.FirstOnA = c.LastOnA = a;
    c.FirstOnB = c.LastOnB = b;
    c.LaneMask = laneMask;
    const double crossing = std::fabs(d);
    // Both hoses step together. When a gap reaches the maximum, a and b already stand on the hits
    // after it, so they open the next cluster.
    for (;;) {
      Hit* a2 = next(a);
      Hit* b2 = next(b);
      uint32_t u = a2 ? Distance(spacing, a, a2, crossing) : 0;
      uint32_t v = b2 ? Distance(spacing, b, b2, crossing) : 0;
      a = a2;
      b = b2;
      if (!a2 || !b2 || T(b2) < T(a2)) break;
      if (u < max && v < max) {
        ++c.HitsOnA;
        ++c.HitsOnB;
        ++c.AxleCount;
        c.LastOnA = a2;
        c.LastOnB = b2;
      }
      if (u >= max || v >= max) break;
    }
    ++started;
    if (c.AxleCount == 1) {
      // A single axle is no vehicle: look again from the hit after its A hit.
      a = c.FirstOnA->Newer;
      b = c.FirstOnB;
      clusters->Recycle(&c);
      continue;
    }
    c.Length = ClusterLength(p, c, false);
    clusters->LinkNewest(&c);
    CLUSTER_DATA* node = &c;
    prev = node;
  }
  return started;
}

int GroupClusterAxles(const PairingParams& p, int lane, CLUSTER_DATA& c) {
  const int32_t g = p.GroupAxleSpacing;
  c.Groups.clear();
  c.GroupCount = 0;
  if (!c.LastOnA || !c.LastOnB) return 0;
  const uint8_t bit = LaneBit(lane);
  auto next = [bit](Hit* h) { return NextLane(h, bit); };
  auto previous = [bit](Hit* h) { return PreviousLane(h, bit); };
  const double lastA = T(c.LastOnA);
  const double lastB = T(c.LastOnB);
  Hit* a = c.FirstOnA;
  Hit* b = c.FirstOnB;
  while (a && b && (T(a) <= lastA || T(b) <= lastB)) {
    ++c.GroupCount;
    AXLE_GROUP_DATA group;
    group.AxleCount = 1;
    group.FirstOnA = a;
    group.FirstOnB = b;
    const double e = std::fabs(T(b) - T(a));
    for (bool first = true;; first = false) {
      if (!first) ++group.AxleCount;
      group.LastOnA = a;
      group.LastOnB = b;
      a = next(a);
      b = next(b);
      if (!a || !b || T(a) > lastA || T(b) > lastB) break;
      const int32_t m = static_cast<uint16_t>(Distance(p.HoseSpacing, group.LastOnA, a, e));
      const int32_t n = static_cast<uint16_t>(Distance(p.HoseSpacing, group.LastOnB, b, e));
      // With a group spacing of 120, gaps of 125 on A and 115 on B stay in the group, because 125
      // is not over 126.5. Gaps of 130 and 100 step A back, so its gap is taken again with B's
      // next hit.
      if (m >= g && n < g) {
        if (m > n * 1.1) a = previous(a);  // only hose A shows a gap: it waits one axle
      } else if (m < g && n >= g) {
        if (n > m * 1.1) b = previous(b);
      } else if (m >= g && n >= g) {
        break;  // a and b are the first axle of the next group
      }
    }
    c.Groups.push_back(group);
  }
  return 0;
}

int GroupAxlesInLane(const PairingParams& p, int lane, ClusterList& clusters) {
  if (clusters.Empty()) return 1;
  for (CLUSTER_DATA* c = clusters.Oldest(); c; c = c->Newer) GroupClusterAxles(p, lane, *c);
  return 0;
}

int MeasureCluster(const PairingParams& p, CLUSTER_DATA& c) {
  // Each array is zero-filled up to the highest index a rule reads; values past its end are
  // dropped.
  c.AxlesPerGroup.assign(MeasureSize(p.MaxRuleIndex[kIndexAxlesPerGroup]), 0);
  c.SpacingFromFirst.assign(MeasureSize(p.MaxRuleIndex[kIndexSpacingFromFirst]), 0);
  c.AxleSpacings.assign(MeasureSize(p.MaxRuleIndex[kIndexAxleSpacing]), 0);
  c.GroupSpacings.assign(MeasureSize(p.MaxRuleIndex[kIndexGroupSpacing]), 0);
  if (!c.FirstOnA || !c.FirstOnB) return 0;
  const double d = std::fabs(T(c.FirstOnA) - T(c.FirstOnB));
  const bool useB = c.HitsOnA < c.HitsOnB;
  Hit* h = useB ? c.FirstOnB : c.FirstOnA;
  const Hit* last = useB ? c.LastOnB : c.LastOnA;
  std::size_t gi = 0;
  std::size_t k = 0;
  // Distances come from the hose with more hits (A on a tie), walking raw Newer links. Gaps of 300
  // and 120 cm give AxleSpacings {300, 120} and SpacingFromFirst {300, 420}.
  for (; h; h = h->Newer) {
    const int32_t dist = h->Older ? static_cast<int32_t>(Distance(p.HoseSpacing, h->Older, h, d)) : 0;
    if (gi < c.Groups.size()) {
      const AXLE_GROUP_DATA& g = c.Groups[gi];
      if (h == (useB ? g.FirstOnB : g.FirstOnA)) {
        // A group's first hit carries the gap back to the previous group, stored one index lower.
        if (gi > 0 && gi <= c.GroupSpacings.size()) c.GroupSpacings[gi - 1] = dist;
        if (gi < c.AxlesPerGroup.size()) c.AxlesPerGroup[gi] = g.AxleCount;
      }
      if (h == (useB ? g.LastOnB : g.LastOnA)) ++gi;
    }
    if (k > 0) {
      if (k <= c.AxleSpacings.size()) c.AxleSpacings[k - 1] = dist;
      if (k <= c.SpacingFromFirst.size())
        c.SpacingFromFirst[k - 1] = k == 1 ? dist : dist + c.SpacingFromFirst[k - 2];
    }
    ++k;
    if (h == last) break;
  }
  return 0;
}

int MeasureLaneClusters(const PairingParams& p, ClusterList& clusters) {
  if (clusters.Empty()) return 1;
  for (CLUSTER_DATA* c = clusters.Oldest(); c; c = c->Newer) MeasureCluster(p, *c);
  return 0;
}

}  // namespace lwb
