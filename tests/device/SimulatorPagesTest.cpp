// Page reads against the simulator: late replies never become another page's data, the simulator's
// memory geometries, and its paced line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "device/SimulatorFixture.h"

namespace lwb {
namespace {

using namespace lwb::testing;

// Reads every full page and the partial buffer with up to five tries each, as the download does; counts
// the failed tries.
struct PageReader {
  int failedTries = 0;
  bool Read(const std::function<int()>& exchange) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (exchange() == 0) return true;
      ++failedTries;
    }
    return false;
  }
};

// A reply held back 500 ms misses its read; when it arrives it must not be taken for the next page's
// bytes. Every page must come back equal to the image, whatever the protocol.
TEST(SimulatorPages, ALateReplyCostsARetryNeverData) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool older;
    size_t pageSize;
  } cases[] = {
      // A 264-byte page is given up 466 ms after its request (the port's 200 ms and 1 ms per byte).
      {"older flash",
       {"--protocol", "old", "--model", "QV1", "--page-size", "264", "--pages", "2048", "--fault",
        "delay=500:>R#1+5"},
       true,
       264},
      {"newer flash", {"--memory", "flash", "--page-size", "528", "--fault", "delay=500:@R#1+5"}, false, 528},
      {"newer NAND",
       {"--memory", "nand", "--page-size", "528", "--pages-per-block", "4", "--fault", "delay=500:@R#1+5"},
       false,
       528},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t size = c.pageSize;
    const Bytes image = TrickyImage(12 * size + 99);
    const fs::path file = WriteTemp("late.bin", image);
    c.args.insert(c.args.end(), {"--image", file.string()});
    // The standard time-outs: the late reply must miss its read.
    Bench b(c.args, false);
    if (c.older) {
      ASSERT_EQ(b.older.WakeUp(), 0);
    }
    CommProtocol& protocol = c.older ? static_cast<CommProtocol&>(b.older) : b.newer;
    ASSERT_EQ(protocol.ReadDeviceInfo(), 0);
    const DEVICE_STATUS_DATA& st = b.unit.Status;
    const bool nand = st.MemoryType == DEVICE_STATUS_DATA::kMemoryNand;
    const int pages =
        nand ? st.NandBlocksUsed * st.NandPagesPerBlock + st.NandPagesUsedInLastBlock : st.FlashPagesUsed;
    ASSERT_EQ(pages, 12);
    Bytes memory(image.size(), 0);
    PageReader reader;
    for (int p = 0; p < pages; ++p) {
      uint8_t* at = memory.data() + p * size;
      ASSERT_TRUE(reader.Read([&] {
        return nand ? protocol.ReadNandPage(p % st.NandPagesPerBlock, p / st.NandPagesPerBlock, at)
                    : protocol.ReadFlashPage(p, at);
      })) << p;
    }
    Bytes partial(size);
    ASSERT_TRUE(reader.Read([&] {
      return nand ? protocol.ReadNandPage(0xFFFF, 0xFFFF, partial.data())
                  : protocol.ReadFlashPage(0xFFFF, partial.data());
    }));
    std::copy_n(partial.begin(), 99, memory.begin() + pages * size);
    EXPECT_GE(reader.failedTries, 1) << "the delayed page missed its read";
    EXPECT_EQ(memory, image);
    fs::remove(file);
  }
}

// The simulator serves each unit the geometry its protocol can read.
TEST(SimulatorPages, GeometryByUnit) {
  const Bytes image = TrickyImage(20 * 528 + 7);
  const fs::path file = WriteTemp("geometry.bin", image);
  {
    // Model 4 with firmware 2.00 reports memory code 1 and holds 8192 pages of 528 bytes: the program
    // reads it that way and the pages come back whole.
    Bench b({"--protocol", "old", "--model", "LANTERNFLY", "--firmware", "V2.00", "--image", file.string()});
    ASSERT_EQ(b.older.WakeUp(), 0);
    ASSERT_EQ(b.older.ReadDeviceInfo(), 0);
    ASSERT_EQ(b.unit.Header.ModelNumber, 4);
    EXPECT_EQ(b.unit.Status.FlashPageSize, 528);
    EXPECT_EQ(b.unit.Status.FlashPageCount, 8192);
    ASSERT_EQ(b.unit.Status.FlashPagesUsed, 20);
    EXPECT_EQ(b.unit.Status.FlashPartialBytes, 7);
    Bytes memory(image.size());
    for (int p = 0; p < 20; ++p) ASSERT_EQ(b.older.ReadFlashPage(p, memory.data() + p * 528), 0);
    Bytes partial(528);
    ASSERT_EQ(b.older.ReadFlashPage(0xFFFF, partial.data()), 0);
    std::copy_n(partial.begin(), 7, memory.begin() + 20 * 528);
    EXPECT_EQ(memory, image);
  }
  {
    // A newer flash unit's default memory has no page the one-byte page number cannot ask for.
    Bench b({"--memory", "flash", "--model", "DL6100"});
    ASSERT_EQ(b.newer.ReadDeviceInfo(), 0);
    EXPECT_EQ(b.unit.Status.FlashPageCount, 255);
    EXPECT_EQ(b.unit.Status.FlashPageSize, 528);
    EXPECT_GT(b.unit.Status.FlashPagesUsed, 100);
  }
  fs::remove(file);
}

// A paced line carries rate / 10 bytes per second in both directions, at 115200 and after a rate change.
TEST(SimulatorPages, PacedLineHoldsTheRate) {
  const Bytes image = TrickyImage(16 * 2048);
  const fs::path file = WriteTemp("paced.bin", image);
  Bench b({"--pace", "--memory", "nand", "--pages-per-block", "64", "--image", file.string()});
  ASSERT_EQ(b.newer.ReadDeviceInfo(), 0);
  Bytes page(2048);
  // A page reply is 2054 bytes and the request 10: at 115200 that is at least 178 ms on the line.
  auto start = std::chrono::steady_clock::now();
  for (int p = 0; p < 4; ++p) ASSERT_EQ(b.newer.ReadNandPage(p, 0, page.data()), 0);
  const long slow = ElapsedMs(start);
  EXPECT_GE(slow, 4 * 178);
  ASSERT_EQ(b.newer.SetBaudRate(921600), 0);
  ASSERT_EQ(b.port.SetRate(921600), 0);
  start = std::chrono::steady_clock::now();
  for (int p = 0; p < 4; ++p) ASSERT_EQ(b.newer.ReadNandPage(p, 0, page.data()), 0);
  const long fast = ElapsedMs(start);
  EXPECT_GE(fast, 4 * 22);
  EXPECT_LT(fast, slow) << "the faster rate is in effect after the change";
  fs::remove(file);
}

}  // namespace
}  // namespace lwb
