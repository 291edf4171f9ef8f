/*
 * Implements the framed request and reply protocol of the newer units on top of CommProtocol's
 * Send, Receive and Purge. Every exchange goes through Transact. It purges the line, writes a
 * frame built by BuildFrame in four pieces, and hands over to ReceiveReply, which checks the
 * status byte and the checksum and leaves the payload in reply_. The readers then check the size
 * of reply_ and decode little-endian fields into unit_, while the writers take their values from
 * config_. ReadDeviceId sets the model and firmware version in unit_, and ReadStatus, ReadDwell,
 * ReadRawVoltage and ReadFirmwareChecksum choose their formats by those values, so it has to run
 * first.
 */
#include "device/NewKMXProtocol.h"

#include <algorithm>
#include <cstring>

#include "study/DeviceData.h"

namespace lwb {

namespace {

// Start byte for identity, EEPROM, serial, unit-ID, voltage and boot-loader requests; kStudy is
// used for status, dwell, live counters, tables, pages, selectors and passwords.
constexpr uint8_t kDevice = ']';
constexpr uint8_t kStudy = '@';
// Number of '>' bytes WakeUpAfterUpdate sends after its two-byte lead.
constexpr int kWakeUpBytes = 1500;

bool IsModel(const DeviceData& d, std::initializer_list<int> models) {
  for (int m : models)
    if (d.Header.ModelNumber == m) return true;
  return false;
}

// True only for model 3 at or above the given firmware version; for example, model 3 at 200010
// passes Model3From(d, 200009) but fails Model3From(d, 200015).
bool Model3From(const DeviceData& d, uint32_t version) {
  return d.Header.ModelNumber == 3 && d.Header.FirmwareVersion >= version;
}

// Low byte first: {0x34, 0x12} gives 0x1234.
uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

NewKMXProtocol::NewKMXProtocol(platform::Clock& clock) : CommProtocol(kProtocolNew, clock) {}

std::vector<uint8_t> NewKMXProtocol::BuildFrame(uint8_t start, uint8_t letter, const uint8_t* payload,
                                                size_t length) {
  std::vector<uint8_t> frame = {0x00, 0x00, start, letter};
  // Lengths 0 to 254 take one byte; 255 and up are marked by 0xFF and followed by the 16-bit
  // length, low byte first, so 300 becomes FF 2C 01.
  if (length < 0xFF) {
    frame.push_back(static_cast<uint8_t>(length));
  } else {
    frame.push_back(0xFF);
    frame.push_back(static_cast<uint8_t>(length & 0xFF));
    frame.push_back(static_cast<uint8_t>(length >> 8));
  }
  if (length > 0) frame.insert(frame.end(), payload, payload + length);
  uint16_t sum = 0;
  // The sum starts at index 3, which leaves out the two lead-in zeros and the start byte, and
  // wraps modulo 65536. For ']' 'e' with payload 10 00 7F it is 0x65+0x03+0x10+0x00+0x7F = 0xF7,
  // sent as F7 00.
  for (size_t i = 3; i < frame.size(); ++i) sum = static_cast<uint16_t>(sum + frame[i]);
  frame.push_back(static_cast<uint8_t>(sum & 0xFF));
  frame.push_back(static_cast<uint8_t>(sum >> 8));
  return frame;
}

// Returns kStatusOk or the first failing ProtocolStatus; on success reply_ holds the reply
// payload, possibly empty.
int NewKMXProtocol::Transact(uint8_t start, uint8_t letter, const uint8_t* payload, size_t length) {
  // Cleared first, so a request that fails before any payload arrives leaves reply_ empty; after a
  // checksum failure the received payload stays in reply_.
  reply_.clear();
  // The wide length field has only 16 bits, so a longer payload cannot be framed.
  if (length > 0xFFFF) return kStatusBadArgument;
  // Drops bytes left over from an earlier exchange, so the first byte read back is this request's
  // status byte.
  Purge();
  const std::vector<uint8_t> frame = BuildFrame(start, letter, payload, length);
  // Sent in the pieces the units have always seen: lead-in, header, payload, checksum.
  const size_t header = length < 0xFF ? 3 : 5;
  const uint8_t* p = frame.data();
  if (!Send(p, 2)) return kStatusShortWrite;
  if (!Send(p + 2, header)) return kStatusShortWrite;
  if (length > 0 && !Send(p + 2 + header, length)) return kStatusShortWrite;
  if (!Send(p + 2 + header + length, 2)) return kStatusShortWrite;
  return ReceiveReply();
}

// Reads the status byte, the length, the payload and the two sum bytes in that order, and stops at
// the first short read with kStatusShortReply.
int NewKMXProtocol::ReceiveReply() {
  uint8_t status = 0;
  if (Receive(&status, 1) != 1) return kStatusNoReply;
  // Only ACK goes on to read a payload; NAK, CAN and ESC each map to their own status, and any
  // other byte is kStatusUnexpected.
  switch (status) {
    case kAck:
      break;
    case kNak:
      return kStatusNak;
    case kCan:
      return kStatusCancelled;
    case kEsc:
      return kStatusLocked;
    default:
      return kStatusUnexpected;
  }
  uint8_t lengthByte = 0;
  if (Receive(&lengthByte, 1) != 1) return kStatusShortReply;
  // The reply sum covers the length bytes as well as the payload; for FF 2C 01 it starts at
  // 0xFF+0x2C+0x01 = 0x12C and the length is 300.
  uint16_t sum = lengthByte;
  size_t length = lengthByte;
  if (lengthByte == 0xFF) {
    uint8_t wide[2] = {};
    if (Receive(wide, 2) != 2) return kStatusShortReply;
    sum = static_cast<uint16_t>(sum + wide[0] + wide[1]);
    length = Le16(wide);
  }
  reply_.assign(length, 0);
  if (length > 0 && Receive(reply_.data(), length) != length) {
    reply_.clear();
    return kStatusShortReply;
  }
  for (uint8_t b : reply_) sum = static_cast<uint16_t>(sum + b);
  uint8_t check[2] = {};
  if (Receive(check, 2) != 2) return kStatusShortReply;
  // The two sum bytes arrive low byte first and must equal the 16-bit wrapped sum built above.
  if (Le16(check) != sum) return kStatusChecksum;
  return kStatusOk;
}

int NewKMXProtocol::ReadNumber(uint8_t start, uint8_t letter, const uint8_t* payload, size_t length,
                               uint32_t* value) {
  // Any nonzero status from Transact is passed on unchanged; *value is written only on success.
  if (int s = Transact(start, letter, payload, length)) return s;
  if (reply_.empty() || reply_.size() > 4) return kStatusWrongLength;
  uint32_t v = 0;
  // Reply bytes are little-endian: {0x34, 0x12} gives 0x1234, and a one-byte reply {0x07} gives 7.
  for (size_t i = 0; i < reply_.size(); ++i) v |= uint32_t{reply_[i]} << (8 * i);
  *value = v;
  return kStatusOk;
}

int NewKMXProtocol::WriteEepromByte(uint16_t address, uint8_t value) {
  // The address goes low byte first, followed by the value.
  const uint8_t payload[3] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), value};
  return Transact(kDevice, 'e', payload, 3);
}

