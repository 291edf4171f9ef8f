/*
 * Checks how PortList builds its list of serial devices from a scratch class folder of tty entries
 * and a colon-separated string of extra paths. Tty names map to numbers by kind: ttyUSB n gives n
 * + 1, ttyACM n gives 101 + n, ttyAMA n gives 201 + n and ttyS n gives 301 + n, and anything else
 * gives 0. Extra paths are numbered from 1001, and the list comes out sorted by number.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "device/PortList.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;

class PortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name includes the process id, and it is cleared before and after each test so
    // leftovers cannot leak into the listing.
    root_ = fs::temp_directory_path() / ("lwb-ports-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "class");
  }
  void TearDown() override { fs::remove_all(root_); }
  // A kernel tty entry; `type` empty means no type attribute.
  void Tty(const std::string& name, bool device, const std::string& type = {}) {
    fs::path e = root_ / "class" / name;
    fs::create_directories(e);
    // An entry without a device subfolder is left out of the listing.
    if (device) fs::create_directories(e / "device");
    if (!type.empty()) std::ofstream(e / "type") << type << "\n";
  }
  fs::path root_;
};

TEST(PortListNumbers, ByKindOfDevice) {
  struct Case {
    const char* name;
    int number;
  } cases[] = {{"ttyUSB0", 1},   {"ttyUSB12", 13}, {"ttyACM0", 101}, {"ttyAMA1", 202},
               {"ttyS0", 301},   {"ttyS31", 332},  {"ttyUSB99", 0},  {"tty0", 0},
               {"ttyprintk", 0}, {"ttySX", 0},     {"pts", 0},       {"ttyUSB", 0}};
  // For example ttyUSB12 gives 13 and ttyS31 gives 332, while ttyUSB99, a bare kind name and
  // unknown kinds give 0.
  for (const Case& c : cases) EXPECT_EQ(PortList::NumberForTtyName(c.name), c.number) << c.name;
}

TEST_F(PortListTest, ListsRealPortsAndExtraPathsSortedByNumber) {
  Tty("ttyS1", true, "0");  // an on-board UART slot without hardware
  Tty("ttyS0", true, "4");
  Tty("ttyS2", false);
  Tty("ttyUSB0", true);
  Tty("ttyACM1", true);
  Tty("ttyAMA0", true);
  Tty("tty5", true);
  Tty("ttyUSB3", false);  // gone while listing: skipped, the rest still listed
  fs::path dev = root_ / "dev";
  // The empty entry between "::" is skipped and the path already listed as ttyUSB0 is not added
  // twice, so pts-b gets 1002 with no gap. ttyS1 (type 0), tty5 (number 0) and the entries without
  // a device folder are not listed.
  std::string extra = "/tmp/pts-a::" + (dev / "ttyUSB0").string() + ":/tmp/pts-b";
  PortList list = PortList::Enumerate(root_ / "class", dev, extra);

  std::vector<std::pair<int, std::string>> got;
  for (const PortInfo& p : list.Ports()) got.emplace_back(p.number, p.device);
  std::vector<std::pair<int, std::string>> want = {{1, (dev / "ttyUSB0").string()},
                                                   {102, (dev / "ttyACM1").string()},
                                                   {201, (dev / "ttyAMA0").string()},
                                                   {301, (dev / "ttyS0").string()},
                                                   {1001, "/tmp/pts-a"},
                                                   {1002, "/tmp/pts-b"}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(list.DisplayName(102), (dev / "ttyACM1").string());
  // A number that is not in the list finds nothing, so Find returns nullptr.
  EXPECT_EQ(list.Find(7), nullptr);
}

TEST_F(PortListTest, MissingClassFolderGivesOnlyExtraPorts) {
  // Without the class folder only the extra path is listed, and it still starts at 1001.
  PortList list = PortList::Enumerate(root_ / "nothing", root_ / "dev", std::string("/dev/pts/7"));
  ASSERT_EQ(list.Ports().size(), 1u);
  EXPECT_EQ(list.Ports()[0].number, 1001);
  EXPECT_EQ(list.Numbers(), std::vector<int>{1001});
}

}  // namespace
}  // namespace lwb
