/*
 * Copies the two password texts of the request block in and out under its text lock, and clears
 * the whole block. Each stored text is cut to fit with a terminating NUL, and each read stops at
 * the first NUL or at the end of the array.
 */
#include "device/CommandBlock.h"

#include <algorithm>
#include <cstring>

namespace lwb {

namespace {

// Zero-fills and then copies at most 19 bytes, so the text stays NUL-terminated; a 25-character
// text keeps its first 19.
void CopyText(char (&to)[COMMAND_BLOCK::kPasswordSize], std::string_view text) {
  std::memset(to, 0, sizeof to);
  const size_t n = std::min(text.size(), sizeof to - 1);
  std::memcpy(to, text.data(), n);
}

// `strnlen` is bounded by the array, so the read stops even when the array holds no NUL.
std::string ReadText(const char (&from)[COMMAND_BLOCK::kPasswordSize]) {
  return std::string(from, strnlen(from, sizeof from));
}

}  // namespace

void COMMAND_BLOCK::SetPassword(std::string_view text) {
  std::lock_guard<std::mutex> lock(textLock_);
  CopyText(password_, text);
}

std::string COMMAND_BLOCK::Password() const {
  std::lock_guard<std::mutex> lock(textLock_);
  return ReadText(password_);
}

void COMMAND_BLOCK::SetSavedPassword(std::string_view text) {
  std::lock_guard<std::mutex> lock(textLock_);
  CopyText(savedPassword_, text);
}

std::string COMMAND_BLOCK::SavedPassword() const {
  std::lock_guard<std::mutex> lock(textLock_);
  return ReadText(savedPassword_);
}

// The texts are cleared under the lock first, so that a request seen as cleared never comes with
// an old password.
void COMMAND_BLOCK::Zero() {
  {
    std::lock_guard<std::mutex> lock(textLock_);
    std::memset(password_, 0, sizeof password_);
    std::memset(savedPassword_, 0, sizeof savedPassword_);
  }
  // Any request byte added to the block must be added to this list as well, or `Zero` leaves it
  // set.
  for (RequestByte* b : {&resetUnit, &writeUnitId, &writeDwells, &downloadData, &showLive, &updateFirmware,
                         &abortDownload, &readTables, &writeTables, &readDeviceInfo, &refreshDeviceInfo,
                         &liveActive, &liveFailed, &checkWorkingPassword, &checkAdminPassword,
                         &setWorkingPassword, &setAdminPassword, &savedPasswordValid})
    b->store(0, std::memory_order_release);
}

}  // namespace lwb
