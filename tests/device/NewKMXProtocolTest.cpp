// The newer protocol against a scripted link: exact request bytes, reply checks and what each reply
// fills in the unit study.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "device/NewKMXProtocol.h"
#include "device/ScriptedPort.h"
#include "study/DeviceData.h"

namespace lwb {
namespace {

using Bytes = std::vector<uint8_t>;

// An ACK reply frame carrying `payload`.
Bytes Reply(const Bytes& payload) {
  // The frame starts with ACK (0x06). A payload under 255 bytes takes one length byte; a longer
  // one takes 0xFF, then the length as 16 bits, low byte first.
  Bytes r = {0x06};
  if (payload.size() < 0xFF) {
    r.push_back(static_cast<uint8_t>(payload.size()));
  } else {
    r.push_back(0xFF);
    r.push_back(static_cast<uint8_t>(payload.size() & 0xFF));
    r.push_back(static_cast<uint8_t>(payload.size() >> 8));
  }
  r.insert(r.end(), payload.begin(), payload.end());
  // The 16-bit sum covers everything after the ACK, length bytes included, and goes out low byte
  // first. An empty payload gives 06 00 00 00, and the payload {1} gives 06 01 01 02 00.
  uint16_t sum = 0;
  for (size_t i = 1; i < r.size(); ++i) sum = static_cast<uint16_t>(sum + r[i]);
  r.push_back(sum & 0xFF);
  r.push_back(sum >> 8);
  return r;
}

// A request frame as the unit must see it.
Bytes Request(char start, char letter, const Bytes& payload = {}) {
  // This uses the protocol's own BuildFrame, so it can only check that an operation sends the
  // right frame. ShortAndLongLengths checks the frame layout itself byte by byte.
  return NewKMXProtocol::BuildFrame(static_cast<uint8_t>(start), static_cast<uint8_t>(letter), payload.data(),
                                    payload.size());
}

// Models one unit behind a scripted link. Members are built in declaration order, so the clock
// exists before the port and the protocol that take it.
struct Link {
  platform::FakeClock clock;
  ScriptedPort port{&clock};
  DeviceData unit;
  DeviceData config;
  NewKMXProtocol protocol{clock};
  explicit Link(const char* model = "DL6100", const char* firmware = "V2.25") {
    clock.Advance(1000000);
    // The model and firmware chosen here decide which steps and reply lengths the protocol uses in
    // the tests below.
    unit.SetModelFromId(model);
    unit.SetFirmwareVersion(firmware);
    // Init ties the protocol to the unit it fills, the config it writes from, and the port.
    protocol.Init(&unit, &config, &port);
  }
  // The command letters of every request written, in order (e.g. "]V", "@I").
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const Bytes& r : port.Requests())
      if (r.size() >= 4) out.push_back(std::string{static_cast<char>(r[2]), static_cast<char>(r[3])});
    return out;
  }
};

TEST(NewKMXFrames, ShortAndLongLengths) {
  // The sum leaves out the lead-in zeros and the start byte.
  Link link;
  link.port.QueueReply(Reply({}));
  EXPECT_EQ(link.protocol.WriteEepromByte(0x0010, 0x41), 0);
  // A worked frame: two zeros, ']' (0x5D), 'e' (0x65), length 3, address 0x0010 low byte first,
  // then the value 0x41. The sum is 0x65 + 3 + 0x10 + 0x00 + 0x41 = 0xB9, sent as B9 00.
  EXPECT_EQ(link.port.Written(), (Bytes{0x00, 0x00, 0x5D, 0x65, 0x03, 0x10, 0x00, 0x41, 0xB9, 0x00}));

  Bytes payload(300, 0x01);
  Bytes frame = Request('@', 'x', payload);
  // Two lead-in zeros, the start byte and letter, three length bytes, 300 payload bytes and two
  // sum bytes make 309.
  ASSERT_EQ(frame.size(), 2u + 2 + 3 + 300 + 2);
  // 300 is 0x012C, so the long form is FF 2C 01.
  EXPECT_EQ(Bytes(frame.begin() + 4, frame.begin() + 7), (Bytes{0xFF, 0x2C, 0x01}));
  uint16_t sum = 'x' + 0xFF + 0x2C + 0x01 + 300;
  EXPECT_EQ(frame[307], sum & 0xFF);
  EXPECT_EQ(frame[308], sum >> 8);
  // 254 bytes still take the one-byte length; 255 the long form.
  EXPECT_EQ(Request('@', 'x', Bytes(254))[4], 254);
  Bytes wide = Request('@', 'x', Bytes(255));
  EXPECT_EQ(Bytes(wide.begin() + 4, wide.begin() + 7), (Bytes{0xFF, 0xFF, 0x00}));
}

TEST(NewKMXFrames, LongReplyIsSummedWithItsLengthBytes) {
  Link link;
  // The page size has to match the 256-byte reply, or the read is refused.
  link.unit.Status.NandPageSize = 256;
  Bytes page(256);
  for (int i = 0; i < 256; ++i) page[i] = static_cast<uint8_t>(255 - i);
  Bytes reply = Reply(page);
  // 256 is 0x0100, so the reply uses the long form FF 00 01, and the sum includes those three
  // bytes.
  ASSERT_EQ(Bytes(reply.begin() + 1, reply.begin() + 4), (Bytes{0xFF, 0x00, 0x01}));
  link.port.QueueReply(reply);
  Bytes dest(256);
  EXPECT_EQ(link.protocol.ReadNandPage(3, 2, dest.data()), 0);
  EXPECT_EQ(dest, page);
  // The page goes in one byte and the block in two, low byte first, so page 3, block 2 gives 3, 2,
  // 0.
  EXPECT_EQ(link.port.Requests()[0], Request('@', 'R', {3, 2, 0}));
}

