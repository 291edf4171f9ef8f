// The simulated unit: its identity, memory, passwords and line, and the three ways it talks
// (the newer protocol, the older protocol and the boot loader, each in a file of its own).
#pragma once

#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "Common.h"
#include "Options.h"
#include "study/DeviceData.h"

namespace countersim {

// Model number of a model ID text from the device model table (0 when unknown).
int ModelNumber(const std::string& id);
// The termios speed of a line rate the newer protocol can switch to.
speed_t SpeedOf(uint32_t rate);

class Unit {
 public:
  Unit(Options options, int master, int slave) : o_(std::move(options)), master_(master), slave_(slave) {}

  void Setup();
  // Takes bytes read from the line: handled at once, or, on a paced line, once each byte would have
  // arrived. False when the connection is to be dropped.
  bool OnRead(const uint8_t* bytes, size_t count);
  bool OnTick();
  // Nanoseconds until the next paced input byte is due (at most `limit`).
  uint64_t WaitNs(uint64_t limit) const;
  // The request log (--verbose on standard error, --log into a file).
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  enum class Mode { Application, BootLoader };

  // Handles what arrived; false when the connection is to be dropped.
  bool OnInput(const uint8_t* bytes, size_t count);
  // The rate the unit talks at now.
  uint32_t LineRate() const { return rate_ ? rate_ : 115200; }
  // Nanoseconds one byte (start bit, eight data bits, stop bit) takes on the line.
  uint64_t ByteNs() const { return 10'000'000'000ull / LineRate(); }

  // Memory
  void LoadMemory();
  void SetGeometry();
  Bytes PageBytes(uint64_t offset, size_t size) const;

  // Time
  std::tm UnitClock() const;

  // Replies
  std::optional<Fault> TakeFault(const std::string& command);
  // Sends a reply, or what a fault makes of it; false when a fault changed it.
  bool Send(Bytes bytes, const std::string& command, bool checksummed, bool ackOnly);
  // Puts bytes on the line, at the line rate on a paced line.
  void Write(const Bytes& bytes);
  void WriteNow(const uint8_t* bytes, size_t count);

  // Newer protocol
  bool ParseFrames();
  void HandleFrame(uint8_t start, uint8_t letter, const Bytes& payload);
  // False when a fault changed or withheld the reply.
  bool ReplyFrame(const std::string& command, const Bytes& payload);
  void ReplyStatus(const std::string& command, uint8_t status);
  // Older protocol and boot loader
  bool ParseOld();
  bool ParseBoot();
  Bytes StatusBlock() const;
  Bytes OldPage(uint16_t page) const;
  uint16_t LiveValue(int channel) const;

  bool Locked() const { return PasswordsEnabled() && locked_; }
  bool PasswordsEnabled() const { return !working_.empty() || !admin_.empty(); }

  Options o_;
  int master_, slave_;
  bool dropped_ = false;
  Mode mode_ = Mode::Application;
  bool newProtocol_ = true;
  int model_ = 0;
  int channels_ = 2;
  std::string modelId_, firmware_;
  std::string reportedModelId_;  // what the identity replies name
  uint32_t firmwareVersion_ = 0;  // major × 100000 + minor
  Bytes memory_;
  uint32_t memoryType_ = 0;  // 0 none, 1 flash, 2 NAND
  uint16_t pageSize_ = 0, pageCount_ = 0, pagesPerBlock_ = 0, blocks_ = 0;
  lwb::DEVICE_DATE_DATA studyStart_{};
  int64_t clockOffset_ = 0;  // unit clock - computer clock, seconds
  Bytes eeprom_ = Bytes(4096, 0xFF);
  uint8_t dwell_ = 0;
  std::string working_, admin_;
  bool locked_ = false;
  uint8_t patterns_[16][32] = {};
  uint8_t vehicles_[40][11] = {};
  int rValue_ = 0;
  uint64_t liveStart_ = 0;
  // Line rate the unit listens at after a rate change; 0 until the first change.
  uint32_t rate_ = 0;
  // Input
  Bytes input_;
  uint64_t inputSince_ = 0;
  uint64_t lastActivity_ = 0;
  // Paced line: bytes read but not yet "arrived", each with the time it is due, and the time the
  // outgoing line is free again.
  std::deque<std::pair<uint64_t, uint8_t>> arriving_;
  uint64_t inFreeNs_ = 0, outFreeNs_ = 0;
  std::FILE* log_ = nullptr;
  bool awake_ = false;
  bool liveLines_ = false;
  uint64_t nextLiveLine_ = 0;
  // Boot loader
  uint32_t bootBlockSize_ = 64;
  bool bootAddressAcked_ = false;
  uint8_t bootCode_ = 0;
  Bytes flash_;
};

}  // namespace countersim
