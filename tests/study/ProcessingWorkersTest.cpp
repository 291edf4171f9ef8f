// Processing on several worker threads gives what processing the days one after the other gives: every
// interval record, the statistics, the data start, the class-table counts, the lists the last day leaves
// and the lists of every day processed again on its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "study/DeviceData.h"
#include "synth/Synth.h"

namespace lwb {
namespace {

using synth::Format;
using synth::Scenario;

// "%a" prints the exact binary value of the double in hexadecimal, so two runs' lines match only
// when the values are identical bit for bit, not merely equal after decimal rounding.
std::string Bits(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

// A timestamp is compared by its seconds, its raw counter value and how it was set. Two stamps
// with equal seconds but a different origin therefore still show up as different lines.
std::string Text(const TimestampValue& t) {
  return Bits(t.Seconds()) + "/" + std::to_string(t.RawCounterValue()) + "/" + std::to_string(t.SetFromSeconds());
}

// Every value of the study that processing sets, one line per record or list element.
using Lines = std::vector<std::string>;

// Writes one line per minute bin: its start, the empty intervals after it, and hits, vehicles and
// axles for indices 0 to 3. Then come the three table sizes, every per-lane table entry, the gap
// bins and the sparse speed-by-class entries, so any differing count shows up in that bin's line.
void AddRecords(Lines& out, const DeviceData& s) {
  for (const BINNED_DATA* r = s.MinuteBins.Oldest(); r; r = r->Newer) {
    std::string line = "bin " + std::to_string(r->Start.GetValue()) + " +" + std::to_string(r->EmptyIntervalsAfter);
    for (int i = 0; i < 4; ++i)
      line += " " + std::to_string(r->Hits[i]) + "/" + std::to_string(r->Vehicles[i]) + "/" + std::to_string(r->Axles[i]);
    line += " tables " + std::to_string(r->ClassCount()) + "," + std::to_string(r->SpeedBinCount()) + "," +
            std::to_string(r->GapBinCount()) + ":";
    for (int lane = 0; lane < 4; ++lane) {
      for (int c = 0; c < r->ClassCount(); ++c) line += " " + std::to_string(r->LaneClassCount(lane, c));
      for (int b = 0; b <= r->SpeedBinCount(); ++b) line += " " + std::to_string(r->LaneSpeedBinCount(lane, b));
    }
    for (int g = 0; g <= r->GapBinCount(); ++g) line += " " + std::to_string(r->GapBinCount(g));
    // Entries are printed in the order the record yields them, so the runs must agree on that
    // order as well as on the counts.
    for (const auto& e : r->SpeedClassEntries())
      line += " [" + std::to_string(e.lane) + "," + std::to_string(e.bin) + "," + std::to_string(e.cls) + "]" +
              std::to_string(e.count);
    out.push_back(line);
  }
}

// Each hit becomes one line carrying its time and every other field, prefixed with the list's name
// so lines from different lists never compare equal by accident.
void AddHits(Lines& out, const char* name, const HitList& hits) {
  for (const TIMESTAMP_DATA* h = hits.Oldest(); h; h = h->Newer)
    out.push_back(std::string(name) + " " + Text(h->Time) + " " + std::to_string(h->Channel) + " " +
                  std::to_string(h->Kind) + " " + std::to_string(h->DataType) + " " + std::to_string(h->Amplitude) +
                  " " + std::to_string(h->Offset));
}

void AddHoseHits(Lines& out, const std::string& name, const HoseHitList& hits) {
  for (const TIMESTAMP_HOSE_DATA2* h = hits.Oldest(); h; h = h->Newer)
    out.push_back(name + " " + Text(h->Time) + " " + std::to_string(h->LaneMask) + " " + std::to_string(h->Kind) +
                  " " + std::to_string(h->DataType) + " " + std::to_string(h->Amplitude));
}

// Besides the three timestamps, lane, class, speed and axle count, the axle spacings are appended
// in order. A vehicle cut at a different axle then changes both its count and its spacing list.
void AddVehicles(Lines& out, const std::string& name, const VehicleList& vehicles) {
  for (const VEHICLE_DATA* v = vehicles.Oldest(); v; v = v->Newer) {
    std::string line = name + " " + Text(v->FirstOnA) + " " + Text(v->LastOnB) + " " + Text(v->LastOnA) + " " +
                       std::to_string(v->Lane) + " " + std::to_string(v->Class) + " " + std::to_string(v->Speed) +
                       " " + std::to_string(v->AxleCount) + ":";
    for (int16_t a : v->AxleSpacings) line += " " + std::to_string(a);
    out.push_back(line);
  }
}

// The lists ProcessDay leaves for the views.
void AddDayLists(Lines& out, const DeviceData& s) {
  AddHits(out, "day", s.DayHits);
  AddHits(out, "merged", s.MergedHits);
  AddVehicles(out, "vehicle", s.MergedVehicles);
  for (int i = 0; i < 4; ++i) {
    AddHoseHits(out, "channel" + std::to_string(i), s.ChannelHits[i]);
    AddHoseHits(out, "filtered" + std::to_string(i), s.FilteredChannelHits[i]);
    AddVehicles(out, "lane" + std::to_string(i), s.LaneVehicles[i]);
    out.push_back("clusters " + std::to_string(s.LaneClusters[i].Size()));
  }
}

// Takes a non-const study because the loop at the end runs ProcessDay again, which overwrites the
// day lists. The whole-study values and the last day's lists are captured before that happens.
Lines Everything(DeviceData& s) {
  Lines out;
  // The counters are copied into a byte buffer and read as consecutive int32 words. Each nonzero
  // word is printed with its index, so a differing counter is caught without naming the fields.
  std::string counters(sizeof(COUNTER_DATA), '\0');
  std::memcpy(counters.data(), &s.Counters, sizeof(COUNTER_DATA));
  const int32_t* c = reinterpret_cast<const int32_t*>(counters.data());
  for (size_t i = 0; i < sizeof(COUNTER_DATA) / sizeof(int32_t); ++i)
    if (c[i] != 0) out.push_back("counter " + std::to_string(i) + " " + std::to_string(c[i]));
  out.push_back("start " + std::to_string(s.StudyStart.GetValue()) + " data " + std::to_string(s.DataStart.GetValue()) +
                " interval " + std::to_string(s.MinuteBinInterval) + " rate " + Bits(s.TickRate));
  std::string table = "table " + std::to_string(s.ClassTableTotal);
  for (uint32_t n : s.ClassTableCounts) table += " " + std::to_string(n);
  out.push_back(table);
  for (const auto& [data, counts] : s.DayClassTableStart) {
    // Day starts and chunk starts are written as offsets from RawMemory rather than as addresses.
    // Two studies built separately sit at different addresses yet should print the same.
    std::string line = "day table " + std::to_string(data - s.RawMemory.get());
    for (uint32_t n : counts) line += " " + std::to_string(n);
    out.push_back(line);
  }
  for (const MEMORY_CHUNK_LLIST* k = s.NewestChunk.Oldest(); k; k = k->Newer)
    out.push_back("chunk " + std::to_string(k->Start - s.RawMemory.get()) + " " + std::to_string(k->Length) + " " +
                  std::to_string(k->DayStart.GetValue()));
  AddRecords(out, s);
  AddDayLists(out, s);
  // Every day again on its own, as the views and exports process it.
  for (MEMORY_CHUNK_LLIST* k = s.NewestChunk.Oldest(); k; k = k->Newer) {
    s.ProcessDay(nullptr, s.Layout.IsVolumeOnly(), false, k->DayStart, k->StartCounter, k->Length, k->Start);
    out.push_back("-- day " + std::to_string(k->DayStart.GetValue()));
    AddDayLists(out, s);
  }
  return out;
}

// Reports the first line where two runs differ.
void ExpectSame(const Lines& reference, const Lines& got, const std::string& what) {
  for (size_t i = 0; i < std::min(reference.size(), got.size()); ++i)
    if (reference[i] != got[i]) {
      ADD_FAILURE() << what << ": line " << i << "\n  one after the other: " << reference[i]
                    << "\n  on workers:          " << got[i];
      return;
    }
  EXPECT_EQ(reference.size(), got.size()) << what;
}

// Minimum and Maximum are both set to the axle count, so the rule matches that count exactly.
RULE_DATA AxleRule(uint32_t axles, int32_t cls) {
  RULE_DATA r;
  r.TestType = kTestNumAxles;
  r.Minimum = r.Maximum = axles;
  r.ResultType = kResultClassify;
  r.ResultValue = cls;
  return r;
}

// 2 axles class 2, 3 axles class 6, 5 axles class 9; the rest as `method` says.
ClassificationScheme AxleScheme(uint8_t method) {
  ClassificationScheme s;
  s.SetClassCount(13);
  s.MaxAxleSpacing = 1000;
  s.GroupAxleSpacing = 200;
  // Each later AddRule gets the rule returned by the call before it as its third argument.
  RULE_DATA* r = s.AddRule(AxleRule(2, 2), nullptr, nullptr);
  r = s.AddRule(AxleRule(3, 6), nullptr, r);
  s.AddRule(AxleRule(5, 9), nullptr, r);
  s.Unclassified.Method = method;
  s.Unclassified.UseAllAxles = 1;
  s.Unclassified.AfterRecluster = kFallbackClassTable;
  s.ClassTable[9].Share = 50;  // the class table hands out classes 10 and 11
  s.ClassTable[10].Share = 50;
  return s;
}

// A failed load is reported through EXPECT_EQ but the scheme is still returned, so the case goes
// on and fails on its own comparisons.
std::unique_ptr<ClassificationScheme> Fhwa() {
  auto s = std::make_unique<ClassificationScheme>();
  EXPECT_EQ(s->LoadFromFile(std::string(LWB_TEST_SOURCE_DIR) + "/data/default/FHWA.lwq"), 0);
  return s;
}

struct StudyCase {
  const char* name;
  std::function<Scenario()> scenario;
  std::function<void(DeviceData&)> setup;  // layout, settings and scheme beyond the scenario's
};

// Every run builds a fresh study from the same scenario. The one-worker reference and each
// multi-worker run therefore start from identical memory and settings, with dwell times and axle
// factors fixed before the case's own setup.
std::unique_ptr<DeviceData> Build(const StudyCase& c) {
  auto s = std::make_unique<DeviceData>();
  const Scenario scenario = c.scenario();
  synth::CounterImage image = synth::Synthesize(scenario);
  synth::FillStudy(image, *s);
  synth::BuildLayout(scenario, s->Layout);
  s->Settings.Metric = 1;
  s->SpeedBinSettings.SetDefaults();
  s->GapBinSettings.SetDefaults();
  s->Processing.DwellA = s->Processing.DwellB = 0.02;
  for (float& f : s->Processing.AxleFactors) f = 2.0f;
  if (c.setup) c.setup(*s);
  return s;
}

Scenario Generated(Scenario s, double days, double volume) {
  s.Generated.Days = days;
  s.Generated.DailyVolumePerLane = volume;
  return s;
}

TEST(ProcessingWorkers, EveryStudyComesOutAsTheDaysOneAfterTheOther) {
  const StudyCase cases[] = {
      {"two lanes, FHWA",
       [] { return synth::TwoLaneScenario(Format::TickRecord, 4, 800, 3); },
       [](DeviceData& s) { s.SetScheme(Fhwa().get(), "FHWA"); }},
      {"two hose pairs, re-clustering, class table after it",
       [] { return synth::FourHoseScenario(Format::TickRecord, 5, 600, 5); },
       [](DeviceData& s) {
         ClassificationScheme scheme = AxleScheme(kUnclassifiedRecluster);
         s.SetScheme(&scheme, "axles");
       }},
      {"class table, mph, packed memory",
       [] { return synth::TwoLaneScenario(Format::Packed, 4, 600, 8); },
       [](DeviceData& s) {
         ClassificationScheme scheme = AxleScheme(kUnclassifiedClassTable);
         s.SetScheme(&scheme, "axles");
         s.Settings.Metric = 0;
       }},
      {"four-hose lane, fixed records, directional counts",
       [] {
         Scenario s;
         s.MemoryFormat = Format::FixedRecord;
         s.Lanes = {synth::Lane{{0, 1, 2, 3}}, synth::Lane{{2, 3}}};
         return Generated(s, 3.5, 600);
       },
       [](DeviceData& s) {
         s.Layout.Lanes[1].SubtractHose1 = 1;
         s.Layout.Lanes[1].SubtractHose2 = 2;
         s.Processing.DirectionalVolume = 1;
         ClassificationScheme scheme = AxleScheme(kUnclassifiedDivideAxles);
         scheme.Unclassified.DivideAxles = 2.5f;
         scheme.Unclassified.DivideClass = 3;
         s.SetScheme(&scheme, "axles");
       }},
      {"volume layout",
       [] {
         Scenario s;
         s.Lanes = {synth::Lane{{0}}, synth::Lane{{1}}};
         return Generated(s, 4, 800);
       },
       [](DeviceData& s) { s.Layout.Median = 1; }},
      {"study starting mid-day with seconds, no scheme (hits binned)",
       [] {
         Scenario s = synth::TwoLaneScenario(Format::TickRecord, 3.3, 600, 13);
         s.StudyStart = DEVICE_DATE_DATA{25, 37, 15, 10, 6, 2025};
         return s;
       },
       nullptr},
      {"a month with days without traffic and noise",
       [] {
         Scenario s = synth::TwoLaneScenario(Format::TickRecord, 9, 400, 21);
         s.Generated.Gaps = {{2.2, 3.6}, {5.0, 6.0}};
         s.Noise.MissedHitRate = 0.03;
         s.Noise.DoubleHitRate = 0.03;
         s.Noise.DamagedBytes = 10;
         s.Noise.BackwardSteps = 3;
         return s;
       },
       [](DeviceData& s) {
         ClassificationScheme scheme = AxleScheme(kUnclassifiedRecluster);
         scheme.Unclassified.UseAllAxles = 0;
         s.SetScheme(&scheme, "axles");
       }},
  };
  for (const StudyCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto reference = Build(c);
    // The one-worker run is the reference. At least four chunks (days) are required so the worker
    // counts below really split the days between them.
    ASSERT_EQ(reference->ProcessData(false, nullptr, 1), 0);
    ASSERT_GE(reference->NewestChunk.Size(), 4u);
    const Lines expected = Everything(*reference);
    for (int workers : {2, 3, 8}) {
      auto study = Build(c);
      ASSERT_EQ(study->ProcessData(false, nullptr, workers), 0);
      ExpectSame(expected, Everything(*study), std::string(c.name) + ", " + std::to_string(workers) + " workers");
      // Processing the same study again on workers: the same again.
      ASSERT_EQ(study->ProcessData(false, nullptr, workers), 0);
      ExpectSame(expected, Everything(*study), std::string(c.name) + ", again");
    }
  }
}

// Tick records (5 counter bytes) of hits on channel A (0) or B (1) at the given seconds, in memory
// order, 4096 ticks a second.
std::vector<uint8_t> TickHits(const std::vector<std::pair<double, int>>& hits) {
  // Each hit takes six bytes: a lead byte of 0xD1 plus the channel, then the tick count in five
  // bytes, least significant first. For example, 10 s gives 40960 ticks = 0xA000, stored as 00 A0
  // 00 00 00.
  std::vector<uint8_t> memory;
  for (auto [t, channel] : hits) {
    const uint64_t ticks = static_cast<uint64_t>(t * 4096);
    memory.push_back(static_cast<uint8_t>(0xD1 + channel));
    for (int i = 0; i < 5; ++i) memory.push_back(static_cast<uint8_t>(ticks >> (8 * i)));
  }
  return memory;
}

TEST(ProcessingWorkers, TimeGoingBackAcrossMidnightIsBinnedAsOneAfterTheOther) {
  // The study starts at 09:00; midnight is 54000 s in. The clock steps back across two midnights, and
  // the second and third days' earliest hits (on B) lie in the last minute of the day before.
  const double midnight = 15 * 3600.0, day = 86400.0;
  // Hits are listed in memory order, not time order. midnight + 10 on A is followed by midnight -
  // 15 on B, so the clock steps back across midnight. The same happens a day later with midnight +
  // day + 5 and midnight + day - 10.
  const std::vector<std::pair<double, int>> hits = {
      {10, 0},         {600, 0},        {midnight - 50, 0}, {midnight - 20, 0},
      {midnight + 10, 0}, {midnight - 15, 1}, {midnight + 70, 0}, {midnight + day - 30, 0},
      {midnight + day + 5, 0}, {midnight + day - 10, 1}, {midnight + day + 200, 0},
      {midnight + 2 * day + 100, 0}, {midnight + 3 * day + 100, 0}, {midnight + 3 * day + 160, 1}};
  auto build = [&] {
    auto s = std::make_unique<DeviceData>();
    Scenario scenario = synth::TwoLaneScenario(Format::TickRecord, 0, 0, 1);
    synth::FillStudy(synth::Synthesize(scenario), *s);
    synth::BuildLayout(scenario, s->Layout);
    s->Header.DeviceFamily = 5;
    s->Header.ModelNumber = 2;
    const std::vector<uint8_t> memory = TickHits(hits);
    std::memcpy(s->AllocateRawMemory(static_cast<int32_t>(memory.size())), memory.data(), memory.size());
    s->SpeedBinSettings.SetDefaults();
    s->GapBinSettings.SetDefaults();
    return s;
  };
  auto reference = build();
  ASSERT_EQ(reference->ProcessData(false, nullptr, 1), 0);
  // The hits run from 09:00 on the first day to 100–160 s past the fourth midnight after it, which
  // gives five days and so five chunks.
  ASSERT_EQ(reference->NewestChunk.Size(), 5u);
  const Lines expected = Everything(*reference);
  // The minute before midnight holds its own hit and the hit that came back to it.
  const KMDateTime lastMinute = reference->StudyStart.AddSeconds(midnight - 60);
  // Starting at -1 makes a missing minute bin fail the check instead of reading as zero hits.
  int32_t hitsInLastMinute = -1;
  for (const BINNED_DATA* r = reference->MinuteBins.Oldest(); r; r = r->Newer)
    if (r->Start == lastMinute) hitsInLastMinute = r->Hits[0] + r->Hits[1];
  // The minute from midnight - 60 holds A hits at -50 and -20 and the B hit at -15 that came back
  // to it: 3 in all.
  EXPECT_EQ(hitsInLastMinute, 3);
  for (int workers : {2, 4}) {
    auto study = build();
    ASSERT_EQ(study->ProcessData(false, nullptr, workers), 0);
    ExpectSame(expected, Everything(*study), std::to_string(workers) + " workers");
  }
}

}  // namespace
}  // namespace lwb