int NewKMXProtocol::ReadEepromByte(uint16_t address, uint8_t* value) {
  // Zeroed first, so the caller sees 0 whenever the read fails.
  if (value != nullptr) *value = 0;
  const uint8_t payload[2] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)};
  if (int s = Transact(kDevice, 'E', payload, 2)) return s;
  if (reply_.size() != 1) return kStatusWrongLength;
  if (value != nullptr) *value = reply_[0];
  return kStatusOk;
}

uint8_t NewKMXProtocol::RateCode(int32_t rate) {
  switch (rate) {
    case 230400:
      return 1;
    case 460800:
      return 2;
    case 921600:
      return 3;
    default:
      return 0;
  }
}

int NewKMXProtocol::SetBaudRate(int32_t rate) {
  // A rate RateCode does not know is sent as code 0 instead of being refused.
  const uint8_t code = RateCode(rate);
  return Transact(kDevice, 'b', &code, 1);
}

// Sends nothing on this protocol and always succeeds.
int NewKMXProtocol::WakeUp() {
  return kStatusOk;
}

// Sends '>' '>' and then kWakeUpBytes more '>' bytes; no reply is read.
int NewKMXProtocol::WakeUpAfterUpdate() {
  const uint8_t start[2] = {'>', '>'};
  if (!Send(start, 2)) return kStatusShortWrite;
  std::vector<uint8_t> burst(kWakeUpBytes, '>');
  return Send(burst.data(), burst.size()) ? kStatusOk : kStatusShortWrite;
}

