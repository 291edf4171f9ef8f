#include <gtest/gtest.h>

#include <vector>

#include "study/MemoryDecoding.h"

using namespace lwb;

namespace {

struct DecodedHit {
  int channel;
  uint64_t counter;
  int offset;
  uint8_t dataType = 0;
  uint8_t amplitude = 0;
};

struct Decoded {
  int32_t consumed = 0;
  int32_t damaged = 0;
  int32_t backwards = 0;
  std::vector<KMDateTime> dayStarts;
  std::vector<std::vector<DecodedHit>> days;
};

KMDateTime Date(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  return KMDateTime().EncodeDateTime(y, m, d, h, mi, s);
}

// Both passes over a memory image: every chunk the memory pass finishes is decoded by the chunk pass.
Decoded Decode(MemoryFormat format, bool highRes, const std::vector<uint8_t>& mem,
               KMDateTime start = Date(2024, 5, 1, 12, 0, 0)) {
  Decoded out;
  ChunkList chunks;
  HitList hits;
  out.consumed = DecodeMemoryPass(
      format, highRes, mem.data(), static_cast<int32_t>(mem.size()), start, chunks, &out.damaged,
      &out.backwards, [&](MEMORY_CHUNK_LLIST& c) {
        out.dayStarts.push_back(c.DayStart);
        DecodeChunkPass(format, highRes, c.Start, c.Length, c.StartCounter, hits);
        auto& day = out.days.emplace_back();
        for (auto* h = hits.Oldest(); h; h = h->Newer)
          day.push_back({h->Channel, h->Time.RawCounterValue(), h->Offset, h->DataType, h->Amplitude});
      });
  EXPECT_EQ(chunks.Size(), out.days.size());
  return out;
}

std::vector<DecodedHit> AllHits(const Decoded& d) {
  std::vector<DecodedHit> all;
  for (auto& day : d.days) all.insert(all.end(), day.begin(), day.end());
  return all;
}

}  // namespace

