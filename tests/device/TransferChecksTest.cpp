// Memory geometry and firmware image checks made before a download or an upload starts.
#include <gtest/gtest.h>

#include "device/HexFile.h"
#include "device/TransferChecks.h"
#include "fixtures/MemoryGeometry.h"
#include "study/DeviceRecords.h"

namespace lwb {
namespace {

using testing::Flash;
using testing::Nand;

TEST(TransferChecks, DownloadGeometry) {
  struct Case {
    const char* name;
    DEVICE_STATUS_DATA status;
    bool newer;
    int result;
    uint64_t length;
  } cases[] = {
      {"flash", Flash(528, 4096, 3, 100), false, 0, 3 * 528 + 100},
      {"flash partial buffer of a whole page", Flash(264, 2048, 1, 264), false, 0, 2 * 264},
      {"largest older flash", Flash(1056, 8192, 8192, 1000), false, 0, 1056 * 8192 + 1000},
      // The study holds the memory length in signed 32 bits.
      {"flash of 4 GiB", Flash(65535, 65535, 65535, 65535), false, 12, 0},
      {"NAND", Nand(2048, 64, 1024, 5, 2, 7), true, 0, (2 * 64 + 5) * 2048ull + 7},
      // 16-bit values multiplied in 32 bits would wrap; in 64 bits the size is far above the cap.
      {"NAND above the cap", Nand(65535, 65535, 65535, 0, 65535, 0), true, 12, 0},
      {"NAND just under 2 GiB", Nand(32768, 256, 1024, 255, 255, 32767), true, 0, 0x7FFFFFFF},
      {"NAND of 2 GiB", Nand(32768, 256, 1024, 0, 256, 0), true, 12, 0},
      {"flash page size 0", Flash(0, 2048, 3, 0), false, 12, 0},
      {"flash page count 0", Flash(528, 0, 0, 0), true, 12, 0},
      {"NAND without blocks", Nand(2048, 64, 0, 0, 0, 0), true, 12, 0},
      {"NAND last block fuller than a block", Nand(2048, 64, 1024, 65, 1, 0), true, 12, 0},
      {"NAND last block full", Nand(2048, 64, 1024, 64, 1, 0), true, 0, 128 * 2048},
      {"partial buffer above the page size", Flash(264, 2048, 1, 265), false, 13, 0},
      {"NAND partial buffer above the page size", Nand(2048, 64, 1024, 0, 0, 4000), true, 13, 0},
      {"newer flash, 255 pages", Flash(528, 2048, 255, 10), true, 0, 255 * 528 + 10},
      {"newer flash, 256 pages", Flash(528, 2048, 256, 0), true, 14, 0},
      {"older flash, 256 pages", Flash(528, 2048, 256, 0), false, 0, 256 * 528},
      {"no memory", DEVICE_STATUS_DATA{}, true, 0, 0},
  };
  for (const Case& c : cases) {
    const DownloadGeometry g = CheckDownloadGeometry(c.status, c.newer);
    EXPECT_EQ(g.result, c.result) << c.name;
    EXPECT_EQ(g.result != 0, g.errorText != nullptr) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(g.length, c.length) << c.name;
    }
  }
  EXPECT_STREQ(CheckDownloadGeometry(Flash(528, 2048, 300, 0), true).errorText,
               "Error: unit memory has more than 255 pages and cannot be downloaded!");
}

TEST(TransferChecks, UploadImageBlocksFitTheBootLoader) {
  struct Case {
    const char* name;
    const char* hex;
    uint32_t imageSize, blockSize;
    int result;
  } cases[] = {
      {"block inside the image", ":0400000001020304F2\n:00000001FF\n", 8192, 64, 0},
      // Extended linear address 0x0001: the data sits at 0x10000.
      {"block above 0xFFFF", ":020000040001F9\n:0400000001020304F2\n:00000001FF\n", 2097152, 64, 2},
      // Data at 0x1FFC..0x1FFF of an 8194-byte image: the 64-byte block from 0x1FFC ends past it.
      {"block past the image", ":041FFC0001020304D7\n:00000001FF\n", 8194, 64, 3},
      {"no data", ":00000001FF\n", 8192, 64, 1},
  };
  for (const Case& c : cases) {
    HexFile hex;
    ASSERT_EQ(hex.LoadFromText(c.hex, c.imageSize, c.blockSize), 0) << c.name;
    uint32_t bad = 99;
    EXPECT_EQ(CheckUploadImage(hex, &bad), c.result) << c.name;
    if (c.result > 1) {
      EXPECT_EQ(bad, 0u) << c.name;
    }
  }
}

}  // namespace
}  // namespace lwb
