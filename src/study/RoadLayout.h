// How a counter's hoses lie across the road: hose positions, lanes and the channel map. Every study
// carries one layout; processing reads it to choose between volume counting and axle pairing and to find
// each lane's hit lists, and the data file stores it as the layout block.
//
// The three records are plain values. Their byte form (the data file's layout block) is written and
// read field by field; the kSize constants are the record sizes the file fixes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/BinaryIO.h"

namespace lwb {

// Type code of a standard layout and of the preferences' layout-type values.
enum LayoutType : int32_t {
  kLayoutVolume = 1,          // one hose per lane
  kLayoutClassification = 2,  // equal-length hose pairs: speeds, classes and volumes
  kLayoutShortLong = 3,       // volume with short/long hoses
};

// One hose position.
struct HOSE_DATA {
  uint8_t Enabled;  // 1 when a hose lies at this position
  uint32_t Reserved1;
  uint32_t Reserved5;
  int32_t FirstLane;  // first lane the hose crosses (1-based)
  int32_t LastLane;   // last lane the hose crosses
  char ReservedText[512];

  static constexpr size_t kTextSize = 512;
  static constexpr size_t kSize = 1 + 4 + 4 + 4 + 4 + kTextSize;
  static_assert(kSize == 529);

  HOSE_DATA() { Reset(); }
  void Reset();
  void Copy(const HOSE_DATA& other) { *this = other; }
  bool operator==(const HOSE_DATA& other) const;  // the text is not compared

  void WriteRecord(platform::ByteWriter& out) const;
  void ReadRecord(platform::ByteReader& in);
};

// One lane.
struct LANE_DATA {
  static constexpr size_t kNameSize = 256;
  static constexpr size_t kTextSize = 512;

  uint8_t Enabled;        // 1 when the lane is counted
  char Name[kNameSize];   // direction text shown in reports and exports
  char Name2[kNameSize];  // second name (reserved; kept, compared and copied)
  uint32_t Reserved513;   // compared and copied
  uint32_t Reserved517;   // copied, not compared, absent from the older layout block
  char ReservedText521[kTextSize];
  int32_t PrimaryHose;    // the hose a vehicle of this lane crosses first
  int32_t SecondHose;     // the hose it crosses next; 0 for a lane counted by one hose
  uint32_t HoseSpacing;   // centimetres between primary and second hose
  int32_t SubtractHose1;  // hoses whose hits do not belong to this lane
  int32_t SubtractHose2;
  uint32_t Reserved1053;
  uint32_t Reserved1057;
  uint32_t Reserved1061;
  char ReservedText1065[kTextSize];

  static constexpr size_t kSize = 1 + 2 * kNameSize + 4 + 4 + kTextSize + 4 * 5 + 4 * 3 + kTextSize;
  static_assert(kSize == 1577);
  // The lane record of the older piecewise layout block: word 517 is not stored.
  static constexpr size_t kOldSize = kSize - 4;

  LANE_DATA() { Reset(); }
  void Reset();
  void Copy(const LANE_DATA& other) { *this = other; }
  bool operator==(const LANE_DATA& other) const;

  // Spacing in centimetres when metric, else in inches (rounded).
  uint32_t GetHoseSpacing(bool metric) const;
  void SetHoseSpacing(bool metric, uint32_t value);

  std::string GetName() const;            // the name up to its NUL
  void SetName(const std::string& name);  // cut to 255 characters

  void WriteRecord(platform::ByteWriter& out) const;
  void ReadRecord(platform::ByteReader& in);
  void ReadOldRecord(platform::ByteReader& in);
};

// The whole layout: up to four hose positions and four lanes.
struct LAYOUT_DATA {
  static constexpr int kMaxHoses = 4;
  static constexpr int kMaxLanes = 4;
  static constexpr size_t kTextSize = 2048;

