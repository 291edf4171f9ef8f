/*
 * Converts the counter's raw little-endian tick bytes to seconds and to hex text, and walks the
 * per-channel hit lists by lane mask, where lane n maps to bit n-1.
 */
#include "study/StudyRecords.h"

#include <algorithm>

namespace lwb {

double TimestampValue::SetRawCounter(const uint8_t* bytes, int n, double ticksPerSecond) {
  n = std::clamp(n, 0, 6);
  // n is clamped to 0..6, and a short read zeroes the counter first so the missing high bytes read
  // as 0; with n = 4, bytes 4 and 5 stay 0.
  if (n < 6) counter_ = {};
  for (int i = 0; i < n; ++i) counter_[i] = bytes[i];
  seconds_ = CounterToSeconds(counter_.data(), ticksPerSecond);
  // The value now comes from a counter, so the set-from-seconds flag is cleared.
  fromSeconds_ = 0;
  return seconds_;
}

double TimestampValue::CounterToSeconds(const uint8_t bytes[6], double ticksPerSecond) {
  uint64_t v = 0;
  // Builds the value from byte 5 down so byte 0 ends lowest: bytes 00 10 00 00 00 00 give 0x1000 =
  // 4096 ticks, 0.125 s at 32768 ticks per second.
  for (int i = 5; i >= 0; --i) v = (v << 8) | bytes[i];
  return static_cast<double>(v) / EffectiveRate(ticksPerSecond);
}

std::string TimestampValue::RawCounterText(int n, std::string_view separator) const {
  static const char kHex[] = "0123456789ABCDEF";
  n = std::clamp(n, 0, 6);
  std::string text;
  for (int i = 0; i < n; ++i) {
    if (i) text += separator;
    text += kHex[counter_[i] >> 4];
    text += kHex[counter_[i] & 15];
  }
  return text;
}

namespace {
bool Matches(const TIMESTAMP_HOSE_DATA2* hit, uint8_t mask) {
  // A zero mask matches only hits no lane claims; any other mask matches on one shared bit.
  return mask ? (hit->LaneMask & mask) != 0 : hit->LaneMask == 0;
}
uint8_t LaneBit(int lane) {
  return (lane >= 1 && lane <= 4) ? static_cast<uint8_t>(1u << (lane - 1)) : 0;
}
}  // namespace

TIMESTAMP_HOSE_DATA2* FindNextMaskedHit(TIMESTAMP_HOSE_DATA2* hit, uint8_t mask) {
  // The walk starts at the neighbour, so the given hit is never returned; a null hit gives null.
  for (hit = hit ? hit->Newer : nullptr; hit; hit = hit->Newer)
    if (Matches(hit, mask)) return hit;
  return nullptr;
}

TIMESTAMP_HOSE_DATA2* FindPreviousMaskedHit(TIMESTAMP_HOSE_DATA2* hit, uint8_t mask) {
  for (hit = hit ? hit->Older : nullptr; hit; hit = hit->Older)
    if (Matches(hit, mask)) return hit;
  return nullptr;
}

TIMESTAMP_HOSE_DATA2* FindFirstMaskedHit(TIMESTAMP_HOSE_DATA2* hit, uint8_t mask) {
  TIMESTAMP_HOSE_DATA2* first = hit;
  for (TIMESTAMP_HOSE_DATA2* h = hit ? hit->Older : nullptr; h; h = h->Older)
    if (Matches(h, mask)) first = h;
  return first;
}

TIMESTAMP_HOSE_DATA2* FindNextLaneHit(TIMESTAMP_HOSE_DATA2* hit, int lane) {
  uint8_t bit = LaneBit(lane);
  // A lane outside 1..4 has no bit and returns null without walking.
  return bit ? FindNextMaskedHit(hit, bit) : nullptr;
}

TIMESTAMP_HOSE_DATA2* FindPreviousLaneHit(TIMESTAMP_HOSE_DATA2* hit, int lane) {
  uint8_t bit = LaneBit(lane);
  return bit ? FindPreviousMaskedHit(hit, bit) : nullptr;
}

TIMESTAMP_HOSE_DATA2* FindFirstLaneHit(TIMESTAMP_HOSE_DATA2* hit, int lane) {
  uint8_t bit = LaneBit(lane);
  return bit ? FindFirstMaskedHit(hit, bit) : nullptr;
}

}  // namespace lwb
