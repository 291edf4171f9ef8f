/*
 * Tests firmware discovery. FirmwareList scans one subfolder per device under a firmware folder,
 * takes a version from each .hex file name, and sums each file's data bytes into a checksum and
 * length. Those sums are cached in a registry store under the device's key, and the cache is
 * reused only while the file is unchanged and both values are present. The fixture gives every
 * test its own temporary folder and settings file, and File writes a one-record HEX file whose
 * sums are known in advance.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "device/FirmwareList.h"
#include "platform/AppFolders.h"
#include "platform/Registry.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;
// Registry root passed to Load; kKey is the per-device key that the cache is written under, named
// after the folder key.
const std::string kRoot = "\\SOFTWARE\\LarkspurWorkbookTest";
const std::string kKey = kRoot + "\\firmware\\Dunlin_6100";

class FirmwareListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs from sharing a folder, and the folder is wiped first in
    // case an earlier run left it behind.
    dir_ = fs::temp_directory_path() / ("lwb-fw-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "firmware" / "Dunlin_6100");
    store_ = std::make_shared<platform::RegistryStore>(dir_ / "settings.reg");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A firmware file of `n` data bytes 1, 2, 3, ...: its sum is n(n+1)/2.
  void File(const std::string& name, int n, const std::string& folder = "Dunlin_6100") {
    fs::create_directories(dir_ / "firmware" / folder);
    std::ofstream out(dir_ / "firmware" / folder / name);
    // The record checksum covers the count byte as well as the data; the address and type bytes
    // are zero and add nothing.
    unsigned sum = static_cast<unsigned>(n);
    char buf[16];
    out << ":";
    std::snprintf(buf, sizeof buf, "%02X0000", n);
    out << buf << "00";
    for (int i = 1; i <= n; ++i) {
      std::snprintf(buf, sizeof buf, "%02X", i);
      out << buf;
      sum += static_cast<unsigned>(i);
    }
    // Two's complement of the low byte, so the record's bytes sum to 0 mod 256; for n = 4 the sum
    // is 4+1+2+3+4 = 14 and the byte is F2.
    std::snprintf(buf, sizeof buf, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    // End-of-file record.
    out << buf << "\r\n:00000001FF\r\n";
  }
  FirmwareList Load() {
    // Each call builds a fresh list on the shared store, so it sees the cache written by earlier
    // loads.
    FirmwareList list(store_);
    list.Load(dir_ / "firmware", kRoot);
    return list;
  }
  fs::path dir_;
  std::shared_ptr<platform::RegistryStore> store_;
};

TEST(FirmwareNames, VersionsFromFileNames) {
  struct Case {
    const char* name;
    std::optional<uint32_t> version;
  } cases[] = {{"dl6100_225.hex", 200025},  {"x_209.HEX", 200009},
               {"x_2A5.hex", 200005},       {"x_A25.hex", std::nullopt},
               {"x-225.hex", std::nullopt}, {"x_225.bin", std::nullopt},
               {"_01.hex", std::nullopt},   {"_000.hex", 0u},
               {"a_910.hex", 900010}};
  // The first digit after the underscore gives the major version times 100000 and the last two the
  // minor part, so _225 gives 200025. A leading letter, a dash, a suffix other than .hex in either
  // case, or only two digits give no version.
  for (const Case& c : cases) EXPECT_EQ(FirmwareList::VersionFromFileName(c.name), c.version) << c.name;
  // FolderKey lowers the case and turns blanks into underscores.
  EXPECT_EQ(FirmwareList::FolderKey("Dunlin 6100"), "dunlin_6100");
  EXPECT_EQ(FirmwareList::FolderKey("Hose Pulse Generator 8"), "hose_pulse_generator_8");
}

TEST_F(FirmwareListTest, NewestFirstPerMajorVersion) {
  File("dl_209.hex", 4);
  File("dl_215.hex", 5);
  File("dl_2A5.hex", 6);
  // dl_A25 has no version and notes.txt is no .hex file, so neither is listed.
  File("dl_A25.hex", 6);
  File("dl_301.hex", 2);
  File("notes.txt", 1);
  FirmwareList list = Load();
  ASSERT_EQ(list.Folders().size(), 1u);
  std::vector<uint32_t> major2;
  // Files(2, 0) yields the major-2 files newest first; 301 is major 3 and left out.
  for (const auto& e : list.Files(2, 0)) major2.push_back(e.version);
  EXPECT_EQ(major2, (std::vector<uint32_t>{200015, 200009, 200005}));

  // FindNewest returns the newest file of the same major version, which may be the given version
  // itself.
  const FirmwareData* newest = list.FindNewest("Dunlin 6100", 200005);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->version, 200015u);
  EXPECT_EQ(newest->path, "Dunlin_6100/dl_215.hex");
  // Checksum 15 is 1+2+3+4+5 and length 5 is the byte count, matching File(..., 5).
  EXPECT_EQ(newest->checksum, 15);
  EXPECT_EQ(newest->length, 5);
  EXPECT_EQ(list.FindNewest("Dunlin 6100", 300001)->version, 300001u);
  EXPECT_EQ(list.FindNewest("Dunlin 6100", 400000), nullptr);
  EXPECT_EQ(list.FindNewest("Dunlin 6100", 1000000), nullptr) << "major version above 9";
  EXPECT_EQ(list.FindNewest("Godwit II", 200005), nullptr);
  EXPECT_EQ(list.FindVersion("DUNLIN 6100", 200009)->length, 4) << "folder names match in any case";
  EXPECT_EQ(list.FindVersion("Dunlin 6100", 200010), nullptr);
}

TEST_F(FirmwareListTest, ProgramFirmwareFolder) {
  // The list is loaded from AppFolders built on dir_; it resolves its folder to dir_/firmware, and
  // FullPath joins that with the entry's relative path.
  fs::create_directories(dir_ / "default");
  File("dl_209.hex", 4);
  FirmwareList list(store_);
  list.Load(platform::AppFolders(false, dir_), kRoot);
  EXPECT_EQ(list.Folder(), dir_ / "firmware");
  ASSERT_NE(list.FindVersion("Dunlin 6100", 200009), nullptr);
  EXPECT_EQ(list.FullPath(*list.FindVersion("Dunlin 6100", 200009)),
            dir_ / "firmware/Dunlin_6100/dl_209.hex");
}

TEST_F(FirmwareListTest, NoFirmwareFolderMeansNoFiles) {
  // Without the folder, Load lists nothing and lookups return null.
  fs::remove_all(dir_ / "firmware");
  FirmwareList list = Load();
  EXPECT_TRUE(list.Folders().empty());
  EXPECT_EQ(list.FindNewest("Dunlin 6100", 200000), nullptr);
}

TEST_F(FirmwareListTest, ChecksumCacheHoldsOnlyForTheSameFile) {
  File("dl_209.hex", 4);
  // The first load sums the file and caches CheckSum 10 and Length 4 under values named after the
  // version.
  EXPECT_EQ(Load().ParsedFiles(), 1);
  {
    platform::Registry reg(store_);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
    EXPECT_EQ(reg.ReadInteger("200009.CheckSum"), 10);
    EXPECT_EQ(reg.ReadInteger("200009.Length"), 4);
  }
  FirmwareList again = Load();
  EXPECT_EQ(again.ParsedFiles(), 0) << "unchanged file: taken from the cache";
  EXPECT_EQ(again.FindVersion("Dunlin 6100", 200009)->checksum, 10);

  // A new file under the same name is summed again, whatever the cache says.
  File("dl_209.hex", 7);
  // The rewritten file is moved 5 seconds later, so its time differs from the cached one even
  // where timestamps are coarse.
  fs::last_write_time(
      dir_ / "firmware/Dunlin_6100/dl_209.hex",
      fs::last_write_time(dir_ / "firmware/Dunlin_6100/dl_209.hex") + std::chrono::seconds(5));
  FirmwareList changed = Load();
  EXPECT_EQ(changed.ParsedFiles(), 1);
  EXPECT_EQ(changed.FindVersion("Dunlin 6100", 200009)->checksum, 28);
  EXPECT_EQ(changed.FindVersion("Dunlin 6100", 200009)->length, 7);
}

TEST_F(FirmwareListTest, HalfACachedPairIsComputedAgain) {
  File("dl_209.hex", 4);
  Load();
  {
    platform::Registry reg(store_);
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    // Only one value of the pair is left, and it is wrong; the list treats this as no cache, sums
    // the file again and rewrites both values.
    reg.DeleteValue("200009.Length");
    reg.WriteInteger("200009.CheckSum", 999);
    reg.CloseKey();
  }
  FirmwareList list = Load();
  EXPECT_EQ(list.ParsedFiles(), 1);
  EXPECT_EQ(list.FindVersion("Dunlin 6100", 200009)->checksum, 10);
  platform::Registry reg(store_);
  ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
  EXPECT_EQ(reg.ReadInteger("200009.CheckSum"), 10);
  EXPECT_EQ(reg.ReadInteger("200009.Length"), 4);
}

TEST_F(FirmwareListTest, UnparsableFileStaysListedWithZeroSums) {
  // Content that the parser does not accept.
  std::ofstream(dir_ / "firmware/Dunlin_6100/dl_230.hex")
      << ":10010000214601360121470136007EFE09D2190141\r\n";
  FirmwareList list = Load();
  const FirmwareData* e = list.FindVersion("Dunlin 6100", 200030);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->checksum, 0);
  EXPECT_EQ(e->length, 0);
  platform::Registry reg(store_);
  // The key may not exist at all, which also means nothing was cached.
  if (reg.OpenKeyReadOnly(kKey)) {
    EXPECT_FALSE(reg.ValueExists("200030.CheckSum"));
  }
  // With no cache entry, every Load parses the file again.
  EXPECT_EQ(Load().ParsedFiles(), 1) << "nothing cached for it";
}

}  // namespace
}  // namespace lwb