TEST(MemoryDecoding, SmallMemoriesByFormat) {
  constexpr uint64_t kPacked32 = 0x02 | 0x01 << 8 | 0x03 << 14 | 0x04 << 21 | uint64_t{5} << 28;
  struct Case {
    const char* name;
    MemoryFormat format;
    bool highRes;
    std::vector<uint8_t> mem;
    int32_t consumed;
    int32_t damaged;
    std::vector<std::pair<int, uint64_t>> hits;  // channel, counter
  };
  const Case cases[] = {
      {"tick: full counter then low byte",
       MemoryFormat::TickRecord,
       false,
       {0xD1, 0x00, 0x10, 0x00, 0x00, 0x00, 0x92, 0x20},
       8,
       0,
       {{0, 0x1000}, {1, 0x1020}}},
      {"tick: E3 without high resolution is one damaged byte",
       MemoryFormat::TickRecord,
       false,
       {0xE3, 0x91, 0x05},
       3,
       1,
       {{0, 0x05}}},
      {"tick: E3 with high resolution carries six bytes",
       MemoryFormat::TickRecord,
       true,
       {0xE3, 1, 2, 3, 4, 0, 0},
       7,
       0,
       {{2, 0x04030201}}},
      {"tick: damaged header nibbles",
       MemoryFormat::TickRecord,
       false,
       {0x00, 0x81, 0xF2, 0x92, 0x07},
       5,
       3,
       {{1, 0x07}}},
      {"tick: channel nibbles 0 and 5 set the time only",
       MemoryFormat::TickRecord,
       false,
       {0xA0, 0x00, 0x02, 0x95, 0x10, 0x94, 0x11},
       7,
       0,
       {{3, 0x0211}}},
      {"tick: counter bytes beyond the memory end the pass",
       MemoryFormat::TickRecord,
       false,
       {0x91, 0x01, 0xC1, 0x00, 0x00},
       2,
       0,
       {{0, 0x01}}},
      {"empty memory", MemoryFormat::TickRecord, false, {}, 0, 0, {}},
      {"one byte", MemoryFormat::TickRecord, false, {0x91}, 0, 0, {}},
      {"packed 40 05: two-byte hit on B", MemoryFormat::Packed, false, {0x40, 0x05}, 2, 0, {{1, 5}}},
      {"packed: five-byte record sets 32 bits, then 14 low bits",
       MemoryFormat::Packed,
       false,
       {0x81, 0x02, 0x83, 0x84, 0xF5, 0x00, 0x07},
       7,
       0,
       {{0, kPacked32}, {0, (kPacked32 & ~uint64_t{0x3FFF}) | 7}}},
      {"packed: continuation beyond the memory",
       MemoryFormat::Packed,
       false,
       {0x40, 0x01, 0x80, 0x02},
       2,
       0,
       {{1, 1}}},
      {"fixed: flagged hit and amplitude",
       MemoryFormat::FixedRecord,
       false,
       {0x02, 0xA5, 0x00, 0x80, 0, 0, 0, 0},
       8,
       0,
       {{2, 0x8000}}},
      {"fixed: channel above 3 is damage and adds no hit",
       MemoryFormat::FixedRecord,
       false,
       {0x05, 0x00, 0x00, 0x80, 0, 0, 0, 0, 0x00, 0x00, 0x01, 0x80, 0, 0, 0, 0},
       16,
       1,
       {{0, 0x8001}}},
      {"fixed: status kind 2 keeps the time",
       MemoryFormat::FixedRecord,
       false,
       {0x00, 0, 0x10, 0, 0, 0, 0, 0, 0x82, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x01, 0, 0x20, 0, 0, 0, 0, 0},
       24,
       0,
       {{0, 0x10}, {1, 0x20}}},
      {"fixed: status kind 1 sets the whole counter",
       MemoryFormat::FixedRecord,
       false,
       {0x81, 0x10, 0x00, 0x00, 0x01, 0, 0, 0, 0x03, 0, 0x05, 0, 0, 0, 0, 0},
       16,
       0,
       {{3, 0x05}}},
      {"fixed: status of length 0 steps 8 bytes",
       MemoryFormat::FixedRecord,
       false,
       {0x82, 0x00, 0, 0, 0, 0, 0, 0, 0x00, 0, 0x07, 0, 0, 0, 0, 0},
       16,
       0,
       {{0, 0x07}}},
      {"fixed: a 16-byte status record",
       MemoryFormat::FixedRecord,
       false,
       {0x84, 0x20, 0, 0, 0, 0, 0, 0, 0x01, 0, 0x09, 0, 0, 0, 0, 0, 0x01, 0, 0x0A, 0, 0, 0, 0, 0},
       24,
       0,
       {{1, 0x0A}}},
      {"fixed: status longer than the memory",
       MemoryFormat::FixedRecord,
       false,
       {0x00, 0, 0x10, 0, 0, 0, 0, 0, 0x80, 0x30, 0, 0, 0, 0, 0, 0},
       8,
       0,
       {{0, 0x10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d = Decode(c.format, c.highRes, c.mem);
    EXPECT_EQ(d.consumed, c.consumed);
    EXPECT_EQ(d.damaged, c.damaged);
    auto hits = AllHits(d);
    ASSERT_EQ(hits.size(), c.hits.size());
    for (size_t i = 0; i < hits.size(); ++i) {
      EXPECT_EQ(hits[i].channel, c.hits[i].first) << i;
      EXPECT_EQ(hits[i].counter, c.hits[i].second) << i;
    }
    EXPECT_EQ(d.days.size(), c.consumed > 0 ? 1u : 0u);
  }
}

TEST(MemoryDecoding, FixedRecordFieldsAndDamageMark) {
  // Status kinds 3..15 with the high bit of byte 1 mark the memory damaged: the count becomes 1.
  std::vector<uint8_t> mem = {
      0x05, 0,    0, 0, 0, 0, 0, 0, 0x06, 0,    0,    0, 0, 0, 0, 0,  // two bad channels
      0x83, 0x90, 0, 0, 0, 0, 0, 0, 0x00, 0xBF, 0x01, 0, 0, 0, 0, 0};
  Decoded d = Decode(MemoryFormat::FixedRecord, false, mem);
  EXPECT_EQ(d.damaged, 1);
  auto hits = AllHits(d);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].dataType, 2);
  EXPECT_EQ(hits[0].amplitude, 0x3F);
  EXPECT_EQ(hits[0].offset, 24);
}

TEST(MemoryDecoding, FixedRecordStatusNibbles) {
  // Two records on channels that do not exist (2 damaged), a hit at counter 0x100, then an 8-byte
  // status record carrying counter 0x40 in bytes 2-7. Nibbles 0 and 1 take that counter (a step back);
  // 2 and above keep the time; 3 and above with byte 1 bit 7 set the damaged count to 1. No status
  // record adds a hit.
  for (int nibble = 0; nibble < 16; ++nibble) {
    for (bool mark : {false, true}) {
      SCOPED_TRACE(testing::Message() << "nibble " << nibble << (mark ? " marked" : ""));
      std::vector<uint8_t> mem = {0x04, 0,    0,    0,    0, 0, 0, 0,
                                  0x7F, 0,    0,    0,    0, 0, 0, 0,  // no such channels
                                  0x01, 0,    0x00, 0x01, 0, 0, 0, 0,  // B at 0x100
                                  0x80, 0x10, 0x40, 0,    0, 0, 0, 0};
      mem[24] |= static_cast<uint8_t>(nibble);
      if (mark) mem[25] |= 0x80;
      Decoded d = Decode(MemoryFormat::FixedRecord, false, mem);
      EXPECT_EQ(d.consumed, 32);
      EXPECT_EQ(d.backwards, nibble <= 1 ? 1 : 0);
      EXPECT_EQ(d.damaged, nibble >= 3 && mark ? 1 : 2);
      const auto hits = AllHits(d);
      ASSERT_EQ(hits.size(), 1u);
      EXPECT_EQ(hits[0].counter, 0x100u);
    }
  }
}

TEST(MemoryDecoding, RejectedRecordLeavesCounterAndGoesOn) {
  // 1 s, then a record far beyond four years (damage, counter untouched), then a low-byte record.
  const std::vector<uint8_t> tick = {
      0xD1, 0x00, 0x10, 0x00, 0x00, 0x00,  // 0x1000
      0xD2, 0x00, 0x00, 0x00, 0x00, 0x80,  // rejected; its bytes follow as headers
      0x93, 0x20};
  Decoded d = Decode(MemoryFormat::TickRecord, false, tick);
  // The rejected record counts 1, its five counter bytes read as headers count 5 more.
  EXPECT_EQ(d.damaged, 6);
  auto hits = AllHits(d);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1].counter, 0x1020u);
  EXPECT_EQ(hits[1].channel, 2);
  EXPECT_EQ(d.backwards, 0);

  const std::vector<uint8_t> fixed = {0x00, 0, 0x00, 0x10, 0, 0, 0, 0,     // 0x1000
                                      0x01, 0, 0,    0,    0, 0, 0, 0x80,  // rejected whole
                                      0x02, 0, 0x00, 0x20, 0, 0, 0, 0};
  Decoded f = Decode(MemoryFormat::FixedRecord, false, fixed);
  EXPECT_EQ(f.damaged, 1);
  auto fh = AllHits(f);
  ASSERT_EQ(fh.size(), 2u);
  EXPECT_EQ(fh[1].counter, 0x2000u);
  EXPECT_EQ(fh[1].offset, 16);
}

