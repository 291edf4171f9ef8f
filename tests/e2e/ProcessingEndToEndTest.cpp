// Synthesized counter memory through the whole processing run: known vehicles must come back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

#include "fixtures/SynthStudies.h"
#include "platform/UiServices.h"
#include "study/DeviceData.h"
#include "synth/Synth.h"

namespace lwb {
namespace {

using synth::Format;
using synth::Scenario;
using synth::Vehicle;

RULE_DATA AxleRule(uint32_t axles, int32_t cls) {
  RULE_DATA r;
  r.TestType = kTestNumAxles;
  r.Minimum = r.Maximum = axles;
  r.ResultType = kResultClassify;
  r.ResultValue = cls;
  return r;
}

// Classes by axle count: 2 axles class 2, 3 axles class 6, 5 axles class 9.
ClassificationScheme AxleCountScheme() {
  ClassificationScheme s;
  s.SetClassCount(13);
  s.MaxAxleSpacing = 1000;
  s.GroupAxleSpacing = 200;
  RULE_DATA* r = s.AddRule(AxleRule(2, 2), nullptr, nullptr);
  r = s.AddRule(AxleRule(3, 6), nullptr, r);
  s.AddRule(AxleRule(5, 9), nullptr, r);
  s.Unclassified.Method = kUnclassifiedRecluster;
  s.Unclassified.UseAllAxles = 1;
  return s;
}

Vehicle V(double t, int lane, double kph, std::vector<double> spacings) {
  Vehicle v;
  v.Time = t;
  v.Lane = lane;
  v.SpeedKph = kph;
  v.AxleSpacingsCm = std::move(spacings);
  return v;
}

struct Study {
  synth::CounterImage image;
  DeviceData study;
  platform::RecordingUiServices ui;

