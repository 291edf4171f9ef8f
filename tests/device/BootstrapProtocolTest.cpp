/*
 * Tests the boot loader protocol against a scripted port and a fake clock. Each command sends '>'
 * and its letter, and its status follows the replies. WriteBlock sends the address low byte first,
 * then the block and a 16-bit sum, and reports each bad reply or short write with its own code.
 */
#include <gtest/gtest.h>

#include "device/BootstrapProtocol.h"
#include "device/ScriptedPort.h"

namespace lwb {
namespace {

using Bytes = std::vector<uint8_t>;

// A fresh port, clock and protocol for each case, so queued replies and written bytes never carry
// over.
struct Fixture {
  platform::FakeClock clock;
  ScriptedPort port{&clock};
  BootstrapProtocol boot{clock};
  Fixture() { boot.SetPort(&port); }
};

TEST(BootstrapProtocol, CheckInfoAndRunStatuses) {
  struct Case {
    const char* command;
    std::vector<Bytes> replies;
    // 0 is success, 1 is no reply or info one byte short, and 2 is a reply that is not the
    // acknowledgement.
    int status;
  } cases[] = {
      {"C", {{0x06}}, 0},       {"C", {}, 1},       {"C", {{0x15}}, 2}, {"I", {{1, 2, 0x1E, 25}}, 0},
      {"I", {{1, 2, 0x1E}}, 1}, {"R", {{0x06}}, 0}, {"R", {}, 1},       {"R", {{0x00}}, 2},
  };
  for (const Case& c : cases) {
    Fixture f;
    for (const Bytes& r : c.replies) f.port.QueueReply(r);
    uint8_t info[4] = {};
    int status = c.command[0] == 'C'   ? f.boot.Check()
                 : c.command[0] == 'I' ? f.boot.ReadInfo(info)
                                       : f.boot.Run();
    EXPECT_EQ(status, c.status) << c.command;
    // The bytes written are the same whatever the reply.
    EXPECT_EQ(f.port.Written(), (Bytes{'>', static_cast<uint8_t>(c.command[0])})) << c.command;
    EXPECT_GE(f.port.PurgeCount(), 1);
    if (c.command[0] == 'I' && status == 0) {
      EXPECT_EQ(info[2], 0x1E);
    }
  }
}

TEST(BootstrapProtocol, WriteBlockSendsWholeBlockWithItsSum) {
  Fixture f;
  Bytes block(64, 0xFF);
  for (int i = 0; i < 20; ++i) block[i] = static_cast<uint8_t>(i + 1);
  // The loader acknowledges the address, then closes with three bytes.
  f.port.SetResponder([](const Bytes& request) -> Bytes {
    // The four-byte '>W' and address gets one acknowledgement; the block write gets the three
    // closing bytes.
    if (request.size() == 4 && request[0] == '>' && request[1] == 'W') return {0x06};
    return {0x06, 0x00, 0x00};
  });
  EXPECT_EQ(f.boot.WriteBlock(0x1234, block.data(), block.size()), 0);
  uint16_t sum = 210 + 44 * 0xFF;  // 1..20 and 44 bytes of 0xFF
  Bytes want(4 + block.size());
  want[0] = '>', want[1] = 'W', want[2] = 0x34, want[3] = 0x12;
  std::copy(block.begin(), block.end(), want.begin() + 4);
  // 11430 is 0x2CA6, so 0xA6 is written before 0x2C.
  want.push_back(sum & 0xFF);
  want.push_back(sum >> 8);
  EXPECT_EQ(f.port.Written(), want);
}

TEST(BootstrapProtocol, WriteBlockFailures) {
  struct Case {
    const char* what;
    std::vector<Bytes> replies;
    int status;
  } cases[] = {
      {"no first acknowledgement", {}, 4},
      {"first reply not ACK", {{0x15}}, 1},
      {"closing reply of two bytes", {{0x06}, {0x06, 0x00}}, 2},
      {"closing reply not starting with ACK", {{0x06}, {0x15, 0x00, 0x00}}, 3},
  };
  for (const Case& c : cases) {
    Fixture f;
    for (const Bytes& r : c.replies) f.port.QueueReply(r);
    Bytes block(64, 0x11);
    uint64_t before = f.clock.Milliseconds();
    EXPECT_EQ(f.boot.WriteBlock(0, block.data(), block.size()), c.status) << c.what;
    // Only a missing first reply waits out the full second on the fake clock.
    if (c.status == 4) {
      EXPECT_GE(f.clock.Milliseconds() - before, 1000u) << "waits a full second";
    }
  }
  // Short writes of each part.
  for (int limit : {1, 3, 10, 67, 69}) {
    Fixture f;
    f.port.QueueReply({0x06});
    f.port.LimitWrites(limit);
    Bytes block(64, 0);
    // The cumulative part ends are 2, 4, 68 and 70, and the part that is cut picks the status: a
    // limit of 10 cuts the block (-3), and 69 cuts the sum (-4).
    int want = limit < 2 ? -1 : limit < 4 ? -2 : limit < 68 ? -3 : -4;
    EXPECT_EQ(f.boot.WriteBlock(0, block.data(), block.size()), want) << limit;
  }
}

}  // namespace
}  // namespace lwb
