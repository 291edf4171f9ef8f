// The older protocol: a sleeping unit woken by a run of '>', one-letter requests and raw replies.
#include <algorithm>
#include <cstdio>

#include "Unit.h"

namespace countersim {

// Builds the older status reply: 23 bytes of ID, then a tail whose length n depends on the model,
// then a 16-bit sum over everything. Model 1 gives 85 bytes in all and models 2 to 5 and 8 give
// 92. Models 6 and 7 get two zero bytes, and any other model gets the ID and the sum only.
Bytes Unit::StatusBlock() const {
  Bytes b(23, 0);
  std::copy_n(reportedModelId_.begin(), std::min<size_t>(16, reportedModelId_.size()), b.begin());
  std::copy_n(firmware_.begin(), std::min<size_t>(7, firmware_.size()), b.begin() + 16);
  int n = model_ == 1                                   ? 60
          : (model_ >= 2 && model_ <= 5) || model_ == 8 ? 67
          : model_ == 6 || model_ == 7                  ? 2
                                                        : 0;
  if (n == 0) return b;
  b.resize(23 + n, 0);
  if (n >= 60) {
    if (model_ == 1) b[23] = 18;
    // Tail fields sit at fixed offsets: clock at 65 to 71 with a two-digit year, study start at 72
    // to 77, the full-page count at 78 and 79, and the bytes in the partial page at 80 and 81.
    std::tm c = UnitClock();
    const uint8_t clock[7] = {0x80,
                              static_cast<uint8_t>(c.tm_sec),
                              static_cast<uint8_t>(c.tm_min),
                              static_cast<uint8_t>(c.tm_hour),
                              static_cast<uint8_t>(c.tm_mday),
                              static_cast<uint8_t>(c.tm_mon + 1),
                              static_cast<uint8_t>((c.tm_year + 1900) % 100)};
    std::copy_n(clock, 7, b.begin() + 65);
    const uint8_t start[6] = {studyStart_.Second, studyStart_.Minute,
                              studyStart_.Hour,   studyStart_.Day,
                              studyStart_.Month,  static_cast<uint8_t>(studyStart_.Year % 100)};
    std::copy_n(start, 6, b.begin() + 72);
    const unsigned full = pageSize_ ? static_cast<unsigned>(memory_.size() / pageSize_) : 0;
    const unsigned partial = pageSize_ ? static_cast<unsigned>(memory_.size() % pageSize_) : 0;
    b[78] = static_cast<uint8_t>(full), b[79] = static_cast<uint8_t>(full >> 8);
    b[80] = static_cast<uint8_t>(partial), b[81] = static_cast<uint8_t>(partial >> 8);
    if (n == 67) {
      uint8_t code = 1;
      // Later checks override earlier ones, so a page size of 1056 always gives 16 whatever the
      // page count.
      if (pageSize_ == 528 && pageCount_ == 4096) code = 4;
      if (pageSize_ == 528 && pageCount_ == 8192) code = 8;
      if (pageSize_ == 1056) code = 16;
      // Model 4 with firmware 2.00 reports code 1 for its 8192 pages of 528 bytes.
      if (model_ == 4 && firmwareVersion_ == 200000) code = 1;
      // Offset 82 holds the code and 83 to 89 a fixed seven-byte trailer, which exactly fills the
      // 90 bytes of 23 + 67.
      b[82] = code;
      const uint8_t trailer[7] = {0x54, 0x52, 0x41, 0x49, 0x4C, 0x45, 0x52};
      std::copy_n(trailer, 7, b.begin() + 83);
    }
  }
  uint16_t sum = 0;
  for (uint8_t x : b) sum = static_cast<uint16_t>(sum + x);
  Put16(b, sum);
  return b;
}

Bytes Unit::OldPage(uint16_t page) const {
  // Page 0xFFFF means the partial last page; like the status block, the page gets its 16-bit sum
  // appended after it.
  uint64_t offset = page == 0xFFFF ? memory_.size() / pageSize_ * pageSize_ : uint64_t{page} * pageSize_;
  Bytes b = PageBytes(offset, pageSize_);
  uint16_t sum = 0;
  for (uint8_t x : b) sum = static_cast<uint16_t>(sum + x);
  Put16(b, sum);
  return b;
}

// Handles older-protocol requests from input_. It returns true when it needs more bytes or has
// switched to the boot loader, and false once dropped_ is set.
bool Unit::ParseOld() {
  for (;;) {
    // Wake-up: a run of '>' wakes a sleeping unit; a command is '>' and a letter after it.
    size_t at = 0;
    while (at < input_.size() && input_[at] != '>') ++at;
    input_.erase(input_.begin(), input_.begin() + static_cast<long>(at));
    size_t run = 0;
    while (run < input_.size() && input_[run] == '>') ++run;
    // Only a run of 16 or more '>' wakes the unit, and nothing here puts it back to sleep.
    if (run >= 16) awake_ = true;
    // If the input is nothing but '>', one is kept so that a letter arriving later still forms a
    // command.
    if (run == input_.size()) {
      if (run > 1) input_.erase(input_.begin(), input_.begin() + static_cast<long>(run - 1));
      return true;
    }
    input_.erase(input_.begin(), input_.begin() + static_cast<long>(run - 1));  // keep one '>'
    const uint8_t letter = input_[1];
    size_t args = 0;
    // Argument bytes per letter: 'E' takes an address and a value, 'G' and 'R' an address, and 'D'
    // seven bytes (a[0] is not read, then second to month and a two-digit year).
    switch (letter) {
      case 'E':
        args = 3;
        break;
      case 'G':
      case 'R':
        args = 2;
        break;
      case 'D':
        args = 7;
        break;
      default:
        args = 0;
    }
    // The whole request is left in place until all of its arguments have arrived.
    if (input_.size() < 2 + args) return true;
    Bytes a(input_.begin() + 2, input_.begin() + 2 + static_cast<long>(args));
    input_.erase(input_.begin(), input_.begin() + 2 + static_cast<long>(args));
    const std::string command = {'>', static_cast<char>(letter)};
    // A request to a sleeping unit is consumed with no reply at all.
    if (!awake_) {
      Log("asleep: %s ignored\n", command.c_str());
      continue;
    }
    Log("request %s\n", command.c_str());
    // Every request stops the live lines; 'T' starts them again 100 ms later.
    liveLines_ = false;
    const unsigned address = args >= 2 ? static_cast<unsigned>(a[0] | (a[1] << 8)) : 0;
    switch (letter) {
      case 'C':
        Send({kAck}, command, false, true);
        break;
      case 'S':
        Send(StatusBlock(), command, true, false);
        break;
      case 'G':
        // An address outside eeprom_ reads as 0xFF, and a write to one is acknowledged without
        // storing anything.
        Send({address < eeprom_.size() ? eeprom_[address] : uint8_t{0xFF}}, command, false, false);
        break;
      case 'E':
        if (address < eeprom_.size()) eeprom_[address] = a[2];
        Send({kAck}, command, false, true);
        break;
      case 'D': {
        memory_.clear();
        // The two-digit year counts from 2000, so 24 becomes 2024, and mktime reads the fields as
        // local time.
        studyStart_ = {a[1], a[2], a[3], a[4], a[5], static_cast<uint16_t>(2000 + a[6])};
        std::tm t{};
        t.tm_sec = a[1], t.tm_min = a[2], t.tm_hour = a[3], t.tm_mday = a[4], t.tm_mon = a[5] - 1;
        t.tm_year = 100 + a[6];
        t.tm_isdst = -1;
        clockOffset_ = static_cast<int64_t>(std::mktime(&t)) - static_cast<int64_t>(std::time(nullptr));
        Send({kAck}, command, false, true);
        break;
      }
      case 'T':
        Send({kAck}, command, false, true);
        liveLines_ = true;
        nextLiveLine_ = NowMs() + 100;
        break;
      case 'R':
        Send(OldPage(static_cast<uint16_t>(address)), command, true, false);
        break;
      case 'B':
        // 'B' sends no reply; the return below passes the remaining input to ParseBoot.
        mode_ = Mode::BootLoader;
        break;
      default:
        break;
    }
    if (dropped_) return false;
    if (mode_ == Mode::BootLoader) return true;
  }
}

}  // namespace countersim
