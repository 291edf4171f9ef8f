#include "study/ProcessingRun.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/UiServices.h"
#include "study/Binning.h"
#include "study/Classification.h"
#include "study/DeviceData.h"
#include "study/ProcessingAlign.h"
#include "study/ProcessingAxles.h"
#include "study/ProcessingLane.h"

namespace lwb {

int RemoveDwellHits(HoseHitList& hits, int32_t* removed, double dwell) {
  TIMESTAMP_HOSE_DATA2* kept = hits.Oldest();
  if (!kept) return 0;
  for (TIMESTAMP_HOSE_DATA2* h = kept->Newer; h;) {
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

void MergeLaneVehicles(const VehicleList lanes[], int laneCount, VehicleList& merged) {
  merged.Clear();
  const VEHICLE_DATA* cur[DeviceData::kLanes] = {};
  const int n = std::clamp(laneCount, 0, DeviceData::kLanes);
  for (int i = 0; i < n; ++i) cur[i] = lanes[i].Oldest();
  for (;;) {
    int pick = -1;
    for (int i = 0; i < n; ++i)
      if (cur[i] && (pick < 0 || cur[i]->FirstOnA.Seconds() < cur[pick]->FirstOnA.Seconds())) pick = i;
    if (pick < 0) break;
    const VEHICLE_DATA& src = *cur[pick];
    VEHICLE_DATA* v = merged.Append();
    v->FirstOnA = src.FirstOnA;
    v->LastOnB = src.LastOnB;
    v->LastOnA = src.LastOnA;
    v->Lane = src.Lane;
    v->Class = src.Class;
    v->Speed = src.Speed;
    v->AxleCount = src.AxleCount;
    v->AxleSpacings = src.AxleSpacings;
    if (src.AxleCount >= 2) v->AxleSpacings.resize(src.AxleCount - 1, 0);
    cur[pick] = src.Newer;
  }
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
  return v > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(v);
}

std::string Percent(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

int DeviceData::ProcessDay(COUNTER_DATA* statistics, bool volumeMode, bool freeFilteredLists,
                           KMDateTime dayStart, const uint8_t counterAtStart[6], int32_t length,
                           const uint8_t* data) {
  (void)dayStart;
  ++DataGeneration;
  COUNTER_DATA scratch;
  COUNTER_DATA& st = statistics ? *statistics : scratch;
  const LAYOUT_DATA& layout = Layout;
  const int hoseCount = HoseCountOf(layout);
  const int laneCount = LaneCountOf(layout);

  // 1. The previous day's lists; clusters go first, they point into the filtered hits.
  for (int k = 0; k < kLanes; ++k) {
    LaneClusters[k].Clear();
    LaneVehicles[k].Clear();
  }
  MergedHits.Clear();
  MergedVehicles.Clear();
  for (int ch = 0; ch < kChannels; ++ch) {
    SpareHoseHits[ch].Clear();
    ChannelHits[ch].Clear();
    FilteredChannelHits[ch].Clear();
  }
  DayHits.Clear();

  // 2. Hits of the day, per channel.
  uint8_t zero[6] = {};
  DecodeChunkHits(data, length, DayHits, counterAtStart ? counterAtStart : zero);
  SplitHitsByChannel(DayHits, hoseCount, st.RawHits, ChannelHits);

  // 3. Dwell of a channel: dwell B for a hose that begins beyond the median.
  auto dwellOf = [&](int ch) {
    if (layout.Median == 0) return Processing.DwellA;
    const HOSE_DATA& hose = layout.GetHoseForChannel(ch + 1);
    return hose.FirstLane > layout.Median ? Processing.DwellB : Processing.DwellA;
  };

  if (volumeMode) {
    // 4. Volume counting: the hits thinned by the dwell are all that is kept.
    for (int ch = 0; ch < hoseCount; ++ch) {
      if (RemoveDwells) RemoveDwellHits(ChannelHits[ch], &st.EchoesRemoved, dwellOf(ch));
      FilteredChannelHits[ch] = std::move(ChannelHits[ch]);
      ChannelHits[ch] = HoseHitList();
      st.KeptHits[ch] += static_cast<int32_t>(FilteredChannelHits[ch].Size());
    }
  } else {
    // 5. Pairing and classifying.
    for (int ch = 0; ch < hoseCount; ++ch)
      FilterDwellHits(ChannelHits[ch], dwellOf(ch), RemoveDwells != 0, &st.EchoesRemoved,
                      FilteredChannelHits[ch]);

    PairingParams pairing;
    pairing.HoseSpacing = ToInt32(layout.GetHoseSpacing(true, 1));
    pairing.MaxAxleSpacing = MaxAxleSpacing;
    pairing.GroupAxleSpacing = GroupAxleSpacing;
    for (int i = 0; i < 4; ++i) pairing.MaxRuleIndex[i] = static_cast<uint32_t>(std::max(MaxRuleIndex[i], 0));

    for (int k = 0; k < laneCount; ++k) {
      const LANE_DATA& lane = layout.Lanes[k];
      if (layout.GetHoseSpacing(true, k + 1) == 0 || lane.SubtractHose1 == 0 || lane.SubtractHose2 == 0)
        continue;
      AlignFourHoseLane(FilteredChannelHits, ChannelOfHose(layout, lane.SubtractHose1),
                        ChannelOfHose(layout, lane.SecondHose), ChannelOfHose(layout, lane.PrimaryHose),
                        ChannelOfHose(layout, lane.SubtractHose2), pairing.HoseSpacing, MaxAxleSpacing);
    }
    for (int k = 0; k < laneCount; ++k) {
      const int p = ChannelOfHose(layout, layout.Lanes[k].PrimaryHose);
      const int q = ChannelOfHose(layout, layout.Lanes[k].SecondHose);
      if (p == 0 || q == 0) continue;
      const int r = BuildClusters(pairing, k + 1, &LaneClusters[k], FilteredChannelHits[q - 1].Oldest(),
                                  FilteredChannelHits[p - 1].Oldest());
      if (r >= 0) st.LaneClusterCounts[k] += r;
    }
    for (int ch = 0; ch < hoseCount; ++ch)
      for (const TIMESTAMP_HOSE_DATA2* h = FilteredChannelHits[ch].Oldest(); h; h = h->Newer)
        if (h->LaneMask != 0) ++st.KeptHits[ch];
    for (int k = 0; k < laneCount; ++k) {
      GroupAxlesInLane(pairing, k + 1, LaneClusters[k]);
      MeasureLaneClusters(pairing, LaneClusters[k]);
    }

    // A day processed again starts from the class-table counts it started from in the whole run.
    const bool tableMethod =
        WorkingScheme && (WorkingScheme->Unclassified.Method == kUnclassifiedClassTable ||
                          WorkingScheme->Unclassified.Otherwise == kFallbackClassTable ||
                          WorkingScheme->Unclassified.AfterRecluster == kFallbackClassTable);
    std::array<uint32_t, 256> savedCounts{};
    uint32_t savedTotal = ClassTableTotal;
    if (tableMethod) {
      std::copy(std::begin(ClassTableCounts), std::end(ClassTableCounts), savedCounts.begin());
      auto it = std::find_if(DayClassTableStart.begin(), DayClassTableStart.end(),
                             [data](const auto& e) { return e.first == data; });
      if (statistics) {
        if (it == DayClassTableStart.end())
          DayClassTableStart.emplace_back(data, savedCounts);
        else
          it->second = savedCounts;
      } else {
        const std::array<uint32_t, 256>& start = it != DayClassTableStart.end() ? it->second : savedCounts;
        std::copy(start.begin(), start.end(), ClassTableCounts);
        ClassTableTotal = 0;
        for (uint32_t c : start) ClassTableTotal += c;
      }
    }
    LaneVehicleContext ctx;
    ctx.Scheme = WorkingScheme.get();
    ctx.Pairing = pairing;
    ctx.Metric = Settings.Metric != 0;
    ctx.LaneCount = laneCount;
    ctx.ClassTableCounts = ClassTableCounts;
    ctx.ClassTableTotal = &ClassTableTotal;
    for (int k = 0; k < laneCount; ++k) {
      BuildLaneVehicles(ctx, LaneClusters[k], LaneVehicles[k],
                        {&st.LaneReclusteredClusters[k], &st.LaneReclusterings[k], &st.LaneUnusedAxles[k],
                         &st.LaneUnclassifiedClusters[k]},
                        k + 1);
    }
    if (tableMethod && !statistics) {
      // A single day leaves the study-wide counts as the whole run left them.
      std::copy(savedCounts.begin(), savedCounts.end(), ClassTableCounts);
      ClassTableTotal = savedTotal;
    }

    st.UnusedAxles = 0;
    MergeLaneVehicles(LaneVehicles, laneCount, MergedVehicles);
    for (int k = 0; k < laneCount; ++k) {
      if (ChannelOfHose(layout, layout.Lanes[k].SecondHose) == 0) continue;
      for (const VEHICLE_DATA* v = LaneVehicles[k].Oldest(); v; v = v->Newer) st.UsedHits += 2 * v->AxleCount;
    }
    for (int k = 0; k < kLanes; ++k) st.UnusedAxles += st.LaneUnusedAxles[k];
    for (const VEHICLE_DATA* v = MergedVehicles.Oldest(); v; v = v->Newer) {
      if (v->Class == 0 || v->Lane < 1 || v->Lane > kLanes) continue;
      ++st.ClassCounts[v->Class - 1];
      ++st.LaneClassCounts[v->Lane - 1][v->Class - 1];
      ++st.LaneVehicleTotals[v->Lane - 1];
      ++st.TotalVehicles;
    }
  }

  // 6. The filtered hits of all channels in time order.
  MergeChannelHits(FilteredChannelHits, hoseCount, MergedHits);

  // 7. Interval records, only in the run over the whole memory.
  if (statistics) {
    MinuteBinInterval = 1;
    BinningContext bc;
    bc.StudyStart = StudyStart;
    bc.Speed = &SpeedBinSettings;
    bc.Gap = &GapBinSettings;
    bc.Metric = Settings.Metric != 0;
    bc.ClassCount = WorkingScheme ? WorkingScheme->ClassCount : 0;
    bc.DirectionalVolume = Processing.DirectionalVolume != 0;
    bc.SetLanes(layout);
    BinDay(bc, *statistics, MergedVehicles, 1, MinuteBins, MergedHits);
  }

  // 8. The filtered hits go, and with them the clusters that point into them.
  if (freeFilteredLists) {
    for (int k = 0; k < kLanes; ++k) LaneClusters[k].Clear();
    for (int ch = 0; ch < kChannels; ++ch) FilteredChannelHits[ch].Clear();
  }
  return 0;
}

int DeviceData::ProcessData(bool showWarnings, platform::UiServices* ui) {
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
  if (PrepareScheme(LoadedScheme.get(), WorkingScheme, indexes) == 0)
    for (int i = 0; i < 4; ++i) MaxRuleIndex[i] = ToInt32(indexes[i]);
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
  std::fill(std::begin(ClassTableCounts), std::end(ClassTableCounts), 0u);
  ClassTableTotal = 0;
  DayClassTableStart.clear();
  // 5. The process's date formats follow the study's unit system.
  DateFormats::SetDayFirst(Settings.Metric != 0);
  // 6. and 7.
  StudyStart = DeviceDateToDateTime(Status.StudyStart);
  const bool volume = Layout.IsVolumeOnly();
  // 8. Decoding processes each day as soon as its chunk is complete.
  int32_t damaged = 0, backwards = 0, consumed = 0;
  ChunkCallback onChunk = [this, volume](MEMORY_CHUNK_LLIST& chunk) {
    ProcessDay(&Counters, volume, true, chunk.DayStart, chunk.StartCounter, chunk.Length, chunk.Start);
  };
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
  // 9.
  auto warn = [&](const std::string& text, const std::string& caption) {
    if (showWarnings && ui)
      ui->ShowMessage(text, caption, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
  };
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
  DataStart = StudyStart;
  if (volume) {
    // 10.
    for (int k = 0; k < laneCount; ++k) {
      const LANE_DATA& lane = Layout.Lanes[k];
      const int p = ChannelOfHose(Layout, lane.PrimaryHose);
      const int s = ChannelOfHose(Layout, lane.SubtractHose1);
      if (!lane.Enabled || p == 0 || s == 0) continue;
      if (Counters.KeptHits[p - 1] < Counters.KeptHits[s - 1])
        warn(std::string("The hose on channel ") + static_cast<char>('A' + s - 1) +
                 " has more hits than the hose on channel " + static_cast<char>('A' + p - 1) +
                 ".\r\n\r\nPlease check your hose setup to make sure it is correct.",
             "Invalid short/long setup!");
    }
    float carry[4] = {};
    for (BINNED_DATA* r = MinuteBins.Oldest(); r; r = r->Newer) {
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
      for (int ch : {ChannelOfHose(Layout, lane.PrimaryHose), q}) {
        if (ch == 0 || counted[ch - 1]) continue;
        counted[ch - 1] = true;
        kept += Counters.KeptHits[ch - 1];
      }
    }
    Counters.UnusedHits = static_cast<int32_t>(kept - Counters.UsedHits);
  }
  return 0;
}

}  // namespace lwb