TEST(MemoryDecoding, MidnightCutsAndBackwardSteps) {
  // Study start 23:59:58 at 4096 ticks per second: 1 s, exactly midnight (2 s), 3 s; three days later;
  // then a step backwards inside that day.
  const KMDateTime start = Date(2024, 12, 31, 23, 59, 58);
  auto rec = [](std::vector<uint8_t>& m, uint8_t ch, uint64_t ticks) {
    m.push_back(static_cast<uint8_t>(0xD0 | ch));
    for (int i = 0; i < 5; ++i) m.push_back(static_cast<uint8_t>(ticks >> (8 * i)));
  };
  std::vector<uint8_t> m;
  rec(m, 1, 4096);
  rec(m, 2, 2 * 4096);
  rec(m, 1, 3 * 4096);
  rec(m, 1, uint64_t{4096} * (2 + 3 * 86400 + 60));
  rec(m, 2, uint64_t{4096} * (2 + 3 * 86400 + 30));
  Decoded d = Decode(MemoryFormat::TickRecord, false, m, start);
  ASSERT_EQ(d.days.size(), 3u);
  EXPECT_EQ(d.dayStarts[0], start);
  EXPECT_EQ(d.dayStarts[1], Date(2025, 1, 1));
  // No chunk for the empty days: the next day start is the midnight after the previous chunk.
  EXPECT_EQ(d.dayStarts[2], Date(2025, 1, 2));
  EXPECT_EQ(d.days[0].size(), 1u);
  EXPECT_EQ(d.days[1].size(), 2u);  // the hit exactly at midnight opens the new day
  EXPECT_EQ(d.days[1][0].offset, 0);
  EXPECT_EQ(d.days[1][1].offset, 6);
  EXPECT_EQ(d.days[2].size(), 2u);
  EXPECT_EQ(d.backwards, 1);
  EXPECT_EQ(d.consumed, 30);
}

