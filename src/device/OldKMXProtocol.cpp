/*
 * Implements the older units' protocol: a '>' byte, a command letter and up to seven argument
 * bytes, answered by a single ACK byte, a bare data byte or a fixed-size block closed by a 16-bit
 * sum. The unit ID and serial number are read from the unit's EEPROM one byte at a time, with
 * retries, through ReadEepromBytes. ReadDeviceInfo must come first: its ReadStatusBlock call sets
 * the model, clock, study start and flash geometry in unit_, and ReadFlashPage relies on the
 * FlashPageSize stored there. Operations these units lack return kStatusOk without traffic, or
 * kStatusNotSupported.
 */
#include "device/OldKMXProtocol.h"

#include <cstring>
#include <vector>

#include "study/DeviceData.h"

namespace lwb {

namespace {

// Wait passed to Collect for the status block and for flash pages.
constexpr uint64_t kBlockWaitMs = 100;
// Time ReadLiveCounters spends looking for a complete line.
constexpr uint64_t kLiveWaitMs = 1000;
// Attempts per EEPROM byte in ReadEepromBytes and WriteUnitId.
constexpr int kEepromTries = 4;
// 16 identity characters followed by 7 firmware characters.
constexpr int kIdentitySize = 23;

uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Six characters as a decimal counter; 0 when they are not a number.
uint16_t CounterText(const uint8_t* p) {
  int i = 0;
  while (i < 6 && p[i] == ' ') ++i;
  if (i == 6) return 0;
  unsigned value = 0;
  for (; i < 6; ++i) {
    if (p[i] < '0' || p[i] > '9') return 0;
    value = value * 10 + (p[i] - '0');
  }
  return static_cast<uint16_t>(value);
}

}  // namespace

OldKMXProtocol::OldKMXProtocol(platform::Clock& clock) : CommProtocol(kProtocolOld, clock) {}

// Size of the model-specific part that follows the 23 identity bytes; the block then ends in a
// 2-byte sum, so model 2 sends 23+67+2 = 92 bytes. A size of 0 means nothing more is read and no
// sum is checked.
int OldKMXProtocol::ModelPartSize(int model) {
  switch (model) {
    case 1:
      return 60;
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
      return 67;
    case 6:
    case 7:
      return 2;
    default:
      return 0;
  }
}

int OldKMXProtocol::SendCommand(char letter, const uint8_t* args, size_t count) {
  // The frame holds 9 bytes, so count must not exceed 7; only 2 + count bytes are sent.
  uint8_t frame[9] = {'>', static_cast<uint8_t>(letter)};
  if (count > 0) std::memcpy(frame + 2, args, count);
  return Send(frame, 2 + count) ? kStatusOk : kStatusShortWrite;
}

int OldKMXProtocol::AckReply() {
  uint8_t reply = 0;
  if (Receive(&reply, 1) != 1) return kStatusNoReply;
  // Any byte other than ACK is kStatusUnexpected.
  return reply == kAck ? kStatusOk : kStatusUnexpected;
}

int OldKMXProtocol::WriteEepromByte(uint16_t address, uint8_t value) {
  const uint8_t args[3] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), value};
  if (int s = SendCommand('E', args, 3)) return s;
  return AckReply();
}

// The reply is the value itself, with no ACK before it.
int OldKMXProtocol::ReadEepromByte(uint16_t address, uint8_t* value) {
  if (value != nullptr) *value = 0;
  const uint8_t args[2] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)};
  if (int s = SendCommand('G', args, 2)) return s;
  uint8_t reply = 0;
  if (Receive(&reply, 1) != 1) return kStatusNoReply;
  if (value != nullptr) *value = reply;
  return kStatusOk;
}

// out must hold count bytes and is written only if every byte succeeds; a byte still failing after
// kEepromTries attempts stops the read with its status.
int OldKMXProtocol::ReadEepromBytes(uint16_t first, int count, uint8_t* out) {
  Purge();
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    int status = kStatusOk;
    for (int attempt = 0; attempt < kEepromTries; ++attempt) {
      // Purges before each retry so that a late answer to a failed attempt is not read as the next
      // answer.
      if (attempt > 0) Purge();
      status = ReadEepromByte(static_cast<uint16_t>(first + i), &bytes[static_cast<size_t>(i)]);
      if (status == kStatusOk) break;
    }
    if (status != kStatusOk) return status;
    // Unprogrammed 0xFF bytes are stored as 0, which ends the text for the strnlen calls of the
    // callers.
    if (bytes[static_cast<size_t>(i)] == 0xFF) bytes[static_cast<size_t>(i)] = 0;  // unprogrammed
  }
  std::memcpy(out, bytes.data(), bytes.size());
  return kStatusOk;
}

