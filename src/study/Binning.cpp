/*
 * Counts a day's vehicles, or its hose hits when it has none, into a linked list of interval
 * records and into the study counters. DayBinner carries the walk that every item goes through:
 * the current record, the start and end of the interval the walk is in on a grid of whole
 * multiples of the interval length, and a pending hit for axle pairing. Each item finds its record
 * through RecordFor, which moves the interval forward and opens a record when needed. BinDay
 * continues the study's own list, while BinDayAfterGap bins into a separate list that
 * AppendDayBins later splices on after checking that both lists meet on the same grid. VolumeStep
 * turns a record's hits or paired axles into vehicles through the day's axle factor, carrying
 * fractions from record to record.
 */
#include "study/Binning.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lwb {

namespace {

// Totals that cannot overflow: a damaged study stops at the largest count instead of wrapping.
void AddSaturating(int32_t& total, int32_t n) {
  // Summed in 64 bits so the clamp sees the true total: INT32_MAX plus 5 gives INT32_MAX, not a
  // negative wrap.
  const int64_t sum = static_cast<int64_t>(total) + n;
  total = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Channel index (0..3) of a hose of the layout, -1 for none.
int ChannelOfHose(const LAYOUT_DATA& layout, int hose) {
  if (hose < 1 || hose > LAYOUT_DATA::kMaxHoses) return -1;
  const int ch = layout.GetHoseChannel(hose);
  // Layout channels are 1..4 and become 0..3: channel 3 gives 2, while 0 or 5 give -1.
  return ch >= 1 && ch <= 4 ? ch - 1 : -1;
}

// cur_ is the start of the interval the walk is in and end_ is its end. current_ is the newest
// record, which covers its own interval and the empty intervals after it up to the next record.
class DayBinner {
 public:
  // Continuing the study's list; with `afterGap` the list is the day's own (empty) and the first item
  // opens a record at the start of its interval, as it does after a record whose interval has ended.
  DayBinner(const BinningContext& ctx, COUNTER_DATA& stats, int minutes, BinnedList& bins, bool afterGap)
      : ctx_(ctx), stats_(stats), bins_(bins), step_(static_cast<uint64_t>(std::max(minutes, 1))) {
    // Without a bin set the count is 0, and every item falls into bin 0.
    speedBins_ = ctx.Speed ? ClampBinCount(ctx.Speed->NumBins) : 0;
    gapBins_ = ctx.Gap ? ClampBinCount(ctx.Gap->NumBins) : 0;
    // current_ stays null here, so the first item's RecordFor opens the first record at its own
    // interval.
    if (afterGap) return;
    if (bins_.Empty()) {
      // The first record starts at the study start itself, not rounded; with a 15-minute step and
      // a 10:07 start it begins at 10:07 and its interval ends at 10:15.
      current_ = NewRecord(ctx.StudyStart);
      cur_ = ctx.StudyStart;
      end_ = ctx.StudyStart.RoundDownToMinutes(step_);
      end_.AddMinutes(step_);
    } else {
      // Intervals stay on the grid of whole multiples of the interval: the first record starts at the
      // study start, which may lie inside an interval, and that interval ends on the grid.
      current_ = bins_.Newest();
      cur_ = current_->Start;
      end_ = cur_.RoundDownToMinutes(step_);
      end_.AddMinutes(step_);
    }
    // Skips intervals that end at or before the study start; none of them is counted as empty on
    // any record.
    while (end_ <= ctx.StudyStart) {
      cur_ = end_;
      end_.AddMinutes(step_);
    }
  }

  // The record that an item at `time` is counted in.
  BINNED_DATA& RecordFor(const KMDateTime& time) {
    if (!current_) {
      first_ = time;
      // The record starts at the rounded interval start, while first_ keeps the item's exact time
      // for AppendDayBins.
      cur_ = time.RoundDownToMinutes(step_);
      end_ = cur_;
      end_.AddMinutes(step_);
      return *(current_ = NewRecord(cur_));
    }
    // With a record at 10:00, a 15-minute step and an item at 10:50, the loop counts 10:15 and
    // 10:30 as empty (2) and stops with cur_ at 10:45, which then opens a new record.
    while (time >= end_) {
      if (cur_ != current_->Start) ++current_->EmptyIntervalsAfter;
      cur_ = end_;
      end_.AddMinutes(step_);
    }
    // A record is opened only for an interval that holds an item, so intervals without items get
    // no record.
    if (cur_ != current_->Start) current_ = NewRecord(cur_);
    return *current_;
  }

  void CountVehicle(const VEHICLE_DATA& v) { CountVehicle(v, v.Older); }
  // `older` is the vehicle before v in the day's time order (null for the first).
  void CountVehicle(const VEHICLE_DATA& v, const VEHICLE_DATA* older) {
    // The record is chosen before the lane is checked, so a vehicle with a lane outside 1..4 still
    // advances the walk and may open a record, but counts nothing.
    BINNED_DATA& r = RecordFor(ctx_.StudyStart.AddSeconds(v.FirstOnA.Seconds()));
    if (v.Lane < 1 || v.Lane > 4) return;
    const int lane = v.Lane - 1;
    // A class outside 1..ClassCount becomes 0 and goes into no class table.
    const int cls = v.Class >= 1 && v.Class <= ctx_.ClassCount ? v.Class : 0;
    ++r.Vehicles[lane];
    if (cls >= 1) r.AddLaneClass(lane, cls - 1);
    // FindBin gives 1-based bin numbers; bin 0 gathers speeds that fit no bin, as well as every
    // speed when there is no bin set.
    int b = ctx_.Speed ? ctx_.Speed->FindBin(ctx_.Metric, static_cast<float>(v.Speed)) : 0;
    if (b < 1 || b > speedBins_) b = 0;
    r.AddLaneSpeedBin(lane, b);
    if (b >= 1 && cls >= 1) r.AddSpeedClass(lane, b, cls);
    ++stats_.SpeedBinCounts[b];
    ++stats_.LaneSpeedBinCounts[lane][b];
    // The gap runs from the previous vehicle's last B time to this vehicle's first A time, in
    // seconds.
    if (older) CountGap(r, v.FirstOnA.Seconds() - older->LastOnB.Seconds());
    r.Axles[lane] += v.AxleCount;
    stats_.LaneAxles[lane] += v.AxleCount;
    stats_.UsedAxles += v.AxleCount;
  }

  void CountHit(const TIMESTAMP_DATA& h) {
    BINNED_DATA& r = RecordFor(ctx_.StudyStart.AddSeconds(h.Time.Seconds()));
    if (h.Channel < 4) ++r.Hits[h.Channel];
    if (ctx_.DirectionalVolume) PairHit(r, h);
    if (h.Older) CountGap(r, h.Time.Seconds() - h.Older->Time.Seconds());
  }

  // Time of the first item counted after an `afterGap` start.
  const KMDateTime& FirstItem() const { return first_; }

 private:
  BINNED_DATA* NewRecord(const KMDateTime& start) {
    BINNED_DATA* r = bins_.Append();
    r->Start = start;
    // Tables are sized by the clamped bin counts, so every bin index found above fits them.
    r->AllocateTables(speedBins_, ctx_.ClassCount, gapBins_);
    return r;
  }

  void CountGap(BINNED_DATA& r, double gap) {
    int g = ctx_.Gap ? ctx_.Gap->FindBin(static_cast<float>(gap)) : 0;
    // Gaps that fit no bin are counted in bin 0.
    if (g < 1 || g > gapBins_) g = 0;
    r.AddGapBin(g);
    ++stats_.GapBinCounts[g];
    ++stats_.GapBinTotals[g];
  }

  // An axle of a lane is a hit on its primary hose followed within half a second by one on its second hose.
  void PairHit(BINNED_DATA& r, const TIMESTAMP_DATA& h) {
    // A hit becomes the pending hit when nothing is pending or when more than half a second has
    // passed since the pending one.
    if (!pending_ || h.Time.Seconds() > pending_->Time.Seconds() + 0.5) {
      pending_ = &h;
      return;
    }
    // The first paired lane whose primary channel is the pending hit's and whose second channel is
    // this hit's gets one axle. If the pending hit is some lane's primary but nothing matches, it
    // stays pending for a later hit within the half second. A pending hit that is no lane's
    // primary gives way to this one.
    bool matched = false;
    for (int i = 0; i < ctx_.PairedLaneCount; ++i) {
      if (pending_->Channel != ctx_.PrimaryChannel[i]) continue;
      matched = true;
      if (h.Channel == ctx_.SecondChannel[i]) {
        ++r.Axles[ctx_.PairedLane[i]];
        pending_ = nullptr;
        return;
      }
    }
    if (!matched) pending_ = &h;
  }

  const BinningContext& ctx_;
  COUNTER_DATA& stats_;
  BinnedList& bins_;
  uint64_t step_;
  int speedBins_ = 0;
  int gapBins_ = 0;
  BINNED_DATA* current_ = nullptr;
  KMDateTime cur_;
  KMDateTime end_;
  KMDateTime first_;
  const TIMESTAMP_DATA* pending_ = nullptr;
};

}  // namespace

void BinningContext::SetLanes(const LAYOUT_DATA& layout) {
  // Reset first so that a repeated call does not add lanes twice.
  PairedLaneCount = 0;
  const int lanes = std::clamp<int>(layout.LaneCount, 0, LAYOUT_DATA::kMaxLanes);
  for (int i = 0; i < lanes; ++i) {
    const int p = ChannelOfHose(layout, layout.Lanes[i].PrimaryHose);
    const int s = ChannelOfHose(layout, layout.Lanes[i].SecondHose);
    if (p < 0 || s < 0) continue;
    // A lane listed third in the layout with hoses on channels 1 and 3 is stored as lane 2 with
    // channels 0 and 2; lanes missing either hose are left out.
    PairedLane[PairedLaneCount] = i;
    PrimaryChannel[PairedLaneCount] = p;
    SecondChannel[PairedLaneCount] = s;
    ++PairedLaneCount;
  }
}

namespace {

void CountHits(DayBinner& binner, const HitList& hits) {
  for (const TIMESTAMP_DATA* h = hits.Oldest(); h; h = h->Newer) binner.CountHit(*h);
}

void CountDay(DayBinner& binner, const VehicleList& vehicles, const HitList& hits) {
  // A day with vehicles ignores its hits entirely.
  if (vehicles.Empty()) return CountHits(binner, hits);
  for (const VEHICLE_DATA* v = vehicles.Oldest(); v; v = v->Newer) binner.CountVehicle(*v);
}

void CountDay(DayBinner& binner, const VehicleOrder& vehicles, const HitList& hits) {
  if (vehicles.empty()) return CountHits(binner, hits);
  // A vector has no Older links, so the previous vehicle is tracked here.
  const VEHICLE_DATA* older = nullptr;
  for (const VEHICLE_DATA* v : vehicles) {
    binner.CountVehicle(*v, older);
    older = v;
  }
}

template <typename Vehicles>
bool BinApart(const BinningContext& ctx, COUNTER_DATA& stats, const Vehicles& vehicles, int minutes,
              BinnedList& dayBins, const HitList& hits, KMDateTime* firstItem) {
  dayBins.Clear();
  // afterGap is true, so the first item opens a record at the start of its own interval.
  DayBinner binner(ctx, stats, minutes, dayBins, true);
  CountDay(binner, vehicles, hits);
  if (firstItem) *firstItem = binner.FirstItem();
  // False when the day had no items.
  return !dayBins.Empty();
}

}  // namespace

int BinDay(const BinningContext& ctx, COUNTER_DATA& stats, const VehicleList& vehicles, int minutes,
           BinnedList& bins, const HitList& hits) {
  DayBinner binner(ctx, stats, minutes, bins, false);
  CountDay(binner, vehicles, hits);
  return 0;
}

int BinDay(const BinningContext& ctx, COUNTER_DATA& stats, const VehicleOrder& vehicles, int minutes,
           BinnedList& bins, const HitList& hits) {
  DayBinner binner(ctx, stats, minutes, bins, false);
  CountDay(binner, vehicles, hits);
  return 0;
}

bool BinDayAfterGap(const BinningContext& ctx, COUNTER_DATA& stats, const VehicleList& vehicles, int minutes,
                    BinnedList& dayBins, const HitList& hits, KMDateTime* firstItem) {
  return BinApart(ctx, stats, vehicles, minutes, dayBins, hits, firstItem);
}

bool BinDayAfterGap(const BinningContext& ctx, COUNTER_DATA& stats, const VehicleOrder& vehicles, int minutes,
                    BinnedList& dayBins, const HitList& hits, KMDateTime* firstItem) {
  return BinApart(ctx, stats, vehicles, minutes, dayBins, hits, firstItem);
}

bool AppendDayBins(BinnedList& bins, BinnedList& dayBins, const KMDateTime& firstItem, int minutes) {
  // Nothing to append counts as done.
  if (dayBins.Empty()) return true;
  // Without a newest record there is no walk to make.
  if (bins.Empty()) return false;
  // The walk BinDay makes from the newest record to the first item's interval.
  const uint64_t step = static_cast<uint64_t>(std::max(minutes, 1));
  BINNED_DATA& newest = *bins.Newest();
  KMDateTime cur = newest.Start;
  KMDateTime end = cur.RoundDownToMinutes(step);
  end.AddMinutes(step);
  // An earlier first item would have been counted into the newest record by BinDay, so the lists
  // cannot be spliced.
  if (firstItem < end) return false;  // the first item belongs to the newest record
  int32_t empty = 0;
  // Newest record at 10:00, step 15, first item at 10:50: empty becomes 2 and cur ends at 10:45.
  while (firstItem >= end) {
    if (cur != newest.Start) ++empty;
    cur = end;
    end.AddMinutes(step);
  }
  // The day's first record must start where the walk lands, or the two lists are not on the same
  // grid; nothing has changed yet at this point.
  if (cur != dayBins.Oldest()->Start) return false;
  newest.EmptyIntervalsAfter += empty;
  AppendRecordCopies(bins, dayBins);
  dayBins.Clear();
  return true;
}

void AppendRecordCopies(BinnedList& bins, const BinnedList& records) {
  for (const BINNED_DATA* r = records.Oldest(); r; r = r->Newer) {
    // Each record is copied by assignment into a node taken from bins and then linked newest, so
    // the order is kept.
    BINNED_DATA* n = bins.NewNode();
    *n = *r;
    bins.LinkNewest(n);
  }
}

void VolumeStep(BINNED_DATA& record, float carry[4], const LAYOUT_DATA& layout,
                const ProcessingSettings& processing, COUNTER_DATA& stats) {
  const int lanes = std::clamp<int>(layout.LaneCount, 0, LAYOUT_DATA::kMaxLanes);
  // A missing hose (channel -1) contributes no hits.
  auto hits = [&](int ch) { return ch >= 0 ? record.Hits[ch] : 0; };
  for (int k = 0; k < lanes; ++k) {
    const LANE_DATA& lane = layout.Lanes[k];
    // Only enabled lanes with no second hose, or with zero hose spacing, are volume lanes; other
    // lanes keep their counts.
    if (!lane.Enabled || !(lane.SecondHose == 0 || layout.GetHoseSpacing(true, k + 1) == 0)) continue;
    int32_t h;
    // Directional volume uses the axles paired in CountHit. Otherwise it takes the larger of the
    // two hoses' hits, less the larger of the subtract hoses' hits.
    if (processing.DirectionalVolume) {
      h = record.Axles[k];
    } else {
      h = std::max(hits(ChannelOfHose(layout, lane.PrimaryHose)),
                   hits(ChannelOfHose(layout, lane.SecondHose)));
      if (lane.SubtractHose1 != 0)
        h -= std::max(hits(ChannelOfHose(layout, lane.SubtractHose1)),
                      hits(ChannelOfHose(layout, lane.SubtractHose2)));
    }
    // Carries within 0.00001 of zero are dropped to exactly zero.
    if (-0.00001f < carry[k] && carry[k] < 0.00001f) carry[k] = 0.0f;
    const int day = record.Start.DayOfWeek();
    const float f = day >= 1 && day <= 7 ? processing.AxleFactors[day - 1] : 0.0f;
    // A missing day or a factor that is not positive (NaN included) gives 0 and drops the carry.
    // With h=5, f=2 and a carry of 0.3, w is 2.8: 2 vehicles, carrying 0.8 plus 0.000001 on to the
    // next record.
    float w = !(f > 0.0f) ? 0.0f : static_cast<float>(h) / f + carry[k];
    // A subtraction larger than the hits leaves a negative w. Its fraction is carried (w=-1.4
    // carries -0.4), and both vehicles and axles become 0.
    if (w < 0.0f) {
      carry[k] = w - std::trunc(w);
      if (h < 0 && carry[k] < 0.0f) carry[k] -= 0.000001f;
      w = 0.0f;
      h = 0;
    } else {
      carry[k] = w - std::trunc(w);
      if (h > 0 && carry[k] > 0.0f) carry[k] += 0.000001f;
    }
    // 2147483520 is the largest float below 2^31, so larger values become INT32_MAX instead of
    // overflowing the conversion.
    record.Vehicles[k] = w < 2147483520.0f ? static_cast<int32_t>(w) : INT32_MAX;
    record.Axles[k] = h;
  }
  // All four lanes are totalled, skipped lanes included, each with a clamped sum.
  for (int k = 0; k < 4; ++k) {
    AddSaturating(stats.LaneVehicleTotals[k], record.Vehicles[k]);
    AddSaturating(stats.TotalVehicles, record.Vehicles[k]);
  }
}

}  // namespace lwb