int NewKMXProtocol::ReadDeviceId() {
  if (unit_ == nullptr) return kStatusBadArgument;
  if (int s = Transact(kDevice, 'V', nullptr, 0)) return s;
  // The reply is 16 identity characters followed by 7 firmware characters; the buffers are one
  // byte longer, so both are NUL-terminated.
  if (reply_.size() != 23) return kStatusWrongLength;
  char id[17] = {};
  std::memcpy(id, reply_.data(), 16);
  char firmware[8] = {};
  std::memcpy(firmware, reply_.data() + 16, 7);
  // The model is set from the identity before the firmware text is stored; later readers test both
  // values.
  unit_->SetModelFromId(id);
  unit_->SetFirmwareVersion(firmware);
  return kStatusOk;
}

// Returns step numbers, not the status of the failing call: 1 for identity, 2 for memory, 4 for
// serial, 5 for unit ID and 6 for the F value. ReadDeviceId has to run first because the channel
// count depends on the model.
int NewKMXProtocol::ReadDeviceInfo() {
  if (unit_ == nullptr) return kStatusBadArgument;
  if (ReadDeviceId() != kStatusOk) return 1;
  if (ReadMemoryInfo() != kStatusOk) return 2;
  unit_->Status.ChannelCount = unit_->Header.ModelNumber == 5 ? 4 : 2;
  if (ReadSerialNumber() != kStatusOk) return 4;
  if (ReadUnitId() != kStatusOk) return 5;
  if (ReadValueF() != kStatusOk) return 6;
  return kStatusOk;
}

int NewKMXProtocol::ReadStatus() {
  if (unit_ == nullptr) return kStatusBadArgument;
  if (int s = Transact(kStudy, 'I', nullptr, 0)) return s;
  DeviceData& d = *unit_;
  DEVICE_STATUS_DATA& st = d.Status;
  const int model = d.Header.ModelNumber;
  if (model == 1 || model == 2 || model == 3 || model == 4 || model == 5 || model == 8) {
    // Model 1 answers 16 bytes and carries its variant in byte 15; the other clock models answer
    // 17 bytes, of which bytes 15 and 16 are not decoded here.
    if (reply_.size() != (model == 1 ? 16u : 17u)) return kStatusWrongLength;
    st.ClockValid = 1;
    st.StudyStartValid = 1;
    const uint8_t* p = reply_.data();
    st.ClockFirstByte = p[0];
    st.Clock.Second = p[1];
    st.Clock.Minute = p[2];
    st.Clock.Hour = p[3];
    st.Clock.Day = p[4];
    st.Clock.Month = p[5];
    // The year arrives as a full 16-bit little-endian number, unlike the one-byte year of the
    // older protocol.
    st.Clock.Year = Le16(p + 6);
    st.StudyStart.Second = p[8];
    st.StudyStart.Minute = p[9];
    st.StudyStart.Hour = p[10];
    st.StudyStart.Day = p[11];
    st.StudyStart.Month = p[12];
    st.StudyStart.Year = Le16(p + 13);
    if (model == 1) d.ModelVariant = p[15];
  } else if (model == 6 || model == 7) {
    // Models 6 and 7 must answer exactly 10 bytes, but nothing from that reply is decoded.
    if (reply_.size() != 10) return kStatusWrongLength;
    st.ClockValid = 0;
    st.StudyStartValid = 0;
  } else {
    // A model this program does not handle: only the time of the reading is known.
    st.ClockValid = 0;
    st.StudyStartValid = 0;
    st.ReadTime = PcTimeNow(clock_).DateTime();
    return kStatusOk;
  }
  st.ReadTime = PcTimeNow(clock_).DateTime();

  // The step numbers 4 to 7 returned below are fixed codes, not ProtocolStatus values. Voltage is
  // read only for model 3 from firmware 200009 on, and for models 5 and 8.
  if (Model3From(d, 200009) || IsModel(d, {5, 8})) {
    if (ReadRawVoltage() != kStatusOk) return 4;
    if (ReadVoltage() != kStatusOk) return 5;
  }
  if (Model3From(d, 200015) || IsModel(d, {5, 8})) {
    bool enabled = false;
    if (ReadPasswordsEnabled(&enabled) != kStatusOk) return 7;
    d.PasswordsEnabled = enabled ? 1 : 0;
  } else {
    d.PasswordsEnabled = 0;
  }
  // Without a dwell request the dwell is set to 0 instead of being left at an older value.
  if (model == 8 || Model3From(d, 200016)) {
    if (ReadDwell() != kStatusOk) return 6;
  } else {
    st.UnitDwell = 0;
  }
  // The result of ReadValueR is ignored, so a failed R read does not fail the status read.
  if (model == 8 || ((model == 3 || model == 5) && d.Header.FirmwareVersion >= 200015)) ReadValueR();
  return kStatusOk;
}

