/*
 * Checks the study records in memory and in bytes. A TimestampValue can come from a little-endian
 * six-byte counter and a tick rate, or from seconds, which sets a flag that copies keep. Hit lists
 * reuse cleared entries, and the lane walks search hose hits by their lane mask. The device header
 * and status records are written with ByteWriter and read with ByteReader at fixed offsets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "study/DeviceRecords.h"
#include "study/MemoryDecoding.h"
#include "study/StudyRecords.h"

using namespace lwb;

TEST(TimestampValue, CounterConversionTextAndCopy) {
  // Bytes are little endian, so 0x00,0x10 make 0x1000 = 4096 ticks. At 4096 ticks per second that
  // is 1.0 s.
  const uint8_t bytes[6] = {0x00, 0x10, 0x00, 0x00, 0x00, 0x00};
  TimestampValue t;
  EXPECT_DOUBLE_EQ(t.SetRawCounter(bytes, 6, 4096), 1.0);
  // The text shows the first n counter bytes in hex, joined by the separator. A count of 9 gives
  // only twelve digits, the six bytes there are.
  EXPECT_EQ(t.RawCounterText(3, "-"), "00-10-00");
  EXPECT_EQ(t.RawCounterText(9, ""), "001000000000");
  // A rate of 0 (nothing decoded yet) converts at 32768 ticks per second.
  EXPECT_DOUBLE_EQ(t.SetRawCounter(bytes, 6, 0), 4096.0 / 32768.0);
  // Fewer than six bytes: the rest of the counter is zero.
  const uint8_t ff[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Filling the counter with 0xFF first proves that the two-byte set clears the upper four bytes,
  // leaving 0x1000.
  t.SetRawCounter(ff, 6, 1);
  t.SetRawCounter(bytes, 2, 4096);
  EXPECT_EQ(t.RawCounterValue(), 0x1000u);
  EXPECT_FALSE(t.SetFromSeconds());

  TimestampValue s = TimestampValue::FromSeconds(2.5);
  EXPECT_TRUE(s.SetFromSeconds());
  EXPECT_EQ(s.RawCounterValue(), 0u);
  TimestampValue copy;
  copy = t;
  EXPECT_EQ(copy.RawCounterValue(), 0x1000u);
  s = t;  // assignment takes seconds and counter, the flag stays
  EXPECT_TRUE(s.SetFromSeconds());
  // s keeps its flag while t has none, yet they compare equal, so equality ignores the flag.
  EXPECT_EQ(s, t);
  const TimestampValue same(TimestampValue::FromSeconds(4));  // a copy keeps the flag
  EXPECT_TRUE(same.SetFromSeconds());
  EXPECT_TRUE(TimestampValue(same).SetFromSeconds());
  EXPECT_DOUBLE_EQ(TimestampValue::FromSeconds(3) - TimestampValue::FromSeconds(1), 2.0);
  EXPECT_TRUE(TimestampValue::FromSeconds(1) <= TimestampValue::FromSeconds(1));

  // Across midnight, 23:59 to 00:01 the next day is 120 s, and ToDateTime adds those seconds back
  // onto the start.
  KMDateTime start = KMDateTime().EncodeDateTime(2024, 3, 1, 23, 59, 0);
  TimestampValue v;
  v.SetFromDateTime(start, KMDateTime().EncodeDateTime(2024, 3, 2, 0, 1, 0));
  EXPECT_DOUBLE_EQ(v.Seconds(), 120.0);
  EXPECT_EQ(v.ToDateTime(start), KMDateTime().EncodeDateTime(2024, 3, 2, 0, 1, 0));
}

TEST(HitLists, ARecycledHitStartsAsANewOne) {
  HitList hits;
  HoseHitList hoseHits;
  // The entries given seconds here are cleared and then reused by the appends below. Their time
  // must come wholly from the counter-decoded value, with no seconds flag left over.
  hits.Append()->Time.SetSeconds(5);
  hoseHits.Append()->Time.SetSeconds(5);
  hits.Clear();
  hoseHits.Clear();
  const uint8_t counter[6] = {1, 0, 0, 0, 0, 0};
  TimestampValue decoded;
  decoded.SetRawCounter(counter, 6, 4096);
  ASSERT_EQ(AppendHit(hits, 1, 0, 0, 0, 0, decoded), 0);
  ASSERT_EQ(AppendHoseHit(hoseHits, 1, 0, 0, 0, decoded), 0);
  EXPECT_FALSE(hits.Oldest()->Time.SetFromSeconds());
  EXPECT_FALSE(hoseHits.Oldest()->Time.SetFromSeconds());
  EXPECT_EQ(hits.Oldest()->Time.RawCounterValue(), 1u);
}

TEST(LaneWalks, FindByMaskAndLane) {
  HoseHitList list;
  // In these cases lane 1 matches masks with the 1 bit (1 and 3) and lane 2 masks with the 2 bit
  // (2 and 3). A masked search matches the mask exactly. Next and previous searches start at the
  // neighbour of the given hit, and first searches return the oldest match.
  const uint8_t masks[] = {1, 0, 2, 3, 0, 1};
  std::vector<TIMESTAMP_HOSE_DATA2*> h;
  for (uint8_t m : masks) {
    auto* n = list.Append();
    n->LaneMask = m;
    h.push_back(n);
  }
  EXPECT_EQ(FindNextLaneHit(h[0], 2), h[2]);
  EXPECT_EQ(FindNextLaneHit(h[3], 2), nullptr);
  EXPECT_EQ(FindNextMaskedHit(h[0], 0), h[1]);
  EXPECT_EQ(FindPreviousLaneHit(h[5], 2), h[3]);
  EXPECT_EQ(FindPreviousLaneHit(h[0], 1), nullptr);
  EXPECT_EQ(FindFirstLaneHit(h[5], 1), h[0]);
  EXPECT_EQ(FindFirstLaneHit(h[2], 2), h[2]);  // no older match: the hit itself
  EXPECT_EQ(FindFirstMaskedHit(h[4], 0), h[1]);
  // Lanes 0, 5 and -1 find nothing, even though the list has hits with every mask bit shown.
  for (int lane : {0, 5, -1}) {
    EXPECT_EQ(FindNextLaneHit(h[0], lane), nullptr);
    EXPECT_EQ(FindFirstLaneHit(h[0], lane), nullptr);
  }
}

TEST(DeviceRecords, ByteExactSizesAndOffsets) {
  DEVICE_HEADER_DATA header;
  header.ModelNumber = 5;
  header.FirmwareVersion = 100006;
  header.FirmwareLetter = 'b';
  header.DeviceFamily = 5;
  std::strcpy(header.SerialNumber, "0123456789");
  std::strcpy(header.UnitId, "NORTH ST");
  platform::ByteWriter w;
  header.Write(w);
  ASSERT_EQ(w.size(), size_t(DEVICE_HEADER_DATA::kSize));
  // In the header, the firmware version starts at byte 4 little endian, the letter is at 8, the
  // serial number starts at 16 and the unit id at 27.
  EXPECT_EQ(w.data()[4], 0xA6);  // 100006 = 0x186A6
  EXPECT_EQ(w.data()[8], 'b');
  EXPECT_EQ(w.data()[16], '0');
  EXPECT_EQ(w.data()[27], 'N');

  DEVICE_STATUS_DATA status;
  status.ChannelCount = 4;
  status.MemoryType = DEVICE_STATUS_DATA::kMemoryFlash;
  status.FlashPageSize = 528;
  status.StudyStartValid = 1;
  // StudyStart runs seconds, minutes, hour, day, month, year. Written, it fills bytes 56 to 62,
  // with the year taking two bytes at 61.
  status.StudyStart = {0, 30, 9, 15, 6, 2025};
  status.Trailer[6] = 0x77;
  platform::ByteWriter ws;
  status.Write(ws);
  ASSERT_EQ(ws.size(), size_t(DEVICE_STATUS_DATA::kSize));
  const auto& b = ws.data();
  EXPECT_EQ(b[20], 4);
  EXPECT_EQ(b[22], 1);
  EXPECT_EQ(b[26] | b[27] << 8, 528);
  EXPECT_EQ(b[55], 1);
  EXPECT_EQ(b[58], 9);                  // study start hour
  EXPECT_EQ(b[61] | b[62] << 8, 2025);  // study start year
  EXPECT_EQ(b[69], 0x77);

  DEVICE_STATUS_DATA back;
  platform::ByteReader r(b);
  back.Read(r);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(back.StudyStart, status.StudyStart);
  EXPECT_EQ(back.FlashPageSize, 528);

  // Texts stay terminated whatever the bytes hold.
  std::vector<uint8_t> junk(DEVICE_HEADER_DATA::kSize, 'x');
  platform::ByteReader rj(junk);
  DEVICE_HEADER_DATA hj;
  hj.Read(rj);
  // With no zero byte anywhere, the serial number comes back as 10 characters and the unit id as
  // 32, so each read text is cut at its field length and terminated.
  EXPECT_EQ(std::strlen(hj.SerialNumber), 10u);
  EXPECT_EQ(std::strlen(hj.UnitId), 32u);
}
