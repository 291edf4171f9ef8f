// The two long steps of the communication thread: the memory download and the firmware upload.
#include <cstring>
#include <string>
#include <vector>

#include "device/CommThread.h"
#include "device/HexFile.h"
#include "device/LWBBase.h"
#include "device/TransferChecks.h"

namespace lwb {

namespace {

// Tries for one page, for the partial buffer, and the cap on repeats after automatic
// authentication in `unlocked`.
constexpr int kPageTries = 5;
constexpr int kRateTries = 5;
constexpr uint32_t kBaseRate = 115200;
// Bytes of the buffer that receives the partial page; the tail copied from it is
// `geometry.partialBytes` long.
constexpr size_t kPartialBufferSize = 65536;

std::string RateMessage(uint32_t rate) {
  return "Download Baud rate: " + std::to_string(rate);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Memory download

int TCommThread::DownloadMemory() {
  // Progress counters start at zero, so the first progress event of this download shows block 0,
  // page 0, try 0.
  block = 0;
  page = 0;
  retry = 0;
  // No detected protocol: -1 is returned before any event is raised.
  if (currentProtocol_ == nullptr) return -1;
  CommProtocol& p = *currentProtocol_;
  // Only the new protocol is switched to a faster rate.
  const bool newer = p.ProtocolIdValue() == kProtocolNew;
  // Checked before each page try and between pages: termination, or the main thread raising
  // `abortDownload` without waiting.
  auto aborted = [&] { return Terminated() || (block_ != nullptr && IsRaised(block_->abortDownload)); };
  // A locked unit answers 121: with the saved password accepted the same exchange is repeated, and
  // that does not count as a try.
  auto unlocked = [&](auto exchange) {
    int s = exchange();
    // Stops early when authentication fails or the download is aborted; at most five repeats, so a
    // unit that stays locked returns its last status.
    for (int i = 0; i < kPageTries && s == kStatusLocked && !aborted() && TryAutoAuthentication(s); ++i)
      s = exchange();
    return s;
  };

  // `ReadUnitInfo` overwrites the status, so the dwell is restored after every re-read.
  const uint8_t savedDwell = unitStudy_.Status.UnitDwell;
  uint32_t rate = kBaseRate;
  // Asks the unit for a rate up to five times and sets the port to it whatever the unit answered.
  auto switchRate = [&](uint32_t to) {
    int s = -1;
    // Stops at the first 0; `s` keeps the last status, which is what the caller sees as the unit's
    // answer.
    for (int i = 0; i < kRateTries && s != 0; ++i) s = p.SetBaudRate(static_cast<int32_t>(to));
    SetPortRate(to);
    rate = to;
    return s;
  };
  // At 115200 nothing is sent and 0 is returned.
  auto switchBack = [&] { return rate != kBaseRate ? switchRate(kBaseRate) : 0; };
  // Every failure: the unit and the port back at 115200, no memory kept, the error event.
  auto fail = [&](const std::string& text, int code) {
    switchBack();
    unitStudy_.FreeRawMemory();
    statusText = text;
    SyncDownloadError();
    return code;
  };

  // Example: `fastestRate_` 460800 sends the unit and the port to 460800, and the message below
  // reports that rate; 0 or 115200 leaves both as they are.
  if (newer && fastestRate_ != 0 && fastestRate_ != kBaseRate) switchRate(fastestRate_);
  statusText = RateMessage(rate);
  SyncStatusMessage();
  SyncDownloadStarted();

  // A failure at the fast rate gets one more try at 115200 (code 9 when that fails too); a failure
  // at 115200 ends at once with code 10.
  if (ReadUnitInfo() != 0) {
    if (rate == kBaseRate) return fail("Error reading device info!", 10);
    switchRate(kBaseRate);
    statusText = RateMessage(rate);
    SyncStatusMessage();
    if (ReadUnitInfo() != 0) return fail("Error reading device info!", 9);
  }
  unitStudy_.Status.UnitDwell = savedDwell;

  DEVICE_STATUS_DATA& st = unitStudy_.Status;
  const bool flash = st.MemoryType == DEVICE_STATUS_DATA::kMemoryFlash;
  const bool nand = st.MemoryType == DEVICE_STATUS_DATA::kMemoryNand;
  // What the unit reports sizes the memory: it is checked before anything is read or allocated.
  DownloadGeometry geometry = CheckDownloadGeometry(st, newer);
  // A geometry the check refuses ends the download with the check's own text and code.
  if (geometry.result != 0) return fail(geometry.errorText, geometry.result);

  int failed = 0;
  // Any other memory type reads nothing: raw memory is freed and the download still completes with
  // 0.
  if (flash || nand) {
    std::vector<uint8_t> partial(kPartialBufferSize, 0);
    auto readPartial = [&] {
      for (int i = 0; i < kPageTries; ++i) {
        // The partial buffer is fetched with the page (and, for NAND, the block) number
        // `kPartialBuffer`.
        const int s = unlocked([&] {
          return flash ? p.ReadFlashPage(CommProtocol::kPartialBuffer, partial.data())
                       : p.ReadNandPage(CommProtocol::kPartialBuffer, CommProtocol::kPartialBuffer,
                                        partial.data());
        });
        if (s == 0) return true;
      }
      return false;
    };
    if (geometry.partialBytes > 0) {
      // The partial buffer first; then the unit is asked again whether it recorded meanwhile.
      if (!readPartial()) return fail("Error reading data buffer!", 20);
      // Copy of the status before the re-read, to tell whether the unit recorded while the buffer
      // was read.
      const DEVICE_STATUS_DATA saved = st;
      if (ReadUnitInfo() != 0) return fail("Error re-reading device info!", 11);
      st.UnitDwell = savedDwell;
      const bool unchanged = flash ? st.FlashPagesUsed == saved.FlashPagesUsed
                                   : st.NandPagesUsedInLastBlock == saved.NandPagesUsedInLastBlock;
      // Nothing new was recorded: the sizes from before the re-read are put back, so the pages
      // read next match the partial buffer already held.
      if (unchanged) {
        st.FlashPageSize = saved.FlashPageSize;
        st.FlashPageCount = saved.FlashPageCount;
        st.FlashPagesUsed = saved.FlashPagesUsed;
        st.FlashPartialBytes = saved.FlashPartialBytes;
        st.NandPageSize = saved.NandPageSize;
        st.NandPagesPerBlock = saved.NandPagesPerBlock;
        st.NandBlocks = saved.NandBlocks;
        st.NandPagesUsedInLastBlock = saved.NandPagesUsedInLastBlock;
        st.NandBlocksUsed = saved.NandBlocksUsed;
        st.NandPartialBytes = saved.NandPartialBytes;
      } else {
        // The unit recorded meanwhile: the new status is checked and the partial buffer read again
        // to match it.
        geometry = CheckDownloadGeometry(st, newer);
        if (geometry.result != 0) return fail(geometry.errorText, geometry.result);
        if (geometry.partialBytes > 0 && !readPartial()) return fail("Error reading data buffer!", 20);
      }
      // The final geometry, from whichever status now stands, gives the length allocated and the
      // page size used below.
      geometry = CheckDownloadGeometry(st, newer);
      if (geometry.result != 0) return fail(geometry.errorText, geometry.result);
    }
    if (aborted()) return fail("Download aborted!", 200);

    uint8_t* memory = unitStudy_.AllocateRawMemory(static_cast<int32_t>(geometry.length));
    // Allocation failure skips `fail`: the rate is restored, an empty status message is sent, then
    // the error event, and -100 is returned.
    if (memory == nullptr) {
      switchBack();
      statusText.clear();
      SyncStatusMessage();
      statusText = "Memory allocation error!";
      SyncDownloadError();
      return -100;
    }

    const size_t pageSize = geometry.pageSize;
    // One page with up to five tries, each announced by the progress event; 0 or the last status.
    auto readPage = [&](size_t index, auto exchange) {
      int s = -1;
      for (retry = 0; retry < kPageTries && !aborted(); ++retry) {
        SyncDownloadProgress();
        s = unlocked([&] { return exchange(memory + index * pageSize); });
        if (s == 0) break;
      }
      return s;
    };
    if (flash) {
      // Flash pages 0 to `FlashPagesUsed` - 1 go to the same page index in memory.
      for (page = 0; page < st.FlashPagesUsed && !aborted(); ++page) {
        const int s = readPage(static_cast<size_t>(page),
                               [&](uint8_t* at) { return p.ReadFlashPage(static_cast<uint16_t>(page), at); });
        if (s != 0) {
          failed = s;
          break;
        }
      }
    } else {
      // Blocks 0 to `NandBlocksUsed` inclusive; the last one holds `NandPagesUsedInLastBlock`
      // pages. Example: 2 used blocks of 64 pages and 10 in the last: blocks 0 and 1 give 64 pages
      // each, and block 2, page 3 lands at index 2*64+3 = 131. `failed` stops the outer loop,
      // because the inner break leaves only the inner one.
      for (block = 0; block <= st.NandBlocksUsed && failed == 0 && !aborted(); ++block) {
        const int pages = block < st.NandBlocksUsed ? st.NandPagesPerBlock : st.NandPagesUsedInLastBlock;
        for (page = 0; page < pages && !aborted(); ++page) {
          const size_t index = size_t(block) * st.NandPagesPerBlock + size_t(page);
          const int s = readPage(index, [&](uint8_t* at) {
            return p.ReadNandPage(static_cast<uint16_t>(page), static_cast<uint16_t>(block), at);
          });
          if (s != 0) {
            failed = s;
            break;
          }
        }
      }
    }
    // An abort is reported before a page failure.
    if (aborted()) return fail("Download aborted!", 200);
    if (failed != 0) return fail("Error!", failed);
    // The partial bytes follow the full pages; example: 131 full pages of 2048 bytes put them at
    // offset 268288.
    if (geometry.partialBytes > 0)
      std::memcpy(memory + geometry.fullPages * pageSize, partial.data(), geometry.partialBytes);
  } else {
    unitStudy_.FreeRawMemory();
  }

  // A unit that stays at the fast rate after a complete download keeps its data: the port goes back
  // to 115200 all the same and the user and the log are told.
  const int back = switchBack();
  // An abort raised during the switch back still ends as an aborted download.
  if (aborted()) return fail("Download aborted!", 200);
  SyncDownloadComplete();
  statusText.clear();
  // A non-zero status means the unit refused to return to 115200; the port is at 115200 either
  // way.
  if (back != 0) {
    statusText = "Download complete, but the unit did not return to 115200 baud.";
    Log(statusText);
  }
  // Sent with an empty text, or with the warning when the unit stayed fast.
  SyncStatusMessage();
  return 0;
}

// ---------------------------------------------------------------------------------------------------
// Firmware upload

int TCommThread::UpdateFirmware() {
  if (currentProtocol_ == nullptr) return kUploadNoProtocol;
  CommProtocol& p = *currentProtocol_;
  // The model selects the upload table: image and block sizes, boot code and whether the unit is
  // reset afterwards.
  const int model = unitStudy_.Header.ModelNumber;
  const FirmwareUploadModel table = UploadModelOf(model);
  // Units flagged against updates are refused before any image is loaded.
  if (unitStudy_.NoFirmwareUpdates) return kUploadNotAllowed;
  auto message = [&](const std::string& text) {
    statusText = text;
    SyncFirmwareUpdateMessage();
  };

  HexFile image;
  const uint32_t version = unitStudy_.Header.FirmwareVersion;
  // For models 3 and 5 below that firmware version, only the built-in image is used and the
  // firmware list is not consulted.
  if (base_.preferences.LimitedReleaseFirmwareUpdates && (model == 3 || model == 5) && version < 200025) {
    // The limited-release image would be built in; the program carries none.
    if (image.LoadBuiltIn(model, table.imageSize, table.blockSize) != 0) {
      message("No firmware image is available for this unit, update aborted!");
      return kUploadNoBuiltInImage;
    }
  } else {
    const FirmwareData* entry = base_.firmwareList.FindNewest(unitStudy_.ModelName(), version);
    // No newer firmware listed: returns without a message.
    if (entry == nullptr) return kUploadNoFile;
    if (image.LoadFromFile(base_.firmwareList.FullPath(*entry), table.imageSize, table.blockSize) != 0) {
      message("Error: Firmware file could not be read, update aborted!");
      return kUploadFileUnreadable;
    }
  }
  // The boot loader takes 16-bit addresses and whole blocks inside the image: an image that does not
  // fit is refused before anything is sent.
  if (CheckUploadImage(image) != kUploadImageOk) {
    message("Error: Firmware file does not fit the unit, update aborted!");
    return kUploadImageUnfit;
  }

  // Totals are set before the started event, so the main thread sees the block and byte counts
  // with it.
  uploadProgress = UPLOAD_PROGRESS{};
  uploadProgress.blocks = image.BlocksUsed();
  uploadProgress.bytes = image.DataBytes();
  SyncFirmwareUpdateStarted();

  const std::vector<HexFile::Block>& blocks = image.Blocks();
  size_t index = 0;
  int attempts = 0;
  uint32_t retries = 0;
  bool inBootLoader = false;
  // `index` advances only when a block is written, so a failed block is sent again on the next
  // pass.
  while (uploadProgress.blocksDone < uploadProgress.blocks) {
    if (Terminated()) return kUploadTerminatedWriting;
    // `attempts` counts failed boot loader reads, pings, entries and checks since the boot loader
    // was last reached.
    if (attempts > kUploadAttempts) {
      message("Error: Device no longer connected, upgrade aborted!");
      return kUploadDeviceLost;
    }
    if (inBootLoader) {
      uint8_t info[4] = {};
      if (bootLoader_.ReadInfo(info) != 0) {
        ++attempts;
        continue;
      }
      // A table with boot code 0 never passes this test, so before each block such a unit is
      // pinged and sent into the boot loader again.
      inBootLoader = info[2] == kBootLoaderMark && table.bootCode != 0 && info[3] == table.bootCode;
    }
    if (!inBootLoader) {
      if (p.Ping() != 0 || p.EnterBootloader() != 0) {
        ++attempts;
        continue;
      }
      inBootLoader = true;
    }
    // Failed checks below add to `attempts` and carry over to the next pass when a later check
    // succeeds.
    attempts = 0;
    bool checked = false;
    for (int i = 0; i < kUploadChecks; ++i) {
      if (i > 0 && Terminated()) return kUploadTerminatedChecking;
      if (bootLoader_.Check() == 0) {
        checked = true;
        break;
      }
      ++attempts;
    }
    if (!checked) {
      message("Device not connected, update aborted!");
      return kUploadNoBootLoader;
    }
    const HexFile::Block& b = blocks[index];
    const int s = bootLoader_.WriteBlock(static_cast<uint16_t>(b.start), b.bytes.data(), b.bytes.size());
    if (s == 0) {
      // Progress counts the block's `fill`, not the size of the bytes sent.
      uploadProgress.bytesDone += b.fill;
      ++index;
      ++uploadProgress.blocksDone;
      retries = 0;
      uploadProgress.retries = 0;
      SyncFirmwareUpdateProgress();
    } else {
      // `retries` belongs to the current block and is cleared when a block is written.
      uploadProgress.retries = ++retries;
      SyncFirmwareUpdateProgress();
      if (retries >= kUploadBlockTries) {
        message("Fatal error: Writing block " + std::to_string(uploadProgress.blocksDone) +
                " failed! (error: " + std::to_string(s) + ")  Update aborted.");
        return kUploadBlockFailed;
      }
    }
  }

  bool ran = false;
  // Termination is checked only from the second try on.
  for (int i = 0; i < kUploadRunTries && !ran; ++i) {
    if (i > 0 && Terminated()) return kUploadTerminatedRunning;
    ran = bootLoader_.Run() == 0;
  }
  if (table.reset) {
    if (!ran) {
      message("Upgrade complete.  Unit needs to be reset before!");
      return kUploadNotRun;
    }
    bool answered = false;
    // Up to 10 cycles of 3 pings, with a wake-up between cycles for the old protocol; the reset is
    // tried even when no ping answered.
    for (int cycle = 0; cycle < 10 && !answered; ++cycle) {
      for (int i = 0; i < 3 && !answered; ++i) answered = p.Ping() == 0;
      if (!answered && p.ProtocolIdValue() == kProtocolOld) p.WakeUp();
    }
    bool reset = false;
    for (int i = 0; i < 10 && !reset; ++i) reset = p.ResetUnit() == 0;
    // The update is complete only when the unit was reset into its new firmware.
    if (!reset) {
      message("Upgrade complete.  Unit needs to be reset before!");
      return kUploadNotReset;
    }
    SyncFirmwareUpdateComplete();
    return 0;
  }
  // Units not reset afterwards: a failed `Run` is not treated as an error here; success depends on
  // pinging, with 10 cycles of 10 pings and a post-update wake-up between cycles.
  message("Attempting to re-establish communications after update...");
  bool answered = false;
  for (int cycle = 0; cycle < 10 && !answered; ++cycle) {
    for (int i = 0; i < 10 && !answered; ++i) answered = p.Ping() == 0;
    if (!answered) p.WakeUpAfterUpdate();
  }
  if (!answered) {
    message(std::string("Unable to communicate!") + kContactSentence);
    return kUploadNoReconnect;
  }
  SyncFirmwareUpdateComplete();
  return 0;
}

}  // namespace lwb
