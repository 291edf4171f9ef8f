/*
 * Checks the Intel HEX loader, which turns record text into an image cut into fixed-size blocks.
 * Each block has a start address, a byte buffer padded with 0xFF and a fill count of the data
 * bytes stored in it. The tests feed it text built by Record and Bytes, or files on disk, then
 * read back the blocks, the data byte count and the byte sum. Each load call takes the image size
 * and the block size, and a refused load is expected to leave no blocks. The last test writes
 * random images with objcopy and checks that they come back byte for byte.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "device/HexFile.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;

// One data record (type 00 unless given) with a correct checksum.
std::string Record(uint32_t address, const std::vector<uint8_t>& data, int type = 0) {
  // Sixteen bytes hold the widest piece written: the eight header digits plus the terminator.
  char buf[16];
  // The checksum covers the length byte, both address bytes and the type; the loop below adds each
  // data byte.
  uint32_t sum = static_cast<uint32_t>(data.size()) + (address >> 8 & 0xFF) + (address & 0xFF) + type;
  std::string r = ":";
  // Only the low 16 address bits fit in a record; higher bits must come from a type 02 or 04
  // record before it.
  std::snprintf(buf, sizeof buf, "%02X%04X%02X", static_cast<unsigned>(data.size()), address & 0xFFFF, type);
  r += buf;
  for (uint8_t b : data) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    r += buf;
    sum += b;
  }
  // The two's complement of the low byte makes all bytes of the record sum to zero modulo 256. For
  // the end record the sum is 0x01, so the checksum is 0x100 - 1 = 0xFF.
  std::snprintf(buf, sizeof buf, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return r + buf + "\r\n";
}
// Values count up from first and wrap past 0xFF through the cast, so Bytes(48, 48) holds 48 to 95.
std::vector<uint8_t> Bytes(size_t n, uint8_t first) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
  return v;
}
// The end-of-file record has no data, address 0 and type 01, with the checksum 0xFF worked out in
// Record.
const std::string kEnd = ":00000001FF\r\n";

TEST(HexFile, DigitsAndValues) {
  EXPECT_EQ(HexFile::HexDigit('7'), 7);
  EXPECT_EQ(HexFile::HexDigit('c'), 12);
  EXPECT_EQ(HexFile::HexDigit('F'), 15);
  EXPECT_EQ(HexFile::HexDigit('g'), -1);
  EXPECT_EQ(HexFile::HexValue("1a2B", 4), 0x1A2B);
  EXPECT_EQ(HexFile::HexValue("ff", 2), 255);
  // Asking for three digits of a two-character text gives 0, not 0xFF, because the third character
  // is the terminator and not a digit.
  EXPECT_EQ(HexFile::HexValue("ff", 3), 0);
}

TEST(HexFile, WellKnownRecordParsesWithItsChecksum) {
  HexFile hex;
  // The image size is 8192 and the block size 64. The record holds 16 bytes at 0x0100, a multiple
  // of 64, so they fill the start of one block.
  ASSERT_EQ(hex.LoadFromText(":10010000214601360121470136007EFE09D2190140\r\n" + kEnd, 8192, 64), 0);
  ASSERT_EQ(hex.BlocksUsed(), 1u);
  EXPECT_EQ(hex.Blocks()[0].start, 0x100u);
  EXPECT_EQ(hex.Blocks()[0].fill, 16u);
  EXPECT_EQ(hex.DataBytes(), 16u);
  std::vector<uint8_t> want = {0x21, 0x46, 0x01, 0x36, 0x01, 0x21, 0x47, 0x01,
                               0x36, 0x00, 0x7E, 0xFE, 0x09, 0xD2, 0x19, 0x01};
  uint32_t sum = 0;
  for (uint8_t b : want) sum += b;
  EXPECT_EQ(hex.ByteSum(), sum);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), hex.Blocks()[0].bytes.begin()));
  // Lower-case digits read the same.
  HexFile lower;
  // This text has no end-of-file record and ends with a bare line feed, and the load still
  // succeeds.
  ASSERT_EQ(lower.LoadFromText(":10010000214601360121470136007efe09d2190140\n", 8192, 64), 0);
  EXPECT_EQ(lower.ByteSum(), sum);
}

TEST(HexFile, BlocksFollowTheAddresses) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<uint32_t, uint32_t>> blocks;  // start, fill
  } cases[] = {
      {"consecutive records share a block",
       Record(0, Bytes(16, 0)) + Record(0x10, Bytes(16, 16)) + kEnd,
       {{0, 32}}},
      {"far apart records get one block each",
       Record(0, Bytes(16, 0)) + Record(0x100, Bytes(16, 0)) + kEnd,
       {{0, 16}, {0x100, 16}}},
      {"a run longer than a block goes on in the next",
       Record(0, Bytes(48, 0)) + Record(48, Bytes(48, 48)) + kEnd,
       {{0, 64}, {64, 32}}},
      {"records out of order go out in ascending order",
       Record(0x200, Bytes(8, 0)) + Record(0x40, Bytes(8, 0)) + Record(0, Bytes(8, 0)) + kEnd,
       {{0, 8}, {0x40, 8}, {0x200, 8}}},
      // A gap inside a block's span: the later record rides in that block instead of being padded over.
      {"a record inside another block's span joins that block",
       Record(0x20, Bytes(16, 0)) + Record(0, Bytes(16, 0)) + kEnd,
       {{0, 32}}},
      {"extended linear address moves the records",
       Record(0, {0x00, 0x01}, 4) + Record(0x10, Bytes(4, 0)) + kEnd,
       {{0x10010, 4}}},
      {"extended segment address moves the records",
       Record(0, {0x10, 0x00}, 2) + Record(0x10, Bytes(4, 0)) + kEnd,
       {{0x10010, 4}}},
  };
  for (const Case& c : cases) {
    HexFile hex;
    // The 0x20000 image leaves room for the extended cases. A type 04 record with 0x0001 sets the
    // upper 16 bits, giving 0x10000 + 0x10 = 0x10010. A type 02 record with 0x1000 adds 0x1000 *
    // 16, giving the same start. With 64-byte blocks, the 96 bytes from 0 split into 64 bytes at 0
    // and 32 at 64.
    ASSERT_EQ(hex.LoadFromText(c.text, 0x20000, 64), 0) << c.what;
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (const auto& b : hex.Blocks()) got.emplace_back(b.start, b.fill);
    EXPECT_EQ(got, c.blocks) << c.what;
  }
}

TEST(HexFile, PaddingIsFfAndBlocksAreWhole) {
  HexFile hex;
  ASSERT_EQ(hex.LoadFromText(Record(0, Bytes(20, 1)) + Record(40, {0xAA}) + kEnd, 8192, 64), 0);
  ASSERT_EQ(hex.BlocksUsed(), 1u);
  const auto& b = hex.Blocks()[0];
  ASSERT_EQ(b.bytes.size(), 64u);
  // fill counts the 21 data bytes stored, not the 41-byte extent up to offset 40; the bytes
  // between are padding.
  EXPECT_EQ(b.fill, 21u);
  for (int i = 0; i < 64; ++i) {
    uint8_t want = i < 20 ? static_cast<uint8_t>(1 + i) : i == 40 ? 0xAA : 0xFF;
    EXPECT_EQ(b.bytes[i], want) << i;
  }
}

TEST(HexFile, RefusesBadFiles) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"wrong checksum", ":10010000214601360121470136007EFE09D2190141\r\n"},
      {"record cut short", ":1001000021460136"},
      {"not a hex digit", ":10010000214601360121470136007EFE09D21901G0\r\n"},
      {"data ends past the image", Record(8190, Bytes(4, 0)) + kEnd},
      {"extended address past the image", Record(0, {0x00, 0x01}, 4) + Record(0, Bytes(4, 0)) + kEnd},
      {"two records for one address", Record(0, Bytes(8, 0)) + Record(4, Bytes(8, 0)) + kEnd},
      {"address record of the wrong size", Record(0, {0x01}, 4) + kEnd},
      {"stray text after the last line break", Record(0, Bytes(4, 0)) + "garbage"},
  };
  for (const Case& c : cases) {
    HexFile hex;
    // With image size 8192, data at 8190 to 8193 and an extended base of 0x10000 both lie past the
    // end. The records at 0 and 4, eight bytes each, overlap at 4 to 7. Every case must return 1
    // and keep no blocks.
    EXPECT_EQ(hex.LoadFromText(c.text, 8192, 64), 1) << c.what;
    EXPECT_EQ(hex.BlocksUsed(), 0u) << c.what;
  }
}

TEST(HexFile, FilesAndBuiltInImages) {
  HexFile hex;
  // The process id keeps this folder apart from other test runs going on at the same time.
  fs::path dir = fs::temp_directory_path() / ("lwb-hex-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  EXPECT_EQ(hex.LoadFromFile(dir / "missing.hex", 0, 0), -1);
  std::ofstream(dir / "empty.hex").close();
  // An empty file gives 111, distinct from the -1 of a file that cannot be opened and the 1 of bad
  // text.
  EXPECT_EQ(hex.LoadFromFile(dir / "empty.hex", 0, 0), 111);
  std::ofstream(dir / "ok.hex") << Record(0, Bytes(3, 1)) << kEnd;
  EXPECT_EQ(hex.LoadFromFile(dir / "ok.hex", 0, 0), 0);
  // Passing zero for both the image size and the block size gives the default geometry.
  EXPECT_EQ(hex.BlockSize(), 1024u) << "default geometry";
  // The three bytes 1, 2 and 3 sum to 6.
  EXPECT_EQ(hex.ByteSum(), 6u);
  fs::remove_all(dir);
  // No firmware images are built into the program.
  for (int model : {3, 5, 1}) {
    // Every model tried returns 1 and leaves no blocks.
    EXPECT_EQ(hex.LoadBuiltIn(model, 65536, 256), 1);
    EXPECT_EQ(hex.BlocksUsed(), 0u);
  }
}

// Images written by a standard tool load back to the same bytes and sums.
TEST(HexFile, ObjcopyImagesRoundTrip) {
  // command -v exits non-zero when objcopy is not on the path, so the test is skipped rather than
  // failed.
  if (std::system("command -v objcopy >/dev/null 2>&1") != 0) GTEST_SKIP() << "objcopy not installed";
  fs::path dir = fs::temp_directory_path() / ("lwb-objcopy-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // A fixed seed gives the same images on every run.
  std::mt19937 rng(7);
  // The 100000-byte image passes 0xFFFF, so its HEX file needs an extended address record, and it
  // still fits the 0x20000 image.
  for (uint32_t size : {1u, 255u, 4096u, 65536u, 100000u}) {
    std::vector<uint8_t> image(size);
    for (auto& b : image) b = static_cast<uint8_t>(rng());
    fs::path bin = dir / "image.bin", hexPath = dir / "image.hex";
    std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), size);
    std::string cmd = "objcopy -I binary -O ihex " + bin.string() + " " + hexPath.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    HexFile hex;
    ASSERT_EQ(hex.LoadFromFile(hexPath, 0x20000, 256), 0) << size;
    EXPECT_EQ(hex.DataBytes(), size);
    uint32_t sum = 0;
    for (uint8_t b : image) sum += b;
    EXPECT_EQ(hex.ByteSum(), sum);
    std::vector<uint8_t> back;
    for (const auto& block : hex.Blocks()) {
      // Each block must start where the previous block's data ended, so the blocks come in
      // ascending order with no gaps.
      EXPECT_EQ(block.start, back.size());
      // Only the first fill bytes are taken, which leaves out the 0xFF padding at the end of the
      // last block.
      back.insert(back.end(), block.bytes.begin(), block.bytes.begin() + block.fill);
    }
    EXPECT_EQ(back, image) << size;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lwb