// The rate is ignored and nothing is sent.
int OldKMXProtocol::SetBaudRate(int32_t) {
  return kStatusOk;
}

int OldKMXProtocol::WakeUp() {
  const uint8_t start[2] = {'>', '>'};
  if (!Send(start, 2)) return kStatusShortWrite;
  std::vector<uint8_t> burst(kWakeUpBytes, '>');
  return Send(burst.data(), burst.size()) ? kStatusOk : kStatusShortWrite;
}

int OldKMXProtocol::WakeUpAfterUpdate() {
  return WakeUp();
}

int OldKMXProtocol::ReadStatusBlock() {
  Purge();
  if (int s = SendCommand('S', nullptr, 0)) return s;
  uint8_t block[25 + 67] = {};
  // Reads the identity first, since the model it names fixes how many more bytes follow.
  size_t got = Collect(block, 0, kIdentitySize, clock_.Milliseconds(), kBlockWaitMs);
  if (got < kIdentitySize) return kStatusShortReply;

  char id[17] = {};
  std::memcpy(id, block, 16);
  char firmware[8] = {};
  std::memcpy(firmware, block + 16, 7);
  unit_->SetModelFromId(id);
  unit_->SetFirmwareVersion(firmware);
  const int model = unit_->Header.ModelNumber;
  const int n = ModelPartSize(model);
  DEVICE_STATUS_DATA& st = unit_->Status;

  if (n > 0) {
    const size_t total = static_cast<size_t>(25 + n);
    // got is passed back in, so the model part is gathered after the identity bytes already in the
    // block.
    got = Collect(block, got, total, clock_.Milliseconds(), kBlockWaitMs);
    if (got < total) return kStatusShortReply;
    uint16_t sum = 0;
    // The sum covers the identity and the model part; for model 2 bytes 0 to 89 are added and
    // compared with the little-endian pair at 90.
    for (int i = 0; i < 23 + n; ++i) sum = static_cast<uint16_t>(sum + block[i]);
    if (sum != Le16(block + 23 + n)) return kStatusChecksum;
  }

  if ((model >= 1 && model <= 5) || model == 8) {
    st.ClockValid = 1;
    st.StudyStartValid = 1;
    // Model 1 takes its variant from byte 23 only from firmware 300004 on; below that it is 14.
    if (model == 1) unit_->ModelVariant = unit_->Header.FirmwareVersion >= 300004 ? block[23] : 14;
    const uint8_t* c = block + 65;
    st.ClockFirstByte = c[0];
    st.Clock = DEVICE_DATE_DATA{};
    st.Clock.Second = c[1];
    st.Clock.Minute = c[2];
    st.Clock.Hour = c[3];
    st.Clock.Day = c[4];
    st.Clock.Month = c[5];
    // The year is one byte counted from 2000, matching the two-digit year sent by ResetUnit.
    st.Clock.Year = static_cast<uint16_t>(c[6] + 2000);
    const uint8_t* s = block + 72;
    st.StudyStart = DEVICE_DATE_DATA{};
    st.StudyStart.Second = s[0];
    st.StudyStart.Minute = s[1];
    st.StudyStart.Hour = s[2];
    st.StudyStart.Day = s[3];
    st.StudyStart.Month = s[4];
    st.StudyStart.Year = static_cast<uint16_t>(s[5] + 2000);
    st.MemoryType = DEVICE_STATUS_DATA::kMemoryFlash;
    st.FlashPagesUsed = Le16(block + 78);
    st.FlashPartialBytes = Le16(block + 80);
    // 2048 pages of 264 bytes is kept for model 1 and for any code other than 4, 8 or 16. Model 4
    // at firmware 200000 is treated as code 8.
    uint16_t pages = 2048, pageSize = 264;
    if (model != 1) {
      int code = block[82];
      if (model == 4 && unit_->Header.FirmwareVersion == 200000) code = 8;
      if (code == 4)
        pages = 4096, pageSize = 528;
      else if (code == 8)
        pages = 8192, pageSize = 528;
      else if (code == 16)
        pages = 8192, pageSize = 1056;
      std::memcpy(st.Trailer, block + 83, sizeof st.Trailer);
    }
    st.FlashPageCount = pages;
    st.FlashPageSize = pageSize;
  } else if (model == 6 || model == 7) {
    st.ClockValid = 0;
    st.StudyStartValid = 0;
    st.MemoryType = DEVICE_STATUS_DATA::kMemoryNone;
  }
  // Set for every model, including models with no clock data.
  st.ReadTime = PcTimeNow(clock_).DateTime();
  return kStatusOk;
}

