// What a counter reports about itself: identity (header), state when read (status block), the
// battery and checksum block of the newer protocol, and the unit's calendar date form. The header and
// the status block are stored byte for byte in the data file; Read/Write give that exact form.
#pragma once

#include <cstdint>

#include "platform/BinaryIO.h"

namespace lwb {

// A calendar date and time as a counter reports it: one byte each for second .. month, then a
// four-digit year (the protocols add 2000 to the unit's two-digit year).
struct DEVICE_DATE_DATA {
  static constexpr int kSize = 7;

  uint8_t Second = 0;
  uint8_t Minute = 0;
  uint8_t Hour = 0;
  uint8_t Day = 0;
  uint8_t Month = 0;
  uint16_t Year = 0;

  void Read(platform::ByteReader& r);
  void Write(platform::ByteWriter& w) const;
  bool operator==(const DEVICE_DATE_DATA&) const = default;
};

// Identity of a unit (60 bytes in the data file).
struct DEVICE_HEADER_DATA {
  static constexpr int kSize = 60;

  int32_t ModelNumber = 0;       // device model table; 0 when the ID text is unknown
  uint32_t FirmwareVersion = 0;  // major * 100000 + minor
  uint32_t FirmwareLetter = 0;   // character code of the letter after the minor version, 0 when none
  int32_t DeviceFamily = 0;      // 5, 4 or 3; 0 when the ID text is unknown
  char SerialNumber[11] = {};    // NUL-padded, 10 characters
  char UnitId[33] = {};          // NUL-padded, 32 characters

  void Read(platform::ByteReader& r);
  void Write(platform::ByteWriter& w) const;
};

// State of a unit when it was read (70 bytes in the data file).
struct DEVICE_STATUS_DATA {
  static constexpr int kSize = 70;
  enum MemoryTypes : uint32_t { kMemoryNone = 0, kMemoryFlash = 1, kMemoryNand = 2 };

  uint16_t Reserved = 0;
  double ReadTime = 0;          // computer time of the reading, days since 1899-12-30
  uint8_t SerialExtra[4] = {};  // carried after the serial number by the newer protocol
  int32_t FValue = 0;           // value of the newer protocol's ]F request, not interpreted
  int16_t RValue = 0;           // value of the newer protocol's ]R request, not interpreted
  uint8_t ChannelCount = 0;     // hose channels: 4 for the four-channel unit, else 2
  uint8_t UnitDwell = 0;        // the unit's own dwell in milliseconds, 0 when not read
  uint32_t MemoryType = kMemoryNone;
  // Flash geometry.
  uint16_t FlashPageSize = 0;
  uint16_t FlashPageCount = 0;
  uint16_t FlashPagesUsed = 0;
  uint16_t FlashPartialBytes = 0;
  // NAND geometry.
  uint16_t NandPageSize = 0;
  uint16_t NandPagesPerBlock = 0;
  uint16_t NandBlocks = 0;
  uint16_t NandPagesUsedInLastBlock = 0;
  uint16_t NandBlocksUsed = 0;
  uint16_t NandPartialBytes = 0;
  uint8_t ClockValid = 0;
  uint8_t ClockFirstByte = 0;  // first byte of the clock reading, not interpreted
  DEVICE_DATE_DATA Clock;      // the unit's clock when read
  uint8_t StudyStartValid = 0;
  DEVICE_DATE_DATA StudyStart;  // study start recorded by the unit
  uint8_t Trailer[7] = {};      // carried after the study start by the older protocol; kept as read

  void Read(platform::ByteReader& r);
  void Write(platform::ByteWriter& w) const;
};

// Firmware checksum and battery state reported by the newer protocol (not stored in files).
struct DEVICE_EXTRA_DATA {
  static constexpr int kSize = 14;

  uint8_t ChecksumValid = 0;
  uint32_t Checksum = 0;
  uint8_t VoltageValid = 0;
  uint32_t RawVoltage = 0;
  uint32_t BatteryVoltage = 0;  // hundredths of a volt
};

}  // namespace lwb
