// The boot loader: identification, flash blocks with their sums, and the run into the new firmware.
#include <cstdio>
#include <fstream>

#include "Unit.h"

namespace countersim {

// Reads boot-loader requests from input_ and answers them. It returns true when it needs more
// bytes or after 'R' hands over to the application, and false once dropped_ is set. A 'W' request
// is '>' 'W', a 16-bit address low byte first, bootBlockSize_ block bytes, then a 16-bit sum low
// byte first.
bool Unit::ParseBoot() {
  for (;;) {
    size_t at = 0;
    while (at < input_.size() && input_[at] != '>') ++at;
    // Bytes before the next '>' are noise and are discarded.
    input_.erase(input_.begin(), input_.begin() + static_cast<long>(at));
    // A lone '>' waits for its letter in a later call.
    if (input_.size() < 2) return true;
    const uint8_t letter = input_[1];
    const std::string command = {'>', static_cast<char>(letter)};
    if (letter == 'W') {
      if (input_.size() < 4) return true;
      // Little-endian: the address bytes 0x00 0x12 give 0x1200.
      const unsigned address = input_[2] | (input_[3] << 8);
      // The address is acknowledged once, before the block arrives; a refused address ends the request.
      if (!bootAddressAcked_) {
        bool acked = Send({kAck}, command, false, true);
        if (dropped_) return false;
        if (!acked) {
          // Only the four header bytes are dropped; any block bytes that follow are scanned again
          // for a '>'.
          input_.erase(input_.begin(), input_.begin() + 4);
          continue;
        }
        bootAddressAcked_ = true;
      }
      if (input_.size() < 4 + bootBlockSize_ + 2) return true;
      // Cleared so that the next 'W' gets its own address acknowledgement.
      bootAddressAcked_ = false;
      uint16_t sum = 0;
      // The sum covers only the block bytes, not the address, and wraps modulo 65536.
      for (size_t i = 0; i < bootBlockSize_; ++i) sum = static_cast<uint16_t>(sum + input_[4 + i]);
      const uint16_t sent =
          static_cast<uint16_t>(input_[4 + bootBlockSize_] | (input_[5 + bootBlockSize_] << 8));
      if (sum == sent) {
        // A block with a bad sum writes nothing, and a block running past the end of flash_ is cut
        // off there.
        for (size_t i = 0; i < bootBlockSize_ && address + i < flash_.size(); ++i)
          flash_[address + i] = input_[4 + i];
      }
      Log("boot block at 0x%04X%s\n", address, sum == sent ? "" : " (bad sum)");
      input_.erase(input_.begin(), input_.begin() + 4 + static_cast<long>(bootBlockSize_) + 2);
      // The closing reply carries ACK or NAK followed by the sum the unit computed, low byte
      // first.
      Bytes closing = {sum == sent ? kAck : kNak};
      Put16(closing, sum);
      Send(closing, ">Wend", true, false);
      if (dropped_) return false;
      continue;
    }
    // Every other letter takes no arguments; unknown letters are logged and then dropped.
    input_.erase(input_.begin(), input_.begin() + 2);
    Log("boot request %s\n", command.c_str());
    switch (letter) {
      case 'C':
        Send({kAck}, command, false, true);
        break;
      case 'I':
        Send({0x01, 0x00, 0x1E, bootCode_}, command, false, false);
        break;
      case 'R':
        // The flash image is complete on disk before the acknowledgement goes out.
        if (!o_.flashOut.empty()) {
          std::ofstream out(o_.flashOut, std::ios::binary);
          out.write(reinterpret_cast<const char*>(flash_.data()),
                    static_cast<std::streamsize>(flash_.size()));
        }
        Send({kAck}, command, false, true);
        mode_ = Mode::Application;
        awake_ = true;
        // Bytes still queued are discarded so that the application parser does not read them as
        // boot requests.
        input_.clear();
        return true;
      default:
        break;
    }
    if (dropped_) return false;
  }
}

}  // namespace countersim
