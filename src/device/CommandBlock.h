// The request block shared by the main thread and the communication thread.
//
// The main thread asks for one piece of unit work by setting one request byte to 1 and waiting until
// the communication thread has cleared it again; the thread stores the request's result first and
// clears the byte after it (release), so a waiter that sees the byte cleared (acquire) also sees the
// result. Each request byte has one writer of 1 (the main thread) and one writer of 0 (the thread).
//
// The two password texts are the only fields that are not single bytes; they are copied in and out
// under a lock so that neither side can see half of an old and half of a new text.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace lwb {

using RequestByte = std::atomic<uint8_t>;

struct COMMAND_BLOCK {
  static constexpr size_t kPasswordSize = 20;  // at most 19 characters and a NUL

  RequestByte resetUnit{0};          // "Reset unit": clears the unit's memory
  RequestByte writeUnitId{0};        // write the unit ID of the configuration study
  RequestByte writeDwells{0};        // write the dwell of the configuration study
  RequestByte downloadData{0};       // download the unit's memory
  RequestByte showLive{0};           // start the live view
  RequestByte updateFirmware{0};     // upload new firmware
  RequestByte abortDownload{0};      // set without waiting to abort a running download
  RequestByte readTables{0};         // read the generator tables of the unit
  RequestByte writeTables{0};        // write the generator tables of the configuration study
  RequestByte readDeviceInfo{0};     // read the device information now and report the result
  RequestByte refreshDeviceInfo{0};  // read the device information again on the next cycle
  RequestByte liveActive{0};         // the live view runs (set by the thread, cleared by either side)
  RequestByte liveFailed{0};         // live polling failed; the thread holds until this is cleared
  RequestByte checkWorkingPassword{0};
  RequestByte checkAdminPassword{0};
  RequestByte setWorkingPassword{0};
  RequestByte setAdminPassword{0};
  RequestByte savedPasswordValid{0};  // the saved password may be used to authenticate automatically

  COMMAND_BLOCK() = default;
  COMMAND_BLOCK(const COMMAND_BLOCK&) = delete;
  COMMAND_BLOCK& operator=(const COMMAND_BLOCK&) = delete;

  // The text of the four password requests; cut to 19 bytes (Windows-1252).
  void SetPassword(std::string_view text);
  std::string Password() const;
  // The preferences' default unit password for automatic authentication; cut to 19 bytes.
  void SetSavedPassword(std::string_view text);
  std::string SavedPassword() const;

  // Every byte and both texts back to zero. Request bytes are cleared last, each with release order.
  void Zero();

 private:
  mutable std::mutex textLock_;
  char password_[kPasswordSize] = {};
  char savedPassword_[kPasswordSize] = {};
};

// Sets a request byte (main thread).
inline void RaiseRequest(RequestByte& byte) {
  byte.store(1, std::memory_order_release);
}
// Whether a request byte is set.
inline bool IsRaised(const RequestByte& byte) {
  return byte.load(std::memory_order_acquire) != 0;
}
// Stores a request's result, then clears its byte (communication thread).
inline void FinishRequest(RequestByte& byte, std::atomic<int32_t>& result, int32_t status) {
  result.store(status, std::memory_order_release);
  byte.store(0, std::memory_order_release);
}

}  // namespace lwb
