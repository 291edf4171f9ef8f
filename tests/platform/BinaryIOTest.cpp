/*
 * Tests the little-endian ByteWriter and ByteReader and the two file helpers, WriteFileAtomically
 * and ReadWholeFile. The file tests each work in a fresh mkdtemp folder that is removed at scope
 * exit. They set the process umask through the Umask guard so that the modes of new files are
 * predictable. The atomic write is checked for replacing contents, for keeping the old copy and
 * leaving no temporary when the rename is forced to fail, and for choosing the file mode. Reading
 * is checked to refuse anything that is not a regular file, and files above a size limit.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/BinaryIO.h"

using lwb::platform::ByteReader;
using lwb::platform::ByteWriter;

// The buffer holds 1 + 2 + 4 + 8 = 15 bytes. 0x1234 is stored low byte first (0x34, 0x12), and
// b[3] is the low byte of -2, that is 0xFE of 0xFFFFFFFE.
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
  // A read one byte past the end gives 0 and turns ok() false. All the earlier reads left it true.
  EXPECT_EQ(r.u8(), 0);
  EXPECT_FALSE(r.ok());
}

namespace {

namespace fs = std::filesystem;

// Creates a unique folder from the XXXXXX template in the system temp folder, and removes it with
// everything inside on destruction.
struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "lwb-io-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

// Copies the characters of s as bytes. Callers pass an explicit length when the text holds a NUL.
std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// Sets the process's umask for one scope.
struct Umask {
  // umask returns the previous mask, which is kept so the destructor can restore it.
  explicit Umask(mode_t mask) : old(::umask(mask)) {}
  ~Umask() { ::umask(old); }
  mode_t old;
};

// Returns the permission bits including setuid, setgid and sticky, or 0 when stat fails, for
// example for a missing file.
unsigned ModeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(BinaryIO, WriteFileAtomicallyReplacesOrKeepsTheOldCopy) {
  // With umask 022, a new file gets 0666 & ~022 = 0644, which is the rw-r--r-- checked below.
  Umask mask(022);
  TempDir dir;
  const fs::path file = dir.path / "study.lwb";
  std::vector<uint8_t> read;
  // The file does not exist yet, so reading it fails.
  EXPECT_FALSE(lwb::platform::ReadWholeFile(file, read));

  // The length 10 keeps the embedded NUL byte, which a plain C string would cut off.
  const std::vector<uint8_t> first = Bytes(std::string("first\0copy", 10));
  ASSERT_TRUE(lwb::platform::WriteFileAtomically(file, first));
  ASSERT_TRUE(lwb::platform::ReadWholeFile(file, read));
  EXPECT_EQ(read, first);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  // Each byte is i * 7 truncated to 8 bits, so the 300000 bytes are not one repeated value.
  std::vector<uint8_t> big(300000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  // The explicit mode 0600 replaces the 0644 the file had.
  ASSERT_TRUE(lwb::platform::WriteFileAtomically(file, big, 0600));
  ASSERT_TRUE(lwb::platform::ReadWholeFile(file, read));
  EXPECT_EQ(read, big);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // With renames forced to fail, the write reports false. The file keeps the big contents, and the
  // folder still holds only that one file.
  lwb::platform::FailAtomicRenamesForTesting(true);
  EXPECT_FALSE(lwb::platform::WriteFileAtomically(file, first));
  lwb::platform::FailAtomicRenamesForTesting(false);
  ASSERT_TRUE(lwb::platform::ReadWholeFile(file, read));
  EXPECT_EQ(read, big);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()),
            1);  // no temporary left

  // A folder that does not exist, or a target that is a folder, fails cleanly.
  EXPECT_FALSE(lwb::platform::WriteFileAtomically(dir.path / "missing" / "x.lwb", first));
  // The target is a folder that is not empty, so the write must fail. Reading a folder fails as
  // well.
  fs::create_directory(dir.path / "folder");
  fs::create_directory(dir.path / "folder" / "inside");
  EXPECT_FALSE(lwb::platform::WriteFileAtomically(dir.path / "folder", first));
  EXPECT_FALSE(lwb::platform::ReadWholeFile(dir.path / "folder", read));
  // Two entries remain: study.lwb and the folder. None of the failed writes left a file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

// A replaced file keeps the mode its owner gave it; a new one gets 0666 less the umask; a fixed mode
// (the settings file's 0600) wins over both.
TEST(BinaryIO, WriteFileAtomicallyKeepsTheModeOfTheFileItReplaces) {
  // existingMode -1 means no file exists before the write. A fixedMode of kModeOfExisting means
  // the helper picks the mode itself.
  struct Case {
    const char* what;
    mode_t umask;
    int existingMode;  // -1: no file yet
    unsigned fixedMode;
    unsigned expected;
  };
  const Case cases[] = {
      {"new file, umask 022", 022, -1, lwb::platform::kModeOfExisting, 0644},
      {"new file, umask 077", 077, -1, lwb::platform::kModeOfExisting, 0600},
      {"new file, umask 002", 002, -1, lwb::platform::kModeOfExisting, 0664},
      {"over 0600, umask 022", 022, 0600, lwb::platform::kModeOfExisting, 0600},
      {"over 0640, umask 077", 077, 0640, lwb::platform::kModeOfExisting, 0640},
      {"over 0444 (read-only kept)", 022, 0444, lwb::platform::kModeOfExisting, 0444},
      {"fixed 0600 over 0644", 022, 0644, 0600, 0600},
  };
  const std::vector<uint8_t> bytes = Bytes("content");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir.path / "out.lwb";
    // The old file is created and chmod-ed before the case's umask takes effect, so only the
    // replacing write runs under that mask.
    if (c.existingMode >= 0) {
      ASSERT_TRUE(lwb::platform::WriteFileAtomically(file, Bytes("old"), 0600));
      ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(c.existingMode)), 0);
    }
    // The guard lives until the end of the loop body, so each case restores the umask before the
    // next case begins.
    Umask mask(c.umask);
    ASSERT_TRUE(lwb::platform::WriteFileAtomically(file, bytes, c.fixedMode));
    // Example from the cases: over a 0640 file with umask 077, the replacement stays 0640 and not
    // 0600. A 0444 file is still replaced and stays 0444.
    EXPECT_EQ(ModeOf(file), c.expected);
    std::vector<uint8_t> read;
    ASSERT_TRUE(lwb::platform::ReadWholeFile(file, read));
    EXPECT_EQ(read, bytes);
  }
}

// Only regular files are read, and never one larger than asked for; a named pipe with no writer is
// refused at once instead of waiting.
TEST(BinaryIO, ReadWholeFileRefusesSpecialAndOversizeFiles) {
  TempDir dir;
  std::vector<uint8_t> read;
  const fs::path fifo = dir.path / "pipe.lwb";
  // A FIFO that no process writes to. ReadWholeFile must return false instead of blocking in open.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(lwb::platform::ReadWholeFile(fifo, read));
  // /dev/zero is a character device that never ends, and the third path is a folder. Both are
  // refused.
  EXPECT_FALSE(lwb::platform::ReadWholeFile("/dev/zero", read));
  EXPECT_FALSE(lwb::platform::ReadWholeFile(dir.path, read));

  const fs::path file = dir.path / "ten.bin";
  ASSERT_TRUE(lwb::platform::WriteFileAtomically(file, Bytes("0123456789")));
  // A limit of 9 is smaller than the 10-byte file, so the read fails and leaves the output empty.
  // A limit equal to the size succeeds.
  EXPECT_FALSE(lwb::platform::ReadWholeFile(file, read, 9));
  EXPECT_TRUE(read.empty());
  ASSERT_TRUE(lwb::platform::ReadWholeFile(file, read, 10));
  EXPECT_EQ(read, Bytes("0123456789"));
}

}  // namespace
