/*
 * Decodes a recorder's memory image, in one of three record formats, into a running 48-bit tick
 * counter. A memory pass walks the whole image, rejects damaged bytes and impossible counters, and
 * cuts the image into chunks at each local midnight. For each chunk it stores the chunk's bytes,
 * the day start and the counter at the first record. A chunk pass later re-walks one chunk from
 * that stored counter and hands each channel record, with its time, to a sink that fills a hit
 * list or per-channel lists. Each format's reader is a function object whose kResumeAtNextByte
 * tells both passes how to step past a rejected record.
 */
#include "study/MemoryDecoding.h"

#include <algorithm>
#include <new>

namespace lwb {

namespace {

// Six counter bytes make 48 bits; full-width records replace the whole counter.
constexpr uint64_t kCounterMask = 0xFFFFFFFFFFFFULL;

inline uint64_t LoadLittleEndian(const uint8_t* p, int n) {
  uint64_t v = 0;
  // The first byte is least significant: 34 12 gives 0x1234.
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

inline void TickRecord(const uint8_t* data, int32_t length, int32_t pos, bool highRes, MemoryRecord& r) {
  const uint8_t header = data[pos];
  const unsigned high = header >> 4;
  int n = 0;
  // A high nibble of 9 to D means 1 to 5 counter bytes follow; E means 6, but only at high
  // resolution. Example: header A2 then 34 12 gives Bits 0x1234, mask 0xFFFF, Length 3 and channel
  // 1.
  if (high >= 0x9 && high <= 0xD)
    n = static_cast<int>(high) - 8;
  else if (high == 0xE && highRes)
    n = 6;
  r = MemoryRecord{};
  if (n == 0) {  // not a header: one damaged byte
    r.Length = 1;
    r.Damaged = true;
    return;
  }
  // Length stays 0, which both passes read as a record cut off by the end of the data.
  if (n + 1 > length - pos) return;  // counter bytes beyond the memory
  r.Length = n + 1;
  r.Mask = n == 6 ? kCounterMask : (uint64_t{1} << (8 * n)) - 1;
  r.Bits = LoadLittleEndian(data + pos + 1, n);
  const unsigned channel = header & 0x0F;
  // Only low nibbles 1 to 4 name a channel, stored 0-based; any other leaves the default from
  // MemoryRecord{}.
  if (channel >= 1 && channel <= 4) r.Channel = static_cast<int8_t>(channel - 1);
}

inline void FixedRecord(const uint8_t* data, int32_t length, int32_t pos, MemoryRecord& r) {
  const uint8_t b0 = data[pos];
  // Reading the second byte relies on the passes calling only while pos + 1 < length.
  const uint8_t b1 = data[pos + 1];
  r = MemoryRecord{};
  if (!(b0 & 0x80)) {  // hit record
    // A hit is 8 bytes: byte 0 the channel, byte 1 the data-type bit (7) and a 6-bit amplitude,
    // bytes 2 to 7 the full counter.
    if (8 > length - pos) return;
    r.Length = 8;
    const unsigned channel = b0 & 0x7F;
    // Length is still 8, so the walk skips the whole record.
    if (channel > 3) {  // no such channel: a damaged record
      r.Damaged = true;
      return;
    }
    r.Mask = kCounterMask;
    r.Bits = LoadLittleEndian(data + pos + 2, 6);
    r.Channel = static_cast<int8_t>(channel);
    r.DataType = (b1 & 0x80) ? 2 : 0;
    r.Amplitude = b1 & 0x3F;
    return;
  }
  // Status record of 8 x n bytes; a length of 0 would stall the walk, so it takes 8 bytes.
  int32_t size = 8 * ((b1 >> 4) & 7);
  if (size == 0) size = 8;
  if (size > length - pos) return;
  r.Length = size;
  const unsigned kind = b0 & 0x0F;
  // Kinds 0 and 1 carry a full counter and kind 2 only advances the walk; kinds 3 and up with bit
  // 7 of byte 1 set mark the memory as damaged without giving a counter.
  if (kind <= 1) {
    r.Mask = kCounterMask;
    r.Bits = LoadLittleEndian(data + pos + 2, 6);
  } else if (kind >= 3 && (b1 & 0x80)) {
    r.DamageMark = true;
  }
}

inline void PackedRecord(const uint8_t* data, int32_t length, int32_t pos, MemoryRecord& r) {
  const uint8_t b0 = data[pos];
  r = MemoryRecord{};
  // Six bits of byte 0 sit above byte 1; bit 7 of each byte says another follows, adding 7, 7 and
  // finally 4 bits, for masks of 14, 21, 28 and 32 bits. Bit 6 of byte 0 is the channel, so 41 02
  // gives Bits 0x102, channel 1 and Length 2.
  uint64_t bits = data[pos + 1] | uint64_t{b0 & 0x3Fu} << 8;
  uint64_t mask = 0x3FFF;
  int32_t size = 2;
  if (b0 & 0x80) {
    if (3 > length - pos) return;
    const uint8_t b2 = data[pos + 2];
    bits |= uint64_t{b2 & 0x7Fu} << 14;
    mask = 0x1FFFFF;
    size = 3;
    if (b2 & 0x80) {
      if (4 > length - pos) return;
      const uint8_t b3 = data[pos + 3];
      bits |= uint64_t{b3 & 0x7Fu} << 21;
      mask = 0xFFFFFFF;
      size = 4;
      if (b3 & 0x80) {
        if (5 > length - pos) return;
        bits |= uint64_t{data[pos + 4] & 0x0Fu} << 28;
        mask = 0xFFFFFFFF;
        size = 5;
      }
    }
  }
  r.Length = size;
  r.Mask = mask;
  r.Bits = bits;
  r.Channel = static_cast<int8_t>((b0 >> 6) & 1);
}

struct TickReader {
  bool highRes;
  // A rejected record is followed by reading its next byte as a header.
  static constexpr bool kResumeAtNextByte = true;
  void operator()(const uint8_t* d, int32_t n, int32_t pos, MemoryRecord& r) const {
    TickRecord(d, n, pos, highRes, r);
  }
};
struct FixedReader {
  // A rejected fixed-format record is skipped whole, by its own length.
  static constexpr bool kResumeAtNextByte = false;
  void operator()(const uint8_t* d, int32_t n, int32_t pos, MemoryRecord& r) const {
    FixedRecord(d, n, pos, r);
  }
};
struct PackedReader {
  static constexpr bool kResumeAtNextByte = true;
  void operator()(const uint8_t* d, int32_t n, int32_t pos, MemoryRecord& r) const {
    PackedRecord(d, n, pos, r);
  }
};

// The inverse of LoadLittleEndian for six bytes.
void StoreCounter(uint64_t v, uint8_t out[6]) {
  for (int i = 0; i < 6; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

void AddChunk(ChunkList& chunks, const uint8_t* data, int32_t start, int32_t end, const KMDateTime& dayStart,
              uint64_t counter, const ChunkCallback& onChunk) {
  MEMORY_CHUNK_LLIST* chunk = nullptr;
  try {
    chunk = chunks.Append();
  } catch (const std::bad_alloc&) {
    return;  // the chunk is lost; decoding goes on
  }
  // The chunk points into the caller's image rather than copying it, so the image must outlive the
  // chunk list.
  chunk->Start = data + start;
  chunk->Length = end - start;
  chunk->DayStart = dayStart;
  StoreCounter(counter, chunk->StartCounter);
  if (onChunk) onChunk(*chunk);
}

// The largest counter whose time still lies within four years of the study start.
uint64_t LastGoodCounter(double rate) {
  auto good = [rate](uint64_t c) { return static_cast<double>(c) / rate <= kMaxStudySeconds; };
  // Starts from the estimate kMaxStudySeconds * rate and steps down, then up, so the result is the
  // exact boundary as the double division judges it, whatever rounding the multiplication had.
  uint64_t c = static_cast<uint64_t>(kMaxStudySeconds * rate);
  while (!good(c)) --c;
  while (good(c + 1)) ++c;
  return c;
}

// The smallest counter whose time (study start + counter / rate, as a date-time) reaches `when`.
// Times grow with the counter, so comparing counters with it is the same as comparing the date-times.
uint64_t FirstCounterReaching(const KMDateTime& start, const KMDateTime& when, double rate) {
  auto reaches = [&](uint64_t c) { return start.AddSeconds(static_cast<double>(c) / rate) >= when; };
  const double seconds = when.SecondsSince(start);
  // Estimated from the seconds difference and capped at 48 bits, then corrected both ways with the
  // same AddSeconds arithmetic that times the records, so a boundary agrees exactly with the
  // date-time. If no 48-bit counter reaches `when`, the result is kCounterMask + 1, which no
  // counter equals.
  uint64_t c = seconds > 0 ? static_cast<uint64_t>(seconds * rate) : 0;
  if (c > kCounterMask) c = kCounterMask;
  while (c > 0 && reaches(c - 1)) --c;
  while (c <= kCounterMask && !reaches(c)) ++c;
  return c;
}

template <typename Reader>
int32_t MemoryPass(const Reader& read, double rate, const uint8_t* data, int32_t length,
                   const KMDateTime& studyStart, ChunkList& chunks, int32_t& damaged, int32_t& backwards,
                   const ChunkCallback& onChunk) {
  // Times are compared as counters: at one rate a larger counter is always a later time.
  const uint64_t lastGood = LastGoodCounter(rate);
  int32_t pos = 0;
  int32_t chunkStart = 0;
  uint64_t counter = 0;
  uint64_t chunkCounter = 0;
  uint64_t previous = 0;
  bool haveGood = false;
  KMDateTime dayStart = studyStart;
  KMDateTime nextMidnight;
  uint64_t midnightCounter = 0;
  MemoryRecord r;
  // A reader needs two bytes to look at a record, so a lone trailing byte is left unread; the
  // returned pos tells the caller how far the walk got.
  while (pos + 1 < length) {
    const int32_t start = pos;
    read(data, length, pos, r);
    // A record cut off by the end of the data ends the pass, and its bytes go to no chunk.
    if (r.Length == 0) break;
    if (r.Damaged) {
      ++damaged;
      pos += r.Length;
      continue;
    }
    if (r.DamageMark) damaged = 1;
    const uint64_t before = counter;
    // Only the masked bits are replaced, with no carry: counter 0x12345678 and a two-byte record
    // of 0xABCD give 0x1234ABCD, and a smaller value steps back in time.
    counter = (counter & ~r.Mask) | (r.Bits & r.Mask);
    pos += r.Length;
    if (counter > lastGood) {
      // Beyond any study: damage. The working counter stays as it was, so the good records that
      // follow keep their times.
      ++damaged;
      counter = before;
      if (Reader::kResumeAtNextByte) pos = start + 1;
      continue;
    }
    // Backward steps are counted but do not split chunks.
    if (previous > counter) ++backwards;
    // The first good record starts the day count; a later time of 0 (a hit at the very study start, or
    // a step back to it) does not start it again.
    if (!haveGood) {
      haveGood = true;
      dayStart = studyStart;
      // The first boundary is the local midnight after the first good record's time.
      nextMidnight = studyStart.AddSeconds(static_cast<double>(counter) / rate).StartOfDay().AddDays(1);
      midnightCounter = FirstCounterReaching(studyStart, nextMidnight, rate);
    }
    // The record that reaches the boundary starts the new chunk, and its updated counter becomes
    // that chunk's start counter. Re-applying the record in the chunk pass sets the same bits, so
    // it gives the same counter. The new chunk's day start is the midnight just reached; the next
    // boundary is the midnight after this record's own day.
    if (counter >= midnightCounter) {
      AddChunk(chunks, data, chunkStart, start, dayStart, chunkCounter, onChunk);
      chunkStart = start;
      chunkCounter = counter;
      dayStart = nextMidnight;
      nextMidnight = studyStart.AddSeconds(static_cast<double>(counter) / rate).StartOfDay().AddDays(1);
      midnightCounter = FirstCounterReaching(studyStart, nextMidnight, rate);
    }
    previous = counter;
  }
  // The last chunk runs to where the walk stopped; the first chunk's start counter is 0, matching
  // the pass's initial counter.
  if (pos > chunkStart) AddChunk(chunks, data, chunkStart, pos, dayStart, chunkCounter, onChunk);
  return pos;
}

// Walks a chunk's records; hit(channel, data type, amplitude, record start, time) takes each hit.
template <typename Reader, typename HitSink>
void ChunkPass(const Reader& read, double rate, const uint8_t* data, int32_t length, uint64_t counter,
               HitSink&& hit) {
  // The same limit and counter update as the memory pass, so this pass rejects the same records
  // and, from the chunk's start counter, reaches the same times.
  const uint64_t lastGood = LastGoodCounter(rate);
  int32_t pos = 0;
  MemoryRecord r;
  TimestampValue time;
  while (pos + 1 < length) {
    const int32_t start = pos;
    read(data, length, pos, r);
    if (r.Length == 0) {
      // A record reaching beyond the chunk: the memory pass rejected it and cut the day inside its
      // bytes, so it goes on at the next byte here too.
      if (!Reader::kResumeAtNextByte) break;
      pos = start + 1;
      continue;
    }
    pos += r.Length;
    // Damaged bytes are skipped without counting; the memory pass already counted them.
    if (r.Damaged) continue;
    const uint64_t before = counter;
    counter = (counter & ~r.Mask) | (r.Bits & r.Mask);
    if (counter > lastGood) {
      counter = before;
      if (Reader::kResumeAtNextByte) pos = start + 1;
      continue;
    }
    // Records with no channel only move the counter.
    if (r.Channel < 0) continue;
    time.SetCounter(counter, rate);
    hit(static_cast<uint8_t>(r.Channel), r.DataType, r.Amplitude, start, time);
  }
}

template <typename HitSink>
void ChunkPassByFormat(MemoryFormat format, bool highRes, const uint8_t* data, int32_t length,
                       const uint8_t counterAtStart[6], HitSink&& hit) {
  // A null image or a negative length counts as empty, and a null start counter as 0.
  if (!data || length < 0) length = 0;
  const uint64_t counter = counterAtStart ? LoadLittleEndian(counterAtStart, 6) : 0;
  const double rate = TickRateFor(format, highRes);
  switch (format) {
    case MemoryFormat::TickRecord:
      return ChunkPass(TickReader{highRes}, rate, data, length, counter, hit);
    case MemoryFormat::FixedRecord:
      return ChunkPass(FixedReader{}, rate, data, length, counter, hit);
    case MemoryFormat::Packed:
      return ChunkPass(PackedReader{}, rate, data, length, counter, hit);
    // An unknown format emits no hits.
    case MemoryFormat::None:
      break;
  }
}

}  // namespace

MemoryFormat MemoryFormatFor(int family, int model) {
  // Family 3 uses packed records; families 4 and 5 use tick records for models 2 to 5 and fixed
  // records for model 8; everything else has no decoder.
  if (family == 3) return MemoryFormat::Packed;
  if (family != 5 && family != 4) return MemoryFormat::None;
  if (model >= 2 && model <= 5) return MemoryFormat::TickRecord;
  if (model == 8) return MemoryFormat::FixedRecord;
  return MemoryFormat::None;
}

double TickRateFor(MemoryFormat format, bool highRes) {
  switch (format) {
    case MemoryFormat::TickRecord:
      return highRes ? kTicksPerSecondHighRes : kTicksPerSecondLowRes;
    case MemoryFormat::FixedRecord:
      return kTicksPerSecondHighRes;
    case MemoryFormat::Packed:
      return kTicksPerSecondPacked;
    case MemoryFormat::None:
      break;
  }
  // 0 for no format; both passes return before they use the rate of such data.
  return 0;
}

void ReadTickRecord(const uint8_t* data, int32_t length, int32_t pos, bool highRes, MemoryRecord& record) {
  TickRecord(data, length, pos, highRes, record);
}
void ReadFixedRecord(const uint8_t* data, int32_t length, int32_t pos, MemoryRecord& record) {
  FixedRecord(data, length, pos, record);
}
void ReadPackedRecord(const uint8_t* data, int32_t length, int32_t pos, MemoryRecord& record) {
  PackedRecord(data, length, pos, record);
}

int32_t DecodeMemoryPass(MemoryFormat format, bool highRes, const uint8_t* data, int32_t length,
                         const KMDateTime& studyStart, ChunkList& chunks, int32_t* damaged,
                         int32_t* backwards, const ChunkCallback& onChunk) {
  // Null count pointers are replaced by local scratch, so callers may ignore either count; the
  // counts are only added to, so the caller must start them.
  int32_t scratchDamaged = 0, scratchBackwards = 0;
  int32_t& d = damaged ? *damaged : scratchDamaged;
  int32_t& b = backwards ? *backwards : scratchBackwards;
  if (!data || length < 0) length = 0;
  const double rate = TickRateFor(format, highRes);
  switch (format) {
    case MemoryFormat::TickRecord:
      return MemoryPass(TickReader{highRes}, rate, data, length, studyStart, chunks, d, b, onChunk);
    case MemoryFormat::FixedRecord:
      return MemoryPass(FixedReader{}, rate, data, length, studyStart, chunks, d, b, onChunk);
    case MemoryFormat::Packed:
      return MemoryPass(PackedReader{}, rate, data, length, studyStart, chunks, d, b, onChunk);
    case MemoryFormat::None:
      break;
  }
  // No format decodes nothing, so 0 bytes are consumed.
  return 0;
}

void DecodeChunkPass(MemoryFormat format, bool highRes, const uint8_t* data, int32_t length,
                     const uint8_t counterAtStart[6], HitList& hits) {
  // The list is cleared first; each hit gets kind 0 and the offset of its record within the chunk.
  hits.Clear();
  ChunkPassByFormat(format, highRes, data, length, counterAtStart,
                    [&hits](uint8_t channel, uint8_t dataType, uint8_t amplitude, int32_t offset,
                            const TimestampValue& time) {
                      AppendHit(hits, channel, dataType, 0, amplitude, offset, time);
                    });
}

void DecodeChunkByChannel(MemoryFormat format, bool highRes, const uint8_t* data, int32_t length,
                          const uint8_t counterAtStart[6], int channelCount, const uint8_t laneMasks[4],
                          int32_t counts[4], HoseHitList lists[4]) {
  // Only the first channelCount lists (0 to 4) are cleared and filled. Hits on higher channels are
  // dropped, and a count rises only when its hit was appended; counts are not reset here.
  const int n = std::clamp(channelCount, 0, 4);
  for (int ch = 0; ch < n; ++ch) lists[ch].Clear();
  ChunkPassByFormat(format, highRes, data, length, counterAtStart,
                    [&](uint8_t channel, uint8_t dataType, uint8_t amplitude, int32_t, const TimestampValue& time) {
                      if (channel >= n) return;
                      if (AppendHoseHit(lists[channel], laneMasks[channel], dataType, 0, amplitude, time) == 0)
                        ++counts[channel];
                    });
}

int AppendHit(HitList& hits, uint8_t channel, uint8_t dataType, uint8_t kind, uint8_t amplitude,
              int32_t offset, const TimestampValue& time) {
  TIMESTAMP_DATA* hit;
  try {
    hit = hits.Append();
  } catch (const std::bad_alloc&) {
    // 1 reports that the hit was lost to an allocation failure, 0 that it was stored.
    return 1;
  }
  hit->Time = time;
  hit->Channel = channel;
  hit->Kind = kind;
  hit->DataType = dataType;
  hit->Amplitude = amplitude;
  hit->Offset = offset;
  return 0;
}

int AppendHoseHit(HoseHitList& hits, uint8_t laneMask, uint8_t dataType, uint8_t kind, uint8_t amplitude,
                  const TimestampValue& time) {
  TIMESTAMP_HOSE_DATA2* hit;
  try {
    hit = hits.Append();
  } catch (const std::bad_alloc&) {
    return 1;
  }
  hit->Time = time;
  hit->LaneMask = laneMask;
  hit->Kind = kind;
  hit->DataType = dataType;
  hit->Amplitude = amplitude;
  return 0;
}

int SplitHitsByChannel(const HitList& hits, int channelCount, const uint8_t laneMasks[4], int32_t counts[4],
                       HoseHitList lists[4]) {
  if (channelCount < 0) channelCount = 0;
  if (channelCount > 4) channelCount = 4;
  for (int c = 0; c < channelCount; ++c) lists[c].Clear();
  // 10 for an empty input, after the lists have already been cleared.
  if (hits.Empty()) return 10;
  // Walks from oldest to newest, so each channel's list keeps the input's order.
  for (const TIMESTAMP_DATA* hit = hits.Oldest(); hit; hit = hit->Newer) {
    const int c = hit->Channel;
    if (c >= channelCount) continue;
    if (AppendHoseHit(lists[c], laneMasks[c], hit->DataType, hit->Kind, hit->Amplitude, hit->Time) == 0)
      ++counts[c];
  }
  return 0;
}

}  // namespace lwb