  Study(const Scenario& memory, const Scenario& layout, const ClassificationScheme& scheme) {
    image = synth::Synthesize(memory);
    synth::FillStudy(image, study);
    synth::BuildLayout(layout, study.Layout);
    study.Settings.Metric = 1;
    study.SpeedBinSettings.SetDefaults();
    study.GapBinSettings.SetDefaults();
    study.Processing.DwellA = study.Processing.DwellB = 0.02;
    study.SetScheme(&scheme, "axles");
  }
  std::vector<VEHICLE_DATA> Vehicles() const {
    std::vector<VEHICLE_DATA> out;
    for (const VEHICLE_DATA* v = study.MergedVehicles.Oldest(); v; v = v->Newer) {
      out.push_back(*v);
      out.back().Older = out.back().Newer = nullptr;
    }
    return out;
  }
  // Every day processed again on its own, vehicles per day.
  std::vector<std::vector<VEHICLE_DATA>> Days() {
    std::vector<std::vector<VEHICLE_DATA>> days;
    for (MEMORY_CHUNK_LLIST* c = study.NewestChunk.Oldest(); c; c = c->Newer) {
      study.ProcessDay(nullptr, false, false, c->DayStart, c->StartCounter, c->Length, c->Start);
      days.push_back(Vehicles());
    }
    return days;
  }
};

bool Same(const VEHICLE_DATA& a, const VEHICLE_DATA& b) {
  return a.FirstOnA == b.FirstOnA && a.LastOnB == b.LastOnB && a.LastOnA == b.LastOnA && a.Lane == b.Lane &&
         a.Class == b.Class && a.Speed == b.Speed && a.AxleCount == b.AxleCount &&
         a.AxleSpacings == b.AxleSpacings;
}

Scenario TwoLanes() {
  Scenario s;
  s.HoseSpacingCm = 100;
  s.Lanes = {synth::Lane{{0, 1}}, synth::Lane{{1, 0}}};
  return s;
}

TEST(ProcessingEndToEnd, KnownVehiclesComeBackPerLaneWithSpeedsSpacingsAndClasses) {
  Scenario s = TwoLanes();
  s.Vehicles = {V(1, 0, 60, {}),  // a lone axle first: a day's first hit never starts a vehicle
                V(10, 0, 80, {270}), V(15, 1, 50, {260}), V(20, 0, 60, {450, 130}),
                V(30, 0, 70, {400, 130, 900, 120}), V(40, 1, 60, {620}),
                // two cars close behind each other join into one cluster and are cut apart again
                V(50, 1, 80, {270}), V(50.5, 1, 80, {280})};
  Study st(s, s, AxleCountScheme());
  ASSERT_EQ(st.study.ProcessData(true, &st.ui), 0);
  EXPECT_TRUE(st.ui.messages.empty());

  struct Expect {
    int lane;
    double at;
    int kph, axles, cls;
    std::vector<int> spacings;
  } expected[] = {{1, 10, 80, 2, 2, {270}},      {2, 15, 50, 2, 2, {260}},
                  {1, 20, 60, 3, 6, {450, 130}}, {1, 30, 70, 5, 9, {400, 130, 900, 120}},
                  {2, 40, 60, 2, 2, {620}},      {2, 50, 80, 2, 2, {270}},
                  {2, 50.5, 80, 2, 2, {280}}};
  std::vector<VEHICLE_DATA> got = st.Vehicles();
  ASSERT_EQ(got.size(), std::size(expected));
  for (size_t i = 0; i < got.size(); ++i) {
    const Expect& e = expected[i];
    const VEHICLE_DATA& v = got[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(v.Lane, e.lane);
    EXPECT_NEAR(v.FirstOnA.Seconds(), e.at, 0.001);  // on the lane's own first hose
    EXPECT_NEAR(v.Speed, e.kph, 1);                  // truncated km/h of 1 m hoses
    EXPECT_EQ(v.AxleCount, e.axles);
    EXPECT_EQ(v.Class, e.cls);
    ASSERT_EQ(v.AxleSpacings.size(), e.spacings.size());
    for (size_t j = 0; j < e.spacings.size(); ++j) EXPECT_NEAR(v.AxleSpacings[j], e.spacings[j], 2);
  }
  const COUNTER_DATA& c = st.study.Counters;
  EXPECT_EQ(c.TotalVehicles, 7);
  EXPECT_EQ(c.LaneVehicleTotals[0], 3);
  EXPECT_EQ(c.LaneVehicleTotals[1], 4);
  EXPECT_EQ(c.ClassCounts[1], 5);  // class 2 at index 1
  EXPECT_EQ(c.ClassCounts[5], 1);
  EXPECT_EQ(c.ClassCounts[8], 1);
  EXPECT_EQ(c.UsedAxles, 18);
  EXPECT_EQ(c.LaneReclusterings[1], 1);
  EXPECT_EQ(c.LaneReclusteredClusters[1], 1);
  EXPECT_EQ(c.UsedHits, 36);
  EXPECT_EQ(c.UnusedHits, 2);  // the lone axle

  int binned = 0;
  for (const BINNED_DATA* r = st.study.MinuteBins.Oldest(); r; r = r->Newer)
    binned += r->Vehicles[0] + r->Vehicles[1];
  EXPECT_EQ(binned, 7);
  EXPECT_EQ(st.study.DataStart, st.study.StudyStart);
}

TEST(ProcessingEndToEnd, HitsOfOneHoseAndNoiseAreHandled) {
  Scenario memory = TwoLanes();
  memory.Lanes.push_back(synth::Lane{{0}});  // something crossing hose A only
  memory.Vehicles = {V(1, 0, 60, {}), V(10, 0, 80, {270}), V(12, 2, 80, {270}), V(20, 1, 70, {300})};
  Scenario layout = TwoLanes();
  Study st(memory, layout, AxleCountScheme());
  ASSERT_EQ(st.study.ProcessData(false, &st.ui), 0);
  std::vector<VEHICLE_DATA> got = st.Vehicles();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Lane, 1);
  EXPECT_EQ(got[1].Lane, 2);
  EXPECT_EQ(st.study.Counters.UnusedHits, 4);  // the lone axle on both hoses and the A-only pair

  // Generated traffic, every cluster one vehicle: doubled hits (5 to 40 ms late) fall to the dwell and
  // change nothing; a few missed hits cost few vehicles.
  const ClassificationScheme always = testing::OneClassScheme();
  auto run = [&](double missed, double doubled) {
    Scenario noisy = TwoLanes();
    noisy.Generated.Days = 0.25;
    noisy.Generated.DailyVolumePerLane = 4000;
    noisy.Noise.MissedHitRate = missed;
    noisy.Noise.DoubleHitRate = doubled;
    Study n(noisy, noisy, always);
    n.study.Processing.DwellA = n.study.Processing.DwellB = 0.042;
    EXPECT_EQ(n.study.ProcessData(false, nullptr), 0);
    return n.study.Counters;
  };
  const COUNTER_DATA clean = run(0, 0);
  const COUNTER_DATA doubled = run(0, 0.01);
  const COUNTER_DATA missed = run(0.002, 0);
  EXPECT_GT(doubled.EchoesRemoved, 0);
  EXPECT_NEAR(doubled.TotalVehicles, clean.TotalVehicles, 2);
  EXPECT_NEAR(doubled.UsedAxles, clean.UsedAxles, 3);  // a copy may hide a close axle behind it
  EXPECT_GT(missed.TotalVehicles, clean.TotalVehicles * 0.97);
  EXPECT_LE(missed.TotalVehicles, clean.TotalVehicles);
  Scenario generated = TwoLanes();
  generated.Generated.Days = 0.25;
  generated.Generated.DailyVolumePerLane = 4000;
  EXPECT_GT(clean.TotalVehicles, synth::GenerateTraffic(generated).size() * 0.98);
}

TEST(ProcessingEndToEnd, ProcessingADayAgainGivesTheSameVehicles) {
  for (uint8_t method : {kUnclassifiedRecluster, kUnclassifiedClassTable}) {
    Scenario s = synth::FourHoseScenario(Format::TickRecord, 3, 3000, 5);
    ClassificationScheme scheme = AxleCountScheme();
    scheme.Unclassified.Method = method;
    scheme.ClassTable[9].Share = 50;  // the class table hands out classes 10 and 11
    scheme.ClassTable[10].Share = 50;
    Study st(s, s, scheme);
    ASSERT_EQ(st.study.ProcessData(false, nullptr), 0);
    const std::vector<VEHICLE_DATA> lastDay = st.Vehicles();
    const COUNTER_DATA totals = st.study.Counters;
    auto days = st.Days();
    ASSERT_EQ(days.size(), 4u);  // the study starts at 09:00
    std::map<int, int> classes;
    int total = 0;
    for (const auto& day : days)
      for (const VEHICLE_DATA& v : day) {
        ++classes[v.Class];
        total += v.Class != 0;
      }
    EXPECT_EQ(total, totals.TotalVehicles);
    for (auto [cls, n] : classes) {
      if (cls != 0) {
        EXPECT_EQ(n, totals.ClassCounts[cls - 1]) << "class " << cls;
      }
    }
    // Every day again on its own: the same vehicles per minute, lane and class as the whole run binned.
    std::map<std::tuple<uint64_t, int, int>, int> binned, rerun;
    for (const BINNED_DATA* r = st.study.MinuteBins.Oldest(); r; r = r->Newer)
      for (int lane = 0; lane < 4; ++lane)
        for (int cls = 1; cls <= r->ClassCount(); ++cls)
          if (int n = r->LaneClassCount(lane, cls - 1)) binned[{r->Start.GetValue(), lane + 1, cls}] = n;
    for (const auto& day : days)
      for (const VEHICLE_DATA& v : day) {
        KMDateTime minute = st.study.StudyStart.AddSeconds(v.FirstOnA.Seconds()).RoundDownToMinutes(1);
        if (minute < st.study.StudyStart) minute = st.study.StudyStart;
        ++rerun[{minute.GetValue(), v.Lane, v.Class}];
      }
    EXPECT_TRUE(rerun == binned);
    ASSERT_EQ(days.back().size(), lastDay.size());
    for (size_t i = 0; i < lastDay.size(); ++i) EXPECT_TRUE(Same(days.back()[i], lastDay[i])) << i;
    // Twice in a row, any order: identical.
    auto again = st.Days();
    for (size_t d = 0; d < days.size(); ++d) {
      ASSERT_EQ(again[d].size(), days[d].size());
      for (size_t i = 0; i < days[d].size(); ++i) {
        EXPECT_TRUE(Same(again[d][i], days[d][i]));
      }
    }
    EXPECT_GT(total, 4 * 3 * 3000 * 0.9 / 4);
  }
}

TEST(ProcessingEndToEnd, StudiesItCannotDecodeAndDamagedMemory) {
  Scenario s = TwoLanes();
  s.Vehicles = {V(1, 0, 60, {}), V(10, 0, 80, {270})};
  {
    Study st(s, s, AxleCountScheme());
    st.study.Header.DeviceFamily = 0;
    // The process's date formats follow the study's unit system before decoding is even tried.
    for (uint8_t metric : {0, 1}) {
      st.study.Settings.Metric = metric;
      EXPECT_EQ(st.study.ProcessData(true, &st.ui), -1);
      EXPECT_EQ(DateFormats::ShortDateFormat(), metric ? "dd/mm/yyyy" : "mm/dd/yyyy");
      EXPECT_EQ(DateFormats::LongDateFormat(), metric ? "dd/mm/yyyy hh:nn" : "mm/dd/yyyy hh:nn");
      EXPECT_EQ(DateFormats::DateSeparator(), '/');
    }
    EXPECT_TRUE(st.study.MinuteBins.Empty());
    EXPECT_TRUE(st.ui.messages.empty());
  }
  {
    Study st(s, s, AxleCountScheme());
    st.study.Header.ModelNumber = 6;  // a generator unit: nothing decoded
    ASSERT_EQ(st.study.ProcessData(true, &st.ui), 0);
    EXPECT_TRUE(st.study.NewestChunk.Empty());
    EXPECT_EQ(st.study.DataStart, st.study.StudyStart);
  }
  s.Noise.DamagedBytes = 3;
  s.Noise.BackwardSteps = 1;
  Study st(s, s, AxleCountScheme());
  ASSERT_EQ(st.study.ProcessData(true, &st.ui), 0);
  ASSERT_EQ(st.ui.messages.size(), 1u);
  EXPECT_EQ(st.ui.messages[0].caption, "WARNING: Corrupted data encountered!");
  char share[32];
  std::snprintf(share, sizeof share, "%.2f", 100.0 * st.image.Damaged / st.image.Consumed);
  EXPECT_EQ(st.ui.messages[0].text, "WARNING:  This data has " + std::to_string(st.image.Damaged) +
                                        " bytes of corrupted data (" + share +
                                        "% of total bytes)!\r\n\r\nThis should not happen and indicates some "
                                        "sort of problem.");
  platform::RecordingUiServices quiet;
  st.study.ProcessData(false, &quiet);
  EXPECT_TRUE(quiet.messages.empty());
}

}  // namespace
}  // namespace lwb

