/*
 * Reads and writes the unit records field by field in a fixed order and with fixed widths. Nothing
 * in the file marks where one field ends, so each Read must list exactly the same fields, in the
 * same order and widths, as its Write. Any change to one must be made to both, and to kSize.
 */
#include "study/DeviceRecords.h"

namespace lwb {

// Five bytes plus a two-byte year give the 7 bytes of kSize.
void DEVICE_DATE_DATA::Read(platform::ByteReader& r) {
  Second = r.u8();
  Minute = r.u8();
  Hour = r.u8();
  Day = r.u8();
  Month = r.u8();
  Year = r.u16();
}

void DEVICE_DATE_DATA::Write(platform::ByteWriter& w) const {
  w.u8(Second);
  w.u8(Minute);
  w.u8(Hour);
  w.u8(Day);
  w.u8(Month);
  w.u16(Year);
}

void DEVICE_HEADER_DATA::Read(platform::ByteReader& r) {
  ModelNumber = r.i32();
  FirmwareVersion = r.u32();
  FirmwareLetter = r.u32();
  DeviceFamily = r.i32();
  // The field sizes include the terminator: 4*4 + 11 + 33 = 60 bytes, matching kSize.
  r.bytes(SerialNumber, sizeof SerialNumber);
  r.bytes(UnitId, sizeof UnitId);
  // The texts are NUL-terminated inside their fields whatever a file holds.
  SerialNumber[sizeof SerialNumber - 1] = 0;
  UnitId[sizeof UnitId - 1] = 0;
}

void DEVICE_HEADER_DATA::Write(platform::ByteWriter& w) const {
  w.i32(ModelNumber);
  w.u32(FirmwareVersion);
  w.u32(FirmwareLetter);
  w.i32(DeviceFamily);
  w.bytes(SerialNumber, sizeof SerialNumber);
  w.bytes(UnitId, sizeof UnitId);
}

// Traced: 2+8+4+4+2+1+1+4, then ten u16 (20), then 1+1, a 7-byte date, 1, another 7-byte date and
// the 7-byte trailer. The total is 70, matching kSize.
void DEVICE_STATUS_DATA::Read(platform::ByteReader& r) {
  Reserved = r.u16();
  ReadTime = r.f64();
  r.bytes(SerialExtra, sizeof SerialExtra);
  FValue = r.i32();
  RValue = r.i16();
  ChannelCount = r.u8();
  UnitDwell = r.u8();
  MemoryType = r.u32();
  FlashPageSize = r.u16();
  FlashPageCount = r.u16();
  FlashPagesUsed = r.u16();
  FlashPartialBytes = r.u16();
  NandPageSize = r.u16();
  NandPagesPerBlock = r.u16();
  NandBlocks = r.u16();
  NandPagesUsedInLastBlock = r.u16();
  NandBlocksUsed = r.u16();
  NandPartialBytes = r.u16();
  ClockValid = r.u8();
  ClockFirstByte = r.u8();
  // The nested dates are read in place, 7 bytes each, and keep whatever values the file holds.
  Clock.Read(r);
  StudyStartValid = r.u8();
  StudyStart.Read(r);
  r.bytes(Trailer, sizeof Trailer);
}

void DEVICE_STATUS_DATA::Write(platform::ByteWriter& w) const {
  w.u16(Reserved);
  w.f64(ReadTime);
  w.bytes(SerialExtra, sizeof SerialExtra);
  w.i32(FValue);
  w.i16(RValue);
  w.u8(ChannelCount);
  w.u8(UnitDwell);
  w.u32(MemoryType);
  w.u16(FlashPageSize);
  w.u16(FlashPageCount);
  w.u16(FlashPagesUsed);
  w.u16(FlashPartialBytes);
  w.u16(NandPageSize);
  w.u16(NandPagesPerBlock);
  w.u16(NandBlocks);
  w.u16(NandPagesUsedInLastBlock);
  w.u16(NandBlocksUsed);
  w.u16(NandPartialBytes);
  w.u8(ClockValid);
  w.u8(ClockFirstByte);
  Clock.Write(w);
  w.u8(StudyStartValid);
  StudyStart.Write(w);
  w.bytes(Trailer, sizeof Trailer);
}

}  // namespace lwb
