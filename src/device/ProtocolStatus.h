// Result codes of the device protocols, shared by every operation.
#pragma once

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

constexpr unsigned char kAck = 0x06;
constexpr unsigned char kNak = 0x15;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kEsc = 0x1B;

}  // namespace lwb