int OldKMXProtocol::ReadDeviceInfo() {
  if (unit_ == nullptr) return kStatusBadArgument;
  Purge();
  if (int s = ReadStatusBlock()) return s;
  unit_->Status.ChannelCount = unit_->Header.ModelNumber == 5 ? 4 : 2;
  if (ReadSerialNumber() != kStatusOk) return 4;
  if (ReadUnitId() != kStatusOk) return 5;
  return kStatusOk;
}

int OldKMXProtocol::ReadStatus() {
  if (unit_ == nullptr) return kStatusBadArgument;
  // For model 4 one EEPROM byte is read, but its value and status are discarded; the call returns
  // kStatusOk whatever happens.
  if (unit_->Header.ModelNumber == 4) {
    uint8_t unused = 0;
    ReadEepromByte(kModel4StatusAddress, &unused);
  }
  unit_->PasswordsEnabled = 0;
  return kStatusOk;
}

int OldKMXProtocol::Ping() {
  // Unlike the newer protocol there is no throttle: each call sends 'C' and waits for ACK.
  Purge();
  if (int s = SendCommand('C', nullptr, 0)) return s;
  return AckReply();
}

int OldKMXProtocol::ReadUnitId() {
  if (unit_ == nullptr) return kStatusBadArgument;
  uint8_t text[33] = {};
  if (int s = ReadEepromBytes(kUnitIdAddress, 32, text)) return s;
  std::memset(unit_->Header.UnitId, 0, sizeof unit_->Header.UnitId);
  // strnlen stops at the first zero, including a 0xFF byte already turned into 0, so only the text
  // before it is kept.
  std::memcpy(unit_->Header.UnitId, text, strnlen(reinterpret_cast<const char*>(text), 32));
  return kStatusOk;
}

int OldKMXProtocol::ReadSerialNumber() {
  if (unit_ == nullptr) return kStatusBadArgument;
  uint8_t text[11] = {};
  if (int s = ReadEepromBytes(kSerialAddress, 10, text)) return s;
  std::memset(unit_->Header.SerialNumber, 0, sizeof unit_->Header.SerialNumber);
  std::memcpy(unit_->Header.SerialNumber, text, strnlen(reinterpret_cast<const char*>(text), 10));
  return kStatusOk;
}

