/*
 * Holds a counting site's road layout of up to kMaxHoses hoses and kMaxLanes lanes, with a median
 * and a hose-to-channel map, and moves it to and from a byte stream. LAYOUT_DATA owns arrays of
 * HOSE_DATA and LANE_DATA and writes them in a fixed order through each one's WriteRecord and
 * ReadRecord. A three-integer header lets ReadFromHandle choose between the current form and an
 * older piecewise one. A layout can also be built from an older 419-byte processing block or from
 * a preset type. Lane spacing is held in centimetres and converted to inches on request.
 */
#include "study/RoadLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "study/KmxHelperFunctions.h"

namespace lwb {

namespace {

// Converts a spacing to an unsigned 32-bit number, rounding half up as the counters' setup screens do.
uint32_t RoundSpacing(double value) {
  // Adding 0.5 and truncating rounds half up: 39.37 becomes 39 and 39.5 becomes 40. Results at or
  // below zero give 0, and results past the 32-bit range saturate, so the cast never overflows.
  value += 0.5;
  if (value <= 0.0) return 0;
  if (value >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(value);
}

// Hose numbers count from 1, and 0 stands for no hose in that slot, so 0..kMaxHoses all pass.
bool ValidHoseNumber(int32_t hose) {
  return hose >= 0 && hose <= LAYOUT_DATA::kMaxHoses;
}

// Fields of the 419-byte old processing block that the layout conversion reads.
constexpr size_t kOldFirstName = 19;
constexpr size_t kOldSecondName = 51;
constexpr size_t kOldNameSize = 32;
constexpr size_t kOldHoseSwap = 115;
constexpr size_t kOldSetupFlags = 127;
constexpr size_t kOldHoseSpacing = 131;
constexpr uint8_t kOldOneHose = 0x01;
constexpr uint8_t kOldShortLong = 0x02;
constexpr uint8_t kOldBothDirections = 0x10;
constexpr uint8_t kOldMedian = 0x20;

// Offsets past the end of the block read as 0, so a short block yields empty names, no flags and
// zero spacing.
uint8_t OldByte(std::span<const uint8_t> block, size_t offset) {
  return offset < block.size() ? block[offset] : 0;
}

// Assembles four bytes with the least significant first; for example, bytes 0x64 0 0 0 give 100.
int32_t OldInt(std::span<const uint8_t> block, size_t offset) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(OldByte(block, offset + i)) << (8 * i);
  return static_cast<int32_t>(v);
}

// A 32-byte name of the old block: at most 31 characters, up to its NUL.
std::string OldName(std::span<const uint8_t> block, size_t offset) {
  std::string name;
  for (size_t i = 0; i + 1 < kOldNameSize; ++i) {
    uint8_t c = OldByte(block, offset + i);
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  return name;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// HOSE_DATA

void HOSE_DATA::Reset() {
  Enabled = 0;
  Reserved1 = 0;
  Reserved5 = 0;
  FirstLane = 0;
  LastLane = 0;
  std::memset(ReservedText, 0, sizeof ReservedText);
}

// ReservedText takes no part, so two hoses that differ only there compare equal.
bool HOSE_DATA::operator==(const HOSE_DATA& other) const {
  return Enabled == other.Enabled && Reserved1 == other.Reserved1 && Reserved5 == other.Reserved5 &&
         FirstLane == other.FirstLane && LastLane == other.LastLane;
}

// Records carry no tags and are read back by position, so the field order and widths here must
// match ReadRecord.
void HOSE_DATA::WriteRecord(platform::ByteWriter& out) const {
  out.u8(Enabled);
  out.u32(Reserved1);
  out.u32(Reserved5);
  out.i32(FirstLane);
  out.i32(LastLane);
  out.bytes(ReservedText, sizeof ReservedText);
}

void HOSE_DATA::ReadRecord(platform::ByteReader& in) {
  Enabled = in.u8();
  Reserved1 = in.u32();
  Reserved5 = in.u32();
  FirstLane = in.i32();
  LastLane = in.i32();
  in.bytes(ReservedText, sizeof ReservedText);
}

// ---------------------------------------------------------------------------------------------------
// LANE_DATA

void LANE_DATA::Reset() {
  Enabled = 0;
  std::memset(Name, 0, sizeof Name);
  std::memset(Name2, 0, sizeof Name2);
  Reserved513 = 0;
  Reserved517 = 0;
  std::memset(ReservedText521, 0, sizeof ReservedText521);
  PrimaryHose = 0;
  SecondHose = 0;
  HoseSpacing = 0;
  SubtractHose1 = 0;
  SubtractHose2 = 0;
  Reserved1053 = 0;
  Reserved1057 = 0;
  Reserved1061 = 0;
  std::memset(ReservedText1065, 0, sizeof ReservedText1065);
}

// Reserved517 and both reserved texts are left out of the comparison.
bool LANE_DATA::operator==(const LANE_DATA& other) const {
  // Names compare as NUL-terminated texts; a name without NUL ends at its field's end.
  return std::strncmp(Name, other.Name, kNameSize) == 0 && std::strncmp(Name2, other.Name2, kNameSize) == 0 &&
         Enabled == other.Enabled && Reserved513 == other.Reserved513 && HoseSpacing == other.HoseSpacing &&
         PrimaryHose == other.PrimaryHose && SecondHose == other.SecondHose &&
         SubtractHose1 == other.SubtractHose1 && SubtractHose2 == other.SubtractHose2 &&
         Reserved1053 == other.Reserved1053 && Reserved1057 == other.Reserved1057 &&
         Reserved1061 == other.Reserved1061;
}

// For example, 100 cm times 0.3937 is 39.37, which rounds to 39 inches.
uint32_t LANE_DATA::GetHoseSpacing(bool metric) const {
  if (metric) return HoseSpacing;
  return RoundSpacing(HoseSpacing * 0.3937007874015748);
}

// Inches become centimetres before storing: 39 in times 2.54 is 99.06, stored as 99. A round trip
// through inches can therefore shift the value by one unit.
void LANE_DATA::SetHoseSpacing(bool metric, uint32_t value) {
  HoseSpacing = metric ? value : RoundSpacing(value * 2.54);
}

// Stops at the first NUL or after kNameSize characters, so a full field without a NUL still gives
// a bounded string.
std::string LANE_DATA::GetName() const {
  return std::string(Name, strnlen(Name, kNameSize));
}

// Clearing first and copying at most kNameSize - 1 bytes leaves a NUL in the last byte; a longer
// name is cut, not refused.
void LANE_DATA::SetName(const std::string& name) {
  std::memset(Name, 0, sizeof Name);
  std::memcpy(Name, name.data(), std::min(name.size(), kNameSize - 1));
}

void LANE_DATA::WriteRecord(platform::ByteWriter& out) const {
  out.u8(Enabled);
  out.bytes(Name, kNameSize);
  out.bytes(Name2, kNameSize);
  out.u32(Reserved513);
  out.u32(Reserved517);
  out.bytes(ReservedText521, kTextSize);
  out.i32(PrimaryHose);
  out.i32(SecondHose);
  out.u32(HoseSpacing);
  out.i32(SubtractHose1);
  out.i32(SubtractHose2);
  out.u32(Reserved1053);
  out.u32(Reserved1057);
  out.u32(Reserved1061);
  out.bytes(ReservedText1065, kTextSize);
}

void LANE_DATA::ReadRecord(platform::ByteReader& in) {
  Enabled = in.u8();
  in.bytes(Name, kNameSize);
  in.bytes(Name2, kNameSize);
  Reserved513 = in.u32();
  Reserved517 = in.u32();
  in.bytes(ReservedText521, kTextSize);
  PrimaryHose = in.i32();
  SecondHose = in.i32();
  HoseSpacing = in.u32();
  SubtractHose1 = in.i32();
  SubtractHose2 = in.i32();
  Reserved1053 = in.u32();
  Reserved1057 = in.u32();
  Reserved1061 = in.u32();
  in.bytes(ReservedText1065, kTextSize);
}

// The older record has no Reserved517, which keeps its previous value, and it stores both reserved
// texts after the numeric fields. The last byte of each name is forced to NUL so that GetName and
// the comparison stay inside the field.
void LANE_DATA::ReadOldRecord(platform::ByteReader& in) {
  Enabled = in.u8();
  in.bytes(Name, kNameSize);
  Name[kNameSize - 1] = 0;
  in.bytes(Name2, kNameSize);
  Name2[kNameSize - 1] = 0;
  Reserved513 = in.u32();
  PrimaryHose = in.i32();
  SecondHose = in.i32();
  HoseSpacing = in.u32();
  SubtractHose1 = in.i32();
  SubtractHose2 = in.i32();
  Reserved1053 = in.u32();
  Reserved1057 = in.u32();
  Reserved1061 = in.u32();
  in.bytes(ReservedText521, kTextSize);
  in.bytes(ReservedText1065, kTextSize);
}

// ---------------------------------------------------------------------------------------------------
// LAYOUT_DATA

void LAYOUT_DATA::Reset() {
  HoseCount = 0;
  LaneCount = 0;
  Median = 0;
  for (auto& h : Hoses) h.Reset();
  for (auto& l : Lanes) l.Reset();
  // The channel map starts as identity: hose 1 on channel 1 through hose 4 on channel 4.
  for (int i = 0; i < kMaxHoses; ++i) ChannelMap[i] = i + 1;
  std::memset(ReservedText, 0, sizeof ReservedText);
}

bool LAYOUT_DATA::operator==(const LAYOUT_DATA& other) const {
  if (HoseCount != other.HoseCount || LaneCount != other.LaneCount || Median != other.Median) return false;
  for (int i = 0; i < kMaxHoses; ++i)
    if (!(Hoses[i] == other.Hoses[i]) || ChannelMap[i] != other.ChannelMap[i]) return false;
  for (int i = 0; i < kMaxLanes; ++i)
    if (!(Lanes[i] == other.Lanes[i])) return false;
  return true;
}

// A stored count outside 0..kMaxLanes is clamped, so loops over lanes in use stay inside the
// arrays.
int LAYOUT_DATA::InUseLanes() const {
  return std::clamp<int32_t>(LaneCount, 0, kMaxLanes);
}
int LAYOUT_DATA::InUseHoses() const {
  return std::clamp<int32_t>(HoseCount, 0, kMaxHoses);
}

// The block's fields are read before Reset, and then a two-hose layout is rebuilt. The flags are
// tested in a fixed order (short/long, then one hose, then median, then an equal-length pair), and
// each earlier branch returns.
void LAYOUT_DATA::SetFromOldSetup(std::span<const uint8_t> oldBlock, uint8_t metric) {
  const std::string firstName = OldName(oldBlock, kOldFirstName);
  const std::string secondName = OldName(oldBlock, kOldSecondName);
  const bool swapped = OldInt(oldBlock, kOldHoseSwap) != 0;
  const uint8_t flags = OldByte(oldBlock, kOldSetupFlags);
  const int32_t spacing = OldInt(oldBlock, kOldHoseSpacing);

  Reset();
  HoseCount = 2;
  Hoses[0].Enabled = 1;
  Hoses[1].Enabled = 1;
  // A nonzero swap field puts hose 1 on channel 2 and hose 2 on channel 1.
  if (swapped)
    SetChannelMap(2, 1, 3, 4);
  else
    SetChannelMap(1, 2, 3, 4);

  // Short/long: hose 1 covers lane 1 only and hose 2 covers lanes 1 and 2. Lane 2 counts hose 2
  // with hose 1 subtracted, and every lane's spacing is set to 0.
  if (flags & kOldShortLong) {
    LaneCount = 2;
    Median = 0;
    Hoses[0].FirstLane = 1;
    Hoses[0].LastLane = 1;
    Hoses[1].FirstLane = 1;
    Hoses[1].LastLane = 2;
    SetHoseSpacing(true, 0);
    Lanes[0].Enabled = 1;
    Lanes[0].PrimaryHose = 1;
    Lanes[0].SetName(firstName);
    Lanes[1].Enabled = 1;
    Lanes[1].PrimaryHose = 2;
    Lanes[1].SubtractHose1 = 1;
    Lanes[1].SetName(secondName);
    return;
  }
  // One hose: hose 2 is disabled and a single lane counts hose 1. The lane is named Total when
  // both directions were recorded under different names; otherwise it takes the first name.
  if (flags & kOldOneHose) {
    Hoses[1].Enabled = 0;
    LaneCount = 1;
    Median = 0;
    for (int h = 0; h < 2; ++h) Hoses[h].FirstLane = Hoses[h].LastLane = 1;
    SetHoseSpacing(true, 0);
    Lanes[0].Enabled = 1;
    Lanes[0].PrimaryHose = 1;
    Lanes[0].SetName((flags & kOldBothDirections) && firstName != secondName ? std::string("Total")
                                                                             : firstName);
    return;
  }
  // Median: hose 1 covers lane 1 and hose 2 covers lane 2, with Median 1 marking the split after
  // lane 1; spacing stays as Reset left it.
  if (flags & kOldMedian) {
    LaneCount = 2;
    Median = 1;
    Hoses[0].FirstLane = Hoses[0].LastLane = 1;
    Hoses[1].FirstLane = Hoses[1].LastLane = 2;
    Lanes[0].Enabled = 1;
    Lanes[0].PrimaryHose = 1;
    Lanes[0].SetName(firstName);
    Lanes[1].Enabled = 1;
    Lanes[1].PrimaryHose = 2;
    Lanes[1].SetName(secondName);
    return;
  }

  // An equal-length pair.
  Median = 0;
  // Only a positive spacing is stored, in cm or inches as metric says, and only then can both
  // directions give two lanes. Without a spacing a single lane remains at spacing 0.
  if (spacing > 0) {
    SetHoseSpacing(metric != 0, static_cast<uint32_t>(spacing));
    LaneCount = (flags & kOldBothDirections) ? 2 : 1;
  } else {
    LaneCount = 1;
  }
  for (int h = 0; h < 2; ++h) {
    Hoses[h].FirstLane = 1;
    Hoses[h].LastLane = LaneCount;
  }
  if (LaneCount == 1) {
    Lanes[0].Enabled = 1;
    Lanes[0].PrimaryHose = 1;
    Lanes[0].SecondHose = 2;
    Lanes[0].SetName(firstName);
    return;
  }
  // Two lanes: lane 2 runs hose 1 then hose 2 under the first name, and lane 1 runs the reverse
  // order under the second name. When the names are equal, lane 1 becomes a copy of lane 2 with
  // the same hose order.
  Lanes[1].Enabled = 1;
  Lanes[1].PrimaryHose = 1;
  Lanes[1].SecondHose = 2;
  Lanes[1].SetName(firstName);
  if (firstName == secondName) {
    Lanes[0] = Lanes[1];
  } else {
    Lanes[0].Enabled = 1;
    Lanes[0].PrimaryHose = 2;
    Lanes[0].SecondHose = 1;
    Lanes[0].SetName(secondName);
  }
}

// Every hose and lane slot is written, used or not, so the record size is fixed.
void LAYOUT_DATA::WriteRecord(platform::ByteWriter& out) const {
  out.i32(HoseCount);
  out.i32(LaneCount);
  out.i32(Median);
  out.u32(Reserved12);
  for (const auto& h : Hoses) h.WriteRecord(out);
  for (const auto& l : Lanes) l.WriteRecord(out);
  for (int32_t c : ChannelMap) out.i32(c);
  out.bytes(ReservedText, sizeof ReservedText);
}

void LAYOUT_DATA::ReadRecord(platform::ByteReader& in) {
  HoseCount = in.i32();
  LaneCount = in.i32();
  Median = in.i32();
  Reserved12 = in.u32();
  for (auto& h : Hoses) h.ReadRecord(in);
  for (auto& l : Lanes) l.ReadRecord(in);
  for (int32_t& c : ChannelMap) c = in.i32();
  in.bytes(ReservedText, sizeof ReservedText);
}

// Checks ranges only: counts within the arrays, Median not above LaneCount, and every hose
// reference in all lane slots and every channel within 0..kMaxHoses. Channels are not checked for
// being distinct.
bool LAYOUT_DATA::IsValid() const {
  if (HoseCount < 0 || HoseCount > kMaxHoses || LaneCount < 0 || LaneCount > kMaxLanes) return false;
  if (Median < 0 || Median > LaneCount) return false;
  for (const auto& l : Lanes) {
    if (!ValidHoseNumber(l.PrimaryHose) || !ValidHoseNumber(l.SecondHose) ||
        !ValidHoseNumber(l.SubtractHose1) || !ValidHoseNumber(l.SubtractHose2))
      return false;
  }
  for (int32_t c : ChannelMap)
    if (c < 0 || c > kMaxHoses) return false;
  return true;
}

// Versions above 0 are refused. Record counts equal to the array sizes mean the full current
// record; any other counts take the older piecewise form below. Fields read before a failure stay
// changed.
int LAYOUT_DATA::ReadFromHandle(platform::ByteReader& in) {
  const int32_t version = in.i32();
  if (!in.ok()) return kReadShort;
  if (version > 0) return kReadNewerVersion;
  const int32_t hoseRecords = in.i32();
  const int32_t laneRecords = in.i32();
  if (!in.ok()) return kReadShort;

  if (hoseRecords == kMaxHoses && laneRecords == kMaxLanes) {
    ReadRecord(in);
    if (!in.ok()) return kReadShort;
    for (auto& l : Lanes) {
      // Names are forced to end in NUL after reading, so a damaged record cannot make them run
      // past their field.
      l.Name[LANE_DATA::kNameSize - 1] = 0;
      l.Name2[LANE_DATA::kNameSize - 1] = 0;
    }
    return IsValid() ? kReadOk : kReadInvalid;
  }

  // The older piecewise form.
  HoseCount = in.i32();
  LaneCount = in.i32();
  Median = in.i32();
  if (!in.ok()) return kReadShort;
  // Counts are capped at the array sizes and a Median beyond kMaxLanes drops to 0; a negative
  // count is left for IsValid to reject.
  if (HoseCount > kMaxHoses) HoseCount = kMaxHoses;
  if (LaneCount > kMaxLanes) LaneCount = kMaxLanes;
  if (Median > kMaxLanes) Median = 0;
  // With as many hose records as the arrays hold, the piecewise form is not continued, and the
  // three counts just read stay set.
  if (hoseRecords >= kMaxHoses) return kReadStoppedOldForm;
  // Slots without a stored record are reset, so a file with fewer hoses or lanes leaves no stale
  // entries.
  for (int h = 0; h < kMaxHoses; ++h) {
    if (h < hoseRecords)
      Hoses[h].ReadRecord(in);
    else
      Hoses[h].Reset();
  }
  for (int l = 0; l < kMaxLanes; ++l) {
    if (l < laneRecords)
      Lanes[l].ReadOldRecord(in);
    else
      Lanes[l].Reset();
  }
  // Only stored hoses get a channel; the rest become 0, which IsValid accepts.
  for (int h = 0; h < kMaxHoses; ++h) ChannelMap[h] = h < hoseRecords ? in.i32() : 0;
  if (!in.ok()) return kReadShort;
  return IsValid() ? kReadOk : kReadInvalid;
}

// Writes version 0 and the full counts so that ReadFromHandle takes the current form. Each name
// first gets a NUL in its last byte, which is why this method changes the object.
int LAYOUT_DATA::WriteToHandle(platform::ByteWriter& out) {
  out.u32(0);
  out.u32(kMaxHoses);
  out.u32(kMaxLanes);
  for (auto& l : Lanes) {
    l.Name[LANE_DATA::kNameSize - 1] = 0;
    l.Name2[LANE_DATA::kNameSize - 1] = 0;
  }
  WriteRecord(out);
  return 0;
}

// True as soon as any lane in use lacks a spacing or either of its two hoses; with no lanes in use
// it is false.
bool LAYOUT_DATA::IsVolumeOnly() const {
  for (int i = 0; i < InUseLanes(); ++i) {
    const auto& l = Lanes[i];
    if (l.HoseSpacing == 0 || l.PrimaryHose == 0 || l.SecondHose == 0) return true;
  }
  return false;
}

bool LAYOUT_DATA::IsShortLong() const {
  return (LaneCount > 1 && Lanes[0].SecondHose == 0 && Lanes[0].SubtractHose1 > 0) ||
         (Lanes[1].SecondHose == 0 && Lanes[1].SubtractHose1 > 0);
}

// For example, two enabled hoses, one lane and 100 cm in metric give the words for 2, then "
// hoses, 100cm, single lane". Short/long is tested first. Volume only covers two hoses with a
// median, or lane 1 at spacing 0. A spacing is printed only when the number of enabled hoses is
// not 1, and only lane 1's spacing is used.
std::string LAYOUT_DATA::GetDescription(bool metric) const {
  const int usedHoses = GetUsedHoseCount();
  std::string text = NumberToWords(static_cast<uint8_t>(usedHoses)) + " hose";
  if (usedHoses != 1) text += "s";
  if (LaneCount <= 0) return text + " no lanes";
  const uint32_t spacing = Lanes[0].GetHoseSpacing(metric);
  if (IsShortLong()) {
    text += ", short/long";
  } else if ((usedHoses == 2 && Median != 0) || spacing == 0) {
    text += ", volume only";
  } else if (usedHoses != 1) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u", spacing);
    text += ", ";
    text += buf;
    text += metric ? "cm" : "in";
  }
  text += LaneCount == 1 ? ", single lane" : ", multi-lane";
  if (Median > 0) text += ", median";
  return text;
}

// Lanes count from 1; 0 or anything above kMaxLanes gives 0.
uint32_t LAYOUT_DATA::GetHoseSpacing(bool metric, int lane) const {
  if (lane < 1 || lane > kMaxLanes) return 0;
  return Lanes[lane - 1].GetHoseSpacing(metric);
}

// Every lane slot gets the same spacing, whether in use or not.
void LAYOUT_DATA::SetHoseSpacing(bool metric, uint32_t value) {
  for (auto& l : Lanes) l.SetHoseSpacing(metric, value);
}

// Counts enabled hoses among the first HoseCount slots only.
int LAYOUT_DATA::GetUsedHoseCount() const {
  int n = 0;
  for (int i = 0; i < InUseHoses(); ++i) n += Hoses[i].Enabled != 0;
  return n;
}

int LAYOUT_DATA::GetUsedLaneCount() const {
  int n = 0;
  for (int i = 0; i < InUseLanes(); ++i) n += Lanes[i].Enabled != 0;
  return n;
}

// Nothing is reset first, so spacing, names and lanes past the new count keep their values. Hoses
// past the count are disabled but keep their lane range, and counts above the arrays are capped.
void LAYOUT_DATA::BuildPreset(int32_t type, uint8_t lanesIn, uint8_t hosesIn, uint8_t medianFlag) {
  const int lanes = std::min<int>(lanesIn, kMaxLanes);
  const int hoses = std::min<int>(hosesIn, kMaxHoses);
  const bool median = medianFlag != 0;

  SetChannelMap(1, 2, 3, 4);
  LaneCount = lanes;
  for (int h = 0; h < kMaxHoses; ++h) Hoses[h].Enabled = h < hoses ? 1 : 0;
  // With a median, lanes split after half rounded up, and hoses split the same way. For example, 3
  // lanes and 4 hoses give Median 2, with hoses 1-2 covering lanes 1-2 and hoses 3-4 covering lane
  // 3.
  Median = median ? (lanes + 1) / 2 : 0;
  if (median) {
    const int firstSide = (hoses + 1) / 2;
    for (int h = 0; h < hoses; ++h) {
      if (h < firstSide) {
        Hoses[h].FirstLane = 1;
        Hoses[h].LastLane = Median;
      } else {
        Hoses[h].FirstLane = Median + 1;
        Hoses[h].LastLane = lanes;
      }
    }
  } else {
    for (int h = 0; h < hoses; ++h) {
      Hoses[h].FirstLane = 1;
      Hoses[h].LastLane = lanes;
    }
  }
  // Each lane of the new count starts without hoses, which is what remains for a type or count
  // with no matching case below.
  for (int l = 0; l < lanes; ++l) {
    auto& lane = Lanes[l];
    lane.Enabled = 1;
    lane.PrimaryHose = lane.SecondHose = 0;
    lane.SubtractHose1 = lane.SubtractHose2 = 0;
    lane.Reserved1053 = lane.Reserved1057 = 0;
  }

  // Lane l (1-based): primary p, second s, subtracted hoses a and b.
  auto set = [this](int l, int32_t p, int32_t s, int32_t a = 0, int32_t b = 0) {
    auto& lane = Lanes[l - 1];
    lane.PrimaryHose = p;
    lane.SecondHose = s;
    lane.SubtractHose1 = a;
    lane.SubtractHose2 = b;
  };

  switch (type) {
    case kLayoutVolume:
      Lanes[0].PrimaryHose = 1;
      Lanes[1].PrimaryHose = 2;
      break;
    // Classification gives each lane a hose pair, and the order within the pair sets the
    // direction. Without a median and with other than two hoses, hoses 1 and 2 are limited to lane
    // 1, and lane 2 uses hoses 4 then 3 with hoses 1 and 2 subtracted.
    case kLayoutClassification:
      if (median) {
        if (lanes == 2) {
          set(1, 2, 1);
          set(2, 3, 4);
        } else if (lanes == 4) {
          set(1, 2, 1);
          set(2, 1, 2);
          set(3, 4, 3);
          set(4, 3, 4);
        }
      } else if (hoses == 2) {
        if (lanes == 1) {
          set(1, 1, 2);
        } else {
          set(1, 2, 1);
          set(2, 1, 2);
        }
      } else {
        Hoses[0].LastLane = 1;
        Hoses[1].LastLane = 1;
        set(1, 1, 2);
        set(2, 4, 3, 1, 2);
      }
      break;
    // Short/long gives lane n hose n with the previous lane's hose subtracted; for example, with 3
    // lanes, lane 3 is hose 3 minus hose 2.
    case kLayoutShortLong:
      if (lanes == 2) {
        Hoses[0].LastLane = 1;
        set(1, 1, 0);
        set(2, 2, 0, 1);
      } else if (lanes == 3) {
        Hoses[0].LastLane = 1;
        Hoses[1].LastLane = 2;
        set(1, 1, 0);
        set(2, 2, 0, 1);
        set(3, 3, 0, 2);
      } else if (lanes == 4 && median) {
        Hoses[0].FirstLane = 2;
        Hoses[2].LastLane = 3;
        set(1, 2, 0, 1);
        set(2, 1, 0);
        set(3, 3, 0);
        set(4, 4, 0, 3);
      } else if (lanes == 4) {
        Hoses[0].LastLane = 1;
        Hoses[1].LastLane = 2;
        Hoses[2].LastLane = 3;
        set(1, 1, 0);
        set(2, 2, 0, 1);
        set(3, 3, 0, 2);
        set(4, 4, 0, 3);
      }
      break;
    // Any other type keeps the lanes enabled without hoses.
    default:
      break;
  }
}

// Arguments outside 1..kMaxHoses become 0, and each 0 is then filled with the lowest channel not
// yet used, while duplicates given are kept as they are. For example, (2, 9, 0, 4) gives 2, 1, 3,
// 4.
void LAYOUT_DATA::SetChannelMap(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4) {
  const uint8_t in[kMaxHoses] = {c1, c2, c3, c4};
  bool used[kMaxHoses + 1] = {};
  for (int h = 0; h < kMaxHoses; ++h) {
    ChannelMap[h] = (in[h] >= 1 && in[h] <= kMaxHoses) ? in[h] : 0;
    if (ChannelMap[h] != 0) used[ChannelMap[h]] = true;
  }
  for (int h = 0; h < kMaxHoses; ++h) {
    if (ChannelMap[h] != 0) continue;
    for (int c = 1; c <= kMaxHoses; ++c) {
      if (!used[c]) {
        ChannelMap[h] = c;
        used[c] = true;
        break;
      }
    }
  }
}

// Hoses count from 1; an out-of-range hose gives 0.
int32_t LAYOUT_DATA::GetHoseChannel(int hose) const {
  if (hose < 1 || hose > kMaxHoses) return 0;
  return ChannelMap[hose - 1];
}

// Channel 0 is allowed and matches a hose whose map entry is 0. The result is the 0-based index of
// the first hose on the channel, or the last hose's index when no hose is on it.
int LAYOUT_DATA::HoseIndexForChannel(int channel) const {
  if (channel < 0 || channel > kMaxHoses) throw std::runtime_error("Invalid channel!");
  for (int h = 0; h < kMaxHoses; ++h)
    if (ChannelMap[h] == channel) return h;
  return kMaxHoses - 1;
}

// Both overloads pass on the throw for a channel outside 0..kMaxHoses.
HOSE_DATA& LAYOUT_DATA::GetHoseForChannel(int channel) {
  return Hoses[HoseIndexForChannel(channel)];
}

const HOSE_DATA& LAYOUT_DATA::GetHoseForChannel(int channel) const {
  return Hoses[HoseIndexForChannel(channel)];
}

}  // namespace lwb
