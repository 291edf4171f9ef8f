/*
 * Checks the fixed byte images of GenericDeviceSettings (517 bytes) and ProcessingSettings (293
 * bytes), written and read through ByteWriter, ByteReader and file descriptors. It also checks how
 * each type compares and assigns, how ProcessingSettings reads the older 419-byte block, and its
 * dwell-to-speed conversions. Failures come back as return values: Generic Read returns false,
 * while ProcessingSettings returns the 1-based number of the first piece that fell short, or 0 on
 * success.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "study/DeviceSettings.h"

namespace lwb {
namespace {

using platform::ByteReader;
using platform::ByteWriter;

// Location sits at 0 and Comments at 128, 128 bytes each. FurtherStudies is a little-endian 32-bit
// value at 256, Metric is at 260, and 256 reserved bytes follow, which equality also compares.
TEST(GenericDeviceSettings, ImageAndComparison) {
  GenericDeviceSettings a;
  EXPECT_EQ(a.ToBytes(), (std::array<uint8_t, 517>{}));
  std::strcpy(a.Location, "Main St");
  std::strcpy(a.Comments, "north of bridge");
  a.FurtherStudies = 0x01020304;
  a.Metric = 1;
  const auto image = a.ToBytes();
  EXPECT_EQ(image[0], 'M');
  EXPECT_EQ(image[128], 'n');
  EXPECT_EQ(image[256], 0x04);
  EXPECT_EQ(image[259], 0x01);
  EXPECT_EQ(image[260], 1);

  GenericDeviceSettings b;
  b.FromBytes(image);
  EXPECT_EQ(a, b);
  b.Reserved[255] = 1;  // only a reserved byte differs
  EXPECT_NE(a, b);
  b = a;
  EXPECT_EQ(a, b);

  // A damaged image whose texts fill their arrays still reads as two terminated texts.
  std::array<uint8_t, 517> full = image;
  // Both 128-byte texts are left without a terminator, and FromBytes keeps 127 characters of each.
  std::fill(full.begin(), full.begin() + 256, 'x');
  GenericDeviceSettings d;
  d.FromBytes(full);
  EXPECT_EQ(std::strlen(d.Location), 127u);
  EXPECT_EQ(std::strlen(d.Comments), 127u);
  EXPECT_EQ(d.Metric, 1);

  ByteReader shortReader(std::span<const uint8_t>(image.data(), 516));
  GenericDeviceSettings c;
  EXPECT_FALSE(c.Read(shortReader));
  EXPECT_FALSE(shortReader.ok());
  EXPECT_EQ(c, GenericDeviceSettings());
}

// Equality ignores Reserved but compares ReservedFlag46, and it compares floats by value, so a NaN
// factor makes an object unequal to itself.
TEST(ProcessingSettings, ResetAndComparison) {
  ProcessingSettings a;  // constructed with the reset values
  EXPECT_EQ(a.PostedSpeed, 0);
  EXPECT_EQ(a.DwellA, 0.055);
  EXPECT_EQ(a.DwellB, 0.055);
  for (float f : a.AxleFactors) EXPECT_EQ(f, 2.0f);

  ProcessingSettings b;
  b.Reserved[0] = 0xAA;  // byte 48 of the image: not compared
  EXPECT_EQ(a, b);
  b.ReservedFlag46 = 1;
  EXPECT_NE(a, b);
  b = a;
  EXPECT_EQ(a, b);
  b.AxleFactors[3] = std::nanf("");
  EXPECT_NE(b, b);
  b.Reserved[7] = 9;
  ProcessingSettings c;
  c = b;
  EXPECT_EQ(c.Reserved[7], 9);  // assignment copies the reserved bytes too
}

// The old block has the speed in byte 1, the dwells as 64-bit floats at 3 and 11, and seven 32-bit
// axle factors from 135; a zero factor becomes the default 2.0.
TEST(ProcessingSettings, ConvertFromOld) {
  std::array<uint8_t, 419> block{};
  ByteWriter w;
  w.u8(0);
  w.u8(55);
  w.u8(0);
  w.f64(0.06);
  w.f64(0.07);
  std::memcpy(block.data(), w.data().data(), w.size());
  for (int i = 0; i < 7; ++i) {
    ByteWriter f;
    f.f32(i == 3 ? 0.0f : 2.5f + i);
    std::memcpy(block.data() + 135 + 4 * i, f.data().data(), 4);
  }

  struct Case {
    uint8_t oldSpeed, metric, expected;
  } cases[] = {
      {55, 0, 88},    // 88.51 km/h
      {55, 1, 55},    // already km/h
      {127, 0, 204},  // the highest mph a signed byte holds
      {0xF6, 0, 0},   // -10 mph: clamped, not wrapped
      {200, 1, 200},
  };
  // With metric 0 the byte is signed mph, converted and truncated: 55 × 1.609344 = 88.51 gives 88,
  // and a negative value gives 0. With metric 1 the byte is kept unsigned.
  for (const auto& c : cases) {
    block[1] = c.oldSpeed;
    ProcessingSettings p;
    p.ConvertFromOld(block, c.metric);
    EXPECT_EQ(p.PostedSpeed, c.expected) << int(c.oldSpeed) << " metric " << int(c.metric);
    EXPECT_EQ(p.DwellA, 0.06);
    EXPECT_EQ(p.DwellB, 0.07);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(p.AxleFactors[i], i == 3 ? 2.0f : 2.5f + i) << i;
  }
}

// The cases fit truncating spacing × 0.036 ÷ dwell − 0.5, clamped to int32. For example, 122 ×
// 0.036 ÷ 0.055 = 79.85, minus 0.5, gives 79. A zero or NaN dwell gives 0.
TEST(ProcessingSettings, DwellAndSpeed) {
  EXPECT_EQ(ProcessingSettings::DwellForSpeed(0, 122), 0.0);
  EXPECT_NEAR(ProcessingSettings::DwellForSpeed(80, 122), 0.0549, 0.00001);
  struct Case {
    double dwell;
    uint32_t spacing;
    int32_t expected;
  } cases[] = {
      {0.055, 122, 79},
      {0.0, 122, 0},
      {0.055, 1, 0},  // 0.65 - 0.5 truncated
      {1e-300, 4000000000u, std::numeric_limits<int32_t>::max()},
      {-1e-300, 4000000000u, std::numeric_limits<int32_t>::min()},
      {std::nan(""), 122, 0},
      {-0.055, 122, -80},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProcessingSettings::MaxSpeedForDwell(c.dwell, c.spacing), c.expected) << c.dwell;
}

// Every field, reserved bytes included, differs from its reset value, so a round trip that loses
// any byte fails.
ProcessingSettings Sample() {
  ProcessingSettings p;
  p.PostedSpeed = 100;
  p.DwellA = 0.045;
  p.DwellB = 0.065;
  for (int i = 0; i < 7; ++i) p.AxleFactors[i] = 2.0f + 0.25f * i;
  p.DirectionalVolume = 1;
  p.ReservedFlag46 = 2;
  p.ReservedFlag47 = 3;
  for (int i = 0; i < 245; ++i) p.Reserved[i] = static_cast<uint8_t>(i * 7);
  return p;
}

// DwellA sits at 1, the seven axle factors at 9–36 (factor 6 is 3.5 at 33), DwellB at 37–44,
// DirectionalVolume at 45, the flags at 46 and 47, and 245 reserved bytes from 48.
TEST(ProcessingSettings, ImageLayoutAndByteRoundTrip) {
  const ProcessingSettings p = Sample();
  ByteWriter w;
  EXPECT_EQ(p.Write(w), 0);
  ASSERT_EQ(w.size(), 293u);
  const auto& bytes = w.data();
  EXPECT_EQ(bytes[0], 100);
  double dwellA;
  std::memcpy(&dwellA, &bytes[1], 8);
  EXPECT_EQ(dwellA, 0.045);
  float sat;
  std::memcpy(&sat, &bytes[9 + 24], 4);
  EXPECT_EQ(sat, 3.5f);
  EXPECT_EQ(bytes[45], 1);
  EXPECT_EQ(bytes[46], 2);
  EXPECT_EQ(bytes[47], 3);
  EXPECT_EQ(bytes[48 + 10], 70);

  ByteReader r(bytes);
  ProcessingSettings q;
  EXPECT_EQ(q.Read(r), 0);
  EXPECT_EQ(q.ToBytes(), p.ToBytes());

  // 30 bytes: posted speed and dwell A arrive, the axle factors fall short.
  ByteReader shortReader(std::span<const uint8_t>(bytes.data(), 30));
  ProcessingSettings s;
  EXPECT_EQ(s.Read(shortReader), 3);
  EXPECT_FALSE(shortReader.ok());
  EXPECT_EQ(s.PostedSpeed, 100);
  EXPECT_EQ(s.DwellA, 0.045);
  EXPECT_EQ(s.AxleFactors[0], 2.0f);
}

TEST(ProcessingSettings, FileHandleTransfer) {
  ProcessingSettings p = Sample();
  EXPECT_EQ(p.WriteToFile(-1), -1);
  EXPECT_EQ(p.ReadFromFile(-1), -1);

  const int fd = memfd_create("settings", MFD_ALLOW_SEALING);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(p.WriteToFile(fd), 0);
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  ProcessingSettings q;
  EXPECT_EQ(q.ReadFromFile(fd), 0);
  EXPECT_EQ(q.ToBytes(), p.ToBytes());
  // At the end of the file the first piece is already short.
  EXPECT_EQ(q.ReadFromFile(fd), 1);

  // A file that takes only 30 bytes: the axle factors are the first piece that falls short.
  ASSERT_EQ(ftruncate(fd, 30), 0);
  // The growth seal makes writes past byte 30 fail, so WriteToFile also stops at the third piece.
  ASSERT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_GROW), 0);
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  EXPECT_EQ(p.WriteToFile(fd), 3);
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  ProcessingSettings s;
  EXPECT_EQ(s.ReadFromFile(fd), 3);
  EXPECT_EQ(s.PostedSpeed, 100);
  EXPECT_EQ(s.DwellA, 0.045);
  EXPECT_EQ(s.AxleFactors[6], 2.0f);
  close(fd);
}

}  // namespace
}  // namespace lwb