int OldKMXProtocol::WriteUnitId() {
  if (config_ == nullptr) return kStatusBadArgument;
  uint8_t text[32] = {};
  std::memcpy(text, config_->Header.UnitId, strnlen(config_->Header.UnitId, 32));
  Purge();
  // All 32 bytes are written, padding zeros included, each with up to kEepromTries attempts; a
  // failure stops with the earlier bytes already written.
  for (int i = 0; i < 32; ++i) {
    int status = kStatusOk;
    for (int attempt = 0; attempt < kEepromTries; ++attempt) {
      if (attempt > 0) Purge();
      status = WriteEepromByte(static_cast<uint16_t>(kUnitIdAddress + i), text[i]);
      if (status == kStatusOk) break;
    }
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

int OldKMXProtocol::ResetUnit() {
  PcTime now = PcTimeNow(clock_);
  // The year goes as two digits (year % 100); ReadStatusBlock adds 2000 back.
  const uint8_t args[7] = {static_cast<uint8_t>(now.milliseconds & 0xFF),
                           static_cast<uint8_t>(now.local.tm_sec),
                           static_cast<uint8_t>(now.local.tm_min),
                           static_cast<uint8_t>(now.local.tm_hour),
                           static_cast<uint8_t>(now.local.tm_mday),
                           static_cast<uint8_t>(now.local.tm_mon + 1),
                           static_cast<uint8_t>((now.local.tm_year + 1900) % 100)};
  if (int s = SendCommand('D', args, 7)) return s;
  return AckReply();
}

int OldKMXProtocol::StartLiveView() {
  Purge();
  if (int s = SendCommand('T', nullptr, 0)) return s;
  return AckReply();
}

int OldKMXProtocol::ReadLiveCounters() {
  if (unit_ == nullptr) return kStatusBadArgument;
  const int model = unit_->Header.ModelNumber;
  // Only models 2 and 4 stream counters; other models return kStatusOk with LiveCounters
  // untouched.
  if (model != 2 && model != 4) return kStatusOk;
  const uint64_t start = clock_.Milliseconds();
  uint8_t line[32] = {};
  size_t length = 0;
  int total = 0;
  bool complete = false;
  // Reads at most 30 bytes or for kLiveWaitMs, whichever ends first; a missed byte does not count
  // toward the 30.
  while (total < 30 && clock_.Milliseconds() - start < kLiveWaitMs) {
    uint8_t b = 0;
    if (Receive(&b, 1) != 1) continue;
    ++total;
    line[length++] = b;
    if (b == '\n') {
      // A valid line is 16 bytes including the newline, with six-character counters at offsets 0
      // and 8.
      if (length == 16) {
        complete = true;
        break;
      }
      length = 0;  // a line of another length is dropped
    }
  }
  if (!complete) return kStatusUnexpected;
  unit_->LiveCounters[0] = CounterText(line);
  unit_->LiveCounters[1] = CounterText(line + 8);
  return kStatusOk;
}

int OldKMXProtocol::EnterBootloader() {
  Purge();
  // No reply is awaited after 'B'.
  return SendCommand('B', nullptr, 0);
}

int OldKMXProtocol::ReadFlashPage(uint16_t page, uint8_t* destination) {
  if (unit_ == nullptr) return kStatusBadArgument;
  const uint8_t args[2] = {static_cast<uint8_t>(page), static_cast<uint8_t>(page >> 8)};
  // Whatever waits on the line belongs to an earlier request, never to this page.
  BeforePageRequest();
  Purge();
  if (int s = SendCommand('R', args, 2)) return s;
  const size_t pageSize = unit_->Status.FlashPageSize;
  // The reply is FlashPageSize data bytes plus a 2-byte sum, so ReadStatusBlock must have set the
  // page size first.
  std::vector<uint8_t> buffer(pageSize + 2);
  if (Collect(buffer.data(), 0, buffer.size(), clock_.Milliseconds(), kBlockWaitMs) < buffer.size())
    return AfterPageRequest(kStatusShortReply);
  uint16_t sum = 0;
  for (size_t i = 0; i < pageSize; ++i) sum = static_cast<uint16_t>(sum + buffer[i]);
  if (sum != Le16(buffer.data() + pageSize)) return AfterPageRequest(kStatusChecksum);
  if (destination != nullptr) std::memcpy(destination, buffer.data(), pageSize);
  return kStatusOk;
}

int OldKMXProtocol::ReadFirmwareChecksum(uint16_t) {
  if (unit_ == nullptr) return kStatusBadArgument;
  // The checksum is always reported as 0 and invalid, without traffic.
  unit_->Extra.Checksum = 0;
  unit_->Extra.ChecksumValid = 0;
  return kStatusOk;
}

// Old units take no dwell, reserved, F-value, memory-info or NAND requests: each returns kStatusOk
// and sends nothing.
int OldKMXProtocol::WriteDwell() {
  return kStatusOk;
}
int OldKMXProtocol::ReservedOperation() {
  return kStatusOk;
}
int OldKMXProtocol::ReadValueF() {
  return kStatusOk;
}
int OldKMXProtocol::ReadMemoryInfo() {
  return kStatusOk;
}
int OldKMXProtocol::ReadNandPage(uint16_t, uint16_t, uint8_t*) {
  return kStatusOk;
}
// Tables, R value and passwords are refused with kStatusNotSupported, and nothing is sent.
int OldKMXProtocol::ReadTables() {
  return kStatusNotSupported;
}
int OldKMXProtocol::WriteTables() {
  return kStatusNotSupported;
}
int OldKMXProtocol::WriteValueR() {
  return kStatusNotSupported;
}
int OldKMXProtocol::ReadValueR() {
  return kStatusNotSupported;
}
int OldKMXProtocol::CheckPassword(uint8_t, std::string_view) {
  return kStatusNotSupported;
}
int OldKMXProtocol::SetPassword(uint8_t, std::string_view) {
  return kStatusNotSupported;
}

int OldKMXProtocol::ReadLockState(bool* locked) {
  // Outputs are cleared to false before kStatusNotSupported is returned, so callers that ignore
  // the status read false.
  if (locked != nullptr) *locked = false;
  return kStatusNotSupported;
}

int OldKMXProtocol::ReadPasswordsEnabled(bool* enabled) {
  if (enabled != nullptr) *enabled = false;
  return kStatusNotSupported;
}

}  // namespace lwb
