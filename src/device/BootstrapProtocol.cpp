/*
 * Speaks the boot loader's command set over a Transport. Each command purges the link, sends ">"
 * and a letter, then reads a short reply, and each failure point gets its own return code. Check
 * and ReadInfo take whatever a single Read returns. WriteBlock and Run instead wait up to
 * kReplyWaitMs through Collect, which times out against the injected clock. SetPort must come
 * before any command.
 */
#include "device/BootstrapProtocol.h"

#include "device/ProtocolStatus.h"

namespace lwb {

namespace {
constexpr uint64_t kReplyWaitMs = 1000;
}

int BootstrapProtocol::Purge() {
  // Returns 0 when the port exists and purged, and 1 otherwise, including when no port is set.
  return port_ != nullptr && port_->Purge() ? 0 : 1;
}

bool BootstrapProtocol::Send(const uint8_t* bytes, size_t count) {
  return port_ != nullptr && port_->Write(bytes, count) == count;
}

size_t BootstrapProtocol::Collect(uint8_t* buffer, size_t count, uint64_t ms) {
  if (port_ == nullptr) return 0;
  const uint64_t start = clock_.Milliseconds();
  size_t got = 0;
  while (got < count) {
    got += port_->Read(buffer + got, count - got);
    // The time limit is checked only after a read came back short, so a complete reply is never
    // cut off by a late clock reading.
    if (got < count && clock_.Milliseconds() - start >= ms) break;
  }
  return got;
}

int BootstrapProtocol::Check() {
  Purge();
  const uint8_t cmd[2] = {'>', 'C'};
  if (!Send(cmd, 2)) return -2;
  uint8_t reply = 0;
  if (port_->Read(&reply, 1) != 1) return 1;
  return reply == kAck ? 0 : 2;
}

int BootstrapProtocol::ReadInfo(uint8_t* info) {
  Purge();
  const uint8_t cmd[2] = {'>', 'I'};
  if (!Send(cmd, 2)) return -2;
  uint8_t reply[4] = {};
  if (port_->Read(reply, 4) != 4) return 1;
  if (info != nullptr)
    for (int i = 0; i < 4; ++i) info[i] = reply[i];
  return 0;
}

int BootstrapProtocol::WriteBlock(uint16_t start, const uint8_t* block, size_t size) {
  Purge();
  uint16_t sum = 0;
  // The sum wraps modulo 65536: bytes 0xFF, 0xFF and 0x02 sum to 0x0200.
  for (size_t i = 0; i < size; ++i) sum = static_cast<uint16_t>(sum + block[i]);
  const uint8_t cmd[2] = {'>', 'W'};
  if (!Send(cmd, 2)) return -1;
  // The address goes low byte first: start 0x1234 is sent as 0x34, 0x12.
  const uint8_t address[2] = {static_cast<uint8_t>(start & 0xFF), static_cast<uint8_t>(start >> 8)};
  if (!Send(address, 2)) return -2;
  uint8_t first = 0;
  if (Collect(&first, 1, kReplyWaitMs) != 1) return 4;
  if (first != kAck) return 1;
  // An empty block sends no data here, only the zero sum that follows.
  if (size > 0 && !Send(block, size)) return -3;
  const uint8_t sumBytes[2] = {static_cast<uint8_t>(sum & 0xFF), static_cast<uint8_t>(sum >> 8)};
  if (!Send(sumBytes, 2)) return -4;
  uint8_t closing[3] = {};
  // Only the first of the three closing bytes decides success; the other two are read and left
  // unchecked.
  if (Collect(closing, 3, kReplyWaitMs) != 3) return 2;
  return closing[0] == kAck ? 0 : 3;
}

int BootstrapProtocol::Run() {
  Purge();
  const uint8_t cmd[2] = {'>', 'R'};
  if (!Send(cmd, 2)) return -1;
  uint8_t reply = 0;
  if (Collect(&reply, 1, kReplyWaitMs) != 1) return 1;
  return reply == kAck ? 0 : 2;
}

}  // namespace lwb
