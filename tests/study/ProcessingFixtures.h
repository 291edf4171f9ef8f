// Builders for processing tests: per-channel hit lists from vehicles crossing a hose pair.
#pragma once

#include <algorithm>
#include <vector>

#include "study/ProcessingRecords.h"
#include "study/StudyRecords.h"

namespace lwb::testing {

// A vehicle crossing hose A at `start` seconds at `kph`, with axle spacings in cm.
struct TestVehicle {
  double start;
  double kph;
  std::vector<double> spacings;
};

inline double CmPerSecond(double kph) {
  return kph * 100000.0 / 3600.0;
}

// Hit times of the vehicles on hose A (offset 0) or hose B (offset = hose spacing).
inline std::vector<double> HoseTimes(const std::vector<TestVehicle>& vehicles, double offsetCm) {
  std::vector<double> times;
  for (const TestVehicle& v : vehicles) {
    double x = 0;
    times.push_back(v.start + offsetCm / CmPerSecond(v.kph));
    for (double s : v.spacings) {
      x += s;
      times.push_back(v.start + (x + offsetCm) / CmPerSecond(v.kph));
    }
  }
  std::sort(times.begin(), times.end());
  return times;
}

inline void FillHits(HoseHitList& list, const std::vector<double>& times, uint8_t laneMask = 1) {
  list.Clear();
  for (double t : times) {
    TIMESTAMP_HOSE_DATA2* h = list.Append();
    h->Time.SetSeconds(t);
    h->LaneMask = laneMask;
  }
}

inline std::vector<double> Times(const HoseHitList& list) {
  std::vector<double> out;
  for (const TIMESTAMP_HOSE_DATA2* h = list.Oldest(); h; h = h->Newer) out.push_back(h->Time.Seconds());
  return out;
}

}  // namespace lwb::testing
