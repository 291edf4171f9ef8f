/*
 * Processes a study's memory day by day. Each day's hits are decoded into per-channel lists and
 * thinned by the dwell time; then they are either only counted, or paired into lane clusters,
 * classified into vehicles and binned into one-minute records. ProcessData resets the study's run
 * state and decodes the memory. It processes each chunk through ProcessDay, or hands the chunks to
 * workers. It then derives the data start and the hit totals from the records. ProcessDay fills a
 * DayRun and lends the study's lists to RunDay, which clears them first. SequentialTableTurn saves
 * or restores the study-wide class-table counts around a day's vehicle building.
 */
#include "study/ProcessingRun.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/UiServices.h"
#include "study/Binning.h"
#include "study/Classification.h"
#include "study/DeviceData.h"
#include "study/ProcessingAlign.h"
#include "study/ProcessingAxles.h"
#include "study/ProcessingDay.h"
#include "study/ProcessingLane.h"

namespace lwb {

// Removes in place each hit within dwell seconds of the last kept hit, not of the previous one.
// With dwell 0.1, hits at 0, 0.06 and 0.12 keep 0 and 0.12. It always returns 0.
int RemoveDwellHits(HoseHitList& hits, int32_t* removed, double dwell) {
  TIMESTAMP_HOSE_DATA2* kept = hits.Oldest();
  if (!kept) return 0;
  for (TIMESTAMP_HOSE_DATA2* h = kept->Newer; h;) {
    // The next link is read before Remove takes h out of the list.
    TIMESTAMP_HOSE_DATA2* next = h->Newer;
    if (h->Time.Seconds() - kept->Time.Seconds() <= dwell) {
      hits.Remove(h);
      if (removed) ++*removed;
    } else {
      kept = h;
    }
    h = next;
  }
  return 0;
}

// Copy counterpart of RemoveDwellHits: the source is left as it is, and filtered receives the
// surviving hits, or every hit when removeDwells is false. It returns 10 for an empty source,
// leaving filtered empty, and 0 otherwise.
int FilterDwellHits(const HoseHitList& hits, double dwell, bool removeDwells, int32_t* echoes,
                    HoseHitList& filtered) {
  filtered.Clear();
  if (hits.Empty()) return 10;
  const TIMESTAMP_HOSE_DATA2* last = nullptr;
  for (const TIMESTAMP_HOSE_DATA2* h = hits.Oldest(); h; h = h->Newer) {
    if (last && removeDwells && h->Time.Seconds() - last->Time.Seconds() <= dwell) {
      if (echoes) ++*echoes;
      continue;
    }
    // Only these fields are copied; the copy's list links come from Append.
    TIMESTAMP_HOSE_DATA2* copy = filtered.Append();
    copy->Time = h->Time;
    copy->LaneMask = h->LaneMask;
    copy->Kind = h->Kind;
    copy->DataType = h->DataType;
    copy->Amplitude = h->Amplitude;
    last = h;
  }
  return 0;
}

namespace {

// Calls take(vehicle) for the lanes' vehicles by the time of the first axle on hose A, the lower lane
// first on equal times.
template <typename Take>
void WalkLaneVehiclesInOrder(const VehicleList lanes[], int laneCount, Take&& take) {
  const VEHICLE_DATA* cur[DeviceData::kLanes] = {};
  const int n = std::clamp(laneCount, 0, DeviceData::kLanes);
  for (int i = 0; i < n; ++i) cur[i] = lanes[i].Oldest();
  for (;;) {
    int pick = -1;
    for (int i = 0; i < n; ++i)
      if (cur[i] && (pick < 0 || cur[i]->FirstOnA.Seconds() < cur[pick]->FirstOnA.Seconds())) pick = i;
    if (pick < 0) break;
    take(*cur[pick]);
    cur[pick] = cur[pick]->Newer;
  }
}

}  // namespace

void OrderLaneVehicles(const VehicleList lanes[], int laneCount, VehicleOrder& order) {
  order.clear();
  // The order holds pointers into the lane lists, valid until those lists are cleared.
  WalkLaneVehiclesInOrder(lanes, laneCount, [&order](const VEHICLE_DATA& v) { order.push_back(&v); });
}

void MergeLaneVehicles(const VehicleList lanes[], int laneCount, VehicleList& merged) {
  merged.Clear();
  WalkLaneVehiclesInOrder(lanes, laneCount, [&merged](const VEHICLE_DATA& src) {
    VEHICLE_DATA* v = merged.Append();
    v->FirstOnA = src.FirstOnA;
    v->LastOnB = src.LastOnB;
    v->LastOnA = src.LastOnA;
    v->Lane = src.Lane;
    v->Class = src.Class;
    v->Speed = src.Speed;
    v->AxleCount = src.AxleCount;
    v->AxleSpacings = src.AxleSpacings;
    // Vehicles built without spacings get AxleCount - 1 zeros; for example, 5 axles give four 0
    // entries. Vehicles with fewer than 2 axles keep their spacings as they are.
    if (src.AxleCount >= 2) v->AxleSpacings.resize(src.AxleCount - 1, 0);
  });
}

void MergeChannelHits(const HoseHitList channels[], int channelCount, HitList& merged) {
  merged.Clear();
  const TIMESTAMP_HOSE_DATA2* cur[DeviceData::kChannels] = {};
  const int n = std::clamp(channelCount, 0, DeviceData::kChannels);
  for (int i = 0; i < n; ++i) cur[i] = channels[i].Oldest();
  for (;;) {
    int pick = -1;
    for (int i = 0; i < n; ++i)
      if (cur[i] && (pick < 0 || cur[i]->Time.Seconds() < cur[pick]->Time.Seconds())) pick = i;
    if (pick < 0) break;
    TIMESTAMP_DATA* h = merged.Append();
    h->Time = cur[pick]->Time;
    h->Channel = static_cast<uint8_t>(pick);
    cur[pick] = cur[pick]->Newer;
  }
}

namespace {

// Channel (1..4) of a hose of the layout; 0 for none.
int ChannelOfHose(const LAYOUT_DATA& layout, int hose) {
  // Hoses outside 1..kMaxHoses and channels outside 1..4 both give 0, which callers treat as no
  // channel.
  if (hose < 1 || hose > LAYOUT_DATA::kMaxHoses) return 0;
  const int ch = layout.GetHoseChannel(hose);
  return ch >= 1 && ch <= 4 ? ch : 0;
}

int LaneCountOf(const LAYOUT_DATA& layout) {
  return std::clamp<int>(layout.LaneCount, 0, LAYOUT_DATA::kMaxLanes);
}
int HoseCountOf(const LAYOUT_DATA& layout) {
  return std::clamp<int>(layout.HoseCount, 0, LAYOUT_DATA::kMaxHoses);
}

int32_t ToInt32(uint32_t v) {
  // Saturates at the int32 maximum rather than becoming negative.
  return v > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(v);
}

std::string Percent(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

bool UsesClassTable(const DeviceData& study) {
  const ClassificationScheme* scheme = study.WorkingScheme.get();
  // Only when this holds does ProcessDay install the table turn around vehicle building.
  return scheme && (scheme->Unclassified.Method == kUnclassifiedClassTable ||
                    scheme->Unclassified.Otherwise == kFallbackClassTable ||
                    scheme->Unclassified.AfterRecluster == kFallbackClassTable);
}

void RunDay(const DeviceData& study, const DayLists& lists, const DayRun& run, const uint8_t counterAtStart[6],
            int32_t length, const uint8_t* data) {
  COUNTER_DATA& st = *run.Stats;
  const LAYOUT_DATA& layout = study.Layout;
  const ProcessingSettings& processing = study.Processing;
  const int hoseCount = HoseCountOf(layout);
  const int laneCount = LaneCountOf(layout);
  constexpr int kLanes = DeviceData::kLanes;
  constexpr int kChannels = DeviceData::kChannels;

  // 1. The previous day's lists; clusters go first, they point into the filtered hits.
  if (lists.Order) lists.Order->clear();
  for (int k = 0; k < kLanes; ++k) {
    lists.LaneClusters[k].Clear();
    lists.LaneVehicles[k].Clear();
  }
  lists.MergedHits->Clear();
  lists.MergedVehicles->Clear();
  for (int ch = 0; ch < kChannels; ++ch) {
    lists.SpareHoseHits[ch].Clear();
    lists.ChannelHits[ch].Clear();
    lists.FilteredChannelHits[ch].Clear();
  }
  lists.DayHits->Clear();

  // 2. Hits of the day, per channel.
  uint8_t zero[6] = {};
  // A null start counter is read as six zero bytes.
  if (!counterAtStart) counterAtStart = zero;
  // A lean run decodes straight into the filtered lists, with the channel lane masks. Otherwise
  // the day goes to DayHits and is then split into ChannelHits, and the filtered lists are filled
  // from those.
  if (run.Lean) {
    // Straight into the lists that are filtered in place below.
    uint8_t masks[4];
    study.ChannelLaneMasks(masks);
    DecodeChunkByChannel(study.Format(), study.HighRes != 0, data, length, counterAtStart, hoseCount, masks,
                         st.RawHits, lists.FilteredChannelHits);
  } else {
    DecodeChunkPass(study.Format(), study.HighRes != 0, data, length, counterAtStart, *lists.DayHits);
    study.SplitHitsByChannel(*lists.DayHits, hoseCount, st.RawHits, lists.ChannelHits);
  }

  // 3. Dwell of a channel: dwell B for a hose that begins beyond the median.
  auto dwellOf = [&](int ch) {
    // Without a median every channel uses dwell A; with one, a hose whose first lane is numbered
    // above the median uses dwell B.
    if (layout.Median == 0) return processing.DwellA;
    const HOSE_DATA& hose = layout.GetHoseForChannel(ch + 1);
    return hose.FirstLane > layout.Median ? processing.DwellB : processing.DwellA;
  };

  if (run.Volume) {
    // 4. Volume counting: the hits thinned by the dwell are all that is kept.
    for (int ch = 0; ch < hoseCount; ++ch) {
      if (!run.Lean) {
        // The channel list is moved, not copied, and left empty.
        lists.FilteredChannelHits[ch] = std::move(lists.ChannelHits[ch]);
        lists.ChannelHits[ch] = HoseHitList();
      }
      if (study.RemoveDwells) RemoveDwellHits(lists.FilteredChannelHits[ch], &st.EchoesRemoved, dwellOf(ch));
      // Here every thinned hit counts as kept, while the pairing path counts only hits with a lane
      // mask.
      st.KeptHits[ch] += static_cast<int32_t>(lists.FilteredChannelHits[ch].Size());
    }
  } else {
    // 5. Pairing and classifying. A lean day filters in place: the same hits stay.
    for (int ch = 0; ch < hoseCount; ++ch) {
      if (run.Lean) {
        if (study.RemoveDwells) RemoveDwellHits(lists.FilteredChannelHits[ch], &st.EchoesRemoved, dwellOf(ch));
      } else {
        FilterDwellHits(lists.ChannelHits[ch], dwellOf(ch), study.RemoveDwells != 0, &st.EchoesRemoved,
                        lists.FilteredChannelHits[ch]);
      }
    }

    PairingParams pairing;
    // The spacing read for lane 1 serves the pairing and alignment of every lane.
    pairing.HoseSpacing = ToInt32(layout.GetHoseSpacing(true, 1));
    pairing.MaxAxleSpacing = study.MaxAxleSpacing;
    pairing.GroupAxleSpacing = study.GroupAxleSpacing;
    for (int i = 0; i < 4; ++i)
      pairing.MaxRuleIndex[i] = static_cast<uint32_t>(std::max(study.MaxRuleIndex[i], 0));

    for (int k = 0; k < laneCount; ++k) {
      const LANE_DATA& lane = layout.Lanes[k];
      // Lanes without a spacing or without both subtract hoses are not aligned.
      if (layout.GetHoseSpacing(true, k + 1) == 0 || lane.SubtractHose1 == 0 || lane.SubtractHose2 == 0)
        continue;
      AlignFourHoseLane(lists.FilteredChannelHits, ChannelOfHose(layout, lane.SubtractHose1),
                        ChannelOfHose(layout, lane.SecondHose), ChannelOfHose(layout, lane.PrimaryHose),
                        ChannelOfHose(layout, lane.SubtractHose2), pairing.HoseSpacing, study.MaxAxleSpacing);
    }
    LaneVehicleContext ctx;
    ctx.Scheme = study.WorkingScheme.get();
    ctx.Pairing = pairing;
    ctx.Metric = study.Settings.Metric != 0;
    ctx.LaneCount = laneCount;
    // Vehicles of a lean run carry no axle spacings.
    ctx.Spacings = !run.Lean;
    ctx.ClassTableCounts = run.TableCounts;
    ctx.ClassTableTotal = run.TableTotal;
    auto buildClusters = [&](int k, ClusterList& clusters) {
      const int p = ChannelOfHose(layout, layout.Lanes[k].PrimaryHose);
      const int q = ChannelOfHose(layout, layout.Lanes[k].SecondHose);
      if (p == 0 || q == 0) return;
      // The second hose's hits come before the primary's; a negative result is not added to the
      // lane's cluster count.
      const int r = BuildClusters(pairing, k + 1, &clusters, lists.FilteredChannelHits[q - 1].Oldest(),
                                  lists.FilteredChannelHits[p - 1].Oldest());
      if (r >= 0) st.LaneClusterCounts[k] += r;
    };
    auto measureClusters = [&](int k, ClusterList& clusters) {
      GroupAxlesInLane(pairing, k + 1, clusters);
      MeasureLaneClusters(pairing, clusters);
    };
    auto buildVehicles = [&](int k, ClusterList& clusters) {
      // The counters go in LaneVehicleCounts order: added pieces, re-clusterings, unused axles and
      // unclassified clusters.
      BuildLaneVehicles(ctx, clusters, lists.LaneVehicles[k],
                        {&st.LaneReclusteredClusters[k], &st.LaneReclusterings[k], &st.LaneUnusedAxles[k],
                         &st.LaneUnclassifiedClusters[k]},
                        k + 1);
    };
    auto countKeptHits = [&] {
      for (int ch = 0; ch < hoseCount; ++ch)
        for (const TIMESTAMP_HOSE_DATA2* h = lists.FilteredChannelHits[ch].Oldest(); h; h = h->Newer)
          if (h->LaneMask != 0) ++st.KeptHits[ch];
    };
    if (run.Lean) {
      // The lanes one after the other through one cluster list: the hit lists stay as they are from
      // here on, so each lane's clusters and vehicles come out as in the steps below.
      countKeptHits();
      // Begin and End bracket all of the day's vehicle building, so the class-table counts are set
      // up once per day and, where the turn requires, restored afterwards.
      if (run.TableTurn) run.TableTurn->Begin();
      for (int k = 0; k < laneCount; ++k) {
        // Every lane reuses LaneClusters[0], so one lane's clusters are cleared before the next
        // lane is built.
        ClusterList& clusters = lists.LaneClusters[0];
        clusters.Clear();
        buildClusters(k, clusters);
        measureClusters(k, clusters);
        buildVehicles(k, clusters);
      }
      lists.LaneClusters[0].Clear();
      if (run.TableTurn) run.TableTurn->End();
    } else {
      // In this path every lane's clusters exist before the kept hits are counted and before any
      // lane is measured.
      for (int k = 0; k < laneCount; ++k) buildClusters(k, lists.LaneClusters[k]);
      countKeptHits();
      for (int k = 0; k < laneCount; ++k) measureClusters(k, lists.LaneClusters[k]);
      if (run.TableTurn) run.TableTurn->Begin();
      for (int k = 0; k < laneCount; ++k) buildVehicles(k, lists.LaneClusters[k]);
      if (run.TableTurn) run.TableTurn->End();
    }

    // A lean day bins its vehicles in time order where they are, without the merged copies.
    st.UnusedAxles = 0;
    if (run.Lean)
      OrderLaneVehicles(lists.LaneVehicles, laneCount, *lists.Order);
    else
      MergeLaneVehicles(lists.LaneVehicles, laneCount, *lists.MergedVehicles);
    for (int k = 0; k < laneCount; ++k) {
      if (ChannelOfHose(layout, layout.Lanes[k].SecondHose) == 0) continue;
      // Two hits per axle, one on each hose, and only in lanes with a second hose; a 3-axle
      // vehicle adds 6.
      for (const VEHICLE_DATA* v = lists.LaneVehicles[k].Oldest(); v; v = v->Newer) st.UsedHits += 2 * v->AxleCount;
    }
    for (int k = 0; k < kLanes; ++k) st.UnusedAxles += st.LaneUnusedAxles[k];
    auto countVehicle = [&st](const VEHICLE_DATA& v) {
      // Vehicles without a class, or with a lane outside 1..4, stay out of every total.
      if (v.Class == 0 || v.Lane < 1 || v.Lane > kLanes) return;
      ++st.ClassCounts[v.Class - 1];
      ++st.LaneClassCounts[v.Lane - 1][v.Class - 1];
      ++st.LaneVehicleTotals[v.Lane - 1];
      ++st.TotalVehicles;
    };
    if (run.Lean)
      for (const VEHICLE_DATA* v : *lists.Order) countVehicle(*v);
    else
      for (const VEHICLE_DATA* v = lists.MergedVehicles->Oldest(); v; v = v->Newer) countVehicle(*v);
  }
  // In volume mode no vehicles were built, so this is true and the hits are merged below for
  // binning.
  const bool noVehicles = run.Lean ? lists.Order->empty() : lists.MergedVehicles->Empty();

  // 6. The filtered hits of all channels in time order (a lean day needs them only to bin them).
  if (!run.Lean || noVehicles)
    MergeChannelHits(lists.FilteredChannelHits, hoseCount, *lists.MergedHits);

  // 7. Interval records, only in the run over the whole memory.
  if (run.Binning != DayBinning::None) {
    // ProcessDay sets a binning mode only when it is given statistics, so a day run on its own
    // makes no records.
    BinningContext bc;
    bc.StudyStart = study.StudyStart;
    bc.Speed = &study.SpeedBinSettings;
    bc.Gap = &study.GapBinSettings;
    bc.Metric = study.Settings.Metric != 0;
    bc.ClassCount = study.WorkingScheme ? study.WorkingScheme->ClassCount : 0;
    bc.DirectionalVolume = processing.DirectionalVolume != 0;
    bc.SetLanes(layout);
    auto bin = [&](const auto& vehicles) {
      // Any mode other than Continue goes through BinDayAfterGap with the run's first item.
      if (run.Binning == DayBinning::Continue)
        BinDay(bc, st, vehicles, 1, *run.Bins, *lists.MergedHits);
      else
        BinDayAfterGap(bc, st, vehicles, 1, *run.Bins, *lists.MergedHits, run.FirstItem);
    };
    if (run.Lean)
      bin(*lists.Order);
    else
      bin(*lists.MergedVehicles);
  }

  // 8. The filtered hits go, and with them the clusters that point into them.
  if (run.FreeFilteredLists) {
    // The clusters are cleared together with the hits they point into; with the flag unset, both
    // stay for the caller.
    for (int k = 0; k < kLanes; ++k) lists.LaneClusters[k].Clear();
    for (int ch = 0; ch < kChannels; ++ch) lists.FilteredChannelHits[ch].Clear();
  }
}

void KeepDayTableStart(DeviceData& study, const uint8_t* data, const std::array<uint32_t, 256>& counts) {
  // One entry per day, keyed by the day's data pointer; a repeat replaces the stored counts with
  // the newer ones.
  auto it = std::find_if(study.DayClassTableStart.begin(), study.DayClassTableStart.end(),
                         [data](const auto& e) { return e.first == data; });
  if (it == study.DayClassTableStart.end())
    study.DayClassTableStart.emplace_back(data, counts);
  else
    it->second = counts;
}

namespace {

// The class-table counts of a day processed in the memory pass are kept as the day began; a day processed
// again on its own starts from them and leaves the study-wide counts as the whole run left them.
class SequentialTableTurn : public ClassTableTurn {
 public:
  SequentialTableTurn(DeviceData& study, const uint8_t* data, bool wholeRun)
      : study_(study), data_(data), wholeRun_(wholeRun) {}
  void Begin() override {
    std::copy(std::begin(study_.ClassTableCounts), std::end(study_.ClassTableCounts), saved_.begin());
    savedTotal_ = study_.ClassTableTotal;
    // In the whole run, the counts at the day's start are recorded and the shared counts keep
    // growing. A day run alone starts from its recorded counts, or from the current ones when none
    // are recorded, and the total is recomputed as their sum.
    if (wholeRun_) {
      KeepDayTableStart(study_, data_, saved_);
    } else {
      auto it = std::find_if(study_.DayClassTableStart.begin(), study_.DayClassTableStart.end(),
                             [this](const auto& e) { return e.first == data_; });
      const std::array<uint32_t, 256>& start = it != study_.DayClassTableStart.end() ? it->second : saved_;
      std::copy(start.begin(), start.end(), study_.ClassTableCounts);
      study_.ClassTableTotal = 0;
      for (uint32_t c : start) study_.ClassTableTotal += c;
    }
  }
  void End() override {
    // Only a day run alone gets the saved counts back, so reprocessing a day leaves the study-wide
    // counts as the whole run left them.
    if (wholeRun_) return;
    std::copy(saved_.begin(), saved_.end(), study_.ClassTableCounts);
    study_.ClassTableTotal = savedTotal_;
  }

 private:
  DeviceData& study_;
  const uint8_t* data_;
  bool wholeRun_;
  std::array<uint32_t, 256> saved_{};
  uint32_t savedTotal_ = 0;
};

}  // namespace

int DeviceData::ProcessDay(COUNTER_DATA* statistics, bool volumeMode, bool freeFilteredLists,
                           KMDateTime dayStart, const uint8_t counterAtStart[6], int32_t length,
                           const uint8_t* data) {
  (void)dayStart;
  ++DataGeneration;
  COUNTER_DATA scratch;
  const MemoryFormat format = Format();
  // The tick rate follows the memory format and the resolution only when a format is known.
  if (format != MemoryFormat::None) TickRate = TickRateFor(format, HighRes != 0);
  SequentialTableTurn turn(*this, data, statistics != nullptr);
  DayRun run;
  // Without statistics the day's figures go to a scratch record that is dropped on return; no
  // records are binned, and the day counts as a day run alone for the table turn.
  run.Stats = statistics ? statistics : &scratch;
  run.Volume = volumeMode;
  run.FreeFilteredLists = freeFilteredLists;
  if (statistics) {
    MinuteBinInterval = 1;
    run.Binning = DayBinning::Continue;
    run.Bins = &MinuteBins;
  }
  run.TableCounts = ClassTableCounts;
  run.TableTotal = &ClassTableTotal;
  if (UsesClassTable(*this)) run.TableTurn = &turn;
  DayLists lists{&DayHits, SpareHoseHits, ChannelHits, FilteredChannelHits, LaneClusters, LaneVehicles,
                 &MergedVehicles, &MergedHits};
  RunDay(*this, lists, run, counterAtStart, length, data);
  return 0;
}

int DeviceData::ProcessData(bool showWarnings, platform::UiServices* ui, int workers) {
  ++DataGeneration;
  // 1. Flags by model.
  switch (Header.ModelNumber) {
    case 1:
      RemoveDwells = 0;
      HighRes = 0;
      break;
    case 2:
    case 4:
      RemoveDwells = 1;
      HighRes = 0;
      break;
    default:
      RemoveDwells = 1;
      HighRes = 1;
      break;
  }
  // 2.
  ActiveProcessing = &Processing;
  ActiveSettings = &Settings;
  ActiveLayout = &Layout;
  DecodeSource = RawMemory.get();
  DecodeSourceLength = RawMemory ? RawMemoryLength : 0;
  // 3. The run's copy of the scheme.
  uint32_t indexes[4] = {};
  // MaxRuleIndex changes only when preparation returns 0; otherwise it keeps its earlier values.
  if (PrepareScheme(LoadedScheme.get(), WorkingScheme, indexes) == 0)
    for (int i = 0; i < 4; ++i) MaxRuleIndex[i] = ToInt32(indexes[i]);
  // Without a working scheme the maximum axle spacing is 1, and the group spacing keeps its
  // earlier value.
  MaxAxleSpacing = 1;
  if (WorkingScheme) {
    MaxAxleSpacing = ToInt32(WorkingScheme->MaxAxleSpacing);
    GroupAxleSpacing = ToInt32(WorkingScheme->GroupAxleSpacing);
  }
  // 4.
  MinuteBins.Clear();
  for (BinnedList& l : LaneBins) l.Clear();
  NewestChunk.Clear();
  Counters.Clear();
  // The class-table counts and the per-day start entries are cleared so that this run's days build
  // them from zero.
  std::fill(std::begin(ClassTableCounts), std::end(ClassTableCounts), 0u);
  ClassTableTotal = 0;
  DayClassTableStart.clear();
  // 5. The process's date formats follow the study's unit system.
  DateFormats::SetDayFirst(Settings.Metric != 0);
  // 6. and 7.
  StudyStart = DeviceDateToDateTime(Status.StudyStart);
  const bool volume = Layout.IsVolumeOnly();
  // 8. Decoding processes each day as soon as its chunk is complete; with more than one worker the
  // days are processed once the memory is cut into chunks.
  int32_t damaged = 0, backwards = 0, consumed = 0;
  // With one worker each day is processed from the callback as soon as its chunk is complete.
  // Otherwise the chunk pointers are collected and used after decoding returns.
  const bool sequential = workers == 1;
  std::vector<MEMORY_CHUNK_LLIST*> chunks;
  ChunkCallback onChunk = [&](MEMORY_CHUNK_LLIST& chunk) {
    if (sequential)
      ProcessDay(&Counters, volume, true, chunk.DayStart, chunk.StartCounter, chunk.Length, chunk.Start);
    else
      chunks.push_back(&chunk);
  };
  // Families 4 and 5 share one decoder and family 3 uses the packed one; any other family returns
  // -1 before any warnings or data start are set.
  switch (Header.DeviceFamily) {
    case 5:
    case 4:
      consumed = DecodeMemory(&damaged, &backwards, onChunk);
      break;
    case 3:
      consumed = DecodeMemoryPacked(&damaged, &backwards, onChunk);
      break;
    default:
      return -1;
  }
  if (!sequential) ProcessDaysOnWorkers(*this, chunks, volume, workers);
  // 9.
  auto warn = [&](const std::string& text, const std::string& caption) {
    if (showWarnings && ui)
      ui->ShowMessage(text, caption, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
  };
  // Damaged bytes take precedence, so the backwards warning shows only when no byte was damaged;
  // 50 damaged of 10000 consumed show 0.50%.
  if (damaged > 0) {
    const double share = consumed > 0 ? static_cast<double>(damaged) / consumed * 100.0 : 0.0;
    warn("WARNING:  This data has " + std::to_string(damaged) + " bytes of corrupted data (" +
             Percent(share) +
             "% of total bytes)!\r\n\r\nThis should not happen and indicates some sort of problem.",
         "WARNING: Corrupted data encountered!");
  } else if (backwards > 0) {
    warn(
        "WARNING:  The timestamps went backwards in time one (or more) times.  This should not happen and "
        "indicates there is some sort of problem.",
        "WARNING: Corrupted data encountered!");
  }

  const int hoseCount = HoseCountOf(Layout);
  const int laneCount = LaneCountOf(Layout);
  // The data start: the first of three records in which some channel has 4 or more hits.
  int run = 0;
  KMDateTime runStart;
  bool found = false;
  auto searchDataStart = [&](const BINNED_DATA& r) {
    bool busy = false;
    for (int ch = 0; ch < hoseCount; ++ch) busy = busy || r.Hits[ch] >= 4;
    if (!busy) {
      run = 0;
      return;
    }
    if (++run == 1) runStart = r.Start;
    if (run == 3) {
      DataStart = runStart;
      found = true;
    }
  };
  // DataStart stays at the study start when no such run of records is found.
  DataStart = StudyStart;
  if (volume) {
    // 10.
    for (int k = 0; k < laneCount; ++k) {
      const LANE_DATA& lane = Layout.Lanes[k];
      const int p = ChannelOfHose(Layout, lane.PrimaryHose);
      const int s = ChannelOfHose(Layout, lane.SubtractHose1);
      if (!lane.Enabled || p == 0 || s == 0) continue;
      // Warns when a lane's subtract hose kept more hits than its primary hose.
      if (Counters.KeptHits[p - 1] < Counters.KeptHits[s - 1])
        warn(std::string("The hose on channel ") + static_cast<char>('A' + s - 1) +
                 " has more hits than the hose on channel " + static_cast<char>('A' + p - 1) +
                 ".\r\n\r\nPlease check your hose setup to make sure it is correct.",
             "Invalid short/long setup!");
    }
    float carry[4] = {};
    for (BINNED_DATA* r = MinuteBins.Oldest(); r; r = r->Newer) {
      // The search stops once the start is found, but VolumeStep runs over every record, with the
      // carry passed from one record to the next.
      if (!found) searchDataStart(*r);
      VolumeStep(*r, carry, Layout, Processing, Counters);
    }
  } else {
    // 11.
    for (BINNED_DATA* r = MinuteBins.Oldest(); r && !found; r = r->Newer) searchDataStart(*r);
    bool counted[4] = {};
    int64_t kept = 0;
    for (int k = 0; k < laneCount; ++k) {
      const LANE_DATA& lane = Layout.Lanes[k];
      const int q = ChannelOfHose(Layout, lane.SecondHose);
      if (q == 0) continue;
      // Each channel's kept hits are added once, even when several lanes share it; lanes without a
      // second hose are skipped.
      for (int ch : {ChannelOfHose(Layout, lane.PrimaryHose), q}) {
        if (ch == 0 || counted[ch - 1]) continue;
        counted[ch - 1] = true;
        kept += Counters.KeptHits[ch - 1];
      }
    }
    // The kept hits of the pairing channels less those used by vehicles; for example, 1000 kept
    // and 940 used give 60.
    Counters.UnusedHits = static_cast<int32_t>(kept - Counters.UsedHits);
  }
  return 0;
}

}  // namespace lwb