int NewKMXProtocol::Ping() {
  const uint64_t now = clock_.Milliseconds();
  // Within kPingIntervalMs (100 ms) of the last success this returns kStatusOk without traffic. A
  // failed ping does not update lastPing_, so the next call tries again.
  if (lastPing_ && now - *lastPing_ < kPingIntervalMs) return kStatusOk;
  int s = Transact(kDevice, 'C', nullptr, 0);
  if (s == kStatusOk) lastPing_ = clock_.Milliseconds();
  return s;
}

int NewKMXProtocol::ReadUnitId() {
  if (unit_ == nullptr) return kStatusBadArgument;
  if (int s = Transact(kDevice, 'I', nullptr, 0)) return s;
  // Up to 32 bytes are accepted; the memset leaves the rest of UnitId zero, and 0xFF bytes become
  // NUL.
  if (reply_.size() > 32) return kStatusWrongLength;
  std::memset(unit_->Header.UnitId, 0, sizeof unit_->Header.UnitId);
  for (size_t i = 0; i < reply_.size(); ++i)
    unit_->Header.UnitId[i] = reply_[i] == 0xFF ? '\0' : static_cast<char>(reply_[i]);
  return kStatusOk;
}

int NewKMXProtocol::WriteUnitId() {
  if (config_ == nullptr) return kStatusBadArgument;
  uint8_t payload[32] = {};
  // strnlen bounds the copy at 32 bytes, so a name without a terminator still fits; the request
  // always carries 32 bytes, padded with zeros.
  std::memcpy(payload, config_->Header.UnitId, strnlen(config_->Header.UnitId, 32));
  return Transact(kDevice, 'i', payload, 32);
}

int NewKMXProtocol::ReadDwell() {
  if (unit_ == nullptr) return kStatusBadArgument;
  if (int s = Transact(kStudy, 'D', nullptr, 0)) return s;
  if (reply_.size() != 1) return kStatusWrongLength;
  const uint8_t b = reply_[0];
  uint8_t dwell = 0;
  // Raw 0 and 255 mean no dwell. Model 8 uses the byte as is; other models encode it as 256 minus
  // twice the dwell, so 240 gives (256-240)/2 = 8.
  if (b != 0 && b != 255) dwell = unit_->Header.ModelNumber == 8 ? b : static_cast<uint8_t>((256 - b) / 2);
  unit_->Status.UnitDwell = dwell;
  return kStatusOk;
}

int NewKMXProtocol::WriteDwell() {
  if (unit_ == nullptr || config_ == nullptr) return kStatusBadArgument;
  const int dwell = config_->Status.UnitDwell;
  uint8_t code = 0;
  if (unit_->Header.ModelNumber == 8) {
    if (dwell < 1 || dwell > 254) return kStatusBadArgument;
    code = static_cast<uint8_t>(dwell);
  } else {
    if (dwell < 1 || dwell > 112) return kStatusBadArgument;
    // The inverse of ReadDwell: dwell 8 gives 256-16 = 240, and the range 1 to 112 keeps codes
    // between 32 and 254, clear of 0 and 255.
    code = static_cast<uint8_t>((256 - 2 * dwell) % 256);
  }
  return Transact(kStudy, 'd', &code, 1);
}

