// Counter memory written by the synthesizer decodes back to exactly the hits it placed.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "study/DeviceData.h"
#include "synth/Synth.h"

using namespace lwb;
using namespace lwb::synth;

namespace {

// Collects, for every finished chunk, the chunk pointer and a copy of its decoded hits. perChannel
// is passed to every split, and after the run its totals are compared with the hits seen across
// all chunks.
struct Seen {
  std::vector<const MEMORY_CHUNK_LLIST*> chunks;
  std::vector<std::vector<TIMESTAMP_DATA>> hits;  // per chunk, in memory order
  int32_t perChannel[4] = {};
};

// The memory pass with the chunk pass and the split by channel run on every finished chunk, as the
// processing run does.
int32_t DecodeStudy(DeviceData& study, int32_t& damaged, int32_t& backwards, Seen& seen) {
  // The chunk's hits are decoded into DayHits from the chunk's start counter and copied out before
  // the split by channel runs.
  auto onChunk = [&](MEMORY_CHUNK_LLIST& chunk) {
    seen.chunks.push_back(&chunk);
    study.DecodeChunkHits(chunk.Start, chunk.Length, study.DayHits, chunk.StartCounter);
    auto& day = seen.hits.emplace_back();
    for (auto* h = study.DayHits.Oldest(); h; h = h->Newer) day.push_back(*h);
    study.SplitHitsByChannel(study.DayHits, 4, seen.perChannel, study.ChannelHits);
  };
  // Device family 3 takes the packed decoder and the other families take DecodeMemory. Either
  // result is compared with the bytes the image says it consumed.
  return study.Header.DeviceFamily == 3 ? study.DecodeMemoryPacked(&damaged, &backwards, onChunk)
                                        : study.DecodeMemory(&damaged, &backwards, onChunk);
}

void ExpectRoundTrip(const Scenario& scenario) {
  const CounterImage image = Synthesize(scenario);
  // These guards make the comparisons meaningful: a big enough study, several chunks, and noise
  // that really produced backward steps or damaged bytes when the scenario asked for them.
  ASSERT_GT(image.Hits.size(), 1000u);
  ASSERT_GE(image.Chunks.size(), 3u);
  if (scenario.Noise.BackwardSteps) {
    EXPECT_GT(image.Backwards, 0);
  }
  if (scenario.Noise.DamagedBytes) {
    EXPECT_GT(image.Damaged, 0);
  }
  DeviceData study;
  FillStudy(image, study);
  BuildLayout(scenario, study.Layout);
  int32_t damaged = 0, backwards = 0;
  Seen seen;
  // The decoder must return the consumed count, report the damage and backward counts the
  // synthesizer injected, and derive its tick rate.
  EXPECT_EQ(DecodeStudy(study, damaged, backwards, seen), image.Consumed);
  EXPECT_EQ(damaged, image.Damaged);
  EXPECT_EQ(backwards, image.Backwards);
  EXPECT_EQ(study.TickRate, image.TicksPerSecond);

  ASSERT_EQ(seen.chunks.size(), image.Chunks.size());
  EXPECT_EQ(study.NewestChunk.Size(), image.Chunks.size());
  int32_t expectedPerChannel[4] = {};
  for (size_t c = 0; c < image.Chunks.size(); ++c) {
    SCOPED_TRACE("chunk " + std::to_string(c));
    const ExpectedChunk& want = image.Chunks[c];
    const MEMORY_CHUNK_LLIST& got = *seen.chunks[c];
    EXPECT_EQ(got.DayStart, want.DayStart);
    // Start points into RawMemory, so subtracting the buffer gives the offset where the
    // synthesizer placed the chunk.
    EXPECT_EQ(got.Start - study.RawMemory.get(), want.Offset);
    EXPECT_EQ(got.Length, want.Length);
    TimestampValue start;
    // A rate of 1 is enough here, since only the raw counter value is compared.
    start.SetRawCounter(got.StartCounter, 6, 1);
    EXPECT_EQ(start.RawCounterValue(), want.StartTicks);
    const auto& hits = seen.hits[c];
    ASSERT_EQ(hits.size(), want.HitCount);
    for (size_t i = 0; i < hits.size(); ++i) {
      const PlacedHit& p = image.Hits[want.FirstHit + i];
      const TIMESTAMP_DATA& h = hits[i];
      ASSERT_EQ(h.Channel, p.Channel) << i;
      ASSERT_EQ(h.Time.RawCounterValue(), p.Ticks) << i;
      ASSERT_EQ(h.Time.Seconds(), p.Seconds) << i;
      // Hit offsets are relative to their chunk, while placed offsets are relative to the whole
      // memory, hence the subtraction.
      ASSERT_EQ(h.Offset, p.Offset - want.Offset) << i;
      ASSERT_EQ(h.DataType, p.DataType) << i;
      ASSERT_EQ(h.Amplitude, p.Amplitude) << i;
      ++expectedPerChannel[p.Channel];
    }
  }
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(seen.perChannel[ch], expectedPerChannel[ch]) << ch;
}

Scenario Noisy(Scenario s, bool damage) {
  // With 1% missed and 1% doubled hits, three 45-second backward steps and optionally 25 damaged
  // bytes, the decoder must still recover every placed hit.
  s.Generated.Gaps = {{1.3, 3.6}};  // two days and more without traffic
  s.Noise.MissedHitRate = 0.01;
  s.Noise.DoubleHitRate = 0.01;
  s.Noise.BackwardSteps = 3;
  s.Noise.BackwardStepSeconds = 45;
  if (damage) s.Noise.DamagedBytes = 25;
  return s;
}

}  // namespace