  int32_t HoseCount;    // number of hose positions: the counter's channel count (2 or 4)
  int32_t LaneCount;    // 0 to 4
  int32_t Median;       // lanes on the first side of the median, 0 when there is none
  uint32_t Reserved12;  // not set by Reset, copied, not compared
  HOSE_DATA Hoses[kMaxHoses];
  LANE_DATA Lanes[kMaxLanes];
  int32_t ChannelMap[kMaxHoses];  // channel (1..4 = A..D, 0 unassigned) of hose positions 1..4
  char ReservedText[kTextSize];

  static constexpr size_t kSize =
      4 * 4 + kMaxHoses * HOSE_DATA::kSize + kMaxLanes * LANE_DATA::kSize + 4 * kMaxHoses + kTextSize;
  static_assert(kSize == 10504);
  // The layout block of the data file: version, hose record count and lane record count, then the record.
  static constexpr size_t kBlockSize = 12 + kSize;

  // Results of ReadFromHandle.
  static constexpr int kReadOk = 0;
  static constexpr int kReadStoppedOldForm = 1;  // older form with four or more hose records
  static constexpr int kReadNewerVersion = 10;
  static constexpr int kReadShort = -1;     // the block ends early
  static constexpr int kReadInvalid = 102;  // a count, hose number or channel out of range

  LAYOUT_DATA() : Reserved12(0) { Reset(); }
  void Reset();
  void Copy(const LAYOUT_DATA& other) { *this = other; }
  bool operator==(const LAYOUT_DATA& other) const;

  // Rebuilds a two-hose layout from the 419-byte old processing block of an older data file.
  void SetFromOldSetup(std::span<const uint8_t> oldBlock, uint8_t metric);

  // The layout block: 0 read, 1 older form stopped (counts stored), 10 newer version, -1 the block ends
  // early, 102 the block holds an out-of-range count, hose number or channel.
  int ReadFromHandle(platform::ByteReader& in);
  // Writes the layout block; forces the last byte of every lane name to NUL first. Returns 0.
  int WriteToHandle(platform::ByteWriter& out);

  void WriteRecord(platform::ByteWriter& out) const;
  void ReadRecord(platform::ByteReader& in);

  bool IsVolumeOnly() const;
  bool IsShortLong() const;
  std::string GetDescription(bool metric) const;

  uint32_t GetHoseSpacing(bool metric, int lane) const;
  void SetHoseSpacing(bool metric, uint32_t value);
  int GetUsedHoseCount() const;
  int GetUsedLaneCount() const;

  void BuildPreset(int32_t type, uint8_t lanes, uint8_t hoses, uint8_t medianFlag);
  void SetChannelMap(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4);
  int32_t GetHoseChannel(int hose) const;
  // The first hose (in hose order) plugged into the channel; hose 4 when none is. Throws
  // std::runtime_error("Invalid channel!") for a channel outside 0..4.
  HOSE_DATA& GetHoseForChannel(int channel);
  const HOSE_DATA& GetHoseForChannel(int channel) const;
  int32_t GetHoseCount() const { return HoseCount; }
  void SetHoseCount(int32_t count) { HoseCount = count; }

  // True when every count, hose number and channel lies in the range the queries rely on.
  bool IsValid() const;

 private:
  int InUseLanes() const;
  int InUseHoses() const;
  int HoseIndexForChannel(int channel) const;
};

// One of the ten standard layouts that the chooser and the command line offer.
struct LayoutPreset {
  int32_t type;
  uint8_t lanes;
  uint8_t hoses;
  uint8_t median;
};
inline constexpr LayoutPreset kStandardLayouts[10] = {
    {kLayoutVolume, 1, 1, 0},         {kLayoutVolume, 2, 2, 1},         {kLayoutShortLong, 2, 2, 0},
    {kLayoutClassification, 1, 2, 0}, {kLayoutClassification, 2, 2, 0}, {kLayoutShortLong, 3, 3, 0},
    {kLayoutShortLong, 4, 4, 0},      {kLayoutShortLong, 4, 4, 1},      {kLayoutClassification, 2, 4, 0},
    {kLayoutClassification, 2, 4, 1},
};

}  // namespace lwb