TEST(NewKMXFrames, ReplyStatusMapping) {
  struct Case {
    const char* what;
    Bytes reply;
    int status;
  } cases[] = {
      {"ACK", Reply({}), 0},
      {"nothing", {}, 102},
      {"NAK", {0x15}, 100},
      {"CAN", {0x18}, 120},
      {"ESC", {0x1B}, 121},
      {"other byte", {0x41}, 101},
      {"no length", {0x06}, 103},
      {"long length cut", {0x06, 0xFF, 0x01}, 103},
      {"payload cut", {0x06, 0x04, 0x01, 0x02}, 103},
      {"checksum cut", {0x06, 0x01, 0x07, 0x08}, 103},
      {"checksum wrong", {0x06, 0x01, 0x07, 0x09, 0x00}, 105},
  };
  for (const Case& c : cases) {
    Link link;
    link.port.QueueReply(c.reply);
    // Transact returns the status read from the reply: 0 for a good ACK frame, 100 for NAK, 101
    // for another first byte, 102 for no reply, 103 for a reply cut short, 105 for a wrong sum,
    // 120 for CAN and 121 for ESC.
    EXPECT_EQ(link.protocol.Transact(']', 'C', nullptr, 0), c.status) << c.what;
    EXPECT_GE(link.port.PurgeCount(), 1) << "every exchange starts with a purge";
  }
}

TEST(NewKMXFrames, ShortWriteIsReported) {
  for (long limit : {0L, 1L, 4L, 6L}) {
    Link link;
    // A request frame with one payload byte is 2 + 2 + 1 + 1 + 2 = 8 bytes, so every limit here
    // cuts it short, and Transact must return -2.
    link.port.LimitWrites(limit);
    uint8_t payload = 2;
    EXPECT_EQ(link.protocol.Transact('@', 'S', &payload, 1), -2) << limit;
  }
}