namespace lwb {
namespace {

TEST(ProcessingEndToEnd, VolumeLayoutsCountHitsWithDwellsDataStartAndShortLongCheck) {
  synth::Scenario s;
  s.HoseSpacingCm = 100;
  s.TimeMarkSeconds = 0;
  s.Lanes = {synth::Lane{{0}}, synth::Lane{{1}}};
  auto car = [](double t, int lane) { return V(t, lane, 36, {200}); };  // axles 0.2 s apart
  // Minute 0: 3 hits on A; minutes 2, 5 and 9: 4 hits each; lane 2 (hose B, beyond the median) throughout.
  s.Vehicles = {car(10, 0),  V(20, 0, 36, {}), car(130, 0), car(140, 0), car(310, 0), car(320, 0),
                car(550, 0), car(560, 0),      car(15, 1),  car(135, 1), car(315, 1)};
  synth::CounterImage image = synth::Synthesize(s);
  DeviceData study;
  synth::FillStudy(image, study);
  synth::BuildLayout(s, study.Layout);
  study.Layout.Median = 1;
  study.Processing.DwellA = 0.05;
  study.Processing.DwellB = 0.5;  // swallows the second axle of every lane-2 car
  platform::RecordingUiServices ui;
  ASSERT_TRUE(study.Layout.IsVolumeOnly());
  ASSERT_EQ(study.ProcessData(true, &ui), 0);
  EXPECT_TRUE(ui.messages.empty());
  const COUNTER_DATA& c = study.Counters;
  EXPECT_EQ(c.RawHits[0], 15);
  EXPECT_EQ(c.KeptHits[0], 15);
  EXPECT_EQ(c.RawHits[1], 6);
  EXPECT_EQ(c.KeptHits[1], 3);
  EXPECT_EQ(c.EchoesRemoved, 3);
  KMDateTime expectedStart = study.StudyStart;
  expectedStart.AddMinutes(2);
  EXPECT_EQ(study.DataStart, expectedStart);
  // Axle factor 2: 15 hits on lane 1 make 7 vehicles (the last half vehicle stays in the carry), 3 on lane 2
  // make 1.
  EXPECT_EQ(c.LaneVehicleTotals[0], 7);
  EXPECT_EQ(c.LaneVehicleTotals[1], 1);
  EXPECT_EQ(c.TotalVehicles, 8);

  // A short/long lane whose short hose sees more hits than its long hose is reported.
  study.Layout.LaneCount = 1;
  study.Layout.Lanes[0].SubtractHose1 = 2;
  study.Processing.DwellB = 0.05;
  for (auto& f : study.Processing.AxleFactors) f = 1.0f;
  s.Vehicles = {car(10, 1), car(20, 1), car(30, 0)};
  image = synth::Synthesize(s);
  uint8_t* memory = study.AllocateRawMemory(static_cast<int32_t>(image.Memory.size()));
  std::copy(image.Memory.begin(), image.Memory.end(), memory);
  ASSERT_EQ(study.ProcessData(true, &ui), 0);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Invalid short/long setup!");
  EXPECT_EQ(
      ui.messages[0].text,
      "The hose on channel B has more hits than the hose on channel A.\r\n\r\nPlease check your hose setup "
      "to make sure it is correct.");
  EXPECT_EQ(study.Counters.TotalVehicles, 0);  // 2 hits less 4: nothing, and the carry does not go negative
}

}  // namespace
}  // namespace lwb