int NewKMXProtocol::ReadSerialNumber() {
  if (unit_ == nullptr) return kStatusBadArgument;
  if (int s = Transact(kDevice, 'S', nullptr, 0)) return s;
  // The reply must be 14 bytes: 10 serial characters, with 0xFF turned into NUL, followed by 4 raw
  // bytes copied to SerialExtra.
  if (reply_.size() != 14) return kStatusWrongLength;
  std::memset(unit_->Header.SerialNumber, 0, sizeof unit_->Header.SerialNumber);
  for (size_t i = 0; i < 10; ++i)
    unit_->Header.SerialNumber[i] = reply_[i] == 0xFF ? '\0' : static_cast<char>(reply_[i]);
  std::memcpy(unit_->Status.SerialExtra, reply_.data() + 10, 4);
  return kStatusOk;
}

int NewKMXProtocol::ReservedOperation() {
  return kStatusOk;
}

int NewKMXProtocol::ReadValueF() {
  if (unit_ == nullptr) return kStatusBadArgument;
  uint32_t value = 0;
  if (int s = ReadNumber(kDevice, 'F', nullptr, 0, &value)) return s;
  unit_->Status.FValue = static_cast<int32_t>(value);
  return kStatusOk;
}

int NewKMXProtocol::ReadMemoryInfo() {
  if (unit_ == nullptr) return kStatusBadArgument;
  if (int s = Transact(kDevice, 'M', nullptr, 0)) return s;
  DEVICE_STATUS_DATA& st = unit_->Status;
  // An empty reply is given the type 0xFF, which matches none of the cases below, so it ends as a
  // wrong length.
  const uint8_t type = reply_.empty() ? 0xFF : reply_[0];
  const uint8_t* p = reply_.data() + 1;
  // The first byte gives the memory type and fixes the reply size: type 0 is 1 byte, type 1 is 9
  // bytes with four 16-bit fields, and type 2 is 13 bytes with six.
  if (reply_.size() == 1 && type == 0) {
    st.MemoryType = DEVICE_STATUS_DATA::kMemoryNone;
  } else if (reply_.size() == 9 && type == 1) {
    st.MemoryType = DEVICE_STATUS_DATA::kMemoryFlash;
    st.FlashPageSize = Le16(p);
    st.FlashPageCount = Le16(p + 2);
    st.FlashPagesUsed = Le16(p + 4);
    st.FlashPartialBytes = Le16(p + 6);
  } else if (reply_.size() == 13 && type == 2) {
    st.MemoryType = DEVICE_STATUS_DATA::kMemoryNand;
    st.NandPageSize = Le16(p);
    st.NandPagesPerBlock = Le16(p + 2);
    st.NandBlocks = Le16(p + 4);
    st.NandPagesUsedInLastBlock = Le16(p + 6);
    st.NandBlocksUsed = Le16(p + 8);
    st.NandPartialBytes = Le16(p + 10);
  } else {
    // A mismatched type or size resets MemoryType to none before the error is returned.
    st.MemoryType = DEVICE_STATUS_DATA::kMemoryNone;
    return kStatusWrongLength;
  }
  return kStatusOk;
}

int NewKMXProtocol::ReadFirmwareChecksum(uint16_t length) {
  if (unit_ == nullptr) return kStatusBadArgument;
  DeviceData& d = *unit_;
  // Only units that pass the voltage-version test and do not have NoFirmwareUpdates set are asked;
  // all others get checksum 0, marked invalid, and kStatusOk without traffic.
  const bool valid = (Model3From(d, 200009) || IsModel(d, {5, 8})) && !d.NoFirmwareUpdates;
  d.Extra.ChecksumValid = valid ? 1 : 0;
  if (!valid) {
    d.Extra.Checksum = 0;
    return kStatusOk;
  }
  // The length argument goes low byte first, and the reply is read as a 1- to 4-byte number.
  const uint8_t payload[2] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
  uint32_t value = 0;
  if (int s = ReadNumber(kDevice, 'H', payload, 2, &value)) return s;
  d.Extra.Checksum = value;
  return kStatusOk;
}

