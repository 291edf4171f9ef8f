#include "study/ProcessingAlign.h"

#include <cmath>

#include "study/ProcessingAxles.h"

namespace lwb {

namespace {

using Hit = TIMESTAMP_HOSE_DATA2;

inline double T(const Hit* h) {
  return h->Time.Seconds();
}

int PairSpeed(int32_t spacing, double seconds) {
  return WholeSpeed(SpeedKph(spacing, seconds));
}

uint32_t Distance(int32_t spacing, double a, double b, double crossing) {
  const int64_t v = SpacingFromTimes(spacing, a, b, crossing);
  return static_cast<uint32_t>(v < 0 ? -v : v);
}

// Puts the cursor on the first hit not earlier than t (searching both ways from where it stands).
Hit* FirstNotEarlier(Hit* cursor, double t) {
  if (!cursor) return nullptr;
  while (cursor->Older && T(cursor->Older) >= t) cursor = cursor->Older;
  while (cursor && T(cursor) < t) cursor = cursor->Newer;
  return cursor;
}

}  // namespace

int AlignFourHoseLane(HoseHitList lists[4], int s1Channel, int secondChannel, int primaryChannel,
                      int s2Channel, int32_t spacing, int32_t maxAxleSpacing) {
  for (int ch : {s1Channel, secondChannel, primaryChannel, s2Channel})
    if (ch < 1 || ch > 4) return -1;
  HoseHitList& s1List = lists[s1Channel - 1];
  HoseHitList& s2List = lists[s2Channel - 1];
  HoseHitList& pList = lists[primaryChannel - 1];
  HoseHitList& qList = lists[secondChannel - 1];
  const uint32_t maxSpacing = static_cast<uint32_t>(maxAxleSpacing);

  // Phase 1: a vehicle that both pairs saw gives the distance between the pairs.
  bool found = false;
  int32_t offset = 0;
  {
    Hit* s2 = s2List.Oldest();
    Hit* p = pList.Oldest();
    Hit* q = qList.Oldest();
    for (Hit* w = s1List.Oldest(); w && !found; w = w->Newer) {
      s2 = FirstNotEarlier(s2, T(w));
      if (!s2) break;
      const double d = std::fabs(T(w) - T(s2));
      const int e = PairSpeed(spacing, d);
      if (e < 5) continue;
      if (!w->Older || !w->Newer) continue;
      if (Distance(spacing, T(w->Older), T(w), d) <= maxSpacing) continue;
      const double f = Distance(spacing, T(w->Newer), T(w), d);
      while (p && T(p) < T(w) - 4 * d) p = p->Newer;
      for (Hit* pp = p; pp && T(pp) < T(w) + 4 * d; pp = pp->Newer) {
        q = FirstNotEarlier(q ? q : qList.Newest(), T(pp));  // a spent cursor looks back from the end
        if (!q) break;
        const double h = std::fabs(T(pp) - T(q));
        const int v = PairSpeed(spacing, h);
        if (!pp->Newer) continue;  // no next axle: nothing to compare
        const double r = Distance(spacing, T(pp->Newer), T(pp), h);
        if (e * 0.9 < v && v < e * 1.1 && f * 0.95 < r && r < f * 1.05) {
          found = true;
          // The pairs' distance, positive when the far pair lies after the near pair.
          offset = SpacingFromTimes(spacing, T(pp), T(w), h);
          break;
        }
      }
      if (!found && !p) break;
    }
  }
  if (!found) return 1;

  // Phase 2: remove from P and Q the hits of every vehicle seen on the subtracted pair.
  Hit* s2 = s2List.Oldest();
  Hit* p = pList.Oldest();
  Hit* q = qList.Oldest();
  for (Hit* s = s1List.Oldest(); s; s = s->Newer) {
    while (s2 && T(s2) < T(s)) s2 = s2->Newer;
    if (!s2) return 0;
    const int j = PairSpeed(spacing, std::fabs(T(s) - T(s2)));
    if (j < 5) continue;
    const double k = TimeFromSpeed(10, j);
    const double m = TimeFromSpeed(offset, j);
    const double pAt = T(s) + m;
    const double qAt = T(s2) + m;
    while (p && T(p) < pAt - k) p = p->Newer;
    while (q && T(q) < qAt - k) q = q->Newer;
    if (p && T(p) <= pAt + k && q && T(q) <= qAt + k) {
      Hit* pNext = p->Newer;
      Hit* qNext = q->Newer;
      pList.Remove(p);
      qList.Remove(q);
      p = pNext;
      q = qNext;
    }
  }
  return 0;
}

}  // namespace lwb
