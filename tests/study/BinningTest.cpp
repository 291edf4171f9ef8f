/*
 * Tests BinDay, which turns one day's hits or vehicles into one-minute records, and VolumeStep,
 * which turns hits into vehicles. The fixture wires a one-lane layout, default speed and gap bins
 * and a 13-class context into ctx. Each test appends hits or vehicles by seconds after the study
 * start, calls BinDay and walks the records from oldest to newest. Records exist only for minutes
 * with data, and each record counts the empty minutes that follow it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "study/Binning.h"

namespace lwb {
namespace {

// A time on the given day of March 2026, day 1 by default.
KMDateTime At(int hour, int minute, int second, int day = 1) {
  KMDateTime t;
  t.EncodeDateTime(2026, 3, static_cast<uint8_t>(day), static_cast<uint8_t>(hour),
                   static_cast<uint8_t>(minute), static_cast<uint8_t>(second));
  return t;
}

struct Binning : ::testing::Test {
  SpeedBins speed;
  GapBins gap;
  LAYOUT_DATA layout;
  BinningContext ctx;
  COUNTER_DATA stats;
  BinnedList bins;
  HitList hits;
  VehicleList vehicles;

  // SetLanes comes last, once the layout's lane count and hoses are set.
  void SetUp() override {
    speed.SetDefaults();
    gap.SetDefaults();
    layout.LaneCount = 1;
    layout.Lanes[0].PrimaryHose = 1;  // channel A
    layout.Lanes[0].SecondHose = 2;   // channel B
    ctx.Speed = &speed;
    ctx.Gap = &gap;
    ctx.ClassCount = 13;
    ctx.StudyStart = At(10, 0, 0);
    ctx.SetLanes(layout);
  }
  // Seconds count from ctx.StudyStart: with the start at 10:00:30, Hit(5, 0) lands at 10:00:35.
  // Channel 0 counts into Hits[0].
  void Hit(double seconds, int channel) {
    TIMESTAMP_DATA* h = hits.Append();
    h->Time.SetSeconds(seconds);
    h->Channel = static_cast<uint8_t>(channel);
  }
  void Vehicle(double seconds, int lane, int cls, int kph, int axles) {
    VEHICLE_DATA* v = vehicles.Append();
    v->FirstOnA.SetSeconds(seconds);
    // LastOnB is 0.2 s after FirstOnA, and the gap to the next vehicle is measured from it: 16 −
    // 10.2 = 5.8 s.
    v->LastOnB.SetSeconds(seconds + 0.2);
    // Lanes and classes are 1-based here: lane 1 counts in Vehicles[0], and class 2 counts at
    // class index 1.
    v->Lane = static_cast<uint8_t>(lane);
    v->Class = static_cast<uint8_t>(cls);
    v->Speed = static_cast<uint8_t>(kph);
    v->AxleCount = static_cast<uint8_t>(axles);
  }
  std::vector<BINNED_DATA*> Records() {
    std::vector<BINNED_DATA*> out;
    for (BINNED_DATA* r = bins.Oldest(); r; r = r->Newer) out.push_back(r);
    return out;
  }
};

TEST_F(Binning, RecordsExistOnlyForMinutesWithDataAndCountTheEmptyOnes) {
  // With a start at half a minute, the first record starts at exactly 10:00:30 and later records
  // start on whole minutes.
  ctx.StudyStart = At(10, 0, 30);
  Hit(5, 0);         // 10:00:35, in the study-start record
  Hit(200, 1);       // 10:03:50
  Hit(3 * 3600, 0);  // 13:00:30
  BinDay(ctx, stats, vehicles, 1, bins, hits);
  auto r = Records();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0]->Start, At(10, 0, 30));
  EXPECT_EQ(r[0]->EmptyIntervalsAfter, 2);  // 10:01, 10:02
  EXPECT_EQ(r[1]->Start, At(10, 3, 0));
  EXPECT_EQ(r[1]->Hits[1], 1);
  // 10:04 to 10:59 is 56 minutes, and 11:00 to 12:59 is 120 more, 176 in all.
  EXPECT_EQ(r[1]->EmptyIntervalsAfter, 176);  // 10:04 .. 12:59
  EXPECT_EQ(r[2]->Start, At(13, 0, 0));
  EXPECT_EQ(r[2]->EmptyIntervalsAfter, 0);

  // The next day continues from the newest record.
  hits.Clear();
  // 3 h 125 s after 10:00:30 is 13:02:35. The record falls at 13:02, and the newest record's empty
  // count grows to 1 (13:01).
  Hit(3 * 3600 + 125, 0);  // 13:02:35
  BinDay(ctx, stats, vehicles, 1, bins, hits);
  r = Records();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[2]->EmptyIntervalsAfter, 1);
  EXPECT_EQ(r[3]->Start, At(13, 2, 0));
}

TEST_F(Binning, HitsOfADayWithVehiclesAreNotBinned) {
  Hit(10, 0);
  Hit(20, 1);
  Hit(25, 1);  // gap of 5 s from the previous hit
  Vehicle(10, 1, 2, 50, 2);
  Vehicle(16, 2, 5, 250, 3);  // 250 km/h: in no speed bin; 5.8 s after the first one's last B hit
  Vehicle(75, 1, 14, 50, 2);  // class 14 of a 13-class scheme: no class slot
  BinDay(ctx, stats, vehicles, 1, bins, hits);
  auto r = Records();
  ASSERT_EQ(r.size(), 2u);
  const BINNED_DATA& a = *r[0];
  // Hits are dropped when the day has vehicles.
  EXPECT_EQ(a.Hits[0] + a.Hits[1], 0);
  EXPECT_EQ(a.Vehicles[0], 1);
  EXPECT_EQ(a.Vehicles[1], 1);
  EXPECT_EQ(a.LaneClassCount(0, 1), 1);
  EXPECT_EQ(a.LaneClassCount(1, 4), 1);
  const int b50 = speed.FindBin(true, 50);
  ASSERT_GT(b50, 0);
  EXPECT_EQ(a.LaneSpeedBinCount(0, b50), 1);
  EXPECT_EQ(a.SpeedClassCount(0, b50, 2), 1);
  EXPECT_EQ(a.LaneSpeedBinCount(1, 0), 1);  // no bin: slot 0, and no speed-class entry
  EXPECT_EQ(a.SpeedClassEntries().size(), 1u);
  EXPECT_EQ(stats.SpeedBinCounts[0], 1);
  EXPECT_EQ(stats.LaneSpeedBinCounts[1][0], 1);
  EXPECT_EQ(a.GapBinCount(gap.FindBin(5.8f)), 1);
  EXPECT_EQ(a.Axles[1], 3);
  // 2 + 3 + 2 axles over all three vehicles, 4 of them from the two lane-1 vehicles.
  EXPECT_EQ(stats.UsedAxles, 7);
  EXPECT_EQ(stats.LaneAxles[0], 4);
  EXPECT_EQ(r[1]->Vehicles[0], 1);
  // At 75 s the vehicle falls in the next minute; class 14 counts the vehicle but adds no class
  // entry.
  for (int c = 0; c < 13; ++c) EXPECT_EQ(r[1]->LaneClassCount(0, c), 0);
}

TEST_F(Binning, DirectionalPairingCountsAxlesOfPrimaryThenSecondHits) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, int>> hits;
    int axles;
  } cases[] = {
      {"A then B within half a second", {{0.0, 0}, {0.4, 1}}, 1},
      {"A then B too late", {{0.0, 0}, {0.6, 1}}, 0},
      {"B pending after a late B, then A B", {{0.0, 0}, {0.6, 1}, {0.7, 0}, {0.8, 1}}, 1},
      {"A stays pending over a hit of another channel", {{0.0, 0}, {0.1, 2}, {0.3, 1}}, 1},
      {"B first never pairs", {{0.0, 1}, {0.1, 1}}, 0},
  };
  ctx.DirectionalVolume = true;
  for (const Case& c : cases) {
    // Each case starts from empty records and hits, so Oldest() is that case's first record.
    bins.Clear();
    hits.Clear();
    for (auto [t, ch] : c.hits) Hit(10 + t, ch);
    BinDay(ctx, stats, vehicles, 1, bins, hits);
    EXPECT_EQ(bins.Oldest()->Axles[0], c.axles) << c.what;
  }
}

// Trace at factor 2 with the remainder carried. 3 hits give 1.5, so 1 vehicle with 0.5 carried;
// 1.5 + 0.5 gives 2; then 1 again. Factor 0 gives 0 and clears the carry; then 1 with 0.5 carried.
// 0 hits give 0.5, so 0; 2.5 + 0.5 gives 3; 1 hit gives 0.5, so 0.
TEST(VolumeStep, AxleFactorsTurnHitsIntoVehiclesCarryingFractions) {
  LAYOUT_DATA layout;
  layout.LaneCount = 1;
  layout.Lanes[0].Enabled = 1;
  layout.Lanes[0].PrimaryHose = 1;
  ProcessingSettings processing;
  // Every day's factor is 2. Only index 1 changes per step, the one a Monday (DayOfWeek() 2) uses.
  for (float& f : processing.AxleFactors) f = 2.0f;
  KMDateTime monday = At(8, 0, 0, 2);  // 2026-03-02 is a Monday
  ASSERT_EQ(monday.DayOfWeek(), 2);

  struct Step {
    int hits;
    float factor;
    int vehicles;
  };
  // The half vehicle carries; a weekday factor of 0 gives nothing and drops the carry.
  const std::vector<Step> steps = {{3, 2.0f, 1}, {3, 2.0f, 2}, {3, 2.0f, 1}, {3, 0.0f, 0},
                                   {3, 2.0f, 1}, {0, 2.0f, 0}, {5, 2.0f, 3}, {1, 2.0f, 0}};
  float carry[4] = {};
  COUNTER_DATA stats;
  int total = 0;
  for (const Step& s : steps) {
    processing.AxleFactors[1] = s.factor;
    BINNED_DATA r;
    r.Start = monday;
    r.Hits[0] = s.hits;
    VolumeStep(r, carry, layout, processing, stats);
    EXPECT_EQ(r.Vehicles[0], s.vehicles) << s.hits << " hits at factor " << s.factor;
    EXPECT_EQ(r.Axles[0], s.hits);
    if (s.factor == 0.0f) {
      EXPECT_EQ(carry[0], 0.0f);
    }
    total += s.vehicles;
  }
  EXPECT_EQ(stats.TotalVehicles, total);
  EXPECT_EQ(stats.LaneVehicleTotals[0], total);

  // A short/long lane: the short hose's hits are taken away; the directional flag counts paired axles.
  layout.Lanes[0].SubtractHose1 = 2;
  BINNED_DATA r;
  r.Start = monday;
  r.Hits[0] = 9;
  r.Hits[1] = 5;
  r.Axles[0] = 6;
  float fresh[4] = {};
  VolumeStep(r, fresh, layout, processing, stats);
  EXPECT_EQ(r.Vehicles[0], 2);
  processing.DirectionalVolume = 1;
  r.Axles[0] = 6;
  fresh[0] = 0;
  VolumeStep(r, fresh, layout, processing, stats);
  EXPECT_EQ(r.Vehicles[0], 3);
}

}  // namespace
}  // namespace lwb