TEST(RoundTrip, TickRecordMemory) {
  for (uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    ExpectRoundTrip(Noisy(FourHoseScenario(Format::TickRecord, 5, 400, seed), true));
  }
  // The slow clock of the two-channel unit, starting shortly before midnight.
  Scenario s = Noisy(TwoLaneScenario(Format::TickRecord, 5, 400, 9), true);
  s.ModelId = "QV1";
  // 23:58:30 on 28 February 2024, a leap year, so the first day ends within two minutes and the
  // study runs through 29 February.
  s.StudyStart = {30, 58, 23, 28, 2, 2024};
  ExpectRoundTrip(s);
}

TEST(RoundTrip, FixedRecordMemory) {
  for (uint64_t seed : {4, 5, 6}) {
    SCOPED_TRACE(seed);
    ExpectRoundTrip(Noisy(FourHoseScenario(Format::FixedRecord, 5, 400, seed), true));
  }
}

TEST(RoundTrip, PackedMemory) {
  for (uint64_t seed : {7, 8}) {
    SCOPED_TRACE(seed);
    // The packed runs use noise without damaged bytes.
    ExpectRoundTrip(Noisy(TwoLaneScenario(Format::Packed, 5, 400, seed), false));
  }
  // Long gaps make the packed records carry more counter bits.
  Scenario s = TwoLaneScenario(Format::Packed, 20, 150, 10);
  // These gaps of 7 and 7.5 days leave long counter steps between records.
  s.Generated.Gaps = {{2, 9}, {9.5, 17}};
  ExpectRoundTrip(s);
}

TEST(Synth, ScenarioTextAndVehicleHits) {
  // In the first vehicle line, 36 km/h is 1000 cm/s. The 100 cm hose spacing gives 0.1 s and the
  // 300 cm axle spacing 0.3 s, so hits land at 5.0, 5.1, 5.3 and 5.4, starting on hose A. The
  // second vehicle, on lane B A at 72 km/h, gives 0.05 s and 250 cm / 2000 cm/s = 0.125 s.
  std::istringstream text(
      "# two lanes over two hoses\n"
      "format tick\nmodel DL6100\nstart 2025-01-31 23:59:50\nspacing 100\n"
      "lane A B\nlane B A\n"
      "vehicle 5 1 + 36 300      # 10 m/s: hoses 0.1 s apart, axles 0.3 s\n"
      "vehicle 20 2 + 72 250\n");
  const Scenario s = ParseScenario(text);
  ASSERT_EQ(s.Lanes.size(), 2u);
  const auto hits = ComputeHits(s);
  ASSERT_EQ(hits.size(), 8u);
  const double want[][2] = {{5.0, 0},  {5.1, 1},   {5.3, 0},    {5.4, 1},
                            {20.0, 1}, {20.05, 0}, {20.125, 1}, {20.175, 0}};
  for (size_t i = 0; i < hits.size(); ++i) {
    EXPECT_NEAR(hits[i].Seconds, want[i][0], 1e-9) << i;
    EXPECT_EQ(hits[i].Channel, want[i][1]) << i;
  }
  const CounterImage image = Synthesize(s);
  EXPECT_EQ(image.Header.ModelNumber, 3);
  EXPECT_EQ(image.Status.StudyStart.Day, 31);
  EXPECT_EQ(image.Status.ChannelCount, 2);
  // The partial byte count is the memory size modulo 512.
  EXPECT_EQ(image.Status.FlashPartialBytes, image.Memory.size() % 512);
  // Starting at 23:59:50, the vehicle at 20 s falls at 00:00:10 on 1 February, so a second chunk
  // begins at that midnight.
  ASSERT_EQ(image.Chunks.size(), 2u);  // the second vehicle is past midnight
  EXPECT_EQ(image.Chunks[1].DayStart, KMDateTime().EncodeDateTime(2025, 2, 1, 0, 0, 0));

  for (const char* bad :
       {"lane E\n", "format zip\n", "vehicle 1 1 x 50\n", "start 2025-13-01\n", "bogus\n"}) {
    std::istringstream in(bad);
    EXPECT_THROW(ParseScenario(in), SynthError) << bad;
  }
  Scenario packed = s;
  packed.MemoryFormat = Format::Packed;
  packed.ModelId.clear();
  // The lane uses channel index 2, which the packed format cannot hold.
  packed.Lanes = {Lane{{0, 2}}};
  EXPECT_THROW(Synthesize(packed), SynthError);  // the packed format has channels A and B only
}