int NewKMXProtocol::ResetUnit() {
  PcTime now = PcTimeNow(clock_);
  const int year = now.local.tm_year + 1900;
  // The payload is milliseconds, seconds, minute, hour, day, month (1 to 12, from tm_mon + 1) and
  // the full year split into low and high bytes.
  const uint8_t payload[8] = {static_cast<uint8_t>(now.milliseconds & 0xFF),
                              static_cast<uint8_t>(now.local.tm_sec),
                              static_cast<uint8_t>(now.local.tm_min),
                              static_cast<uint8_t>(now.local.tm_hour),
                              static_cast<uint8_t>(now.local.tm_mday),
                              static_cast<uint8_t>(now.local.tm_mon + 1),
                              static_cast<uint8_t>(year & 0xFF),
                              static_cast<uint8_t>(year >> 8)};
  return Transact(kDevice, 'z', payload, 8);
}

int NewKMXProtocol::StartLiveView() {
  return kStatusOk;
}

int NewKMXProtocol::ReadLiveCounters() {
  if (unit_ == nullptr) return kStatusBadArgument;
  const uint64_t now = clock_.Milliseconds();
  // Polls at most kLivePollsPerSecond times a second. After 30 ms, 30*33 = 990 is below 1000 and
  // the call returns kStatusOk without traffic; after 31 ms, 1023 lets it through.
  if (lastLivePoll_ && (now - *lastLivePoll_) * kLivePollsPerSecond < 1000) return kStatusOk;
  // The status goes first: a locked unit says 121, a silent one 102.
  if (int s = Transact(kStudy, 'L', nullptr, 0)) return s;
  // The reply is one or more 16-bit counters, at most 8 (16 bytes), so an odd size cannot be
  // decoded.
  if (reply_.empty() || reply_.size() % 2 != 0 || reply_.size() > 16) return kStatusWrongLength;
  for (size_t i = 0; i < reply_.size() / 2; ++i) unit_->LiveCounters[i] = Le16(reply_.data() + 2 * i);
  // Updated only on success, so a failed poll is retried on the next call instead of being
  // throttled.
  lastLivePoll_ = clock_.Milliseconds();
  return kStatusOk;
}

int NewKMXProtocol::EnterBootloader() {
  int s = Transact(kDevice, 'B', nullptr, 0);
  // Counts as a ping, so a Ping within kPingIntervalMs of entering the boot loader sends nothing.
  if (s == kStatusOk) lastPing_ = clock_.Milliseconds();
  return s;
}

// Reads pattern entries 1 to 16 and then vehicle entries 1 to 40, and stops at the first failure;
// the rows read before it stay updated.
int NewKMXProtocol::ReadTables() {
  int s = kStatusOk;
  for (int e = 1; e <= kPatternEntries; ++e)
    if ((s = ReadPatternEntry(e)) != kStatusOk) return s;
  for (int e = 1; e <= kVehicleEntries; ++e)
    if ((s = ReadVehicleEntry(e)) != kStatusOk) return s;
  return s;
}

// Writes in the same order as ReadTables and stops at the first failure; entries written before it
// are not undone.
int NewKMXProtocol::WriteTables() {
  int s = kStatusOk;
  for (int e = 1; e <= kPatternEntries; ++e)
    if ((s = WritePatternEntry(e)) != kStatusOk) return s;
  for (int e = 1; e <= kVehicleEntries; ++e)
    if ((s = WriteVehicleEntry(e)) != kStatusOk) return s;
  return s;
}

int NewKMXProtocol::ReadPatternEntry(int entry) {
  if (unit_ == nullptr || entry < 1 || entry > kPatternEntries) return kStatusBadArgument;
  const uint8_t payload = static_cast<uint8_t>(entry);
  if (int s = Transact(kStudy, 'P', &payload, 1)) return s;
  // A reply shorter than a row overwrites only its own bytes, and the rest of the row keeps its
  // earlier content.
  if (reply_.empty() || reply_.size() > DeviceData::kGeneratorPatternSize) return kStatusWrongLength;
  std::memcpy(unit_->GeneratorPatternTable[entry - 1], reply_.data(), reply_.size());
  return kStatusOk;
}