TEST(MemoryDecoding, HitsAtCounterZeroStillCutDays) {
  // A hit at the very study start, one two days later, a step back to counter 0, one a day after that:
  // every hit past the next midnight opens a new day, even after a time of 0.
  const KMDateTime start = Date(2024, 5, 1, 12, 0, 0);
  auto rec = [](std::vector<uint8_t>& m, uint64_t seconds) {
    m.push_back(0xD1);
    for (int i = 0; i < 5; ++i) m.push_back(static_cast<uint8_t>(seconds * 4096 >> (8 * i)));
  };
  std::vector<uint8_t> m;
  rec(m, 0);
  rec(m, 2 * 86400);
  rec(m, 0);
  rec(m, 3 * 86400 + 13 * 3600);
  Decoded d = Decode(MemoryFormat::TickRecord, false, m, start);
  ASSERT_EQ(d.days.size(), 3u);
  EXPECT_EQ(d.dayStarts[0], start);
  EXPECT_EQ(d.dayStarts[1], Date(2024, 5, 2));
  EXPECT_EQ(d.dayStarts[2], Date(2024, 5, 4));
  EXPECT_EQ(d.days[0].size(), 1u);
  EXPECT_EQ(d.days[1].size(), 2u);
  EXPECT_EQ(d.days[2].size(), 1u);
  EXPECT_EQ(d.backwards, 1);
}

TEST(MemoryDecoding, SplitByChannelWithLaneMasks) {
  HitList hits;
  HoseHitList lists[4];
  int32_t counts[4] = {};
  const uint8_t masks[4] = {1, 3, 2, 0};
  EXPECT_EQ(SplitHitsByChannel(hits, 2, masks, counts, lists), 10);
  for (int ch : {0, 1, 2, 0, 3, 1}) {
    TimestampValue t = TimestampValue::FromSeconds(ch);
    AppendHit(hits, static_cast<uint8_t>(ch), 2, 0, 9, 0, t);
  }
  AppendHoseHit(lists[2], 0, 0, 0, 0, TimestampValue());
  EXPECT_EQ(SplitHitsByChannel(hits, 3, masks, counts, lists), 0);
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 2);
  EXPECT_EQ(counts[2], 1);
  EXPECT_EQ(counts[3], 0);         // beyond the channel count: dropped
  EXPECT_EQ(lists[2].Size(), 1u);  // cleared before filling
  EXPECT_EQ(lists[1].Oldest()->LaneMask, 3);
  EXPECT_EQ(lists[0].Newest()->DataType, 2);
  EXPECT_EQ(lists[0].Newest()->Amplitude, 9);
  EXPECT_EQ(lists[3].Size(), 0u);
}

