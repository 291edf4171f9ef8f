#include <gtest/gtest.h>

#include "platform/BinaryIO.h"

using lwb::platform::ByteReader;
using lwb::platform::ByteWriter;

TEST(BinaryIO, LittleEndianRoundTripAndShortRead) {
  ByteWriter w;
  w.u8(0xD1);
  w.u16(0x1234);
  w.i32(-2);
  w.f64(1.5);
  const auto& b = w.data();
  ASSERT_EQ(b.size(), 15u);
  EXPECT_EQ(b[1], 0x34);
  EXPECT_EQ(b[2], 0x12);
  EXPECT_EQ(b[3], 0xFE);
  ByteReader r(b);
  EXPECT_EQ(r.u8(), 0xD1);
  EXPECT_EQ(r.u16(), 0x1234);
  EXPECT_EQ(r.i32(), -2);
  EXPECT_EQ(r.f64(), 1.5);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.u8(), 0);
  EXPECT_FALSE(r.ok());
}
