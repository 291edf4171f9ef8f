/*
 * Checks transfers against what a unit reports. CheckDownloadGeometry turns a status record into
 * page size, page count, partial bytes and total length, or into a refusal carrying a result code
 * and an error text. CheckUploadImage checks that every block of a hex image starts at or below
 * 0xFFFF and ends within the image size. UploadModelOf maps a model number to a fixed row of
 * upload parameters.
 */
#include "device/TransferChecks.h"

#include "device/HexFile.h"
#include "study/DeviceRecords.h"

namespace lwb {

namespace {

DownloadGeometry Refused(int result, const char* text) {
  DownloadGeometry g;
  g.result = result;
  g.errorText = text;
  return g;
}

}  // namespace

DownloadGeometry CheckDownloadGeometry(const DEVICE_STATUS_DATA& st, bool newerProtocol) {
  static const char* const kBadSize = "Error: unit reports an invalid memory size!";
  DownloadGeometry g;
  // For a memory type that is neither flash nor NAND, the geometry is returned as
  // default-constructed.
  if (st.MemoryType == DEVICE_STATUS_DATA::kMemoryFlash) {
    if (st.FlashPageSize == 0 || st.FlashPageCount == 0) return Refused(kDownloadBadMemorySize, kBadSize);
    g.pageSize = st.FlashPageSize;
    g.fullPages = st.FlashPagesUsed;
    g.partialBytes = st.FlashPartialBytes;
    // This page limit applies only with the newer protocol.
    if (newerProtocol && st.FlashPagesUsed > kNewerFlashReadablePages)
      return Refused(kDownloadTooManyFlashPages,
                     "Error: unit memory has more than 255 pages and cannot be downloaded!");
  } else if (st.MemoryType == DEVICE_STATUS_DATA::kMemoryNand) {
    if (st.NandPageSize == 0 || st.NandPagesPerBlock == 0 || st.NandBlocks == 0 ||
        st.NandPagesUsedInLastBlock > st.NandPagesPerBlock)
      return Refused(kDownloadBadMemorySize, kBadSize);
    g.pageSize = st.NandPageSize;
    // Example: 3 used blocks of 64 pages plus 10 pages gives 202 full pages. The 64-bit widening
    // keeps the product from overflowing.
    g.fullPages = uint64_t{st.NandBlocksUsed} * st.NandPagesPerBlock + st.NandPagesUsedInLastBlock;
    g.partialBytes = st.NandPartialBytes;
  } else {
    return g;
  }
  // A partial part exactly one page long is still accepted.
  if (g.partialBytes > g.pageSize)
    return Refused(kDownloadBadPartialBuffer, "Error: unit reports an invalid data buffer size!");
  // Example: 202 pages of 2048 bytes plus 100 partial bytes gives 413,796 bytes.
  g.length = g.fullPages * g.pageSize + g.partialBytes;
  if (g.length > kMaxDownloadBytes) return Refused(kDownloadBadMemorySize, kBadSize);
  return g;
}

int CheckUploadImage(const HexFile& image, uint32_t* badBlock) {
  if (image.Blocks().empty()) return kUploadImageNoBlocks;
  for (size_t i = 0; i < image.Blocks().size(); ++i) {
    const HexFile::Block& b = image.Blocks()[i];
    int result = kUploadImageOk;
    // Blocks are checked in order and only the first bad one is reported. The start check comes
    // before the extent check, and the extent sum is 64-bit so it cannot overflow.
    if (b.start > 0xFFFF)
      result = kUploadBlockAddressTooHigh;
    else if (uint64_t{b.start} + b.bytes.size() > image.ImageSize())
      result = kUploadBlockPastImage;
    if (result != kUploadImageOk) {
      if (badBlock != nullptr) *badBlock = static_cast<uint32_t>(i);
      return result;
    }
  }
  return kUploadImageOk;
}

FirmwareUploadModel UploadModelOf(int model) {
  switch (model) {
    case 1:
    case 2:
      return {16, 64, 8192, true};
    case 4:
      return {2, 64, 8192, true};
    case 7:
      return {12, 64, 8192, false};
    case 3:
    case 5:
    case 6:
    case 8:
      return {25, 256, 65536, false};
    default:
      // Any model number not listed above gets this row, whose first value is 0.
      return {0, 64, 8192, true};
  }
}

}  // namespace lwb