int NewKMXProtocol::WritePatternEntry(int entry) {
  if (config_ == nullptr || entry < 1 || entry > kPatternEntries) return kStatusBadArgument;
  uint8_t payload[1 + DeviceData::kGeneratorPatternSize];
  payload[0] = static_cast<uint8_t>(entry);
  // Entry numbers are 1-based on the wire and 0-based in the table; the full row is always sent
  // after the entry byte.
  std::memcpy(payload + 1, config_->GeneratorPatternTable[entry - 1], DeviceData::kGeneratorPatternSize);
  return Transact(kStudy, 'p', payload, sizeof payload);
}

int NewKMXProtocol::ReadVehicleEntry(int entry) {
  if (unit_ == nullptr || entry < 1 || entry > kVehicleEntries) return kStatusBadArgument;
  const uint8_t payload = static_cast<uint8_t>(entry);
  if (int s = Transact(kStudy, 'V', &payload, 1)) return s;
  // As with patterns, a short reply replaces only the start of the row.
  if (reply_.empty() || reply_.size() > DeviceData::kGeneratorVehicleSize) return kStatusWrongLength;
  std::memcpy(unit_->GeneratorVehicleTable[entry - 1], reply_.data(), reply_.size());
  return kStatusOk;
}

int NewKMXProtocol::WriteVehicleEntry(int entry) {
  if (config_ == nullptr || entry < 1 || entry > kVehicleEntries) return kStatusBadArgument;
  uint8_t payload[1 + DeviceData::kGeneratorVehicleSize];
  payload[0] = static_cast<uint8_t>(entry);
  std::memcpy(payload + 1, config_->GeneratorVehicleTable[entry - 1], DeviceData::kGeneratorVehicleSize);
  return Transact(kStudy, 'v', payload, sizeof payload);
}

int NewKMXProtocol::ReadNandPage(uint16_t page, uint16_t block, uint8_t* destination) {
  if (unit_ == nullptr) return kStatusBadArgument;
  const bool partial = page == kPartialBuffer && block == kPartialBuffer;
  // The page travels in one byte: a higher page number cannot be asked for (0xFFFF only together with
  // block 0xFFFF, for the partial buffer).
  if (page > 0xFF && !partial) return kStatusBadArgument;
  // The payload is the low byte of the page, then the block low byte first.
  const uint8_t payload[3] = {static_cast<uint8_t>(page & 0xFF), static_cast<uint8_t>(block),
                              static_cast<uint8_t>(block >> 8)};
  BeforePageRequest();
  // BeforePageRequest runs before the exchange, and AfterPageRequest receives Transact's status; a
  // nonzero result from it is returned.
  if (int s = AfterPageRequest(Transact(kStudy, 'R', payload, 3))) return s;
  const DEVICE_STATUS_DATA& st = unit_->Status;
  // Even a partial buffer comes as a full NandPageSize reply, so ReadMemoryInfo must have set the
  // geometry first.
  if (reply_.size() != st.NandPageSize) return kStatusWrongLength;
  if (destination != nullptr) {
    // For the partial buffer only NandPartialBytes are copied, capped at the reply size;
    // destination must hold a full page otherwise.
    size_t n = partial ? std::min<size_t>(st.NandPartialBytes, reply_.size()) : reply_.size();
    std::memcpy(destination, reply_.data(), n);
  }
  return kStatusOk;
}

