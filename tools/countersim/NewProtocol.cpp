// The newer protocol: framed requests (']' and '@', length, payload, 16-bit sum) and framed replies.
#include <termios.h>

#include <algorithm>
#include <cstdio>

#include "Unit.h"

namespace countersim {

// An ACK status goes out as an empty frame; any other status code, such as NAK or ESC, goes out as
// one raw byte without framing.
void Unit::ReplyStatus(const std::string& command, uint8_t status) {
  if (status == kAck) {
    ReplyFrame(command, {});
    return;
  }
  Send({status}, command, false, true);
}

// Builds a framed reply: ACK, a length, the payload, then a 16-bit sum over every byte after the
// ACK. For the payload {0x05} the frame is 06 01 05 06 00, because the sum is 0x01 + 0x05 = 6.
bool Unit::ReplyFrame(const std::string& command, const Bytes& payload) {
  Bytes frame = {kAck};
  // A length of 255 or more uses the long form (0xFF, then 16 bits), so 0xFF never stands as a
  // short length.
  if (payload.size() < 0xFF) {
    frame.push_back(static_cast<uint8_t>(payload.size()));
  } else {
    frame.push_back(0xFF);
    Put16(frame, static_cast<unsigned>(payload.size()));
  }
  frame.insert(frame.end(), payload.begin(), payload.end());
  uint16_t sum = 0;
  for (size_t i = 1; i < frame.size(); ++i) sum = static_cast<uint16_t>(sum + frame[i]);
  Put16(frame, sum);
  // The result of Send is passed back, and the 'b' request depends on it.
  return Send(std::move(frame), command, true, false);
}

// Handles every complete frame in input_. It returns true when it has to wait for more bytes and
// false once dropped_ is set.
bool Unit::ParseFrames() {
  while (!input_.empty()) {
    // Lead-in zeros, a wake-up burst and noise are skipped up to a start byte.
    size_t start = 0;
    while (start < input_.size() && input_[start] != ']' && input_[start] != '@') ++start;
    input_.erase(input_.begin(), input_.begin() + static_cast<long>(start));
    // Start byte, letter and length byte must all be present before anything can be read.
    if (input_.size() < 3) return true;
    size_t header = 3;
    size_t length = input_[2];
    // A length byte of 0xFF means a 16-bit length follows, which makes the header five bytes.
    if (length == 0xFF) {
      if (input_.size() < 5) return true;
      length = input_[3] | (input_[4] << 8);
      header = 5;
    }
    // The whole payload and its two sum bytes must have arrived.
    if (input_.size() < header + length + 2) return true;
    uint16_t sum = 0;
    // The sum covers the letter, the length bytes and the payload, but not the start byte. An
    // empty "]C" frame therefore ends in 43 00.
    for (size_t i = 1; i < header + length; ++i) sum = static_cast<uint16_t>(sum + input_[i]);
    uint16_t sent = static_cast<uint16_t>(input_[header + length] | (input_[header + length + 1] << 8));
    const uint8_t startByte = input_[0], letter = input_[1];
    Bytes payload(input_.begin() + static_cast<long>(header),
                  input_.begin() + static_cast<long>(header + length));
    // The frame is removed before it is handled, so that a reply or an injected fault never sees
    // it again.
    input_.erase(input_.begin(), input_.begin() + static_cast<long>(header + length + 2));
    std::string command = {static_cast<char>(startByte), static_cast<char>(letter)};
    Log("request %s, %zu payload bytes%s\n", command.c_str(), length, sum != sent ? " (bad sum)" : "");
    // After a rate change, a request read while the line's output speed differs from
    // SpeedOf(rate_) is consumed without any reply.
    if (rate_ != 0 && o_.rateCheck) {
      termios t{};
      if (::tcgetattr(slave_, &t) == 0 && ::cfgetospeed(&t) != SpeedOf(rate_)) {
        Log("  ignored: the line is not at %u baud\n", rate_);
        continue;
      }
    }
    // A bad sum is answered with NAK even in boot-loader mode, because this check comes before the
    // mode check.
    if (sum != sent) {
      ReplyStatus(command, kNak);
      continue;
    }
    if (mode_ == Mode::BootLoader) continue;  // the boot loader does not speak frames
    HandleFrame(startByte, letter, payload);
    if (dropped_) return false;
    // Set by the 'B' request; the rest of the buffer is cleared so that ParseBoot starts on fresh
    // bytes.
    if (mode_ == Mode::BootLoader) {
      input_.clear();
      return true;
    }
  }
  return true;
}

// Answers one frame whose sum has already been checked, dispatching on the start byte and the
// letter. Each request checks its own payload length n, and any wrong length or unknown letter
// gets a NAK.
void Unit::HandleFrame(uint8_t start, uint8_t letter, const Bytes& p) {
  const std::string command = {static_cast<char>(start), static_cast<char>(letter)};
  const size_t n = p.size();
  // Reads a little-endian pair at the index given; callers check n before they call it.
  auto le16 = [&](size_t at) { return static_cast<unsigned>(p[at] | (p[at + 1] << 8)); };
  // Requests a locked unit refuses until a password is checked.
  auto guarded = [&]() {
    if (!Locked()) return false;
    ReplyStatus(command, kEsc);
    return true;
  };
  if (start == ']') {
    switch (letter) {
      case 'C':
        ReplyFrame(command, {});
        return;
      case 'V': {
        // A 23-byte reply: 16 bytes of model ID, then 7 bytes of firmware text, each cut to length
        // or padded with zeros.
        Bytes id(23, 0);
        std::copy_n(reportedModelId_.begin(), std::min<size_t>(16, reportedModelId_.size()), id.begin());
        std::copy_n(firmware_.begin(), std::min<size_t>(7, firmware_.size()), id.begin() + 16);
        ReplyFrame(command, id);
        return;
      }
      case 'M': {
        Bytes info = {static_cast<uint8_t>(memoryType_)};
        // Full pages and the bytes in the last, partial page. With 1000 bytes and 528-byte pages
        // this gives full 1 and partial 472.
        const uint64_t full = pageSize_ ? memory_.size() / pageSize_ : 0;
        const unsigned partial = pageSize_ ? static_cast<unsigned>(memory_.size() % pageSize_) : 0;
        if (memoryType_ == 1) {
          Put16(info, pageSize_);
          Put16(info, pageCount_);
          Put16(info, static_cast<unsigned>(full));
          Put16(info, partial);
        } else if (memoryType_ == 2) {
          Put16(info, pageSize_);
          Put16(info, pagesPerBlock_);
          Put16(info, blocks_);
          Put16(info, static_cast<unsigned>(full % pagesPerBlock_));
          Put16(info, static_cast<unsigned>(full / pagesPerBlock_));
          Put16(info, partial);
        }
        ReplyFrame(command, info);
        return;
      }
      case 'S': {
        // The first 10 EEPROM bytes followed by four fixed bytes; 'I' and 'i' work on the 32 bytes
        // that follow them, from offset 10 up to 41.
        Bytes s(eeprom_.begin(), eeprom_.begin() + 10);
        s.insert(s.end(), {0xA1, 0xB2, 0xC3, 0xD4});
        ReplyFrame(command, s);
        return;
      }
      case 'I':
        ReplyFrame(command, Bytes(eeprom_.begin() + 10, eeprom_.begin() + 42));
        return;
      case 'i':
        if (n == 32) {
          if (guarded()) return;
          std::copy(p.begin(), p.end(), eeprom_.begin() + 10);
          ReplyFrame(command, {});
        } else if (n == 1) {
          if (guarded()) return;
          rValue_ = p[0];
          ReplyFrame(command, {});
        } else {
          ReplyStatus(command, kNak);
        }
        return;
      case 'F': {
        Bytes v;
        // The 32-bit value goes out as two 16-bit halves, low half first: 0x01020304 becomes 04 03
        // 02 01.
        Put16(v, o_.fValue & 0xFFFF);
        Put16(v, o_.fValue >> 16);
        ReplyFrame(command, v);
        return;
      }
      case 'R':
        ReplyFrame(command, {static_cast<uint8_t>(rValue_)});
        return;
      case 'G': {
        Bytes v;
        Put16(v, static_cast<unsigned>(o_.voltage));
        ReplyFrame(command, v);
        return;
      }
      case 'H': {
        // The two payload bytes must be present but are not read; only the low 16 bits of the
        // checksum are returned.
        if (n != 2) return ReplyStatus(command, kNak);
        Bytes v;
        Put16(v, o_.firmwareChecksum & 0xFFFF);
        ReplyFrame(command, v);
        return;
      }
      case 'E':
        // The 16-bit address must fall inside eeprom_, and it is checked before the lock.
        if (n != 2 || le16(0) >= eeprom_.size()) return ReplyStatus(command, kNak);
        ReplyFrame(command, {eeprom_[le16(0)]});
        return;
      case 'e':
        if (n != 3 || le16(0) >= eeprom_.size()) return ReplyStatus(command, kNak);
        if (guarded()) return;
        eeprom_[le16(0)] = p[2];
        ReplyFrame(command, {});
        return;
      case 'z': {
        if (n != 8) return ReplyStatus(command, kNak);
        if (guarded()) return;
        // Clearing the unit: memory emptied, clock set to the computer's time, a new study starts.
        std::tm t{};
        // Payload: p[0] is not read, then second, minute, hour, day, month, and a 16-bit year at
        // offset 6. The gap in seconds between that local time and the computer's clock is kept in
        // clockOffset_.
        t.tm_sec = p[1], t.tm_min = p[2], t.tm_hour = p[3], t.tm_mday = p[4], t.tm_mon = p[5] - 1;
        t.tm_year = static_cast<int>(le16(6)) - 1900;
        t.tm_isdst = -1;
        clockOffset_ = static_cast<int64_t>(std::mktime(&t)) - static_cast<int64_t>(std::time(nullptr));
        studyStart_ = {p[1], p[2], p[3], p[4], p[5], static_cast<uint16_t>(le16(6))};
        memory_.clear();
        ReplyFrame(command, {});
        return;
      }
      case 'B':
        if (guarded()) return;
        ReplyFrame(command, {});
        // The acknowledgement goes out first; ParseFrames then sees the mode change and clears the
        // input.
        mode_ = Mode::BootLoader;
        return;
      case 'b': {
        if (n != 1 || p[0] > 3) return ReplyStatus(command, kNak);
        // The payload byte indexes this table, so 2 selects 460800.
        static const uint32_t rates[] = {115200, 230400, 460800, 921600};
        // The unit changes its rate once the acknowledgement is out; a refusal leaves the rate alone.
        if (!ReplyFrame(command, {})) return;
        ::tcdrain(master_);
        rate_ = rates[p[0]];
        Log("rate %u\n", rate_);
        return;
      }
      default:
        ReplyStatus(command, kNak);
        return;
    }
  }
  // '@' requests
  switch (letter) {
    case 'I': {
      // Layout: 0x80, then the unit clock as second to month, then a 16-bit year. Models 6 and 7
      // pad this to 10 bytes. Other models append the study start with a 16-bit year, then one
      // byte 18 for model 1 (16 bytes in all) or two zeros (17 bytes).
      std::tm c = UnitClock();
      Bytes s = {0x80,
                 static_cast<uint8_t>(c.tm_sec),
                 static_cast<uint8_t>(c.tm_min),
                 static_cast<uint8_t>(c.tm_hour),
                 static_cast<uint8_t>(c.tm_mday),
                 static_cast<uint8_t>(c.tm_mon + 1)};
      Put16(s, static_cast<unsigned>(c.tm_year + 1900));
      if (model_ == 6 || model_ == 7) {
        s.resize(10);
      } else {
        s.insert(s.end(), {studyStart_.Second, studyStart_.Minute, studyStart_.Hour, studyStart_.Day,
                           studyStart_.Month});
        Put16(s, studyStart_.Year);
        if (model_ == 1)
          s.push_back(18);
        else
          s.insert(s.end(), {0x00, 0x00});
      }
      ReplyFrame(command, s);
      return;
    }
    case 'D': {
      // Model 8 sends the dwell as it is; the others send 256 - 2 * dwell, so a dwell of 10 goes
      // out as 236. A dwell of 0 always goes out as 0.
      uint8_t b = dwell_ == 0 ? 0 : model_ == 8 ? dwell_ : static_cast<uint8_t>(256 - 2 * dwell_);
      ReplyFrame(command, {b});
      return;
    }
    case 'd': {
      if (n != 1) return ReplyStatus(command, kNak);
      if (guarded()) return;
      // This is the inverse of the 'D' encoding, so 236 gives (256 - 236) / 2 = 10. Both 0 and 255
      // set the dwell to 0.
      dwell_ = p[0] == 0 || p[0] == 255 ? 0 : model_ == 8 ? p[0] : static_cast<uint8_t>((256 - p[0]) / 2);
      ReplyFrame(command, {});
      return;
    }
    case 'L': {
      Bytes v;
      // One 16-bit value per channel, low byte first, taken from LiveValue.
      for (int c = 0; c < channels_; ++c) Put16(v, LiveValue(c));
      ReplyFrame(command, v);
      return;
    }
    case 'S': {
      if (n != 1) return ReplyStatus(command, kNak);
      // Only sub-requests 2 (passwords on), 3 (raw voltage) and 5 (locked) are answered; every
      // other one gets NAK.
      switch (p[0]) {
        case 2:
          ReplyFrame(command, {static_cast<uint8_t>(PasswordsEnabled())});
          return;
        case 3:
          ReplyFrame(command, {static_cast<uint8_t>(o_.rawVoltage)});
          return;
        case 5:
          ReplyFrame(command, {static_cast<uint8_t>(Locked())});
          return;
        default:
          ReplyStatus(command, kNak);
          return;
      }
    }
    case 'R': {
      if (guarded()) return;
      uint64_t offset = 0;
      bool partial = false;
      // Flash takes a one-byte page number. NAND takes the page within the block plus a 16-bit
      // block, so with 32 pages per block {3, 0x02, 0x00} reads page 67. An all-0xFF address asks
      // for the partial last page.
      if (memoryType_ == 1 && n == 1) {
        partial = p[0] == 0xFF;
        offset = uint64_t{p[0]} * pageSize_;
      } else if (memoryType_ == 2 && n == 3) {
        partial = p[0] == 0xFF && le16(1) == 0xFFFF;
        offset = (uint64_t{le16(1)} * pagesPerBlock_ + p[0]) * pageSize_;
      } else {
        return ReplyStatus(command, kNak);
      }
      // The offset is the start of the last, partly filled page: with 1000 bytes and 528-byte
      // pages it is 528.
      if (partial) offset = memory_.size() / pageSize_ * pageSize_;
      ReplyFrame(command, PageBytes(offset, pageSize_));
      return;
    }
    case 'P':
      if (n == 1) {
        if (p[0] < 1 || p[0] > 16) return ReplyStatus(command, kNak);
        // Patterns are numbered 1 to 16 and each one is 32 bytes long.
        ReplyFrame(command, Bytes(patterns_[p[0] - 1], patterns_[p[0] - 1] + 32));
      } else if (n == 13) {
        // Password payload: p[0] is 0 for the working password or anything else for the admin one,
        // then 12 bytes of text cut at the first NUL.
        std::string text(reinterpret_cast<const char*>(p.data() + 1), 12);
        text.resize(std::min(text.find('\0'), text.size()));
        const std::string& want = p[0] == 0 ? working_ : admin_;
        // The administrator's password opens the unit as well as the working one.
        bool ok = (!want.empty() && text == want) || (p[0] == 0 && !admin_.empty() && text == admin_);
        if (!ok) return ReplyStatus(command, kNak);
        locked_ = false;
        ReplyFrame(command, {});
      } else {
        ReplyStatus(command, kNak);
      }
      return;
    case 'p':
      if (n == 33) {
        if (guarded()) return;
        if (p[0] < 1 || p[0] > 16) return ReplyStatus(command, kNak);
        // The 33 bytes are one slot byte followed by the 32 pattern bytes; here the lock is
        // checked before the slot.
        std::copy(p.begin() + 1, p.end(), patterns_[p[0] - 1]);
        ReplyFrame(command, {});
      } else if (n == 13) {
        if (guarded()) return;
        std::string text(reinterpret_cast<const char*>(p.data() + 1), 12);
        text.resize(std::min(text.find('\0'), text.size()));
        (p[0] == 0 ? working_ : admin_) = text;
        ReplyFrame(command, {});
      } else {
        ReplyStatus(command, kNak);
      }
      return;
    case 'V':
      if (n != 1 || p[0] < 1 || p[0] > 40) return ReplyStatus(command, kNak);
      // Vehicles are numbered 1 to 40 and each is 11 bytes long; 'v' needs 12 bytes, the slot byte
      // plus the 11.
      ReplyFrame(command, Bytes(vehicles_[p[0] - 1], vehicles_[p[0] - 1] + 11));
      return;
    case 'v':
      if (n != 12 || p[0] < 1 || p[0] > 40) return ReplyStatus(command, kNak);
      if (guarded()) return;
      std::copy(p.begin() + 1, p.end(), vehicles_[p[0] - 1]);
      ReplyFrame(command, {});
      return;
    default:
      ReplyStatus(command, kNak);
      return;
  }
}

}  // namespace countersim