namespace lwb {
namespace {

TEST(ProcessingEndToEnd, TextbookVehiclesGetTheirFhwaClasses) {
  const char* source = std::getenv("LWB_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  ClassificationScheme fhwa;
  ASSERT_EQ(fhwa.LoadFromFile(std::string(source) + "/data/default/FHWA.lwq"), 0);

  struct Textbook {
    const char* what;
    double kph;
    std::vector<double> spacings;  // cm
    int cls;
  } vehicles[] = {
      {"passenger car", 80, {270}, 2},
      {"pickup with a one-axle trailer", 70, {350, 450}, 3},
      {"bus", 70, {750}, 4},
      {"two-axle single-unit truck", 70, {500}, 5},
      {"three-axle single-unit truck", 60, {550, 130}, 6},
      {"four-axle single-unit truck", 60, {450, 130, 130}, 7},
      {"semitrailer 3S2", 70, {400, 130, 900, 120}, 9},
      {"double 2S1-2", 70, {360, 700, 300, 700}, 11},
  };
  Scenario s = TwoLanes();
  // The first vehicle must follow a gap longer than the scheme's 65 ft maximum spacing taken at 5 km/h.
  s.Vehicles.push_back(V(1, 0, 60, {}));
  double t = 20;
  for (const Textbook& v : vehicles) {
    s.Vehicles.push_back(V(t, 0, v.kph, v.spacings));
    s.Vehicles.push_back(V(t + 5, 1, v.kph, v.spacings));  // the same vehicle the other way
    t += 12;
  }
  Study st(s, s, fhwa);
  st.study.Processing.DwellA = st.study.Processing.DwellB = 0.055;
  ASSERT_EQ(st.study.ProcessData(false, nullptr), 0);
  std::vector<VEHICLE_DATA> got = st.Vehicles();
  ASSERT_EQ(got.size(), 2 * std::size(vehicles));
  for (size_t i = 0; i < got.size(); ++i) {
    const Textbook& v = vehicles[i / 2];
    EXPECT_EQ(got[i].Lane, i % 2 + 1) << v.what;
    EXPECT_EQ(got[i].Class, v.cls) << v.what;
    EXPECT_EQ(got[i].AxleCount, v.spacings.size() + 1) << v.what;
    EXPECT_NEAR(got[i].Speed, v.kph, 1) << v.what;
  }
}

}  // namespace
}  // namespace lwb

namespace lwb {
namespace {

TEST(ProcessingEndToEnd, AFourHoseLaneLosesTheNearLanesVehicles) {
  // Lane 1 is counted by hoses A and B, which cross it alone; lane 2 by C and D, which cross both lanes,
  // so every lane-1 vehicle also crosses C and D (2 m after A).
  Scenario memory;
  memory.HoseSpacingCm = 100;
  memory.Lanes = {synth::Lane{{0, 1, 2, 3}}, synth::Lane{{2, 3}}};
  memory.Vehicles = {V(1, 0, 60, {}),     V(2, 1, 60, {}),          V(20, 0, 60, {270}),
                     V(30, 1, 70, {300}), V(40, 0, 50, {450, 130}), V(41.2, 1, 80, {260}),
                     V(60, 0, 90, {280}), V(75, 1, 40, {500})};
  Scenario layout;
  layout.HoseSpacingCm = 100;
  layout.Lanes = {synth::Lane{{0, 1}}, synth::Lane{{2, 3}}};
  ClassificationScheme scheme = AxleCountScheme();
  scheme.Unclassified.Method = kUnclassifiedLeave;
  Study st(memory, layout, scheme);
  st.study.Layout.Lanes[1].SubtractHose1 = 1;
  st.study.Layout.Lanes[1].SubtractHose2 = 2;
  ASSERT_FALSE(st.study.Layout.IsVolumeOnly());
  ASSERT_EQ(st.study.ProcessData(false, nullptr), 0);
  std::vector<std::pair<int, double>> got;
  for (const VEHICLE_DATA& v : st.Vehicles())
    got.emplace_back(v.Lane, std::round(v.FirstOnA.Seconds() * 10) / 10);
  const std::vector<std::pair<int, double>> expected = {{1, 20.0}, {2, 30.0}, {1, 40.0},
                                                        {2, 41.2}, {1, 60.0}, {2, 75.0}};
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace lwb

namespace lwb {
namespace {

TEST(ProcessingEndToEnd, NoisyMemoryUnderEveryUnclassifiedMethodAndLayout) {
  // Heavy noise in every layout the synthesizer builds, through every way of handling unclassified
  // clusters: processing must finish with consistent statistics.
  for (uint8_t method = kUnclassifiedLeave; method <= kUnclassifiedClassTable; ++method) {
    for (int layoutKind = 0; layoutKind < 3; ++layoutKind) {
      Scenario s = layoutKind == 2 ? synth::FourHoseScenario(Format::TickRecord, 0.3, 3000, 11 + method)
                                   : synth::TwoLaneScenario(Format::TickRecord, 0.3, 3000, 11 + method);
      if (layoutKind == 1) s.Lanes = {synth::Lane{{0, 1}}};  // one lane: cuts at vehicle gaps
      s.Noise.MissedHitRate = 0.05;
      s.Noise.DoubleHitRate = 0.05;
      s.Noise.DamagedBytes = 20;
      s.Noise.BackwardSteps = 2;
      ClassificationScheme scheme = AxleCountScheme();
      scheme.Unclassified.Method = method;
      scheme.Unclassified.UseAllAxles = method % 2;
      scheme.Unclassified.AfterRecluster = kFallbackDivide;
      scheme.Unclassified.DivideAxles = 2.5f;
      scheme.Unclassified.DivideClass = 3;
      scheme.Unclassified.AlwaysClass = 4;
      scheme.Unclassified.AlwaysCount = 1;
      for (auto& row : scheme.ClassTable) row.Share = CLASS_TABLE_ENTRY::kEmptyShare;
      Study st(s, s, scheme);
      ASSERT_EQ(st.study.ProcessData(false, nullptr), 0);
      const COUNTER_DATA& c = st.study.Counters;
      int32_t perLane = 0, perClass = 0, binned = 0;
      for (int k = 0; k < 4; ++k) perLane += c.LaneVehicleTotals[k];
      for (int32_t n : c.ClassCounts) perClass += n;
      for (const BINNED_DATA* r = st.study.MinuteBins.Oldest(); r; r = r->Newer)
        for (int k = 0; k < 4; ++k) binned += r->Vehicles[k];
      EXPECT_EQ(perLane, c.TotalVehicles);
      EXPECT_EQ(perClass, c.TotalVehicles);
      EXPECT_EQ(binned, c.TotalVehicles);
      EXPECT_GT(c.TotalVehicles, 0);
    }
  }
}

}  // namespace
}  // namespace lwb
