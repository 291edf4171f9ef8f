// One way of talking to a counter over an open link: one operation per thing the program asks of a
// unit. Every operation is a blocking exchange that writes a request, reads and checks the reply,
// stores what it read into the unit study and returns a ProtocolStatus (or a step number where it
// says so). The older ASCII protocol and the newer framed protocol implement it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

#include "device/ProtocolStatus.h"
#include "device/Transport.h"
#include "platform/Clock.h"

namespace lwb {

class DeviceData;

// Protocol ids; also the index into the protocol names the connection log uses.
enum ProtocolId : uint32_t { kProtocolUnknown = 0, kProtocolNew = 1, kProtocolOld = 2 };
inline const char* ProtocolName(uint32_t id) {
  static const char* const kNames[] = {"Unknown", "KMv2", "KMv1"};
  return id < 3 ? kNames[id] : kNames[0];
}

// The computer's local time when a request is sent or a status is read.
struct PcTime {
  std::tm local{};          // whole seconds, local time
  int milliseconds = 0;     // 0 to 999
  double DateTime() const;  // days since 1899-12-30, the fraction the time of day
};
PcTime PcTimeNow(platform::Clock& clock);

class CommProtocol {
 public:
  // Partial-buffer request: page (and NAND block) number of the unit's not yet full page.
  static constexpr uint16_t kPartialBuffer = 0xFFFF;

  explicit CommProtocol(uint32_t protocolId, platform::Clock& clock);
  virtual ~CommProtocol() = default;
  CommProtocol(const CommProtocol&) = delete;
  CommProtocol& operator=(const CommProtocol&) = delete;

  // The study the read operations fill, the study whose values are written, and the open link.
  void Init(DeviceData* unitStudy, DeviceData* configStudy, Transport* port);
  // Drops whatever waits on the link in both directions.
  int Purge();

  uint32_t ProtocolIdValue() const { return protocolId_; }
  DeviceData* UnitStudy() const { return unit_; }
  DeviceData* ConfigStudy() const { return config_; }
  Transport* Port() const { return port_; }

  virtual int WriteEepromByte(uint16_t address, uint8_t value) = 0;
  virtual int ReadEepromByte(uint16_t address, uint8_t* value) = 0;
  virtual int SetBaudRate(int32_t rate) = 0;
  virtual int WakeUp() = 0;
  virtual int WakeUpAfterUpdate() = 0;
  // 0, or the step that failed (the older protocol returns its status-block status for step 1).
  virtual int ReadDeviceInfo() = 0;
  virtual int ReadStatus() = 0;
  virtual int Ping() = 0;
  virtual int ReadUnitId() = 0;
  virtual int WriteUnitId() = 0;
  virtual int WriteDwell() = 0;
  virtual int ReadSerialNumber() = 0;
  virtual int ReservedOperation() = 0;
  virtual int ReadValueF() = 0;
  virtual int ReadMemoryInfo() = 0;
  virtual int ReadFirmwareChecksum(uint16_t length) = 0;
  virtual int ResetUnit() = 0;
  virtual int StartLiveView() = 0;
  virtual int ReadLiveCounters() = 0;
  virtual int EnterBootloader() = 0;
  virtual int ReadTables() = 0;
  virtual int WriteTables() = 0;
  // `destination` may be null (exchange only); kPartialBuffer asks for the partial buffer.
  virtual int ReadNandPage(uint16_t page, uint16_t block, uint8_t* destination) = 0;
  virtual int ReadFlashPage(uint16_t page, uint8_t* destination) = 0;
  virtual int WriteValueR() = 0;
  virtual int ReadValueR() = 0;
  virtual int ReadLockState(bool* locked) = 0;
  // Level 0 is the working password, 1 the administrator's.
  virtual int CheckPassword(uint8_t level, std::string_view password) = 0;
  virtual int SetPassword(uint8_t level, std::string_view password) = 0;
  virtual int ReadPasswordsEnabled(bool* enabled) = 0;

 protected:
  // Writes all bytes or reports a short write.
  bool Send(const uint8_t* bytes, size_t count);
  size_t Receive(uint8_t* buffer, size_t count);
  // Reads into `buffer` from `have` on until `count` bytes are in or a read returns after `limitMs`
  // since `startMs`; returns the bytes in the buffer.
  size_t Collect(uint8_t* buffer, size_t have, size_t count, uint64_t startMs, uint64_t limitMs);

  // Page reads. A reply that comes late is still on its way when the next request goes out, and
  // nothing in a page reply says which request it answers. So after a page read that failed, the
  // next two page requests first read the line until it stays quiet (the late reply, and the
  // reply to a retry that the late one stood in for); stale input never becomes another page.
  static constexpr uint64_t kQuietMs = 300;
  static constexpr uint64_t kDrainLimitMs = 3000;
  void BeforePageRequest();
  int AfterPageRequest(int status);
  // Reads and drops input until none came for `quietMs` (at most `limitMs` in all); true when
  // anything was dropped.
  bool DrainUntilQuiet(uint64_t quietMs, uint64_t limitMs);

  platform::Clock& clock_;
  DeviceData* unit_ = nullptr;
  DeviceData* config_ = nullptr;
  Transport* port_ = nullptr;

 private:
  uint32_t protocolId_;
  int staleChecks_ = 0;  // page requests that still look for a late reply first
};

}  // namespace lwb
