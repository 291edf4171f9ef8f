// The older protocol against a scripted link: commands, status blocks per model, EEPROM identity
// texts, live lines and flash pages.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "device/OldKMXProtocol.h"
#include "device/ScriptedPort.h"
#include "study/DeviceData.h"

namespace lwb {
namespace {

using Bytes = std::vector<uint8_t>;

// Each test builds a fresh Link, so queued replies, written bytes and the fake clock never carry
// over. The protocol fills `unit` with what it reads and takes what it writes from `config`;
// WriteUnitId below sends config.Header.UnitId.
struct Link {
  platform::FakeClock clock;
  ScriptedPort port{&clock};
  DeviceData unit;
  DeviceData config;
  OldKMXProtocol protocol{clock};
  Link() { protocol.Init(&unit, &config, &port); }
};

// Adds every byte into a 16-bit sum that wraps at 65536 and appends it low byte first; for {0xFF,
// 0x02} the sum is 0x0101, so 0x01 and 0x01 are appended.
void AppendSum(Bytes& b) {
  uint16_t sum = 0;
  for (uint8_t x : b) sum = static_cast<uint16_t>(sum + x);
  b.push_back(sum & 0xFF);
  b.push_back(sum >> 8);
}

// A ">S" reply: identity, the model part of `partSize` bytes (clock, start and memory filled where the
// part has them), and its sum.
Bytes StatusBlock(const char* id, const char* firmware, int partSize, uint8_t memoryCode = 1,
                  uint8_t variant = 18) {
  // The first 23 bytes are the identity: the id at offset 0 and the firmware text at 16,
  // zero-padded. The model part starts at 23.
  Bytes b(23 + partSize, 0);
  std::memcpy(b.data(), id, std::strlen(id));
  std::memcpy(b.data() + 16, firmware, std::strlen(firmware));
  // Parts of 60 bytes or more carry the variant at 23, the clock at 65 to 71, the study start at
  // 72 to 77, pages used little-endian at 78 (0x0134 = 308) and partial bytes at 80.
  if (partSize >= 60) {
    b[23] = variant;
    const uint8_t clock[7] = {0x80, 1, 2, 3, 4, 5, 25};
    std::memcpy(b.data() + 65, clock, 7);
    const uint8_t start[6] = {6, 7, 8, 9, 10, 24};
    std::memcpy(b.data() + 72, start, 6);
    b[78] = 0x34, b[79] = 0x01;  // 308 pages
    b[80] = 100, b[81] = 0;
  }
  // Only the 67-byte part has the memory code at 82 and seven trailer bytes 0xA0 to 0xA6 at 83 to
  // 89; 23 + 67 = 90 bytes before the sum.
  if (partSize == 67) {
    b[82] = memoryCode;
    for (int i = 0; i < 7; ++i) b[83 + i] = static_cast<uint8_t>(0xA0 + i);
  }
  AppendSum(b);
  return b;
}

TEST(OldKMXCommands, ExactBytes) {
  struct Case {
    const char* what;
    std::function<int(OldKMXProtocol&)> op;
    Bytes sent;
  } cases[] = {
      {"ping", [](OldKMXProtocol& p) { return p.Ping(); }, {'>', 'C'}},
      {"live view", [](OldKMXProtocol& p) { return p.StartLiveView(); }, {'>', 'T'}},
      {"EEPROM write",
       [](OldKMXProtocol& p) { return p.WriteEepromByte(0x0234, 0x5A); },
       {'>', 'E', 0x34, 0x02, 0x5A}},
  };
  for (const Case& c : cases) {
    // Each command runs against three replies: 0x06 gives 0, no reply gives 102 and 0x15 gives
    // 101. The bytes sent are the same every time, and addresses go out low byte first (0x0234 as
    // 0x34, 0x02).
    for (auto [reply, status] : {std::pair<Bytes, int>{{0x06}, 0}, {{}, 102}, {{0x15}, 101}}) {
      Link link;
      link.port.QueueReply(reply);
      EXPECT_EQ(c.op(link.protocol), status) << c.what;
      EXPECT_EQ(link.port.Written(), c.sent) << c.what;
    }
  }
  Link read;
  read.port.QueueReply({0x42});
  uint8_t value = 9;
  EXPECT_EQ(read.protocol.ReadEepromByte(0x0102, &value), 0);
  EXPECT_EQ(value, 0x42);
  EXPECT_EQ(read.port.Written(), (Bytes{'>', 'G', 0x02, 0x01}));
  // Nothing is queued for the second read, so it fails with 102 and the output byte is set to 0
  // before the read is tried.
  EXPECT_EQ(read.protocol.ReadEepromByte(0x0102, &value), 102);
  EXPECT_EQ(value, 0) << "cleared first";

  Link boot;
  EXPECT_EQ(boot.protocol.EnterBootloader(), 0);
  EXPECT_EQ(boot.port.Written(), (Bytes{'>', 'B'}));
  EXPECT_EQ(boot.port.Requests().size(), 0u) << "no reply is read";

  Link wake;
  EXPECT_EQ(wake.protocol.WakeUp(), 0);
  // One wake-up is a burst of 1502 '>' bytes, and WakeUpAfterUpdate sends the same again (3004 in
  // all). A port that accepts only 100 bytes makes WakeUp return -2.
  EXPECT_EQ(wake.port.Written(), Bytes(1502, '>'));
  EXPECT_EQ(wake.protocol.WakeUpAfterUpdate(), 0);
  EXPECT_EQ(wake.port.Written().size(), 3004u);
  Link shortWake;
  shortWake.port.LimitWrites(100);
  EXPECT_EQ(shortWake.protocol.WakeUp(), -2);

  Link reset;
  std::tm now{};
  now.tm_year = 124, now.tm_mon = 1, now.tm_mday = 29, now.tm_hour = 13, now.tm_min = 14, now.tm_sec = 15;
  reset.clock.SetLocalNow(now);
  reset.port.QueueReply({0x06});
  EXPECT_EQ(reset.protocol.ResetUnit(), 0);
  // The clock bytes follow a 0: second, minute, hour, day, month (tm_mon 1 becomes 2) and
  // two-digit year (tm_year 124 becomes 24).
  EXPECT_EQ(reset.port.Written(), (Bytes{'>', 'D', 0, 15, 14, 13, 29, 2, 24}));
  EXPECT_EQ(reset.port.PurgeCount(), 0) << "no purge before >D";
}

// Six commands return -20 and the two flag readers also clear their flag. The rest return 0
// without doing anything, and ReadFirmwareChecksum also clears the stored checksum and its valid
// flag. Not one byte is written.
TEST(OldKMXCommands, WhatTheOlderUnitsDoNotHave) {
  Link link;
  bool flag = true;
  EXPECT_EQ(link.protocol.ReadTables(), -20);
  EXPECT_EQ(link.protocol.WriteTables(), -20);
  EXPECT_EQ(link.protocol.WriteValueR(), -20);
  EXPECT_EQ(link.protocol.ReadValueR(), -20);
  EXPECT_EQ(link.protocol.CheckPassword(0, "x"), -20);
  EXPECT_EQ(link.protocol.SetPassword(0, "x"), -20);
  EXPECT_EQ(link.protocol.ReadLockState(&flag), -20);
  EXPECT_FALSE(flag);
  flag = true;
  EXPECT_EQ(link.protocol.ReadPasswordsEnabled(&flag), -20);
  EXPECT_FALSE(flag);
  EXPECT_EQ(link.protocol.SetBaudRate(921600), 0);
  EXPECT_EQ(link.protocol.WriteDwell(), 0);
  EXPECT_EQ(link.protocol.ReservedOperation(), 0);
  EXPECT_EQ(link.protocol.ReadValueF(), 0);
  EXPECT_EQ(link.protocol.ReadMemoryInfo(), 0);
  EXPECT_EQ(link.protocol.ReadNandPage(0, 0, nullptr), 0);
  link.unit.Extra.Checksum = 5;
  link.unit.Extra.ChecksumValid = 1;
  EXPECT_EQ(link.protocol.ReadFirmwareChecksum(100), 0);
  EXPECT_EQ(link.unit.Extra.Checksum, 0u);
  EXPECT_EQ(link.unit.Extra.ChecksumValid, 0);
  EXPECT_TRUE(link.port.Written().empty());
}

// The status block of every model kind and the memory its code names.
TEST(OldKMXStatusBlock, ByModelAndMemoryCode) {
  // The expected page size and count come from the id, the firmware and the memory code together.
  // For QV1, codes 1, 4, 8 and 16 each differ, and the unknown code 99 falls back to 264 × 2048.
  // LANTERNFLY gives different results for V2.00 and V2.01 with the same code.
  struct Case {
    const char* id;
    const char* firmware;
    int part;
    uint8_t code;
    uint16_t pageSize, pageCount;
  } cases[] = {
      {"QV1", "V1.10", 67, 1, 264, 2048},        {"QV1", "V1.10", 67, 4, 528, 4096},
      {"QV1", "V1.10", 67, 8, 528, 8192},        {"QV1", "V1.10", 67, 16, 1056, 8192},
      {"QV1", "V1.10", 67, 99, 264, 2048},       {"LANTERNFLY", "V2.00", 67, 1, 528, 8192},
      {"LANTERNFLY", "V2.01", 67, 1, 264, 2048}, {"DL6102", "V1.00", 67, 4, 528, 4096},
      {"CURLEWMARK", "V3.04", 60, 0, 264, 2048},
  };
  for (const Case& c : cases) {
    Link link;
    // Any request other than >S is an EEPROM byte read, and each one answers 'x'. That is why the
    // serial number comes out as 10 'x' and the unit id as 32.
    link.port.SetResponder([&](const Bytes& request) {
      if (request == Bytes{'>', 'S'}) return StatusBlock(c.id, c.firmware, c.part, c.code);
      return Bytes{'x'};  // every EEPROM byte
    });
    ASSERT_EQ(link.protocol.ReadDeviceInfo(), 0) << c.id << " code " << int(c.code);
    const DEVICE_STATUS_DATA& st = link.unit.Status;
    EXPECT_EQ(st.FlashPageSize, c.pageSize) << c.id << " code " << int(c.code);
    EXPECT_EQ(st.FlashPageCount, c.pageCount) << c.id << " code " << int(c.code);
    EXPECT_EQ(st.MemoryType, 1u);
    EXPECT_EQ(st.FlashPagesUsed, 308);
    EXPECT_EQ(st.FlashPartialBytes, 100);
    EXPECT_EQ(st.ClockValid, 1);
    EXPECT_EQ(st.ClockFirstByte, 0x80);
    // The year bytes 25 and 24 in the block come out as 2025 and 2024.
    EXPECT_EQ(st.Clock, (DEVICE_DATE_DATA{1, 2, 3, 4, 5, 2025}));
    EXPECT_EQ(st.StudyStart, (DEVICE_DATE_DATA{6, 7, 8, 9, 10, 2024}));
    if (c.part == 67) {
      EXPECT_EQ(st.Trailer[0], 0xA0);
      EXPECT_EQ(st.Trailer[6], 0xA6);
    }
    EXPECT_EQ(std::string(link.unit.Header.SerialNumber), "xxxxxxxxxx");
    EXPECT_EQ(std::string(link.unit.Header.UnitId), std::string(32, 'x'));
  }
  // The model-1 variant comes with firmware 3.04 and later.
  for (auto [firmware, variant] : {std::pair{"V3.04", 18}, std::pair{"V3.03", 14}}) {
    Link link;
    link.port.SetResponder([&](const Bytes& request) {
      // The block carries variant byte 18 in both runs, so the 14 for V3.03 is decided by the
      // firmware and not by the block.
      return request == Bytes{'>', 'S'} ? StatusBlock("CURLEWMARK", firmware, 60, 0, 18) : Bytes{0};
    });
    ASSERT_EQ(link.protocol.ReadDeviceInfo(), 0);
    EXPECT_EQ(link.unit.ModelVariant, variant) << firmware;
  }
  // Generators and the Godwit carry two uninterpreted bytes and no memory.
  Link generator;
  // Both fields are preset to 1 so the test shows that reading a 2-byte part clears them.
  generator.unit.Status.ClockValid = 1;
  generator.unit.Status.MemoryType = 1;
  generator.port.SetResponder([](const Bytes& request) {
    return request == Bytes{'>', 'S'} ? StatusBlock("GW2", "V1.00", 2) : Bytes{0};
  });
  EXPECT_EQ(generator.protocol.ReadDeviceInfo(), 0);
  EXPECT_EQ(generator.unit.Status.ClockValid, 0);
  EXPECT_EQ(generator.unit.Status.MemoryType, 0u);
  // A unit that is not in the model table sends its identity and nothing after it.
  Link unknown;
  unknown.port.SetResponder([](const Bytes& request) {
    // This is only the 23 identity bytes, with no sum, yet the read still succeeds and the model
    // number stays 0.
    Bytes b(23, 0);
    std::memcpy(b.data(), "ODD", 3);
    return request == Bytes{'>', 'S'} ? b : Bytes{0};
  });
  EXPECT_EQ(unknown.protocol.ReadDeviceInfo(), 0);
  EXPECT_EQ(unknown.unit.Header.ModelNumber, 0);
}

TEST(OldKMXStatusBlock, IncompleteOrSpoiltBlocks) {
  Link silent;
  Bytes identity = StatusBlock("QV1", "V1.10", 67);
  // Cutting the block after the identity gives 103, but the model number (2 for QV1) has already
  // been taken from the identity.
  identity.resize(23);
  silent.port.QueueReply(identity);
  EXPECT_EQ(silent.protocol.ReadDeviceInfo(), 103);
  EXPECT_EQ(silent.unit.Header.ModelNumber, 2) << "what was read stays";

  Link cut;
  cut.port.QueueReply(Bytes(10, 'Q'));
  EXPECT_EQ(cut.protocol.ReadDeviceInfo(), 103);

  Link spoilt;
  Bytes bad = StatusBlock("LANTERNFLY", "V2.00", 67);
  // Flipping a bit of the sum gives 105, while the model (4) and the firmware (200000 from
  // "V2.00") are already stored.
  bad.back() ^= 1;
  spoilt.port.QueueReply(bad);
  EXPECT_EQ(spoilt.protocol.ReadDeviceInfo(), 105);
  EXPECT_EQ(spoilt.unit.Header.ModelNumber, 4);
  EXPECT_EQ(spoilt.unit.Header.FirmwareVersion, 200000u);

  Link shortWrite;
  shortWrite.port.LimitWrites(1);
  EXPECT_EQ(shortWrite.protocol.ReadDeviceInfo(), -2);
}

TEST(OldKMXEeprom, IdentityTexts) {
  // Unprogrammed bytes read as empty texts.
  Link blank;
  // EEPROM bytes of 0xFF read as empty texts.
  blank.port.SetResponder([](const Bytes& request) {
    return request == Bytes{'>', 'S'} ? StatusBlock("QV1", "V1.10", 67) : Bytes{0xFF};
  });
  ASSERT_EQ(blank.protocol.ReadDeviceInfo(), 0);
  EXPECT_EQ(std::string(blank.unit.Header.SerialNumber), "");
  EXPECT_EQ(std::string(blank.unit.Header.UnitId), "");

  // A byte that fails three times is still read; the fourth failure in a row ends the read.
  for (auto [failures, status] : {std::pair{3, 0}, std::pair{4, 102}}) {
    Link link;
    int misses = 0;
    // The seed "OLD" shows that a failed read leaves the old id whole instead of half overwritten.
    std::memcpy(link.unit.Header.UnitId, "OLD", 4);
    link.port.SetResponder([&](const Bytes& request) -> Bytes {
      // The address comes from request bytes 2 and 3, low first. Address 10 answers 'A' and 41
      // answers '`', so the 32 unit-id bytes read 'A' to '`', with address 20 failing `failures`
      // times first.
      uint16_t address = static_cast<uint16_t>(request[2] | request[3] << 8);
      if (address == 20 && misses < failures) {
        ++misses;
        return {};
      }
      return {static_cast<uint8_t>('A' + address - 10)};
    });
    EXPECT_EQ(link.protocol.ReadUnitId(), status) << failures;
    EXPECT_EQ(std::string(link.unit.Header.UnitId),
              status == 0 ? "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`" : "OLD");
  }

  // A five-character ID goes out as its five bytes and 27 zeros, bytes 10 to 41.
  Link write;
  std::memcpy(write.config.Header.UnitId, "NORTH", 6);
  write.port.SetResponder([](const Bytes&) { return Bytes{0x06}; });
  ASSERT_EQ(write.protocol.WriteUnitId(), 0);
  ASSERT_EQ(write.port.Requests().size(), 32u);
  for (int i = 0; i < 32; ++i) {
    uint8_t value = i < 5 ? static_cast<uint8_t>("NORTH"[i]) : 0;
    // Each byte is its own >E request at address 10 + i with a high byte of 0. Positions 5 to 31
    // are zero, so the old text is blanked.
    EXPECT_EQ(write.port.Requests()[i], (Bytes{'>', 'E', static_cast<uint8_t>(10 + i), 0, value})) << i;
  }
  Link refused;
  refused.port.SetResponder([](const Bytes&) { return Bytes{0x15}; });
  EXPECT_EQ(refused.protocol.WriteUnitId(), 101);
  // A refusing unit ends the write with 101 after four requests, not all 32.
  EXPECT_EQ(refused.port.Requests().size(), 4u);
}

TEST(OldKMXLive, LinesOfSixteenBytes) {
  struct Case {
    std::string stream;
    int status;
    uint16_t a, b;
  } cases[] = {
      {"000012  000345\r\n", 0, 12, 345},
      {"12  3\r\n000001  000002\r\n", 0, 1, 2},            // a short line is skipped
      {"00012  000345\r\n000001  000002\r\n", 101, 0, 0},  // no more than 30 bytes are read
      {"00012  000345\r\n", 101, 0, 0},
      {"", 101, 0, 0},
      {std::string(40, '9'), 101, 0, 0},
      {"0000x2  999999\r\n", 0, 0, 999999 % 65536},
  };
  for (const Case& c : cases) {
    Link link;
    link.unit.SetModelFromId("QV1");
    link.port.Feed(Bytes(c.stream.begin(), c.stream.end()));
    EXPECT_EQ(link.protocol.ReadLiveCounters(), c.status) << c.stream;
    EXPECT_EQ(link.unit.LiveCounters[0], c.a) << c.stream;
    EXPECT_EQ(link.unit.LiveCounters[1], c.b) << c.stream;
  }
  Link other;
  other.unit.SetModelFromId("CURLEWMARK");
  // CURLEWMARK does not stream live counts, so the call returns 0 and reads nothing.
  EXPECT_EQ(other.protocol.ReadLiveCounters(), 0) << "only models 2 and 4 stream live counts";
}

TEST(OldKMXPages, FlashPageWithItsSum) {
  Bytes page(264);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7);
  Bytes reply = page;
  AppendSum(reply);
  Link link;
  // The read length comes from unit.Status.FlashPageSize: 264 page bytes and then the 2-byte sum.
  link.unit.Status.FlashPageSize = 264;
  link.port.QueueReply(reply);
  Bytes dest(264);
  EXPECT_EQ(link.protocol.ReadFlashPage(0x0102, dest.data()), 0);
  EXPECT_EQ(dest, page);
  EXPECT_EQ(link.port.Written(), (Bytes{'>', 'R', 0x02, 0x01}));