TEST(Synth, GeneratedTrafficFollowsTheDayAndTheMix) {
  Scenario s = FourHoseScenario(Format::TickRecord, 4, 5000, 3);
  s.StudyStart = {0, 0, 0, 2, 6, 2025};  // midnight
  s.Generated.Gaps = {{1, 2}};
  const std::vector<Vehicle> v = GenerateTraffic(s);
  // Three days with traffic, two lanes.
  EXPECT_NEAR(static_cast<double>(v.size()), 3 * 2 * 5000, 3 * 2 * 5000 * 0.05);
  int rush = 0, night = 0, trucks = 0, inGap = 0;
  std::map<std::string, int> kinds;
  std::vector<double> lastEnd(2, -1);
  for (const Vehicle& x : v) {
    // The study starts at midnight, so the time modulo a day gives the hour of day directly.
    const int hour = static_cast<int>(std::fmod(x.Time, 86400) / 3600);
    rush += hour == 17;
    night += hour == 3;
    inGap += x.Time >= 86400 && x.Time < 2 * 86400;
    ++kinds[x.Kind];
    trucks += x.AxleSpacingsCm.size() >= 2;
    EXPECT_EQ(x.AxleSpacingsCm.empty(), false);
    EXPECT_GE(x.Time, lastEnd[x.Lane]);  // vehicles of one lane do not overlap
    double length = s.HoseSpacingCm;
    for (double d : x.AxleSpacingsCm) length += d;
    // A lane is busy until the vehicle has passed the hose spacing plus its axle spacings.
    // Dividing km/h by 0.036 gives cm/s, for example 36 km/h gives 1000 cm/s.
    lastEnd[x.Lane] = x.Time + length / (x.SpeedKph / 0.036);
  }
  EXPECT_EQ(inGap, 0);
  EXPECT_GT(rush, 8 * night);
  EXPECT_EQ(kinds.size(), 7u);
  EXPECT_GT(kinds["car"], kinds["pickup"]);
  EXPECT_GT(trucks, 0);
  // Seeded: the same scenario gives the same traffic; another seed another.
  const std::vector<Vehicle> again = GenerateTraffic(s);
  ASSERT_EQ(again.size(), v.size());
  EXPECT_EQ(again[100].Time, v[100].Time);
  s.Seed = 4;
  const std::vector<Vehicle> other = GenerateTraffic(s);
  // A different seed must change either the vehicle count or the time of vehicle 100.
  EXPECT_TRUE(other.size() != v.size() || other[100].Time != v[100].Time);
}

TEST(Synth, ShippedExampleScenariosDecode) {
  const char* root = LWB_TEST_SOURCE_DIR;
  for (const char* name : {"handmade.txt", "four-hose-week.txt", "packed-month.txt"}) {
    SCOPED_TRACE(name);
    const Scenario s = LoadScenario(std::string(root) + "/tools/synth/examples/" + name);
    const CounterImage image = Synthesize(s);
    DeviceData study;
    FillStudy(image, study);
    int32_t damaged = 0, backwards = 0;
    Seen seen;
    // The example scenarios are checked on their totals and chunk count rather than hit by hit.
    EXPECT_EQ(DecodeStudy(study, damaged, backwards, seen), image.Consumed);
    EXPECT_EQ(seen.chunks.size(), image.Chunks.size());
    EXPECT_EQ(damaged, image.Damaged);
    EXPECT_EQ(backwards, image.Backwards);
  }
}
