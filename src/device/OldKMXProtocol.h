// The older counters' protocol: ">" and a letter, raw little-endian arguments; replies are one ACK
// byte, one data byte, a fixed block ending in a 16-bit sum, or a text line. Identity texts live in
// the unit's EEPROM and travel one byte at a time.
#pragma once

#include "device/CommProtocol.h"

namespace lwb {

class OldKMXProtocol : public CommProtocol {
 public:
  static constexpr uint16_t kSerialAddress = 0;   // 10 bytes
  static constexpr uint16_t kUnitIdAddress = 10;  // 32 bytes
  static constexpr uint16_t kModel4StatusAddress = 52;
  static constexpr int kWakeUpBytes = 1500;

  explicit OldKMXProtocol(platform::Clock& clock = platform::SystemClock());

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

  // Bytes of the status block after the identity part, by model number (60, 67, 2 or 0).
  static int ModelPartSize(int model);

 private:
  int ReadStatusBlock();
  // Reads `count` EEPROM bytes from `first` on, each retried up to four times; 0xFF reads as 0.
  int ReadEepromBytes(uint16_t first, int count, uint8_t* out);
  int SendCommand(char letter, const uint8_t* args, size_t count);
  int AckReply();
};

}  // namespace lwb