  Link spoilt;
  spoilt.unit.Status.FlashPageSize = 264;
  reply.back() ^= 0x10;
  spoilt.port.QueueReply(reply);
  Bytes untouched(264, 0xEE);
  EXPECT_EQ(spoilt.protocol.ReadFlashPage(0, untouched.data()), 105);
  // The destination is left untouched when the sum fails, so page data is copied only after it
  // checks.
  EXPECT_EQ(untouched, Bytes(264, 0xEE));

  Link cut;
  cut.unit.Status.FlashPageSize = 264;
  cut.port.QueueReply(Bytes(200));
  // A reply of 200 bytes is short, giving 103 before anything goes into the null destination.
  EXPECT_EQ(cut.protocol.ReadFlashPage(0, nullptr), 103);
}

TEST(OldKMXStatus, ModelFourReadsOneEepromByte) {
  Link link;
  link.unit.SetModelFromId("LANTERNFLY");
  link.unit.PasswordsEnabled = 1;
  link.port.QueueReply({0x00});
  EXPECT_EQ(link.protocol.ReadStatus(), 0);
  // Model 4 reads EEPROM byte 52, and a reply of 0 clears PasswordsEnabled. QV1 sends nothing.
  EXPECT_EQ(link.port.Written(), (Bytes{'>', 'G', 52, 0}));
  EXPECT_EQ(link.unit.PasswordsEnabled, 0);
  Link other;
  other.unit.SetModelFromId("QV1");
  EXPECT_EQ(other.protocol.ReadStatus(), 0);
  EXPECT_TRUE(other.port.Written().empty());
}

}  // namespace
}  // namespace lwb
