// The serial port over a pseudo-terminal: exclusive raw opening, rates, time-outs and purging.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "device/PortList.h"
#include "device/SerialPort.h"

namespace lwb {
namespace {

using Ms = std::chrono::milliseconds;

// The master side of a pseudo-terminal, playing the counter.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(grantpt(master_), 0);
    EXPECT_EQ(unlockpt(master_), 0);
    path_ = ptsname(master_);
  }
  ~Pty() { close(master_); }
  const std::string& Path() const { return path_; }
  void Send(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), (ssize_t)bytes.size());
  }
  // Waits generously: it returns as soon as `count` bytes are in.
  std::vector<uint8_t> Receive(size_t count, int timeoutMs = 10000) {
    std::vector<uint8_t> out;
    auto end = std::chrono::steady_clock::now() + Ms(timeoutMs);
    while (out.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      uint8_t buf[4096];
      ssize_t k = read(master_, buf, std::min(sizeof buf, count - out.size()));
      if (k > 0) out.insert(out.end(), buf, buf + k);
    }
    return out;
  }

 private:
  int master_ = -1;
  std::string path_;
};

long ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - since).count();
}

TEST(SerialPort, OpensExclusivelyAtBaseRateAndClosesOnce) {
  Pty pty;
  SerialPort port;
  ASSERT_EQ(port.Open(pty.Path()), 0);
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(port.FastestRate(), 921600u);  // a pseudo-terminal takes every rate
  EXPECT_EQ(port.Rate(), 115200u);

  SerialPort second;
  EXPECT_EQ(second.Open(pty.Path()), 1) << "a port in use must not open twice";
  EXPECT_EQ(second.Open("/nonexistent/ttyUSB9"), 1);

  EXPECT_EQ(port.Close(), 0);
  EXPECT_EQ(port.Close(), 1);
  EXPECT_EQ(second.Open(pty.Path()), 0) << "closing releases the port";
}

TEST(SerialPort, OpenByNumber) {
  Pty pty;
  PortList list({{1001, pty.Path()}});
  SerialPort port;
  EXPECT_EQ(port.Open(0, list), -1);
  EXPECT_EQ(port.Open(-5, list), -1);
  EXPECT_EQ(port.Open(3, list), 1);
  EXPECT_EQ(port.Open(1001, list), 0);
}

TEST(SerialPort, SetsRatesAndReadsThemBack) {
  Pty pty;
  SerialPort port;
  EXPECT_EQ(port.SetRate(115200), kRateStateUnreadable) << "no port open";
  ASSERT_EQ(port.Open(pty.Path()), 0);
  EXPECT_EQ(port.SetRate(460800), kRateSet);
  EXPECT_EQ(port.Rate(), 460800u);
  EXPECT_EQ(port.SetRate(123456), kRateNotConvertible);
  EXPECT_EQ(port.Rate(), 460800u);
}

TEST(SerialPort, PassesEveryByteValueUnchanged) {
  Pty pty;
  SerialPort port;
  ASSERT_EQ(port.Open(pty.Path()), 0);
  PortTimeouts patient;
  patient.readTotalConstant = 10000;
  ASSERT_TRUE(port.SetTimeouts(patient));
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  // XON/XOFF, CR, LF, NUL and 0xFF included, in both directions.
  pty.Send(all);
  std::vector<uint8_t> in(256);
  EXPECT_EQ(port.Read(in.data(), in.size()), 256u);
  EXPECT_EQ(in, all);
  EXPECT_EQ(port.Write(all.data(), all.size()), 256u);
  EXPECT_EQ(pty.Receive(256), all);
}

TEST(SerialPort, SilentPeerEndsReadAfterTotalTimeout) {
  Pty pty;
  SerialPort port;
  ASSERT_EQ(port.Open(pty.Path()), 0);
  uint8_t b[4];
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port.Read(b, 4), 0u);
  long ms = ElapsedMs(start);
  EXPECT_GE(ms, 204);  // 200 ms + 1 ms per requested byte; a busy machine may take longer
  EXPECT_LT(ms, 3000);
}

TEST(SerialPort, OpensWithTheCounterTimeouts) {
  Pty pty;
  SerialPort port;
  ASSERT_EQ(port.Open(pty.Path()), 0);
  PortTimeouts t = port.Timeouts();
  EXPECT_EQ(t.readInterval, 200u);
  EXPECT_EQ(t.readTotalMultiplier, 1u);
  EXPECT_EQ(t.readTotalConstant, 200u);
  EXPECT_EQ(t.writeTotalMultiplier, 10u);
  EXPECT_EQ(t.writeTotalConstant, 250u);
}

TEST(SerialPort, GapBetweenBytesEndsReadAfterInterval) {
  Pty pty;
  SerialPort port;
  ASSERT_EQ(port.Open(pty.Path()), 0);
  // Wide limits keep the test steady on a busy machine: bytes trickle in every 20 ms, far inside a
  // 1500 ms interval, so the read goes on past the first byte; it ends 1500 ms after the last one,
  // long before its total time-out (60 s).
  PortTimeouts t;
  t.readInterval = 1500;
  t.readTotalConstant = 60000;
  ASSERT_TRUE(port.SetTimeouts(t));
  // The clock starts before the peer: the last byte goes out at least 80 ms later however late the
  // read itself begins.
  auto start = std::chrono::steady_clock::now();
  std::thread peer([&] {
    for (int i = 0; i < 5; ++i) {
      pty.Send({static_cast<uint8_t>(i)});
      std::this_thread::sleep_for(Ms(20));
    }
  });
  std::vector<uint8_t> in(2000);
  size_t got = port.Read(in.data(), in.size());
  long ms = ElapsedMs(start);
  peer.join();
  EXPECT_EQ(got, 5u);
  EXPECT_GE(ms, 1500 + 4 * 20);
  EXPECT_LT(ms, 30000);
}

TEST(SerialPort, PurgeDropsWaitingInput) {
  Pty pty;
  SerialPort port;
  ASSERT_EQ(port.Open(pty.Path()), 0);
  PortTimeouts patient;
  patient.readTotalConstant = 10000;
  ASSERT_TRUE(port.SetTimeouts(patient));
  // One write reaches the port in one piece: once its first byte is read, the rest waits in the port.
  pty.Send({1, 2, 3, 4});
  uint8_t first = 0;
  ASSERT_EQ(port.Read(&first, 1), 1u);
  EXPECT_EQ(first, 1);
  EXPECT_TRUE(port.Purge());
  pty.Send({9});
  uint8_t next = 0;
  ASSERT_EQ(port.Read(&next, 1), 1u);
  EXPECT_EQ(next, 9) << "bytes 2 to 4 were dropped";
}

// A purge right after a write (the wake-up burst before a ping) must not lose what was written.
TEST(SerialPort, PurgeKeepsWhatWasWritten) {
  Pty pty;
  SerialPort port;
  ASSERT_EQ(port.Open(pty.Path()), 0);
  for (int round = 0; round < 20; ++round) {
    std::vector<uint8_t> burst(1502, '>');
    ASSERT_EQ(port.Write(burst.data(), burst.size()), burst.size());
    EXPECT_TRUE(port.Purge());
    EXPECT_EQ(pty.Receive(1502).size(), 1502u) << round;
  }
}

TEST(SerialPort, HungUpPeerReadsAsSilence) {
  auto pty = std::make_unique<Pty>();
  SerialPort port;
  ASSERT_EQ(port.Open(pty->Path()), 0);
  pty.reset();
  uint8_t b[1];
  EXPECT_EQ(port.Read(b, 1), 0u);
}

}  // namespace
}  // namespace lwb