int NewKMXProtocol::ReadFlashPage(uint16_t page, uint8_t* destination) {
  if (unit_ == nullptr) return kStatusBadArgument;
  const bool partial = page == kPartialBuffer;
  // One byte carries the page and 0xFF means the partial buffer: pages from 255 on cannot be read.
  if (!partial && page >= 0xFF) return kStatusBadArgument;
  const uint8_t payload = static_cast<uint8_t>(page & 0xFF);
  BeforePageRequest();
  if (int s = AfterPageRequest(Transact(kStudy, 'R', &payload, 1))) return s;
  const DEVICE_STATUS_DATA& st = unit_->Status;
  // The reply must match FlashPageSize from ReadMemoryInfo; for the partial buffer only
  // FlashPartialBytes, capped at the reply size, reach destination.
  if (reply_.size() != st.FlashPageSize) return kStatusWrongLength;
  if (destination != nullptr) {
    size_t n = partial ? std::min<size_t>(st.FlashPartialBytes, reply_.size()) : reply_.size();
    std::memcpy(destination, reply_.data(), n);
  }
  return kStatusOk;
}

int NewKMXProtocol::ReadRawVoltage() {
  if (unit_ == nullptr) return kStatusBadArgument;
  DeviceData& d = *unit_;
  uint8_t value = 0;
  // Model 3 below firmware 200015 keeps the raw value in EEPROM byte 246; every other model is
  // asked through selector 3.
  if (d.Header.ModelNumber == 3 && d.Header.FirmwareVersion < 200015) {
    if (int s = ReadEepromByte(246, &value)) return s;
  } else {
    const uint8_t selector = 3;
    if (int s = Transact(kStudy, 'S', &selector, 1)) return s;
    if (reply_.size() != 1) return kStatusWrongLength;
    value = reply_[0];
  }
  d.Extra.RawVoltage = value;
  // Raw 0 and 255 mark the voltage as invalid; the raw value is stored either way.
  d.Extra.VoltageValid = value != 0 && value != 255 ? 1 : 0;
  return kStatusOk;
}

int NewKMXProtocol::ReadVoltage() {
  if (unit_ == nullptr) return kStatusBadArgument;
  uint32_t value = 0;
  if (int s = ReadNumber(kDevice, 'G', nullptr, 0, &value)) return s;
  unit_->Extra.BatteryVoltage = value;
  return kStatusOk;
}

int NewKMXProtocol::ReadSelector(uint8_t selector, bool* flag) {
  // Cleared first, so a failed read reports false; any nonzero reply byte counts as true.
  if (flag != nullptr) *flag = false;
  if (int s = Transact(kStudy, 'S', &selector, 1)) return s;
  if (reply_.size() != 1) return kStatusWrongLength;
  if (flag != nullptr) *flag = reply_[0] != 0;
  return kStatusOk;
}

int NewKMXProtocol::ReadPasswordsEnabled(bool* enabled) {
  return ReadSelector(2, enabled);
}
int NewKMXProtocol::ReadLockState(bool* locked) {
  return ReadSelector(5, locked);
}

int NewKMXProtocol::PasswordRequest(uint8_t letter, uint8_t level, std::string_view password) {
  // The payload is the level byte followed by 12 password bytes, zero padded; longer input is cut
  // to 12 here.
  uint8_t payload[1 + kPasswordLength] = {level};
  const size_t n = std::min(password.size(), kPasswordLength);
  std::memcpy(payload + 1, password.data(), n);
  return Transact(kStudy, letter, payload, sizeof payload);
}

int NewKMXProtocol::CheckPassword(uint8_t level, std::string_view password) {
  // A unit compares no more than twelve characters.
  return PasswordRequest('P', level, password);
}

int NewKMXProtocol::SetPassword(uint8_t level, std::string_view password) {
  // A password the unit cannot keep whole is refused rather than stored shortened.
  if (password.size() > kPasswordLength) return kStatusBadArgument;
  return PasswordRequest('p', level, password);
}

int NewKMXProtocol::WriteValueR() {
  if (config_ == nullptr) return kStatusBadArgument;
  // Only the low byte of RValue is sent.
  const uint8_t value = static_cast<uint8_t>(config_->Status.RValue & 0xFF);
  return Transact(kDevice, 'i', &value, 1);
}

int NewKMXProtocol::ReadValueR() {
  if (unit_ == nullptr) return kStatusBadArgument;
  if (int s = Transact(kDevice, 'R', nullptr, 0)) return s;
  if (reply_.size() != 1) return kStatusWrongLength;
  // The single reply byte replaces RValue.
  unit_->Status.RValue = reply_[0];
  return kStatusOk;
}

}  // namespace lwb
