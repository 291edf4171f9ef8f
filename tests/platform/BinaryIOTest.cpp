#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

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

namespace {

namespace fs = std::filesystem;

struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "lwb-io-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST(BinaryIO, WriteFileAtomicallyReplacesOrKeepsTheOldCopy) {
  TempDir dir;
  const fs::path file = dir.path / "study.lwb";
  std::vector<uint8_t> read;
  EXPECT_FALSE(lwb::platform::ReadWholeFile(file, read));

  const std::vector<uint8_t> first = Bytes(std::string("first\0copy", 10));
  ASSERT_TRUE(lwb::platform::WriteFileAtomically(file, first));
  ASSERT_TRUE(lwb::platform::ReadWholeFile(file, read));
  EXPECT_EQ(read, first);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  std::vector<uint8_t> big(300000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(lwb::platform::WriteFileAtomically(file, big, 0600));
  ASSERT_TRUE(lwb::platform::ReadWholeFile(file, read));
  EXPECT_EQ(read, big);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  lwb::platform::FailAtomicRenamesForTesting(true);
  EXPECT_FALSE(lwb::platform::WriteFileAtomically(file, first));
  lwb::platform::FailAtomicRenamesForTesting(false);
  ASSERT_TRUE(lwb::platform::ReadWholeFile(file, read));
  EXPECT_EQ(read, big);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()),
            1);  // no temporary left

  // A folder that does not exist, or a target that is a folder, fails cleanly.
  EXPECT_FALSE(lwb::platform::WriteFileAtomically(dir.path / "missing" / "x.lwb", first));
  fs::create_directory(dir.path / "folder");
  fs::create_directory(dir.path / "folder" / "inside");
  EXPECT_FALSE(lwb::platform::WriteFileAtomically(dir.path / "folder", first));
  EXPECT_FALSE(lwb::platform::ReadWholeFile(dir.path / "folder", read));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

}  // namespace
