// Result codes of the device protocols, shared by every operation.
#pragma once

#include <string>

namespace lwb {

enum ProtocolStatus : int {
  kStatusOk = 0,
  kStatusBadArgument = -1,    // no request frame can be made: dwell out of range, entry 0, page too high
  kStatusShortWrite = -2,     // a write transferred fewer bytes than asked
  kStatusNotSupported = -20,  // the protocol has no such operation
  kStatusNak = 100,           // the unit answered NAK
  kStatusUnexpected = 101,    // the unit answered something else than the reply this request takes
  kStatusNoReply = 102,       // nothing came back
  kStatusShortReply = 103,    // the reply stopped before its end, or came too late
  kStatusWrongLength = 104,   // a reply of a length this request does not accept
  kStatusChecksum = 105,      // the reply's sum differs from the sum of its bytes
  kStatusCancelled = 120,     // the unit cancelled the request
  kStatusLocked = 121,        // the unit is locked: a password is needed
};

// What went wrong, in words for the user, completing a sentence such as "The unit ID was not written:
// ..." (no full stop).
inline std::string ProtocolStatusText(int status) {
  switch (status) {
    case kStatusOk:
      return "no error";
    case kStatusBadArgument:
      return "the value cannot be sent to this unit";
    case kStatusShortWrite:
      return "the request could not be sent (the unit may have been disconnected)";
    case kStatusNotSupported:
      return "this unit does not support it";
    case kStatusNak:
      return "the unit refused the request";
    case kStatusUnexpected:
      return "the unit gave an unexpected answer";
    case kStatusNoReply:
      return "the unit stopped answering (it may have been disconnected or switched off)";
    case kStatusShortReply:
      return "the unit's answer broke off or came too late";
    case kStatusWrongLength:
      return "the unit's answer had the wrong length";
    case kStatusChecksum:
      return "the unit's answer was damaged on the way";
    case kStatusCancelled:
      return "the unit cancelled the request";
    case kStatusLocked:
      return "the unit is locked and no password it accepts was entered";
    default:
      return "error " + std::to_string(status);
  }
}

constexpr unsigned char kAck = 0x06;
constexpr unsigned char kNak = 0x15;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kEsc = 0x1B;

}  // namespace lwb
