// Records of decoded counter memory: the time of one hose hit, the hit records of the day lists and the
// per-channel lists, the day chunks of the memory, and the lists that hold them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "study/KMDateTime.h"
#include "study/NodeList.h"

namespace lwb {

// Ticks per second of the three memory formats.
inline constexpr double kTicksPerSecondLowRes = 4096.0;
inline constexpr double kTicksPerSecondHighRes = 32768.0;
inline constexpr double kTicksPerSecondPacked = 1200.0;

// The time of one hose hit: seconds since the study start, together with the unit's raw 48-bit tick
// counter (least significant byte first) it came from. Values compare and subtract by their seconds.
// A copy is the same value, flag included; assigning copies the seconds and the counter while the
// set-from-seconds flag stays with the object assigned to.
class TimestampValue {
 public:
  TimestampValue() = default;
  TimestampValue(const TimestampValue& other) = default;
  TimestampValue& operator=(const TimestampValue& other) {
    seconds_ = other.seconds_;
    counter_ = other.counter_;
    return *this;
  }

  // seconds = s, counter zero, set-from-seconds flag set.
  static TimestampValue FromSeconds(double s) {
    TimestampValue v;
    v.SetSeconds(s);
    return v;
  }
  TimestampValue& AssignSeconds(double s) {
    SetSeconds(s);
    return *this;
  }
  void SetSeconds(double s) {
    seconds_ = s;
    counter_ = {};
    fromSeconds_ = 1;
  }

  // Takes the first n (at most 6) counter bytes, the rest zero, and converts them at the given tick
  // rate (ticks per second of the study the counter belongs to). Returns the seconds.
  double SetRawCounter(const uint8_t* bytes, int n, double ticksPerSecond);
  // Sets the whole 48-bit counter at once (the decoders' fast path).
  void SetCounter(uint64_t ticks, double ticksPerSecond) {
    for (int i = 0; i < 6; ++i) counter_[i] = static_cast<uint8_t>(ticks >> (8 * i));
    seconds_ = static_cast<double>(ticks & 0xFFFFFFFFFFFFULL) / EffectiveRate(ticksPerSecond);
    fromSeconds_ = 0;
  }
  // The little-endian 48-bit counter divided by the tick rate; a rate of 0 (no decoding has set one)
  // counts as 32768 ticks per second.
  static double CounterToSeconds(const uint8_t bytes[6], double ticksPerSecond);
  static double EffectiveRate(double ticksPerSecond) {
    return ticksPerSecond > 0 ? ticksPerSecond : kTicksPerSecondHighRes;
  }

  // Back to a fresh value (0 seconds, counter zero, flag clear).
  void Reset() {
    seconds_ = 0;
    counter_ = {};
    fromSeconds_ = 0;
  }

  double Seconds() const { return seconds_; }
  const std::array<uint8_t, 6>& RawCounter() const { return counter_; }
  uint64_t RawCounterValue() const {
    uint64_t v = 0;
    for (int i = 5; i >= 0; --i) v = (v << 8) | counter_[i];
    return v;
  }
  bool SetFromSeconds() const { return fromSeconds_ != 0; }

  // seconds = time - start.
  void SetFromDateTime(const KMDateTime& start, const KMDateTime& time) {
    SetSeconds(time.SecondsSince(start));
  }
  KMDateTime ToDateTime(const KMDateTime& start) const { return start.AddSeconds(seconds_); }

  double operator-(const TimestampValue& other) const { return seconds_ - other.seconds_; }
  bool operator<(const TimestampValue& other) const { return seconds_ < other.seconds_; }
  bool operator>(const TimestampValue& other) const { return seconds_ > other.seconds_; }
  bool operator==(const TimestampValue& other) const { return seconds_ == other.seconds_; }
  bool operator<=(const TimestampValue& other) const { return !(*this > other); }
  bool operator>=(const TimestampValue& other) const { return !(*this < other); }

  // The first n (at most 6) counter bytes, lowest first, as upper-case hex pairs with the separator
  // between them ("00-10-00").
  std::string RawCounterText(int n, std::string_view separator) const;

 private:
  double seconds_ = 0;
  std::array<uint8_t, 6> counter_{};
  uint8_t fromSeconds_ = 0;
};

// One decoded hit (the day's hit list and the merged hit list).
struct TIMESTAMP_DATA {
  TimestampValue Time;
  uint8_t Channel = 0;    // 0 = hose channel A .. 3 = D
  uint8_t Kind = 0;       // record kind, 0 for hits
  uint8_t DataType = 0;   // fixed-record memory: 2 when the unit flagged the hit; else 0
  uint8_t Amplitude = 0;  // fixed-record memory: 6 bits; else 0
  int32_t Offset = 0;     // of the record from the start of its day chunk
  TIMESTAMP_DATA* Older = nullptr;
  TIMESTAMP_DATA* Newer = nullptr;

  // A recycled record starts as a new one; assigning a fresh record would keep the time's flag.
  void ResetForReuse() {
    *this = TIMESTAMP_DATA{};
    Time.Reset();
  }
};

// One hit in a per-channel list.
struct TIMESTAMP_HOSE_DATA2 {
  TimestampValue Time;
  uint8_t LaneMask = 0;  // bit i: lane i+1 uses this channel as its primary or second hose
  uint8_t Kind = 0;
  uint8_t DataType = 0;
  uint8_t Amplitude = 0;
  TIMESTAMP_HOSE_DATA2* Older = nullptr;
  TIMESTAMP_HOSE_DATA2* Newer = nullptr;

  void ResetForReuse() {
    *this = TIMESTAMP_HOSE_DATA2{};
    Time.Reset();
  }
};

// One calendar day of raw memory. The chunk points into the study's decode source and owns nothing.
struct MEMORY_CHUNK_LLIST {
  const uint8_t* Start = nullptr;
  int32_t Length = 0;
  KMDateTime DayStart;  // the study start for the first chunk, else the midnight that began the chunk
  uint8_t StartCounter[6] = {};  // tick counter at the chunk start, little-endian
  MEMORY_CHUNK_LLIST* Older = nullptr;
  MEMORY_CHUNK_LLIST* Newer = nullptr;
};

// Owning lists (oldest to newest; element addresses stay put until the list is cleared).
using HitList = NodeList<TIMESTAMP_DATA>;
using HoseHitList = NodeList<TIMESTAMP_HOSE_DATA2>;
using ChunkList = NodeList<MEMORY_CHUNK_LLIST>;

// Walks over a per-channel list by lane (lane 1..4; any other lane finds nothing).
// Next/Previous: the first newer / older hit whose lane mask shares a bit with the mask (mask 0: whose
// lane mask is 0), else null. First: the oldest older hit that matches, or the given hit when none does.
TIMESTAMP_HOSE_DATA2* FindNextMaskedHit(TIMESTAMP_HOSE_DATA2* hit, uint8_t mask);
TIMESTAMP_HOSE_DATA2* FindPreviousMaskedHit(TIMESTAMP_HOSE_DATA2* hit, uint8_t mask);
TIMESTAMP_HOSE_DATA2* FindFirstMaskedHit(TIMESTAMP_HOSE_DATA2* hit, uint8_t mask);
TIMESTAMP_HOSE_DATA2* FindNextLaneHit(TIMESTAMP_HOSE_DATA2* hit, int lane);
TIMESTAMP_HOSE_DATA2* FindPreviousLaneHit(TIMESTAMP_HOSE_DATA2* hit, int lane);
TIMESTAMP_HOSE_DATA2* FindFirstLaneHit(TIMESTAMP_HOSE_DATA2* hit, int lane);

}  // namespace lwb
