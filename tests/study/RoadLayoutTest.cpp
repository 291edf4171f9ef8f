/*
 * Tests LAYOUT_DATA, a road layout of up to four hoses and four lanes. The tests cover the
 * standard presets, channel mapping, descriptions and type queries, equality, and the exact bytes
 * of the stored block with a round trip. They also cover reading older and damaged blocks and
 * converting an old fixed-size setup block. Fixtures are built byte by byte with Put32 and PutText
 * at hand-written offsets, so a change to the stored layout shows up as a mismatch. Most tests
 * call BuildPreset, then SetHoseCount and SetHoseSpacing, in the same order as the preset test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/BinaryIO.h"
#include "study/RoadLayout.h"

using lwb::HOSE_DATA;
using lwb::LANE_DATA;
using lwb::LAYOUT_DATA;
using lwb::platform::ByteReader;
using lwb::platform::ByteWriter;

namespace {

// Byte offsets of the layout block as the data file fixes them, written out by hand so that the
// fixtures do not come from the code under test.
constexpr size_t kBlockHead = 12;
// The offsets add up as follows. 16 bytes hold hose count, lane count, median and Reserved12. Four
// 529-byte hoses end at 16+2116=2132, and four 1577-byte lanes end at 8440. Four 4-byte channels
// end at 8456, and 2048 bytes of text make the 10504-byte block.
constexpr size_t kHoseBase = kBlockHead + 16;    // hose records in the block
constexpr size_t kLaneBase = kBlockHead + 2132;  // lane records in the block
constexpr size_t kMapBase = kBlockHead + 8440;
constexpr size_t kTextBase = kBlockHead + 8456;
constexpr size_t kHoseSize = 529;
constexpr size_t kLaneSize = 1577;

// Writes v little-endian. at() throws if an offset runs past the fixture, so a wrong offset fails
// loudly instead of writing out of bounds.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}
// Copies the characters without a terminator; the zero-filled buffer supplies it.
void PutText(std::vector<uint8_t>& b, size_t at, const std::string& s) {
  std::memcpy(&b.at(at), s.data(), s.size());
}

// Expected PrimaryHose, SecondHose, SubtractHose1 and SubtractHose2 of one lane.
struct LaneWant {
  int p, s, a, b;
};
struct PresetCase {
  int type, lanes, hoses, median;
  int wantMedian;
  std::array<int, 4> enabled;
  std::array<std::array<int, 2>, 4> ranges;  // first and last lane of hoses 1..4 (built from zero)
  std::array<LaneWant, 4> laneWant;          // lanes 1..4 (beyond the lane count: untouched zero)
  const char* description;                   // with a 91 cm spacing, metric
};

}  // namespace

TEST(RoadLayout, StandardPresets) {
  const PresetCase cases[] = {
      {1,
       1,
       1,
       0,
       0,
       {1, 0, 0, 0},
       {{{1, 1}, {0, 0}, {0, 0}, {0, 0}}},
       {{{1, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
       "One hose, single lane"},
      {1,
       2,
       2,
       1,
       1,
       {1, 1, 0, 0},
       {{{1, 1}, {2, 2}, {0, 0}, {0, 0}}},
       {{{1, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
       "Two hoses, volume only, multi-lane, median"},
      {3,
       2,
       2,
       0,
       0,
       {1, 1, 0, 0},
       {{{1, 1}, {1, 2}, {0, 0}, {0, 0}}},
       {{{1, 0, 0, 0}, {2, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
       "Two hoses, short/long, multi-lane"},
      {2,
       1,
       2,
       0,
       0,
       {1, 1, 0, 0},
       {{{1, 1}, {1, 1}, {0, 0}, {0, 0}}},
       {{{1, 2, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
       "Two hoses, 91cm, single lane"},
      {2,
       2,
       2,
       0,
       0,
       {1, 1, 0, 0},
       {{{1, 2}, {1, 2}, {0, 0}, {0, 0}}},
       {{{2, 1, 0, 0}, {1, 2, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
       "Two hoses, 91cm, multi-lane"},
      {3,
       3,
       3,
       0,
       0,
       {1, 1, 1, 0},
       {{{1, 1}, {1, 2}, {1, 3}, {0, 0}}},
       {{{1, 0, 0, 0}, {2, 0, 1, 0}, {3, 0, 2, 0}, {0, 0, 0, 0}}},
       "Three hoses, short/long, multi-lane"},
      {3,
       4,
       4,
       0,
       0,
       {1, 1, 1, 1},
       {{{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
       {{{1, 0, 0, 0}, {2, 0, 1, 0}, {3, 0, 2, 0}, {4, 0, 3, 0}}},
       "Four hoses, short/long, multi-lane"},
      {3,
       4,
       4,
       1,
       2,
       {1, 1, 1, 1},
       {{{2, 2}, {1, 2}, {3, 3}, {3, 4}}},
       {{{2, 0, 1, 0}, {1, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 3, 0}}},
       "Four hoses, short/long, multi-lane, median"},
      {2,
       2,
       4,
       0,
       0,
       {1, 1, 1, 1},
       {{{1, 1}, {1, 1}, {1, 2}, {1, 2}}},
       {{{1, 2, 0, 0}, {4, 3, 1, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
       "Four hoses, 91cm, multi-lane"},
      {2,
       2,
       4,
       1,
       1,
       {1, 1, 1, 1},
       {{{1, 1}, {1, 1}, {2, 2}, {2, 2}}},
       {{{2, 1, 0, 0}, {3, 4, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
       "Four hoses, 91cm, multi-lane, median"},
  };
  // The cases pair one for one with kStandardLayouts in order, so the counts must match before the
  // loop indexes both arrays.
  ASSERT_EQ(std::size(cases), std::size(lwb::kStandardLayouts));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const auto& preset = lwb::kStandardLayouts[i];
    EXPECT_EQ(preset.type, c.type);
    EXPECT_EQ(preset.lanes, c.lanes);
    EXPECT_EQ(preset.hoses, c.hoses);
    EXPECT_EQ(preset.median, c.median);
    LAYOUT_DATA l;
    l.ChannelMap[0] = 3;  // a preset always restores the plain map
    l.BuildPreset(c.type, c.lanes, c.hoses, c.median);
    // The hose count is rounded up to 2 or 4 so that the description names the hose pair or quad.
    // A metric 91 spacing produces the "91cm" text of the pair layouts.
    l.SetHoseCount(c.hoses > 2 ? 4 : 2);
    l.SetHoseSpacing(true, 91);
    SCOPED_TRACE(c.description);
    EXPECT_EQ(l.LaneCount, c.lanes);
    // The median flag is not stored as passed. The two-lane presets get Median 1, and the
    // four-lane short/long preset gets Median 2.
    EXPECT_EQ(l.Median, c.wantMedian);
    for (int h = 0; h < 4; ++h) {
      EXPECT_EQ(l.Hoses[h].Enabled, c.enabled[h]) << "hose " << h + 1;
      EXPECT_EQ(l.Hoses[h].FirstLane, c.ranges[h][0]) << "hose " << h + 1;
      EXPECT_EQ(l.Hoses[h].LastLane, c.ranges[h][1]) << "hose " << h + 1;
      EXPECT_EQ(l.ChannelMap[h], h + 1);
    }
    for (int n = 0; n < 4; ++n) {
      EXPECT_EQ(l.Lanes[n].Enabled, n < c.lanes ? 1 : 0) << "lane " << n + 1;
      EXPECT_EQ(l.Lanes[n].PrimaryHose, c.laneWant[n].p) << "lane " << n + 1;
      EXPECT_EQ(l.Lanes[n].SecondHose, c.laneWant[n].s) << "lane " << n + 1;
      EXPECT_EQ(l.Lanes[n].SubtractHose1, c.laneWant[n].a) << "lane " << n + 1;
      EXPECT_EQ(l.Lanes[n].SubtractHose2, c.laneWant[n].b) << "lane " << n + 1;
    }
    // The description combines hose count, spacing or "volume only" or "short/long", lane count
    // and median.
    EXPECT_EQ(l.GetDescription(true), c.description);
    EXPECT_TRUE(l.IsValid());
  }
}

// BuildPreset writes only the routing fields of lanes and hoses within the counts. Names, reserved
// words, spacing and records beyond the counts survive.
TEST(RoadLayout, PresetKeepsUntouchedFieldsAndClampsCounts) {
  LAYOUT_DATA l;
  l.Lanes[0].SetName("North");
  l.Lanes[0].Reserved1061 = 7;
  l.Lanes[3].PrimaryHose = 3;
  l.Hoses[3].FirstLane = 9;
  l.SetHoseSpacing(true, 200);
  l.BuildPreset(lwb::kLayoutClassification, 2, 2, 0);
  EXPECT_EQ(l.Lanes[0].GetName(), "North");
  EXPECT_EQ(l.Lanes[0].Reserved1061, 7u);
  EXPECT_EQ(l.Lanes[0].HoseSpacing, 200u);
  EXPECT_EQ(l.Lanes[3].PrimaryHose, 3);  // beyond the lane count: kept
  EXPECT_EQ(l.Hoses[3].FirstLane, 9);    // beyond the hose count: kept

  // Counts above four are taken as four, so nothing beyond the four records is touched.
  l.BuildPreset(lwb::kLayoutShortLong, 200, 9, 1);
  EXPECT_EQ(l.LaneCount, 4);
  // With the median flag on, the clamped four-lane short/long layout gets Median 2, as in the
  // presets.
  EXPECT_EQ(l.Median, 2);
  EXPECT_TRUE(l.IsValid());
}

TEST(RoadLayout, ChannelMapAndHoseForChannel) {
  struct {
    std::array<uint8_t, 4> in;
    std::array<int32_t, 4> want;
  } cases[] = {
      {{0, 0, 0, 0}, {1, 2, 3, 4}}, {{3, 9, 0, 3}, {3, 1, 2, 3}}, {{2, 0, 0, 0}, {2, 1, 3, 4}},
      {{4, 3, 2, 1}, {4, 3, 2, 1}}, {{5, 4, 0, 0}, {1, 4, 2, 3}},
  };
  // Zeros and values above 4 are filled, in hose order, with the lowest channels not otherwise
  // used, while valid duplicates stay. For example, {3,9,0,3}: channel 3 is used, so 9 becomes 1,
  // 0 becomes 2, and the last 3 is kept.
  for (const auto& c : cases) {
    LAYOUT_DATA l;
    l.SetChannelMap(c.in[0], c.in[1], c.in[2], c.in[3]);
    for (int h = 0; h < 4; ++h) EXPECT_EQ(l.GetHoseChannel(h + 1), c.want[h]);
  }

  LAYOUT_DATA l;
  // Hose numbers run from 1 to 4; 0 and 5 return channel 0.
  EXPECT_EQ(l.GetHoseChannel(0), 0);
  EXPECT_EQ(l.GetHoseChannel(5), 0);
  l.SetChannelMap(2, 1, 3, 4);
  l.Hoses[1].FirstLane = 42;
  l.Hoses[3].FirstLane = 44;
  // With the map 2,1,3,4, channel 1 belongs to hose 2, which is Hoses[1].
  EXPECT_EQ(l.GetHoseForChannel(1).FirstLane, 42);
  EXPECT_EQ(&l.GetHoseForChannel(0), &l.Hoses[3]);  // no hose on channel 0: hose 4
  // Channels below 0 or above 4 throw runtime_error with the text "Invalid channel!". Channel 0
  // alone falls back to hose 4.
  EXPECT_THROW(
      {
        try {
          l.GetHoseForChannel(5);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Invalid channel!");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_THROW(l.GetHoseForChannel(-1), std::runtime_error);
}

TEST(RoadLayout, DescriptionsAndQueries) {
  LAYOUT_DATA empty;
  EXPECT_EQ(empty.GetDescription(true), "Zero hoses no lanes");
  EXPECT_FALSE(empty.IsVolumeOnly());

  // Spacing in inches: 36 in is stored as 91 cm and shown again as 36 in.
  LAYOUT_DATA pair;
  pair.SetHoseCount(2);
  pair.BuildPreset(lwb::kLayoutClassification, 1, 2, 0);
  // 36 in is 91.44 cm and is stored as 91. Converting back, 91/2.54 is about 35.8 and reads as 36,
  // so both directions round.
  pair.SetHoseSpacing(false, 36);
  // SetHoseSpacing writes every lane record, including lanes beyond the lane count.
  EXPECT_EQ(pair.Lanes[3].HoseSpacing, 91u);
  EXPECT_EQ(pair.GetHoseSpacing(false, 1), 36u);
  EXPECT_EQ(pair.GetHoseSpacing(true, 1), 91u);
  // Lane numbers run from 1 to 4; 0 and 5 return spacing 0.
  EXPECT_EQ(pair.GetHoseSpacing(true, 0), 0u);
  EXPECT_EQ(pair.GetHoseSpacing(true, 5), 0u);
  EXPECT_EQ(pair.GetDescription(false), "Two hoses, 36in, single lane");
  EXPECT_FALSE(pair.IsVolumeOnly());
  EXPECT_EQ(pair.GetUsedHoseCount(), 2);
  EXPECT_EQ(pair.GetUsedLaneCount(), 1);

  // Both hoses on every lane but no spacing: volume only.
  pair.SetHoseSpacing(true, 0);
  EXPECT_TRUE(pair.IsVolumeOnly());
  EXPECT_EQ(pair.GetDescription(true), "Two hoses, volume only, single lane");

  // The four-hose lane of the two-lane preset counts once a spacing is set.
  LAYOUT_DATA four;
  four.SetHoseCount(4);
  four.BuildPreset(lwb::kLayoutClassification, 2, 4, 0);
  // Before a spacing is set, the two-lane four-hose preset reads as volume only.
  EXPECT_TRUE(four.IsVolumeOnly());
  four.SetHoseSpacing(true, 300);
  EXPECT_FALSE(four.IsVolumeOnly());
  // That preset has no lane subtracting a hose, unlike the short/long presets, so it is not
  // short/long.
  EXPECT_FALSE(four.IsShortLong());

  // Short/long is told from lane 2 whatever the lane count.
  LAYOUT_DATA sl;
  // Lane 2 subtracting hose 1 is the mark that the short/long presets leave, as their lane 2
  // routing {2,0,1,0} shows.
  sl.Lanes[1].SubtractHose1 = 1;
  EXPECT_TRUE(sl.IsShortLong());

  // Hose count bounds which hose records count as used.
  LAYOUT_DATA one;
  one.BuildPreset(lwb::kLayoutVolume, 1, 1, 0);
  one.SetHoseCount(2);
  one.Hoses[2].Enabled = 1;  // beyond the hose count: ignored
  // Only hose records within the hose count of 2 are counted, and hose 2 is disabled in this
  // one-hose preset.
  EXPECT_EQ(one.GetUsedHoseCount(), 1);
}

// Only some reserved fields are ignored. Reserved12, lane Reserved517 and the reserved texts do
// not matter, while lane names, lane Reserved1057, hose Reserved5 and the channel map do.
TEST(RoadLayout, EqualityIgnoresTextsAndReservedWords) {
  LAYOUT_DATA a;
  a.BuildPreset(lwb::kLayoutClassification, 2, 2, 0);
  LAYOUT_DATA b = a;
  b.Reserved12 = 5;
  b.ReservedText[0] = 'x';
  b.Lanes[0].Reserved517 = 9;
  b.Lanes[0].ReservedText521[0] = 'y';
  b.Hoses[0].ReservedText[0] = 'z';
  EXPECT_TRUE(a == b);
  b.Lanes[0].Name[0] = 'N';
  EXPECT_FALSE(a == b);
  b = a;
  b.Lanes[2].Reserved1057 = 1;
  EXPECT_FALSE(a == b);
  b = a;
  b.ChannelMap[3] = 0;
  EXPECT_TRUE(a != b);
  b = a;
  b.Hoses[3].Reserved5 = 1;
  EXPECT_TRUE(a != b);
}

TEST(RoadLayout, BlockMatchesFixtureAndRoundTrips) {
  LAYOUT_DATA l;
  l.BuildPreset(lwb::kLayoutClassification, 2, 4, 0);
  l.SetHoseCount(4);
  l.SetHoseSpacing(true, 183);
  l.SetChannelMap(2, 1, 4, 3);
  l.Reserved12 = 0xA1B2C3D4;
  l.Lanes[0].SetName("Northbound");
  // Fills the whole name buffer with no terminator. WriteToHandle terminates the record itself, so
  // the block holds 255 'S' characters and a zero.
  std::memset(l.Lanes[1].Name, 'S', sizeof l.Lanes[1].Name);  // fills all 256 bytes
  l.Lanes[1].Reserved517 = 0x11223344;
  l.ReservedText[2047] = 'T';
  // Every reserved field of one hose and one lane, so that each offset is pinned.
  l.Hoses[2].Reserved1 = 0x0101;
  l.Hoses[2].Reserved5 = 0x0505;
  l.Hoses[2].ReservedText[511] = 'h';
  std::strcpy(l.Lanes[3].Name2, "Second");
  l.Lanes[3].Reserved513 = 0x0513;
  l.Lanes[3].ReservedText521[0] = 'a';
  l.Lanes[3].Reserved1053 = 0x1053;
  l.Lanes[3].Reserved1057 = 0x1057;
  l.Lanes[3].Reserved1061 = 0x1061;
  l.Lanes[3].ReservedText1065[511] = 'z';

  ByteWriter w;
  ASSERT_EQ(l.WriteToHandle(w), 0);
  EXPECT_EQ(l.Lanes[1].Name[255], 0);  // the record itself is terminated

  // A 12-byte header comes before the 10504-byte block; the words at header offsets 4 and 8 are
  // both 4 in this fixture.
  std::vector<uint8_t> want(12 + 10504, 0);
  Put32(want, 4, 4);
  Put32(want, 8, 4);
  // Hose count 4, lane count 2, median 0, then Reserved12.
  Put32(want, kBlockHead + 0, 4);
  Put32(want, kBlockHead + 4, 2);
  Put32(want, kBlockHead + 8, 0);
  Put32(want, kBlockHead + 12, 0xA1B2C3D4);
  const int ranges[4][2] = {{1, 1}, {1, 1}, {1, 2}, {1, 2}};
  // A hose record holds Enabled at byte 0, reserved words at 1 and 5, FirstLane at 9, LastLane at
  // 13 and 512 reserved text bytes from 17, for 529 bytes in all.
  for (int h = 0; h < 4; ++h) {
    const size_t at = kHoseBase + h * kHoseSize;
    want[at] = 1;
    Put32(want, at + 9, ranges[h][0]);
    Put32(want, at + 13, ranges[h][1]);
  }
  // A lane record holds Enabled at 0, Name at 1, Name2 at 257, Reserved513, Reserved517 and
  // ReservedText521. After those come PrimaryHose at 1033, SecondHose at 1037, HoseSpacing at
  // 1041, SubtractHose1 at 1045, SubtractHose2 at 1049, three reserved words and ReservedText1065,
  // for 1577 bytes.
  for (int n = 0; n < 4; ++n) Put32(want, kLaneBase + n * kLaneSize + 1041, 183);
  const size_t lane1 = kLaneBase, lane2 = kLaneBase + kLaneSize;
  want[lane1] = 1;
  PutText(want, lane1 + 1, "Northbound");
  Put32(want, lane1 + 1033, 1);
  Put32(want, lane1 + 1037, 2);
  want[lane2] = 1;
  PutText(want, lane2 + 1, std::string(255, 'S'));
  Put32(want, lane2 + 517, 0x11223344);
  Put32(want, lane2 + 1033, 4);
  Put32(want, lane2 + 1037, 3);
  // Lane 2 of this preset routes hoses 4 and 3 and subtracts hoses 1 and 2, matching the preset
  // table.
  Put32(want, lane2 + 1045, 1);
  Put32(want, lane2 + 1049, 2);
  const size_t hose3 = kHoseBase + 2 * kHoseSize, lane4 = kLaneBase + 3 * kLaneSize;
  Put32(want, hose3 + 1, 0x0101);
  Put32(want, hose3 + 5, 0x0505);
  want[hose3 + 17 + 511] = 'h';
  PutText(want, lane4 + 257, "Second");
  Put32(want, lane4 + 513, 0x0513);
  want[lane4 + 521] = 'a';
  Put32(want, lane4 + 1053, 0x1053);
  Put32(want, lane4 + 1057, 0x1057);
  Put32(want, lane4 + 1061, 0x1061);
  want[lane4 + 1065 + 511] = 'z';
  const int map[4] = {2, 1, 4, 3};
  // The written map is exactly what SetChannelMap was given, because 2,1,4,3 is already a full
  // permutation.
  for (int h = 0; h < 4; ++h) Put32(want, kMapBase + 4 * h, map[h]);
  want[kTextBase + 2047] = 'T';
  ASSERT_EQ(w.data().size(), want.size());
  EXPECT_TRUE(w.data() == want);

  LAYOUT_DATA back;
  ByteReader r(want);
  ASSERT_EQ(back.ReadFromHandle(r), 0);
  // Equality alone would miss the ignored reserved fields, so the next lines check that they come
  // back too.
  EXPECT_TRUE(back == l);
  EXPECT_EQ(back.Reserved12, 0xA1B2C3D4u);
  EXPECT_EQ(back.Lanes[1].Reserved517, 0x11223344u);
  EXPECT_EQ(back.ReservedText[2047], 'T');
  // Reading must consume the whole block and nothing more.
  EXPECT_EQ(r.remaining(), 0u);

  // A stored name without terminator is cut at 255 characters on reading.
  std::vector<uint8_t> unterminated = want;
  // Byte 256 of the record is the name's last byte, where the writer put the terminator.
  unterminated[lane2 + 256] = 'S';
  ByteReader r2(unterminated);
  ASSERT_EQ(back.ReadFromHandle(r2), 0);
  EXPECT_EQ(back.Lanes[1].GetName().size(), 255u);
}

TEST(RoadLayout, ReadingBlockForms) {
  // Older piecewise form: two hose records, two lane records of 1573 bytes, two channels.
  std::vector<uint8_t> old(12 + 12 + 2 * 529 + 2 * 1573 + 2 * 4, 0);
  Put32(old, 4, 2);
  Put32(old, 8, 2);
  Put32(old, 12, 2);  // hose count
  Put32(old, 16, 2);  // lane count
  Put32(old, 20, 1);  // median
  size_t at = 24;
  for (int h = 0; h < 2; ++h, at += 529) {
    old[at] = 1;
    Put32(old, at + 9, h + 1);
    Put32(old, at + 13, h + 1);
  }
  for (int n = 0; n < 2; ++n, at += 1573) {
    old[at] = 1;
    PutText(old, at + 1, n == 0 ? "East" : "West");
    Put32(old, at + 513, 77);     // reserved 513
    Put32(old, at + 517, n + 1);  // primary hose
    Put32(old, at + 525, 50);     // hose spacing
    old[at + 549 + 511] = 'q';    // last byte of reserved text 521
    old[at + 1061] = 'r';         // first byte of reserved text 1065
  }
  // Only two channel words follow, one per stored hose.
  Put32(old, at, 2);
  Put32(old, at + 4, 1);

  LAYOUT_DATA l;
  l.Lanes[2].PrimaryHose = 3;
  l.Lanes[0].Reserved517 = 99;
  l.Reserved12 = 12;
  ByteReader r(old);
  ASSERT_EQ(l.ReadFromHandle(r), 0);
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(l.HoseCount, 2);
  EXPECT_EQ(l.LaneCount, 2);
  EXPECT_EQ(l.Median, 1);
  EXPECT_EQ(l.Hoses[1].FirstLane, 2);
  EXPECT_EQ(l.Hoses[2].Enabled, 0);
  EXPECT_EQ(l.Lanes[0].GetName(), "East");
  EXPECT_EQ(l.Lanes[1].PrimaryHose, 2);
  EXPECT_EQ(l.Lanes[1].Reserved513, 77u);
  EXPECT_EQ(l.Lanes[0].HoseSpacing, 50u);
  EXPECT_EQ(l.Lanes[0].ReservedText521[511], 'q');
  EXPECT_EQ(l.Lanes[0].ReservedText1065[0], 'r');
  EXPECT_EQ(l.Lanes[0].Reserved517, 99u);  // not stored in this form: kept
  EXPECT_EQ(l.Lanes[2].PrimaryHose, 0);    // beyond the stored lanes: reset
  EXPECT_EQ(l.Reserved12, 12u);
  EXPECT_EQ(l.ChannelMap[0], 2);
  EXPECT_EQ(l.ChannelMap[1], 1);
  // Hose 3 has no stored channel, so its entry reads as 0.
  EXPECT_EQ(l.ChannelMap[2], 0);

  struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int want;
  } cases[] = {
      {"newer version", {1, 0, 0, 0}, 10},
      {"empty", {}, -1},
      {"counts only", {0, 0, 0, 0, 4, 0, 0, 0}, -1},
      {"older form with four hose records",
       {0, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
       1},
  };
  // These return codes are pinned: 10 when the first word is 1, -1 when the data runs out, and 1
  // for the older form declaring four hoses.
  for (auto& c : cases) {
    LAYOUT_DATA x;
    ByteReader rr(c.bytes);
    EXPECT_EQ(x.ReadFromHandle(rr), c.want) << c.what;
  }

  // Out-of-range counts, hose numbers and channels are refused.
  LAYOUT_DATA good;
  good.BuildPreset(lwb::kLayoutClassification, 2, 2, 0);
  good.SetHoseCount(2);
  // Each entry corrupts one word of an otherwise valid block. The subtracted hose of lane 4 shows
  // that reading checks every lane record, including those beyond the lane count.
  auto offsets = std::vector<std::pair<size_t, uint32_t>>{
      {kBlockHead + 0, 5},                             // hose count
      {kBlockHead + 4, 0xFFFFFFFF},                    // lane count -1
      {kBlockHead + 8, 3},                             // median beyond the lane count
      {kLaneBase + 1033, 5},                           // primary hose of lane 1
      {kLaneBase + 3 * kLaneSize + 1049, 0x80000000},  // subtracted hose of an unused lane
      {kMapBase + 8, 7},                               // channel of hose 3
  };
  for (auto [offset, value] : offsets) {
    ByteWriter w;
    good.WriteToHandle(w);
    std::vector<uint8_t> bad = w.data();
    Put32(bad, offset, value);
    LAYOUT_DATA x;
    ByteReader rr(bad);
    EXPECT_EQ(x.ReadFromHandle(rr), LAYOUT_DATA::kReadInvalid) << "offset " << offset;
  }
  {
    ByteWriter w;
    good.WriteToHandle(w);
    // Dropping the final byte is enough to make reading fail with -1.
    std::vector<uint8_t> cut(w.data().begin(), w.data().end() - 1);
    ByteReader rr(cut);
    LAYOUT_DATA x;
    EXPECT_EQ(x.ReadFromHandle(rr), -1);
  }
}

namespace {

// Builds a 419-byte old setup block with two 32-byte names at 19 and 51, a swap word at 115, a
// flags byte at 127 and a spacing word at 131. Names longer than 32 bytes are cut, and names of
// exactly 32 bytes get no terminator.
std::vector<uint8_t> OldBlock(const std::string& first, const std::string& second, int32_t swap,
                              uint8_t flags, int32_t spacing) {
  std::vector<uint8_t> b(419, 0);
  std::memcpy(&b[19], first.data(), std::min<size_t>(first.size(), 32));
  std::memcpy(&b[51], second.data(), std::min<size_t>(second.size(), 32));
  Put32(b, 115, static_cast<uint32_t>(swap));
  b[127] = flags;
  Put32(b, 131, static_cast<uint32_t>(spacing));
  return b;
}

}  // namespace

TEST(RoadLayout, ConversionFromOldSetup) {
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    uint8_t metric;
    int laneCount, median, spacingCm;
    std::array<int32_t, 2> map;
    std::array<std::array<int, 2>, 2> ranges;
    std::array<LaneWant, 2> lanes;
    std::array<const char*, 2> names;
    int hose2Enabled;
  };
  // Worked outcomes from these cases: swap 1 turns the channel map into {2,1} and names the single
  // lane "Total". A spacing of -4 gives one lane and no spacing. 36 with the inch setting becomes
  // 91 cm. In the two-lane pair, differing names swap the lanes to "S","N" with hoses 2,1 first,
  // while equal names keep the order 1,2.
  const Case cases[] = {
      {"short/long",
       OldBlock("N", "S", 0, 0x02, 90),
       1,
       2,
       0,
       0,
       {1, 2},
       {{{1, 1}, {1, 2}}},
       {{{1, 0, 0, 0}, {2, 0, 1, 0}}},
       {"N", "S"},
       1},
      {"one hose, both directions",
       OldBlock("N", "S", 1, 0x11, 90),
       1,
       1,
       0,
       0,
       {2, 1},
       {{{1, 1}, {1, 1}}},
       {{{1, 0, 0, 0}, {0, 0, 0, 0}}},
       {"Total", ""},
       0},
      {"one hose, same names",
       OldBlock("N", "N", 0, 0x11, 90),
       1,
       1,
       0,
       0,
       {1, 2},
       {{{1, 1}, {1, 1}}},
       {{{1, 0, 0, 0}, {0, 0, 0, 0}}},
       {"N", ""},
       0},
      {"median",
       OldBlock("N", "S", 0, 0x20, 90),
       1,
       2,
       1,
       0,
       {1, 2},
       {{{1, 1}, {2, 2}}},
       {{{1, 0, 0, 0}, {2, 0, 0, 0}}},
       {"N", "S"},
       1},
      {"pair, one lane, inches",
       OldBlock("N", "S", 0, 0x00, 36),
       0,
       1,
       0,
       91,
       {1, 2},
       {{{1, 1}, {1, 1}}},
       {{{1, 2, 0, 0}, {0, 0, 0, 0}}},
       {"N", ""},
       1},
      {"pair, two lanes",
       OldBlock("N", "S", 0, 0x10, 183),
       1,
       2,
       0,
       183,
       {1, 2},
       {{{1, 2}, {1, 2}}},
       {{{2, 1, 0, 0}, {1, 2, 0, 0}}},
       {"S", "N"},
       1},
      {"pair, two lanes, same names",
       OldBlock("Both", "Both", 0, 0x10, 183),
       1,
       2,
       0,
       183,
       {1, 2},
       {{{1, 2}, {1, 2}}},
       {{{1, 2, 0, 0}, {1, 2, 0, 0}}},
       {"Both", "Both"},
       1},
      {"pair, no spacing",
       OldBlock("N", "S", 0, 0x10, -4),
       1,
       1,
       0,
       0,
       {1, 2},
       {{{1, 1}, {1, 1}}},
       {{{1, 2, 0, 0}, {0, 0, 0, 0}}},
       {"N", ""},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LAYOUT_DATA l;
    l.BuildPreset(lwb::kLayoutShortLong, 4, 4, 1);  // stale values that the conversion must clear
    l.SetFromOldSetup(c.block, c.metric);
    EXPECT_EQ(l.HoseCount, 2);
    EXPECT_EQ(l.LaneCount, c.laneCount);
    EXPECT_EQ(l.Median, c.median);
    EXPECT_EQ(l.Hoses[0].Enabled, 1);
    EXPECT_EQ(l.Hoses[1].Enabled, c.hose2Enabled);
    EXPECT_EQ(l.Hoses[2].Enabled, 0);
    EXPECT_EQ(l.ChannelMap[0], c.map[0]);
    EXPECT_EQ(l.ChannelMap[1], c.map[1]);
    // The converted spacing goes to all four lane records.
    for (int n = 0; n < 4; ++n) EXPECT_EQ(l.Lanes[n].HoseSpacing, static_cast<uint32_t>(c.spacingCm));
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(l.Hoses[i].FirstLane, c.ranges[i][0]);
      EXPECT_EQ(l.Hoses[i].LastLane, c.ranges[i][1]);
      EXPECT_EQ(l.Lanes[i].Enabled, i < c.laneCount ? 1 : 0);
      EXPECT_EQ(l.Lanes[i].PrimaryHose, c.lanes[i].p);
      EXPECT_EQ(l.Lanes[i].SecondHose, c.lanes[i].s);
      EXPECT_EQ(l.Lanes[i].SubtractHose1, c.lanes[i].a);
      EXPECT_EQ(l.Lanes[i].GetName(), c.names[i]);
    }
    EXPECT_TRUE(l.IsValid());
  }

  // A 32-byte name without terminator is taken with 31 characters; a short block reads as zeros.
  LAYOUT_DATA l;
  l.SetFromOldSetup(OldBlock(std::string(32, 'A'), "", 0, 0x01, 0), 1);
  EXPECT_EQ(l.Lanes[0].GetName(), std::string(31, 'A'));
  const std::vector<uint8_t> shortBlock(20, 0);
  l.SetFromOldSetup(shortBlock, 1);
  // A zero-filled 20-byte block converts like a pair with no spacing: one lane, routed through
  // hoses 1 and 2.
  EXPECT_EQ(l.LaneCount, 1);
  EXPECT_EQ(l.Lanes[0].SecondHose, 2);
}
