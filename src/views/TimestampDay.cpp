/*
 * Copies one study's linked record lists into time-sorted vectors for the timestamp view and
 * answers time-window queries on them by binary search. TakeFromStudy must run first. It builds
 * the per-channel hits with a filtered-out flag, a merged index over all hits, and the vehicles
 * and per-lane clusters. Each is sorted so that RangeOf can search it. The text helpers format the
 * list's seconds column and the hover hints for hits, clusters and vehicles.
 */
#include "views/TimestampDay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "study/DeviceData.h"

namespace lwb {

namespace {

// Returns the half-open index range of items whose key lies in [start, end). The key must not
// decrease along items.
template <typename T, typename Key>
IndexRange RangeOf(const std::vector<T>& items, double start, double end, Key key) {
  auto below = [&](double limit) {
    return static_cast<std::size_t>(
        std::partition_point(items.begin(), items.end(), [&](const T& e) { return key(e) < limit; }) -
        items.begin());
  };
  IndexRange r;
  r.First = below(start);
  // Last is kept at or after First, so an end before start gives an empty range instead of a
  // reversed one.
  r.Last = std::max(r.First, below(end));
  return r;
}

}  // namespace

void TimestampDay::Clear() {
  for (auto& h : Hits) h.clear();
  Merged.clear();
  Vehicles.clear();
  for (auto& c : Clusters) c.clear();
}

void TimestampDay::TakeFromStudy(const DeviceData& study) {
  // Clearing first drops the previous day, so channels and lanes beyond this study's counts stay
  // empty.
  Clear();
  // Both counts are clamped to the array sizes, so larger stored counts are cut off.
  const int hoseCount = std::clamp<int>(study.Layout.HoseCount, 0, kChannels);
  const int laneCount = std::clamp<int>(study.Layout.LaneCount, 0, kLanes);

  std::vector<double> kept;
  for (int ch = 0; ch < hoseCount; ++ch) {
    kept.clear();
    for (const TIMESTAMP_HOSE_DATA2* f = study.FilteredChannelHits[ch].Oldest(); f; f = f->Newer)
      kept.push_back(f->Time.Seconds());
    // Sorted for the binary search below, which matches times by exact equality in seconds.
    std::sort(kept.begin(), kept.end());
    std::vector<DayHit>& hits = Hits[ch];
    hits.reserve(study.ChannelHits[ch].Size());
    for (const TIMESTAMP_HOSE_DATA2* h = study.ChannelHits[ch].Oldest(); h; h = h->Newer) {
      DayHit d;
      d.Time = h->Time;
      d.Amplitude = h->Amplitude;
      // A raw hit that no filtered hit of the same time matches was removed by the dwell filter.
      d.FilteredOut = !std::binary_search(kept.begin(), kept.end(), h->Time.Seconds());
      hits.push_back(d);
    }
    // A unit whose clock stepped back leaves its hits out of order; the view shows them by time.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const DayHit& a, const DayHit& b) { return a.Time.Seconds() < b.Time.Seconds(); });
  }

  // Merged must be built after every channel is sorted, because its refs are indices into the
  // sorted Hits.
  std::size_t total = 0;
  for (const auto& h : Hits) total += h.size();
  Merged.reserve(total);
  for (int ch = 0; ch < kChannels; ++ch)
    for (uint32_t i = 0; i < Hits[ch].size(); ++i) Merged.push_back({i, static_cast<uint8_t>(ch)});
  // The stable sort keeps hits of equal time in channel order, A before B, and in their order
  // within a channel.
  std::stable_sort(Merged.begin(), Merged.end(), [this](const DayHitRef& a, const DayHitRef& b) {
    return HitOf(a).Time.Seconds() < HitOf(b).Time.Seconds();
  });

  for (const VEHICLE_DATA* v = study.MergedVehicles.Oldest(); v; v = v->Newer) {
    // Vehicles on lane 0 or on a lane beyond the clamped count are left out.
    if (v->Lane == 0 || v->Lane > laneCount) continue;
    DayVehicle d;
    d.FirstOnA = v->FirstOnA.Seconds();
    d.LastOnB = v->LastOnB.Seconds();
    d.Lane = v->Lane;
    d.Class = v->Class;
    d.Speed = v->Speed;
    d.AxleCount = v->AxleCount;
    d.AxleSpacings = v->AxleSpacings;
    Vehicles.push_back(std::move(d));
  }
  std::stable_sort(Vehicles.begin(), Vehicles.end(),
                   [](const DayVehicle& a, const DayVehicle& b) { return a.FirstOnA < b.FirstOnA; });

  for (int lane = 0; lane < laneCount; ++lane) {
    for (const CLUSTER_DATA* c = study.LaneClusters[lane].Oldest(); c; c = c->Newer) {
      // A cluster without a first A hit has no start time, so it is skipped.
      if (!c->FirstOnA) continue;
      DayCluster d;
      d.FirstOnA = c->FirstOnA->Time.Seconds();
      // A cluster with no last A hit spans a single instant.
      d.LastOnA = c->LastOnA ? c->LastOnA->Time.Seconds() : d.FirstOnA;
      d.Speed = c->Speed;
      d.Length = c->Length;
      d.HitsOnA = c->HitsOnA;
      d.HitsOnB = c->HitsOnB;
      d.GroupCount = c->GroupCount;
      for (const AXLE_GROUP_DATA& g : c->Groups) d.GroupAxles.push_back(g.AxleCount);
      Clusters[lane].push_back(std::move(d));
    }
    std::stable_sort(Clusters[lane].begin(), Clusters[lane].end(),
                     [](const DayCluster& a, const DayCluster& b) { return a.FirstOnA < b.FirstOnA; });
  }
}

IndexRange TimestampDay::HitsIn(int channel, double start, double end) const {
  // A channel outside 0..kChannels-1 gives an empty range, and so does an out-of-range lane in
  // ClustersIn.
  if (channel < 0 || channel >= kChannels) return {};
  return RangeOf(Hits[channel], start, end, [](const DayHit& h) { return h.Time.Seconds(); });
}

IndexRange TimestampDay::MergedIn(double start, double end) const {
  return RangeOf(Merged, start, end, [this](const DayHitRef& r) { return HitOf(r).Time.Seconds(); });
}

IndexRange TimestampDay::VehiclesIn(double start, double end) const {
  return RangeOf(Vehicles, start, end, [](const DayVehicle& v) { return v.FirstOnA; });
}

IndexRange TimestampDay::ClustersIn(int lane, double start, double end) const {
  if (lane < 0 || lane >= kLanes) return {};
  return RangeOf(Clusters[lane], start, end, [](const DayCluster& c) { return c.FirstOnA; });
}

std::string ListSecondsText(double seconds) {
  char text[64];
  // Prints five decimals, then strips trailing zeros and a bare point: 12.5 gives "12.50000", then
  // "12.5", and 3.0 gives "3".
  std::snprintf(text, sizeof text, "%.5f", seconds);
  std::string s = text;
  const std::size_t dot = s.find('.');
  if (dot != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative value prints as "-0.00000", which is cut to "-0" and shown as "0".
  if (s == "-0") s = "0";
  return s;
}

std::string HitHint(const DayHit& hit, bool withAmplitude) {
  char text[64];
  // Always keeps three decimals: 0.25 s becomes ".250" and -0.25 s becomes "-.250" after the step
  // below.
  std::snprintf(text, sizeof text, "%.3f", hit.Time.Seconds());
  std::string seconds = text;
  // No digit before the point when the whole seconds are 0.
  if (seconds.rfind("0.", 0) == 0)
    seconds.erase(0, 1);
  else if (seconds.rfind("-0.", 0) == 0)
    seconds.erase(1, 1);
  std::string hint = "Timestamp: " + seconds + "\r\nBytes: " + hit.Time.RawCounterText(6, "-");
  // The amplitude line is added only when the caller asks for it.
  if (withAmplitude) hint += "\r\nAmplitude: " + std::to_string(hit.Amplitude);
  return hint;
}

std::string ClusterHint(const DayCluster& cluster, bool metric) {
  // Speed is rounded to whole miles per hour. Length is converted to inches by truncation, not
  // rounding: 250 gives 98.4, shown as 98.
  const long speed = metric ? cluster.Speed : static_cast<long>(std::trunc(cluster.Speed * 0.621371192 + 0.5));
  const long length =
      metric ? static_cast<long>(cluster.Length) : static_cast<long>(std::trunc(cluster.Length * 0.3937007874));
  std::string hint = "CLUSTER INFO\r\n";
  hint += "Speed: " + std::to_string(speed) + "\r\n";
  hint += "Total Length: " + std::to_string(length) + "\r\n";
  hint += "A hits: " + std::to_string(cluster.HitsOnA) + "\r\n";
  hint += "B hits: " + std::to_string(cluster.HitsOnB) + "\r\n";
  hint += "Num Axle Groups: " + std::to_string(cluster.GroupCount) + "\r\n";
  if (!cluster.GroupAxles.empty()) {
    hint += "First 12 Groups, Axle Counts:\r\n";
    // Lists at most the first 12 groups, even when GroupCount is larger.
    const std::size_t n = std::min<std::size_t>(12, cluster.GroupAxles.size());
    for (std::size_t k = 0; k < n; ++k)
      hint += "Group #" + std::to_string(k + 1) + " " + std::to_string(cluster.GroupAxles[k]) + " axles.\r\n";
  }
  return hint;
}

std::string VehicleHint(const DayVehicle& vehicle) {
  std::string hint = "Class: " + std::to_string(vehicle.Class) + "\r\n";
  hint += "Speed: " + std::to_string(vehicle.Speed) + "\r\n";
  hint += "Num Axles: " + std::to_string(vehicle.AxleCount) + "\r\n";
  // Writes one line per adjacent axle pair: 3 axles give "1-2" and "2-3". A spacing missing from
  // the vector shows as 0.
  for (int k = 1; k < vehicle.AxleCount; ++k) {
    const int spacing = static_cast<std::size_t>(k - 1) < vehicle.AxleSpacings.size() ? vehicle.AxleSpacings[k - 1] : 0;
    hint += " " + std::to_string(k) + "-" + std::to_string(k + 1) + " Spacing: " + std::to_string(spacing) + "\r\n";
  }
  return hint;
}

}  // namespace lwb
