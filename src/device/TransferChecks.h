// The memory download's and the firmware upload's result codes, the upload's model table, and the
// checks made before either starts: what the unit reports about its memory and what a firmware image
// holds are outside input, so they are checked before they size a buffer or address a write.
#pragma once

#include <cstdint>

namespace lwb {

struct DEVICE_STATUS_DATA;
class HexFile;

// Download results for a memory the download cannot read (besides the results of the download step).
enum DownloadCheckResult : int {
  kDownloadGeometryOk = 0,
  kDownloadBadMemorySize = 12,     // a page size or page count of zero, or more than kMaxDownloadBytes
  kDownloadBadPartialBuffer = 13,  // more bytes in the partial buffer than a page holds
  kDownloadTooManyFlashPages = 14  // a newer flash unit with pages its one-byte page number cannot ask for
};

// The largest memory a download allocates: what the study's signed 32-bit memory length can hold
// (just under 2 GiB, far above any unit's memory).
constexpr uint64_t kMaxDownloadBytes = 0x7FFFFFFF;
// Flash pages a newer unit can be asked for: 0 to 254 (255 asks for the partial buffer).
constexpr uint32_t kNewerFlashReadablePages = 255;

struct DownloadGeometry {
  int result = kDownloadGeometryOk;
  const char* errorText = nullptr;  // the download-error text when `result` is not 0
  uint64_t length = 0;              // bytes of the downloaded memory: full pages and partial bytes
  uint64_t fullPages = 0;           // flash pages used, or NAND pages in the used blocks
  uint32_t pageSize = 0;
  uint32_t partialBytes = 0;
};

// The memory a download of this unit reads, computed in 64 bits, or why it cannot be read. A unit
// without flash or NAND memory gives length 0 and no error.
DownloadGeometry CheckDownloadGeometry(const DEVICE_STATUS_DATA& status, bool newerProtocol);

// Why an image cannot go to the boot loader, whose ">W" carries a 16-bit address and writes a whole
// block inside the image.
enum UploadImageCheck : int {
  kUploadImageOk = 0,
  kUploadImageNoBlocks = 1,        // nothing to write
  kUploadBlockAddressTooHigh = 2,  // a block starts above 0xFFFF
  kUploadBlockPastImage = 3,       // a block ends past the image
};
// Checks every block of a loaded image; `badBlock` (may be null) gets the index of the first bad one.
int CheckUploadImage(const HexFile& image, uint32_t* badBlock = nullptr);

// Results of the firmware upload. 0 only when every block was written and the unit was reset into
// its new firmware or came back after it; every failure has a code of its own.
enum FirmwareUploadResult : int {
  kUploadDone = 0,
  kUploadTerminatedWriting = 2,   // the thread began ending during the upload loop
  kUploadTerminatedChecking = 3,  // ... while waiting for the boot loader's check
  kUploadTerminatedRunning = 4,   // ... while starting the new firmware
  kUploadNotAllowed = 29,         // the unit takes no firmware updates
  kUploadNoFile = 30,             // no firmware file for the unit
  kUploadNoBuiltInImage = 31,     // the unit would take a built-in image; the program carries none
  kUploadFileUnreadable = 32,     // the firmware file does not load
  kUploadImageUnfit = 33,         // a block of the image does not fit the boot loader
  kUploadDeviceLost = 34,         // the unit stopped answering before the boot loader did
  kUploadNoBootLoader = 35,       // the boot loader never acknowledged its check
  kUploadBlockFailed = 36,        // a block failed four times
  kUploadNotRun = 37,             // the boot loader never acknowledged the run (a unit to reset)
  kUploadNotReset = 38,           // the unit could not be reset after the update
  kUploadNoReconnect = 39,        // the unit did not come back after the update
  kUploadNoProtocol = 100,        // no unit protocol
};

// Attempt budgets of the upload.
constexpr int kUploadAttempts = 1000;  // failed attempts in a row before the unit counts as lost
constexpr int kUploadChecks = 15;      // boot-loader checks before each block
constexpr int kUploadBlockTries = 4;   // tries of one block
constexpr int kUploadRunTries = 10;    // run requests

// The sentence after "Unable to communicate!".
constexpr const char* kContactSentence = "  Please contact the manufacturer's technical support for help.";

// The upload's model table: the boot loader's model code, the block and image size, and whether the
// unit is reset after the upload (else the program waits for it to come back).
struct FirmwareUploadModel {
  uint8_t bootCode = 0;
  uint32_t blockSize = 64;
  uint32_t imageSize = 8192;
  bool reset = true;
};
FirmwareUploadModel UploadModelOf(int model);

}  // namespace lwb