TEST(MemoryDecoding, ArbitraryBytesStayInsideAndDecodeAlikeByDay) {
  // Every read must stay inside the memory whatever it holds (run under the address sanitizer too).
  uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint8_t>(state >> 56);
  };
  const MemoryFormat formats[] = {MemoryFormat::TickRecord, MemoryFormat::FixedRecord, MemoryFormat::Packed};
  for (int round = 0; round < 600; ++round) {
    const MemoryFormat format = formats[round % 3];
    const bool highRes = (round / 3) % 2;
    // Exactly sized heap blocks so that a read past the end is caught.
    std::vector<uint8_t> mem(static_cast<size_t>(next()) + next() % 7);
    for (auto& b : mem) b = next();
    if (round % 5 == 0)
      for (auto& b : mem) b |= 0x80;  // long packed records and status records everywhere
    ChunkList chunks;
    HitList hits;
    std::vector<std::pair<int32_t, uint64_t>> byChunks;  // absolute offset, counter
    int32_t damaged = 0, backwards = 0;
    const int32_t length = static_cast<int32_t>(mem.size());
    const int32_t consumed =
        DecodeMemoryPass(format, highRes, mem.data(), length, Date(2024, 1, 1), chunks, &damaged, &backwards,
                         [&](MEMORY_CHUNK_LLIST& c) {
                           ASSERT_GE(c.Start, mem.data());
                           ASSERT_LE(c.Start + c.Length, mem.data() + mem.size());
                           DecodeChunkPass(format, highRes, c.Start, c.Length, c.StartCounter, hits);
                           for (auto* h = hits.Oldest(); h; h = h->Newer) {
                             ASSERT_LT(h->Offset, c.Length);
                             ASSERT_LT(h->Channel, 4);
                             byChunks.push_back({static_cast<int32_t>(c.Start - mem.data()) + h->Offset,
                                                 h->Time.RawCounterValue()});
                           }
                         });
    ASSERT_GE(consumed, 0);
    ASSERT_LE(consumed, length);
    ASSERT_GE(damaged, 0);
    // Cutting into days changes nothing: the chunks decode to the hits of one walk over everything.
    const uint8_t zero[6] = {};
    DecodeChunkPass(format, highRes, mem.data(), consumed, zero, hits);
    std::vector<std::pair<int32_t, uint64_t>> whole;
    for (auto* h = hits.Oldest(); h; h = h->Newer) whole.push_back({h->Offset, h->Time.RawCounterValue()});
    ASSERT_EQ(byChunks, whole) << "round " << round;
  }
}

TEST(MemoryDecoding, DayCutInsideARejectedRecord) {
  // Study start 23:59:58, 32768 ticks per second. A rejected six-byte record hides a hit at 1 s and a
  // hit at 66 s (past midnight) in its counter bytes; both passes must read them alike.
  const std::vector<uint8_t> m = {0xD1, 0x00, 0x80, 0x00, 0x00, 0x00,        // A at 1 s
                                  0xE1, 0x91, 0x05, 0xB2, 0x00, 0x00, 0x21,  // rejected
                                  0x92, 0x30};
  Decoded d = Decode(MemoryFormat::TickRecord, true, m, Date(2024, 3, 9, 23, 59, 58));
  ASSERT_EQ(d.days.size(), 2u);
  ASSERT_EQ(d.days[0].size(), 2u);
  EXPECT_EQ(d.days[0][1].counter, 0x8005u);
  EXPECT_EQ(d.days[0][1].offset, 7);
  ASSERT_EQ(d.days[1].size(), 2u);
  EXPECT_EQ(d.days[1][0].counter, 0x210000u);  // B at 66 s opens the new day
  EXPECT_EQ(d.days[1][1].counter, 0x210030u);
  EXPECT_EQ(d.damaged, 1);
}
