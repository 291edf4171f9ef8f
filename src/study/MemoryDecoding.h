// Decoding of a counter's memory into day chunks and hose hits.
//
// A counter stores nothing but a stream of records, each replacing the low part of a 48-bit tick counter
// that runs since the study start (the working counter). Three record formats exist:
//   tick-record   header byte (high nibble 9..E = 1..6 counter bytes, low nibble = channel 1..4), then
//                 the low counter bytes; any other header is one damaged byte;
//   fixed-record  8-byte hit records (channel, flag, amplitude, whole counter) and status records of
//                 8 x n bytes, some of which carry the whole counter;
//   packed        2 to 5 bytes per hit on channel A or B, replacing the low 14, 21, 28 or 32 bits.
// One reader per format understands a single record; both passes below use it, so the two passes
// always walk the memory the same way.
//
// The memory pass walks the whole memory once, counts damaged bytes and backward time steps, and cuts
// the memory into one chunk per calendar day, handing each finished chunk to a callback (processing
// decodes and processes the day there). The chunk pass decodes one chunk into the day's hit list.
#pragma once

#include <cstdint>
#include <functional>

#include "study/KMDateTime.h"
#include "study/StudyRecords.h"

namespace lwb {

enum class MemoryFormat : uint8_t { None, TickRecord, FixedRecord, Packed };

// Times beyond four years (1460 days) after the study start are damage.
inline constexpr double kMaxStudySeconds = 126144000.0;

// The format a unit writes: family 3 the packed format; families 5 and 4 by model (2 to 5 tick-record,
// 8 fixed-record); nothing else is decoded.
MemoryFormat MemoryFormatFor(int family, int model);
// Ticks per second of a format: tick-record 4096 (32768 with a high-resolution clock), fixed-record
// 32768, packed 1200; 0 for none.
double TickRateFor(MemoryFormat format, bool highRes);

// One record as a format reader sees it.
struct MemoryRecord {
  int32_t Length = 0;   // bytes of the record; 0 when it does not fit in the memory (the pass ends)
  uint64_t Mask = 0;    // counter bits the record replaces
  uint64_t Bits = 0;    // their new values
  int8_t Channel = -1;  // 0 = A .. 3 = D for a hit; -1 for none
  uint8_t DataType = 0;
  uint8_t Amplitude = 0;
  bool Damaged = false;     // a damaged byte or record: counted, the counter is left alone
  bool DamageMark = false;  // the unit marked its memory damaged: the damaged count becomes 1
};

// Reads the record at pos (pos + 1 < length).
void ReadTickRecord(const uint8_t* data, int32_t length, int32_t pos, bool highRes, MemoryRecord& record);
void ReadFixedRecord(const uint8_t* data, int32_t length, int32_t pos, MemoryRecord& record);
void ReadPackedRecord(const uint8_t* data, int32_t length, int32_t pos, MemoryRecord& record);

// Called for each finished day chunk, right after it was added to the chunk list.
using ChunkCallback = std::function<void(MEMORY_CHUNK_LLIST& chunk)>;

// The memory pass. Appends the day chunks to `chunks` (the first chunk starts at the study start, each
// later one at the midnight that follows the previous chunk), adds damaged bytes and backward steps to
// the two counts, and calls onChunk (may be empty) for every chunk as soon as it is complete.
// Returns the number of bytes consumed. A record reaching beyond the memory ends the pass there.
int32_t DecodeMemoryPass(MemoryFormat format, bool highRes, const uint8_t* data, int32_t length,
                         const KMDateTime& studyStart, ChunkList& chunks, int32_t* damaged,
                         int32_t* backwards, const ChunkCallback& onChunk);

// The chunk pass: frees `hits`, then appends one hit per hit record of the chunk, in memory order.
// counterAtStart is the chunk's tick counter at its start (6 bytes, little-endian).
void DecodeChunkPass(MemoryFormat format, bool highRes, const uint8_t* data, int32_t length,
                     const uint8_t counterAtStart[6], HitList& hits);

// The chunk pass and SplitHitsByChannel in one, without the day's hit list: appends each hit of a
// channel below channelCount to that channel's list (cleared first) with the channel's lane mask, adding
// 1 to its count.
void DecodeChunkByChannel(MemoryFormat format, bool highRes, const uint8_t* data, int32_t length,
                          const uint8_t counterAtStart[6], int channelCount, const uint8_t laneMasks[4],
                          int32_t counts[4], HoseHitList lists[4]);

// Appends a hit at the newest end; 1 when no memory could be had (the hit is lost), else 0.
int AppendHit(HitList& hits, uint8_t channel, uint8_t dataType, uint8_t kind, uint8_t amplitude,
              int32_t offset, const TimestampValue& time);
int AppendHoseHit(HoseHitList& hits, uint8_t laneMask, uint8_t dataType, uint8_t kind, uint8_t amplitude,
                  const TimestampValue& time);

// Splits a day's hits into per-channel lists (channels 0 .. channelCount - 1, at most 4): clears those
// lists, then appends each hit of a channel below channelCount with that channel's lane mask and adds 1
// to its count; other hits are dropped. Returns 10 when the hit list is empty, else 0.
int SplitHitsByChannel(const HitList& hits, int channelCount, const uint8_t laneMasks[4], int32_t counts[4],
                       HoseHitList lists[4]);

}  // namespace lwb
