// The plain rules of the two-channel setup screen: the five layout check boxes and the five kinds of
// layout they describe, the pictures' letter places and lane-combo tops, the lane-name pairs, the dwell
// edits of hoses A and B, the unit switch, and the layout rebuilt from the kind on "Continue".
#pragma once

#include <QPoint>
#include <string>
#include <vector>

#include "study/DeviceSettings.h"
#include "study/RoadLayout.h"

namespace lwb::twochannel {

enum class Kind { ShortLong, SingleHose, Median, ClassTwoLanes, ClassOneLane };

// The five check boxes: "Single Lane", "Multi-Lane", "Median", "Single Hose", "Short/Long Hose".
enum Box { kSingleLane, kMultiLane, kMedian, kSingleHose, kShortLong, kBoxCount };
struct Boxes {
  bool Checked[kBoxCount] = {};
  bool operator==(const Boxes& other) const;
};

// The boxes that describe a loaded layout.
Boxes BoxesForLayout(const LAYOUT_DATA& layout);
// The boxes after the user set `box` to `checked` (the other boxes follow the screen's rules).
Boxes ClickBox(Boxes boxes, Box box, bool checked);
// The kind the boxes describe, and the boxes as the picture update leaves them for that kind.
Kind KindOf(const Boxes& boxes);
Boxes Tidy(Boxes boxes);
// Kinds that are counted by volume only (no spacing, no scheme).
bool IsVolumeKind(Kind kind);

struct KindPicture {
  QPoint FirstLetter;
  QPoint SecondLetter;   // unused for a single hose
  bool TwoLetters;
  bool SecondLane;       // the lane 2 combo shows
  int LaneTops[2];       // design pixels
};
const KindPicture& PictureOf(Kind kind);

// The lane 2 list and selection for a lane 1 item (0..3 of "North Bound", "East Bound", "South Bound",
// "West Bound"; -1 a name of the user's own, which gives "Unknown" and no selection).
struct LaneTwoItems {
  std::vector<std::string> Items;
  int Selected = -1;
};
LaneTwoItems LaneTwoFor(int laneOneItem);
extern const char* const kLaneOneItems[4];

// Which dwell each edit shows: with a median, the A edit holds channel A's dwell.
struct DwellEdits {
  double A, B;  // seconds for the A and B edits
};
DwellEdits DwellsForEdits(const ProcessingSettings& processing, const LAYOUT_DATA& layout, bool median);
// Dwell A and B (seconds) from the edits' milliseconds; negative values give 0.
void StoreDwells(ProcessingSettings& processing, const LAYOUT_DATA& layout, bool bShown, int aMs, int bMs);

// The spacing number converted by a unit switch (inches to centimetres when `toMetric`).
int ConvertSpacing(int value, bool toMetric);

// The layout "Continue" builds for a kind: two hoses, the kind's preset (one lane for a classification
// layout without a spacing), the spacing, and the channels of hoses 1 and 2 kept.
void BuildSavedLayout(LAYOUT_DATA& layout, Kind kind, bool spacingUnknown, uint32_t spacing, bool metric);

}  // namespace lwb::twochannel