// Each operation's request and the reply lengths it takes.
TEST(NewKMXCommands, RequestsAndAcceptedReplyLengths) {
  using Op = std::function<int(NewKMXProtocol&)>;
  struct Case {
    const char* name;
    Op op;
    Bytes request;
    std::vector<size_t> accepted;
    std::vector<size_t> refused;
  };
  // These are the output places for the operations that take a pointer; the lambdas capture them
  // by reference.
  uint8_t value = 0;
  bool flag = false;
  std::vector<Case> cases = {
      {"ReadEepromByte",
       [&](NewKMXProtocol& p) { return p.ReadEepromByte(0x0123, &value); },
       Request(']', 'E', {0x23, 0x01}),
       {1},
       {0, 2}},
      {"ReadDeviceId", [](NewKMXProtocol& p) { return p.ReadDeviceId(); }, Request(']', 'V'), {23}, {22, 24}},
      {"ReadUnitId", [](NewKMXProtocol& p) { return p.ReadUnitId(); }, Request(']', 'I'), {0, 5, 32}, {33}},
      {"ReadDwell", [](NewKMXProtocol& p) { return p.ReadDwell(); }, Request('@', 'D'), {1}, {0, 2}},
      {"ReadSerialNumber",
       [](NewKMXProtocol& p) { return p.ReadSerialNumber(); },
       Request(']', 'S'),
       {14},
       {10, 15}},
      {"ReadValueF", [](NewKMXProtocol& p) { return p.ReadValueF(); }, Request(']', 'F'), {1, 2, 4}, {0, 5}},
      {"ReadFirmwareChecksum",
       [](NewKMXProtocol& p) { return p.ReadFirmwareChecksum(0x1234); },
       Request(']', 'H', {0x34, 0x12}),
       {1, 4},
       {0, 5}},
      {"ReadVoltage", [](NewKMXProtocol& p) { return p.ReadVoltage(); }, Request(']', 'G'), {1, 4}, {0, 5}},
      {"ReadRawVoltage",
       [](NewKMXProtocol& p) { return p.ReadRawVoltage(); },
       Request('@', 'S', {3}),
       {1},
       {0, 2}},
      {"ReadPasswordsEnabled",
       [&](NewKMXProtocol& p) { return p.ReadPasswordsEnabled(&flag); },
       Request('@', 'S', {2}),
       {1},
       {0, 2}},
      {"ReadLockState",
       [&](NewKMXProtocol& p) { return p.ReadLockState(&flag); },
       Request('@', 'S', {5}),
       {1},
       {2}},
      {"ReadValueR", [](NewKMXProtocol& p) { return p.ReadValueR(); }, Request(']', 'R'), {1}, {0, 2}},
      {"ReadLiveCounters",
       [](NewKMXProtocol& p) { return p.ReadLiveCounters(); },
       Request('@', 'L'),
       {2, 8, 16},
       {0, 3, 18}},
      {"ReadPatternEntry",
       [](NewKMXProtocol& p) { return p.ReadPatternEntry(16); },
       Request('@', 'P', {16}),
       {1, 32},
       {0, 33}},
      {"ReadVehicleEntry",
       [](NewKMXProtocol& p) { return p.ReadVehicleEntry(40); },
       Request('@', 'V', {40}),
       {1, 11},
       {0, 12}},
      {"ReadFlashPage",
       [](NewKMXProtocol& p) { return p.ReadFlashPage(7, nullptr); },
       Request('@', 'R', {7}),
       {528},
       {527, 0}},
      {"ReadNandPage",
       [](NewKMXProtocol& p) { return p.ReadNandPage(0xFFFF, 0xFFFF, nullptr); },
       Request('@', 'R', {0xFF, 0xFF, 0xFF}),
       {2048},
       {2047}},
      {"Ping", [](NewKMXProtocol& p) { return p.Ping(); }, Request(']', 'C'), {0, 9}, {}},
      {"EnterBootloader",
       [](NewKMXProtocol& p) { return p.EnterBootloader(); },
       Request(']', 'B'),
       {0, 3},
       {}},
      {"SetBaudRate",
       [](NewKMXProtocol& p) { return p.SetBaudRate(460800); },
       Request(']', 'b', {2}),
       {0},
       {}},
      {"CheckPassword",
       [](NewKMXProtocol& p) { return p.CheckPassword(1, "secret"); },
       Request('@', 'P', {1, 's', 'e', 'c', 'r', 'e', 't', 0, 0, 0, 0, 0, 0}),
       {0},
       {}},
      {"SetPassword",
       [](NewKMXProtocol& p) { return p.SetPassword(1, ""); },
       Request('@', 'p', {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       {0},
       {}},
  };
  for (const Case& c : cases) {
    for (size_t length : c.accepted) {
      Link link;
      // The page sizes are set so that the flash and NAND reads accept replies of exactly 528 and
      // 2048 bytes.
      link.unit.Status.FlashPageSize = 528;
      link.unit.Status.NandPageSize = 2048;
      link.port.QueueReply(Reply(Bytes(length, 0x01)));
      EXPECT_EQ(c.op(link.protocol), 0) << c.name << " reply of " << length;
      // Each operation sends a single request, whatever the reply length.
      ASSERT_EQ(link.port.Requests().size(), 1u) << c.name;
      EXPECT_EQ(link.port.Requests()[0], c.request) << c.name;
    }
    for (size_t length : c.refused) {
      Link link;
      link.unit.Status.FlashPageSize = 528;
      link.unit.Status.NandPageSize = 2048;
      link.port.QueueReply(Reply(Bytes(length, 0x01)));
      // A reply whose length the operation does not take gives 104.
      EXPECT_EQ(c.op(link.protocol), 104) << c.name << " reply of " << length;
    }
    // A locked unit is reported as locked by every one of them, never as a wrong length.
    Link locked;
    locked.port.QueueReply({0x1B});
    EXPECT_EQ(c.op(locked.protocol), 121) << c.name;
    Link silent;
    // With nothing queued, every operation reports 102, no reply.
    EXPECT_EQ(c.op(silent.protocol), 102) << c.name;
  }
}

TEST(NewKMXCommands, RateCodes) {
  struct Case {
    int rate;
    uint8_t code;
  } cases[] = {{115200, 0}, {230400, 1}, {460800, 2}, {921600, 3}, {57600, 0}, {-1, 0}};
  // Rates without a code, such as 57600 and -1, get 0, the same code as 115200.
  for (const Case& c : cases) EXPECT_EQ(NewKMXProtocol::RateCode(c.rate), c.code) << c.rate;
}

TEST(NewKMXCommands, RepliesFillTheUnitStudy) {
  Link link("DL6300", "V2.25");
  // The identity reply names a different model and firmware from those the Link was made with; the
  // unit study is expected to take them from the reply.
  Bytes id = {'D', 'L', '6', '1', '0', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'V', '2', '.', '1', '6', 0, 0};
  link.port.QueueReply(Reply(id));
  // Memory type 2 is followed by 16-bit fields, low byte first: page size 0x0800 = 2048, 64 pages
  // per block, 0x0400 = 1024 blocks, 5 pages in the last block, 2 blocks used and 100 partial
  // bytes.
  link.port.QueueReply(Reply({2, 0x00, 0x08, 64, 0, 0x00, 0x04, 5, 0, 2, 0, 100, 0}));  // NAND
  // The third byte, 0xFF, ends the serial text at "AB", yet the bytes after it are still copied,
  // and the last four go to SerialExtra.
  link.port.QueueReply(Reply({'A', 'B', 0xFF, 'D', '4', '5', '6', '7', '8', '9', 1, 2, 3, 4}));
  // 0xFF ends the unit id too, so the "x" after it is not part of the text.
  Bytes unitId = {'N', 'o', 'r', 't', 'h', 0xFF, 'x'};
  link.port.QueueReply(Reply(unitId));
  // These bytes are read low byte first as 0x12345678.
  link.port.QueueReply(Reply({0x78, 0x56, 0x34, 0x12}));
  ASSERT_EQ(link.protocol.ReadDeviceInfo(), 0);
  EXPECT_EQ(link.unit.Header.ModelNumber, 8);
  EXPECT_EQ(link.unit.Header.FirmwareVersion, 200016u);
  // The commands are sent in this order, and each one takes the next queued reply.
  EXPECT_EQ(link.Commands(), (std::vector<std::string>{"]V", "]M", "]S", "]I", "]F"}));
  const DEVICE_STATUS_DATA& st = link.unit.Status;
  EXPECT_EQ(st.MemoryType, 2u);
  EXPECT_EQ(st.NandPageSize, 2048);
  EXPECT_EQ(st.NandPagesPerBlock, 64);
  EXPECT_EQ(st.NandBlocks, 1024);
  EXPECT_EQ(st.NandPagesUsedInLastBlock, 5);
  EXPECT_EQ(st.NandBlocksUsed, 2);
  EXPECT_EQ(st.NandPartialBytes, 100);
  EXPECT_EQ(st.ChannelCount, 2);
  EXPECT_EQ(std::string(link.unit.Header.SerialNumber), "AB") << "0xFF reads as the end of the text";
  EXPECT_EQ(std::memcmp(link.unit.Header.SerialNumber + 3, "D456789", 7), 0);
  EXPECT_EQ(Bytes(st.SerialExtra, st.SerialExtra + 4), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(std::string(link.unit.Header.UnitId), "North");
  EXPECT_EQ(st.FValue, 0x12345678);
}

TEST(NewKMXCommands, DeviceInfoReportsTheFailingStep) {
  const Bytes id = {'D', 'L', '6', '3', '0', '0', 0,   0,   0,   0, 0, 0,
                    0,   0,   0,   0,   'V', '2', '.', '2', '5', 0, 0};
  // Memory type 1 is followed by 16-bit fields, low byte first. The first gives the page size
  // 0x0210 = 528, and the third gives 3 pages used.
  const Bytes flash = {1, 0x10, 0x02, 0x00, 0x08, 3, 0, 100, 0};
  const Bytes serial(14, '1');
  struct Case {
    std::vector<Bytes> replies;
    int step;
  } cases[] = {
      {{{0x15}}, 1},
      {{Reply(id), Reply({2, 0, 0, 0, 0, 0, 0, 0, 0})}, 2},
      {{Reply(id), Reply(flash), Reply(Bytes(13))}, 4},
      {{Reply(id), Reply(flash), Reply(serial), Reply(Bytes(33))}, 5},
      {{Reply(id), Reply(flash), Reply(serial), Reply({}), Reply({})}, 6},
  };
  // ReadDeviceInfo returns the number of the step that failed, not the reply status. A NAK on the
  // identity gives 1, type 2 with nine bytes gives 2, a 13-byte serial gives 4, a 33-byte unit id
  // gives 5 and an empty F reply gives 6.
  for (const Case& c : cases) {
    Link link;
    for (const Bytes& r : c.replies) link.port.QueueReply(r);
    EXPECT_EQ(link.protocol.ReadDeviceInfo(), c.step);
  }
  Link link;
  link.port.QueueReply(Reply(id));
  link.port.QueueReply(Reply(flash));
  // The result is not checked here: the run fails at the serial step, and what the first two
  // replies set is expected to stay.
  link.protocol.ReadDeviceInfo();
  EXPECT_EQ(link.unit.Status.ChannelCount, 4) << "model 5 has four channels";
  EXPECT_EQ(link.unit.Status.FlashPageSize, 528);
  EXPECT_EQ(link.unit.Status.FlashPagesUsed, 3);
}

TEST(NewKMXCommands, MemoryInfoOfAnotherShapeLeavesNoMemory) {
  // Length and memory type must agree: 1 byte for none, 9 for flash, 13 for NAND.
  struct Case {
    size_t length;
    uint8_t type;
    int status;
    uint32_t memoryType;
  } cases[] = {{1, 0, 0, 0},   {9, 1, 0, 1},   {13, 2, 0, 2},   {9, 2, 104, 0}, {13, 1, 104, 0},
               {1, 1, 104, 0}, {9, 0, 104, 0}, {10, 1, 104, 0}, {0, 0, 104, 0}, {13, 3, 104, 0}};
  for (const Case& c : cases) {
    Link link;
    // The type is set to flash first, so a refused shape shows as MemoryType falling back to 0.
    link.unit.Status.MemoryType = 1;
    Bytes payload(c.length, 0);
    if (c.length > 0) payload[0] = c.type;
    link.port.QueueReply(Reply(payload));
    // Type 3 is refused even at 13 bytes, and a zero-length reply carries no type at all.
    EXPECT_EQ(link.protocol.ReadMemoryInfo(), c.status) << c.length << " bytes, type " << int(c.type);
    EXPECT_EQ(link.unit.Status.MemoryType, c.memoryType) << c.length << " bytes, type " << int(c.type);
  }
}

// The clock reply's length by model: 16 bytes for model 1, 17 for models 2 to 5 and 8, 10 for 6 and 7.
TEST(NewKMXStatus, ClockReplyLengthByModel) {
  struct Case {
    const char* model;
    size_t accepted;
    std::vector<size_t> refused;
  } cases[] = {{"CURLEWMARK", 16, {10, 17}},     {"QV1", 17, {16, 18}}, {"DL6100", 17, {16}},
               {"LANTERNFLY", 17, {10}},         {"DL6300", 17, {16}},  {"DL6102", 17, {18}},
               {"HP Generator 8", 10, {16, 17}}, {"GW2", 10, {9, 11}}};
  for (const Case& c : cases) {
    auto run = [&](size_t length) {
      Link link(c.model, "V1.00");
      // Request byte 3 is the command letter. Only the clock request, 'I', gets the length under
      // test; every other request gets a one-byte reply.
      link.port.SetResponder(
          [&](const Bytes& request) { return request[3] == 'I' ? Reply(Bytes(length, 1)) : Reply({1}); });
      return link.protocol.ReadStatus();
    };
    EXPECT_EQ(run(c.accepted), 0) << c.model;
    // Each refused clock length gives 104.
    for (size_t length : c.refused) EXPECT_EQ(run(length), 104) << c.model << " " << length;
  }
}

// What ReadStatus asks, by model and firmware.
TEST(NewKMXStatus, StepsByModelAndFirmware) {
  struct Case {
    const char* model;
    const char* firmware;
    std::vector<std::string> commands;
  } cases[] = {
      {"DL6100", "V2.08", {"@I"}},
      {"DL6100", "V2.09", {"@I", "]E", "]G"}},  // older units keep the raw battery reading in EEPROM
      {"DL6100", "V2.14", {"@I", "]E", "]G"}},
      {"DL6100", "V2.15", {"@I", "@S", "]G", "@S", "]R"}},
      {"DL6100", "V2.16", {"@I", "@S", "]G", "@S", "@D", "]R"}},
      {"DL6300", "V1.00", {"@I", "@S", "]G", "@S"}},
      {"DL6300", "V2.15", {"@I", "@S", "]G", "@S", "]R"}},
      {"DL6102", "V1.00", {"@I", "@S", "]G", "@S", "@D", "]R"}},
      {"QV1", "V3.00", {"@I"}},
  };
  for (const Case& c : cases) {
    Link link(c.model, c.firmware);
    // Every command gets a reply the protocol accepts, so only the sequence of requests differs
    // between the cases.
    link.port.SetResponder([&](const Bytes& request) {
      std::string cmd = {static_cast<char>(request[2]), static_cast<char>(request[3])};
      if (cmd == "@I") return Reply(Bytes(17, 1));
      // 0x04E6 = 1254, the value later read as the battery voltage.
      if (cmd == "]G") return Reply({0xE6, 0x04});
      return Reply({1});
    });
    EXPECT_EQ(link.protocol.ReadStatus(), 0) << c.model << " " << c.firmware;
    EXPECT_EQ(link.Commands(), c.commands) << c.model << " " << c.firmware;
  }
}

TEST(NewKMXStatus, ClockStartAndBattery) {
  Link link("CURLEWMARK", "V3.04");
  // Both values are nonzero before the call, so the test can see ReadStatus clear them for this
  // model.
  link.unit.Status.UnitDwell = 9;
  link.unit.PasswordsEnabled = 1;
  // First comes the byte 0x80, then the clock 5 6 7 8 9 with the year 0x07E9 = 2025, then the
  // study start 10 11 12 13 2 with the year 0x07E8 = 2024, and last 18 for ModelVariant.
  link.port.QueueReply(Reply({0x80, 5, 6, 7, 8, 9, 0xE9, 0x07, 10, 11, 12, 13, 2, 0xE8, 0x07, 18}));
  platform::FakeClock& clock = link.clock;
  std::tm now{};
  // tm_year 126 and tm_mon 0 give 2 January 2026. ReadTime holds this as a day count, with the
  // fraction .5 for noon.
  now.tm_year = 126, now.tm_mon = 0, now.tm_mday = 2, now.tm_hour = 12;
  clock.SetLocalNow(now);
  ASSERT_EQ(link.protocol.ReadStatus(), 0);
  const DEVICE_STATUS_DATA& st = link.unit.Status;
  EXPECT_EQ(st.ClockValid, 1);
  EXPECT_EQ(st.ClockFirstByte, 0x80);
  EXPECT_EQ(st.Clock, (DEVICE_DATE_DATA{5, 6, 7, 8, 9, 2025}));
  EXPECT_EQ(st.StudyStartValid, 1);
  EXPECT_EQ(st.StudyStart, (DEVICE_DATE_DATA{10, 11, 12, 13, 2, 2024}));
  EXPECT_EQ(link.unit.ModelVariant, 18);
  EXPECT_DOUBLE_EQ(st.ReadTime, 46024.5);  // 2026-01-02 12:00
  EXPECT_EQ(st.UnitDwell, 0);
  EXPECT_EQ(link.unit.PasswordsEnabled, 0);

  Link wrong("DL6100", "V2.25");
  wrong.port.QueueReply(Reply(Bytes(16)));
  // Model DL6100 takes a 17-byte clock reply, so 16 bytes are refused.
  EXPECT_EQ(wrong.protocol.ReadStatus(), 104);
  Link generator("HP Generator 8", "V1.00");
  generator.port.QueueReply(Reply(Bytes(10)));
  // The clock is marked valid first, and the 10-byte generator reply has to clear it.
  generator.unit.Status.ClockValid = 1;
  EXPECT_EQ(generator.protocol.ReadStatus(), 0);
  EXPECT_EQ(generator.unit.Status.ClockValid, 0);

  Link battery("DL6300", "V2.25");
  battery.port.SetResponder([](const Bytes& request) {
    std::string cmd = {static_cast<char>(request[2]), static_cast<char>(request[3])};
    if (cmd == "@I") return Reply(Bytes(17, 1));
    // request[5] is the first payload byte, the selector of @S: 3 asks for the raw voltage and 2
    // asks whether passwords are on.
    if (cmd == "@S" && request[5] == 3) return Reply({0xB4});
    if (cmd == "]G") return Reply({0xE6, 0x04});
    if (cmd == "@S" && request[5] == 2) return Reply({1});
    // ]R and any other request get NAK, yet ReadStatus is expected to return 0.
    return Bytes{0x15};
  });
  EXPECT_EQ(battery.protocol.ReadStatus(), 0);
  EXPECT_EQ(battery.unit.Extra.RawVoltage, 0xB4u);
  EXPECT_EQ(battery.unit.Extra.VoltageValid, 1);
  // 0xE6 + 0x04 * 256 = 1254.
  EXPECT_EQ(battery.unit.Extra.BatteryVoltage, 1254u);
  EXPECT_EQ(battery.unit.PasswordsEnabled, 1);
}

TEST(NewKMXStatus, FailingStepsAreNumbered) {
  struct Case {
    const char* failing;  // the request answered with NAK
    int status;
  } cases[] = {{"@I", 100}, {"@S3", 4}, {"]G", 5}, {"@S2", 7}, {"@D", 6}, {"]R", 0}};
  for (const Case& c : cases) {
    Link link("DL6102", "V1.00");
    link.port.SetResponder([&](const Bytes& request) {
      std::string cmd = {static_cast<char>(request[2]), static_cast<char>(request[3])};
      // The @S selector is added to the name, so the two @S requests can be told apart.
      if (cmd == "@S") cmd += std::to_string(request[5]);
      if (cmd == c.failing) return Bytes{0x15};
      return Reply(cmd == "@I" ? Bytes(17, 1) : Bytes{1});
    });
    // A NAK on the first request returns that request's own status, 100. Later steps return their
    // step number, and a failed ]R is not counted, so the result is 0.
    EXPECT_EQ(link.protocol.ReadStatus(), c.status) << c.failing;
  }
}

TEST(NewKMXDwell, ReadAndWrite) {
  struct Read {
    const char* model;
    uint8_t byte;
    uint8_t dwell;
  } reads[] = {{"DL6100", 200, 28}, {"DL6102", 200, 200}, {"DL6100", 255, 0},
               {"DL6102", 255, 0},  {"DL6100", 0, 0},     {"DL6100", 1, 127}};
  for (const Read& r : reads) {
    Link link(r.model);
    link.port.QueueReply(Reply({r.byte}));
    EXPECT_EQ(link.protocol.ReadDwell(), 0);
    // DL6100 maps the byte read from the unit, with both 255 and 0 giving 0. DL6102 keeps the byte
    // as it is, except that 255 gives 0.
    EXPECT_EQ(link.unit.Status.UnitDwell, r.dwell) << r.model << " " << int(r.byte);
  }
  struct Write {
    const char* model;
    int dwell;
    int status;
    int sent;  // -1: nothing sent
  } writes[] = {{"DL6100", 112, 0, 0x20}, {"DL6100", 113, -1, -1}, {"DL6100", 0, -1, -1},
                {"DL6100", 1, 0, 254},    {"DL6102", 254, 0, 254}, {"DL6102", 255, -1, -1},
                {"DL6102", 1, 0, 1}};
  for (const Write& w : writes) {
    Link link(w.model);
    link.config.Status.UnitDwell = static_cast<uint8_t>(w.dwell);
    link.port.QueueReply(Reply({}));
    // For DL6100, dwell 113 and dwell 0 are refused with -1 before anything is written; 112 goes
    // out as 0x20 and 1 as 254. DL6102 sends the value itself up to 254 and refuses 255.
    EXPECT_EQ(link.protocol.WriteDwell(), w.status) << w.model << " " << w.dwell;
    if (w.sent < 0) {
      EXPECT_TRUE(link.port.Written().empty());
    } else {
      EXPECT_EQ(link.port.Written(), Request('@', 'd', {static_cast<uint8_t>(w.sent)}));
    }
  }
}

TEST(NewKMXPaging, PartialBufferAndPageLimits) {
  Link link;
  link.unit.Status.FlashPageSize = 8;
  link.unit.Status.FlashPartialBytes = 3;
  link.port.QueueReply(Reply({1, 2, 3, 4, 5, 6, 7, 8}));
  Bytes dest(8, 0xEE);
  // Page 0xFFFF asks for the partial buffer and goes out as the single byte 0xFF.
  EXPECT_EQ(link.protocol.ReadFlashPage(0xFFFF, dest.data()), 0);
  EXPECT_EQ(link.port.Requests()[0], Request('@', 'R', {0xFF}));
  // Only FlashPartialBytes of the page are copied; the rest of dest keeps its 0xEE.
  EXPECT_EQ(dest, (Bytes{1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE})) << "only the partial bytes";

  // One byte carries the page: 255 would ask for the partial buffer, 256 for page 0.
  for (uint16_t page : {255, 256, 300, 0xFFFE}) {
    Link big;
    big.unit.Status.FlashPageSize = 8;
    // Out-of-range pages return -1 before anything is written.
    EXPECT_EQ(big.protocol.ReadFlashPage(page, nullptr), -1) << page;
    EXPECT_TRUE(big.port.Written().empty());
  }
  Link nand;
  nand.unit.Status.NandPageSize = 4;
  nand.unit.Status.NandPartialBytes = 2;
  nand.port.QueueReply(Reply({9, 8, 7, 6}));
  Bytes part(4, 0);
  EXPECT_EQ(nand.protocol.ReadNandPage(0xFFFF, 0xFFFF, part.data()), 0);
  // Only NandPartialBytes, here two, are copied.
  EXPECT_EQ(part, (Bytes{9, 8, 0, 0}));
  // Page 256 does not fit its byte, and page 0xFFFF means the partial buffer only when the block
  // is 0xFFFF too.
  for (auto [page, block] : {std::pair<uint16_t, uint16_t>{256, 0}, {0xFFFF, 3}}) {
    Link high;
    high.unit.Status.NandPageSize = 4;
    EXPECT_EQ(high.protocol.ReadNandPage(page, block, nullptr), -1) << page << "/" << block;
    EXPECT_TRUE(high.port.Written().empty());
  }
}

TEST(NewKMXThrottle, PingAndLivePolls) {
  Link link;
  link.port.SetResponder([](const Bytes& request) {
    // The live-counter reply holds four 16-bit values, low byte first, so the fourth counter is 4.
    return request[3] == 'L' ? Reply({1, 0, 2, 0, 3, 0, 4, 0}) : Reply({});
  });
  EXPECT_EQ(link.protocol.Ping(), 0);
  link.clock.Advance(50);
  // A ping 50 ms after a good one sends nothing and still returns 0; 100 ms after, the next ping
  // goes out.
  EXPECT_EQ(link.protocol.Ping(), 0);
  EXPECT_EQ(link.port.Requests().size(), 1u) << "a ping 50 ms after a good one sends nothing";
  link.clock.Advance(50);
  EXPECT_EQ(link.protocol.Ping(), 0);
  EXPECT_EQ(link.port.Requests().size(), 2u);

  EXPECT_EQ(link.protocol.ReadLiveCounters(), 0);
  EXPECT_EQ(link.unit.LiveCounters[3], 4);
  // The counter is cleared, so the next call shows whether a new reply was applied.
  link.unit.LiveCounters[3] = 0;
  // 30 ms is under 1000/33, about 30.3 ms, so this poll is skipped; at 31 ms it goes out.
  link.clock.Advance(30);
  EXPECT_EQ(link.protocol.ReadLiveCounters(), 0);
  EXPECT_EQ(link.unit.LiveCounters[3], 0) << "polled again within 1000/33 ms: nothing asked";
  link.clock.Advance(1);
  EXPECT_EQ(link.protocol.ReadLiveCounters(), 0);
  EXPECT_EQ(link.unit.LiveCounters[3], 4);
  // The four requests are two pings and two live polls.
  EXPECT_EQ(link.port.Requests().size(), 4u);

  // The first ping goes out even right after the process started.
  platform::FakeClock fresh;
  ScriptedPort port(&fresh);
  NewKMXProtocol early(fresh);
  DeviceData unit;
  early.Init(&unit, nullptr, &port);
  // The fresh clock stands at zero, yet the ping is sent; with no reply queued, it returns 102.
  EXPECT_EQ(early.Ping(), 102);
}

TEST(NewKMXPasswords, LengthsAndCallerBuffer) {
  Link link;
  link.port.QueueReply(Reply({}));
  char shared[20] = "abcdefghijklmnop";
  // Only twelve characters go out after the index byte; the 16-character buffer is read but not
  // cut.
  EXPECT_EQ(link.protocol.CheckPassword(0, shared), 0);
  Bytes want = {0};
  for (char c : std::string("abcdefghijkl")) want.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(link.port.Requests()[0], Request('@', 'P', want)) << "a unit compares twelve characters";
  EXPECT_STREQ(shared, "abcdefghijklmnop") << "the caller's text stays whole";

  Link set;
  // Sixteen characters are more than the twelve the unit keeps, so -1 is returned and nothing is
  // written; exactly twelve are accepted.
  EXPECT_EQ(set.protocol.SetPassword(0, shared), -1) << "a password the unit cannot keep is refused";
  EXPECT_TRUE(set.port.Written().empty());
  set.port.QueueReply(Reply({}));
  EXPECT_EQ(set.protocol.SetPassword(0, "abcdefghijkl"), 0);
}

TEST(NewKMXTables, ReadAndWriteEveryEntry) {
  Link link("HP Generator 8", "V1.00");
  // The last byte of each of the 16 config pattern entries is marked e + 1, so it can be found in
  // the written frames.
  for (int e = 0; e < 16; ++e) link.config.GeneratorPatternTable[e][31] = static_cast<uint8_t>(e + 1);
  link.port.SetResponder([](const Bytes& request) {
    // Each reply is filled with the entry number the request asked for, so the tables show where
    // each reply landed.
    if (request[3] == 'P') return Reply(Bytes(32, request[5]));
    if (request[3] == 'V') return Reply(Bytes(11, request[5]));
    return Reply({});
  });
  ASSERT_EQ(link.protocol.ReadTables(), 0);
  // 16 pattern entries plus 40 vehicle entries make 56 requests.
  EXPECT_EQ(link.port.Requests().size(), 56u);
  // Entry numbers start at 1: pattern entry 16 lands in row 15, and vehicle entry 40 in row 39.
  EXPECT_EQ(link.unit.GeneratorPatternTable[15][0], 16);
  EXPECT_EQ(link.unit.GeneratorVehicleTable[39][10], 40);
  link.port.ClearRecord();
  ASSERT_EQ(link.protocol.WriteTables(), 0);
  ASSERT_EQ(link.port.Requests().size(), 56u);
  // The frame is 2 lead-in bytes, 3 for the start byte, letter and length, the entry number plus
  // its 32 bytes, and the 2-byte sum.
  EXPECT_EQ(link.port.Requests()[0].size(), 2u + 3 + 33 + 2);
  EXPECT_EQ(link.port.Requests()[0][5], 1);
  // Byte 37 is the last table byte of entry 1, which carries the marker 1 set above.
  EXPECT_EQ(link.port.Requests()[0][37], 1);
  // Request 16 is the first vehicle write: the entry number plus 11 bytes.
  EXPECT_EQ(link.port.Requests()[16].size(), 2u + 3 + 12 + 2);
  // Pattern entry 0 and vehicle entry 41 lie outside the tables, so both return -1.
  EXPECT_EQ(link.protocol.ReadPatternEntry(0), -1);
  EXPECT_EQ(link.protocol.ReadVehicleEntry(41), -1);

  // The first failure ends the walk with its status.
  Link failing("HP Generator 8", "V1.00");
  failing.port.SetResponder([](const Bytes& request) {
    return request[3] == 'V' && request[5] == 3 ? Bytes{0x18} : Reply(Bytes(request[3] == 'P' ? 32 : 11));
  });
  // The 16 pattern reads and three vehicle reads are sent; the CAN on vehicle entry 3 stops the
  // walk with status 120.
  EXPECT_EQ(failing.protocol.ReadTables(), 120);
  EXPECT_EQ(failing.port.Requests().size(), 19u);
}

TEST(NewKMXCommands, IdentityWritesAndReset) {
  Link link;
  std::memcpy(link.config.Header.UnitId, "Bridge 7", 8);
  link.config.Status.RValue = 0x1234;
  link.port.SetResponder([](const Bytes&) { return Reply({}); });
  EXPECT_EQ(link.protocol.WriteUnitId(), 0);
  Bytes id(32, 0);
  std::memcpy(id.data(), "Bridge 7", 8);
  // The unit id goes out as all 32 bytes, zero-padded after the text.
  EXPECT_EQ(link.port.Requests()[0], Request(']', 'i', id));
  EXPECT_EQ(link.protocol.WriteValueR(), 0);
  // Only the low byte of RValue, 0x34, is sent.
  EXPECT_EQ(link.port.Requests()[1], Request(']', 'i', {0x34}));

  std::tm now{};
  now.tm_year = 125, now.tm_mon = 11, now.tm_mday = 31, now.tm_hour = 23, now.tm_min = 59, now.tm_sec = 58;
  link.clock.SetLocalNow(now);
  EXPECT_EQ(link.protocol.ResetUnit(), 0);
  // The payload is 0, then seconds, minutes, hours and day, then the month counted from 1 (tm_mon
  // 11 gives 12), then the year 2025 as 0x07E9, low byte first.
  EXPECT_EQ(link.port.Requests()[2], Request(']', 'z', {0, 58, 59, 23, 31, 12, 0xE9, 0x07}));

  Link empty;
  empty.port.QueueReply(Reply({}));
  std::memset(empty.unit.Header.UnitId, 'x', 32);
  EXPECT_EQ(empty.protocol.ReadUnitId(), 0);
  // An empty reply clears the whole unit id, not just its first byte.
  EXPECT_EQ(std::string(empty.unit.Header.UnitId), "");

  // Nothing to do for these.
  Link quiet;
  EXPECT_EQ(quiet.protocol.WakeUp(), 0);
  EXPECT_EQ(quiet.protocol.StartLiveView(), 0);
  EXPECT_EQ(quiet.protocol.ReservedOperation(), 0);
  // These three calls write nothing and return 0.
  EXPECT_TRUE(quiet.port.Written().empty());
  EXPECT_EQ(quiet.protocol.WakeUpAfterUpdate(), 0);
  // Only the wake-up after an update writes anything: 1502 bytes in all.
  EXPECT_EQ(quiet.port.Written().size(), 1502u);
}

TEST(NewKMXCommands, FirmwareChecksumOnlyForUnitsThatHaveOne) {
  struct Case {
    const char* model;
    const char* firmware;
    bool asks;
  } cases[] = {{"DL6100", "V2.08", false}, {"DL6100", "V2.09", true}, {"DL6300", "V1.00", true},
               {"DL6102", "V1.00", true},  {"QV1", "V3.00", false},   {"DL6300", "V1.00 B", false}};
  for (const Case& c : cases) {
    Link link(c.model, c.firmware);
    link.unit.Extra.Checksum = 77;
    // The checksum reply is 0xABCD, low byte first.
    link.port.QueueReply(Reply({0xCD, 0xAB}));
    EXPECT_EQ(link.protocol.ReadFirmwareChecksum(100), 0) << c.model << c.firmware;
    // Units that are not asked still return 0, with Checksum reset from 77 to 0 and ChecksumValid
    // 0. A firmware text with a suffix, such as "V1.00 B", is not asked either.
    EXPECT_EQ(link.unit.Extra.ChecksumValid, c.asks ? 1 : 0) << c.model << c.firmware;
    EXPECT_EQ(link.unit.Extra.Checksum, c.asks ? 0xABCDu : 0u) << c.model << c.firmware;
    EXPECT_EQ(link.port.Written().empty(), !c.asks) << c.model << c.firmware;
  }
}

}  // namespace
}  // namespace lwb
