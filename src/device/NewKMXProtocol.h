// The newer counters' protocol. A request is one frame:
//   00 00, start byte (']' or '@'), command letter, length (one byte below 255, else FF and 16 bits),
//   payload, 16-bit sum of the letter, the length bytes and the payload;
// every reply starts with a status byte (ACK, NAK, CAN, ESC); after ACK follow the length, the payload
// and the 16-bit sum of the length bytes and the payload. Numbers are little-endian.
#pragma once

#include <optional>
#include <vector>

#include "device/CommProtocol.h"

namespace lwb {

class NewKMXProtocol : public CommProtocol {
 public:
  static constexpr uint64_t kPingIntervalMs = 100;
  static constexpr int kLivePollsPerSecond = 33;
  static constexpr size_t kPasswordLength = 12;
  static constexpr int kPatternEntries = 16;
  static constexpr int kVehicleEntries = 40;

  explicit NewKMXProtocol(platform::Clock& clock = platform::SystemClock());

  // The bytes of a request frame.
  static std::vector<uint8_t> BuildFrame(uint8_t start, uint8_t letter, const uint8_t* payload,
                                         size_t length);
  // Sends one request and receives its reply (kept in ReplyPayload()); a ProtocolStatus.
  int Transact(uint8_t start, uint8_t letter, const uint8_t* payload, size_t length);
  const std::vector<uint8_t>& ReplyPayload() const { return reply_; }

  int WriteEepromByte(uint16_t address, uint8_t value) override;
  int ReadEepromByte(uint16_t address, uint8_t* value) override;
  int SetBaudRate(int32_t rate) override;
  int WakeUp() override;
  int WakeUpAfterUpdate() override;
  int ReadDeviceInfo() override;
  int ReadStatus() override;
  int Ping() override;
  int ReadUnitId() override;
  int WriteUnitId() override;
  int WriteDwell() override;
  int ReadSerialNumber() override;
  int ReservedOperation() override;
  int ReadValueF() override;
  int ReadMemoryInfo() override;
  int ReadFirmwareChecksum(uint16_t length) override;
  int ResetUnit() override;
  int StartLiveView() override;
  int ReadLiveCounters() override;
  int EnterBootloader() override;
  int ReadTables() override;
  int WriteTables() override;
  int ReadNandPage(uint16_t page, uint16_t block, uint8_t* destination) override;
  int ReadFlashPage(uint16_t page, uint8_t* destination) override;
  int WriteValueR() override;
  int ReadValueR() override;
  int ReadLockState(bool* locked) override;
  int CheckPassword(uint8_t level, std::string_view password) override;
  int SetPassword(uint8_t level, std::string_view password) override;
  int ReadPasswordsEnabled(bool* enabled) override;

  int ReadDeviceId();
  int ReadDwell();
  int ReadRawVoltage();
  int ReadVoltage();
  int ReadPatternEntry(int entry);
  int WritePatternEntry(int entry);
  int ReadVehicleEntry(int entry);
  int WriteVehicleEntry(int entry);

  // Rate code of the ]b request: 0 = 115200, 1 = 230400, 2 = 460800, 3 = 921600; any other rate 0.
  static uint8_t RateCode(int32_t rate);

 private:
  int ReceiveReply();
  // Exchanges a request whose reply is a 1- to 4-byte little-endian number.
  int ReadNumber(uint8_t start, uint8_t letter, const uint8_t* payload, size_t length, uint32_t* value);
  int ReadSelector(uint8_t selector, bool* flag);
  int PasswordRequest(uint8_t letter, uint8_t level, std::string_view password);

  std::vector<uint8_t> reply_;
  std::optional<uint64_t> lastPing_;      // last successful ping or boot-loader entry
  std::optional<uint64_t> lastLivePoll_;  // last successful live-counter poll
};

}  // namespace lwb
