/*
 * Implements the two-channel setup screen's rules as plain functions over a Boxes value, with no
 * widgets involved. A loaded layout becomes check-box states, and each click is followed by the
 * dependent boxes. The boxes reduce to a Kind, which picks the picture entry, the volume-only flag
 * and the preset that BuildSavedLayout writes. The dwell helpers swap the A and B edits when
 * GetHoseChannel(1) is not 1, and ConvertSpacing rounds the spacing across a unit switch.
 */
#include "views/TwoChannelSetupModel.h"

#include <algorithm>
#include <cmath>

namespace lwb::twochannel {

// Two Boxes are equal when all five flags match.
bool Boxes::operator==(const Boxes& other) const { return std::equal(Checked, Checked + kBoxCount, other.Checked); }

namespace {

Boxes Only(std::initializer_list<Box> checked) {
  Boxes b;
  for (Box box : checked) b.Checked[box] = true;
  return b;
}

// PictureOf indexes this table by static_cast<int>(Kind), so its rows must stay in the enum's
// order: ShortLong, SingleHose, Median, ClassTwoLanes, ClassOneLane.
const KindPicture kPictures[] = {
    {QPoint(90, 25), QPoint(115, 25), true, true, {54, 84}},   // short/long
    {QPoint(95, 50), QPoint(0, 0), false, false, {67, 0}},     // single hose
    {QPoint(50, 20), QPoint(50, 60), true, true, {51, 89}},    // median
    {QPoint(75, 65), QPoint(130, 65), true, true, {54, 84}},   // classification, two lanes
    {QPoint(75, 50), QPoint(130, 50), true, false, {67, 0}},   // classification, one lane
};

}  // namespace

const char* const kLaneOneItems[4] = {"North Bound", "East Bound", "South Bound", "West Bound"};

// The tests run in order and the first match wins. For example, a one-hose layout with Median
// above 0 gives Single Hose, not Median.
Boxes BoxesForLayout(const LAYOUT_DATA& layout) {
  if (layout.IsShortLong()) return Only({kMultiLane, kShortLong});
  if (layout.GetUsedHoseCount() == 1) return Only({kSingleLane, kSingleHose});
  if (layout.Median > 0) return Only({kSingleLane, kMedian});
  if (layout.GetUsedHoseCount() >= 2 && layout.GetUsedLaneCount() >= 2) return Only({kMultiLane});
  return Only({kSingleLane});
}

// Unchecking the only checked lane box is undone. For example, clicking Single Lane off while
// Multi-Lane is clear leaves Single Lane checked. Unchecking Median, Single Hose or Short/Long
// changes that box alone.
Boxes ClickBox(Boxes b, Box box, bool checked) {
  bool* c = b.Checked;
  c[box] = checked;
  switch (box) {
    case kSingleLane:
      if (checked)
        c[kMultiLane] = false;
      else if (!c[kMultiLane])
        c[kSingleLane] = true;
      break;
    case kMultiLane:
      if (checked)
        c[kSingleLane] = c[kSingleHose] = c[kMedian] = false;
      else if (!c[kSingleLane])
        c[kMultiLane] = true;
      break;
    case kMedian:
      if (checked) {
        c[kSingleHose] = c[kShortLong] = c[kMultiLane] = false;
        c[kSingleLane] = true;
      }
      break;
    case kSingleHose:
      if (checked) {
        c[kShortLong] = c[kMedian] = c[kMultiLane] = false;
        c[kSingleLane] = true;
      }
      break;
    case kShortLong:
      if (checked) {
        c[kMultiLane] = true;
        c[kMedian] = c[kSingleHose] = c[kSingleLane] = false;
      }
      break;
    default:
      break;
  }
  return b;
}

// Median wins over Single Hose, which wins over Multi-Lane. Anything else, even all boxes clear,
// is ClassOneLane.
Kind KindOf(const Boxes& b) {
  if (b.Checked[kMedian]) return Kind::Median;
  if (b.Checked[kSingleHose]) return Kind::SingleHose;
  if (b.Checked[kMultiLane]) return b.Checked[kShortLong] ? Kind::ShortLong : Kind::ClassTwoLanes;
  return Kind::ClassOneLane;
}

// Clears the boxes that contradict the kind KindOf chose. For example, Median and Short/Long both
// checked give Kind::Median, and Short/Long is then cleared. The lane boxes are left as they are.
Boxes Tidy(Boxes b) {
  bool* c = b.Checked;
  switch (KindOf(b)) {
    case Kind::Median:
      c[kSingleHose] = c[kShortLong] = false;
      break;
    case Kind::SingleHose:
      c[kShortLong] = c[kMedian] = false;
      break;
    case Kind::ShortLong:
      c[kSingleHose] = c[kMedian] = false;
      break;
    case Kind::ClassOneLane:
      c[kShortLong] = false;
      break;
    case Kind::ClassTwoLanes:
      break;
  }
  return b;
}

bool IsVolumeKind(Kind kind) { return kind == Kind::Median || kind == Kind::SingleHose || kind == Kind::ShortLong; }

const KindPicture& PictureOf(Kind kind) { return kPictures[static_cast<int>(kind)]; }

// The list holds the direction pair of lane 1, and the selection points at the opposite direction.
// For example, North Bound (0) gives {"North Bound", "South Bound"} with item 1 selected.
LaneTwoItems LaneTwoFor(int laneOneItem) {
  switch (laneOneItem) {
    case 0:
      return {{"North Bound", "South Bound"}, 1};
    case 1:
      return {{"East Bound", "West Bound"}, 1};
    case 2:
      return {{"North Bound", "South Bound"}, 0};
    case 3:
      return {{"East Bound", "West Bound"}, 0};
    default:
      return {{"Unknown"}, -1};
  }
}

// The edits are swapped only when there is a median and GetHoseChannel(1) is not 1.
DwellEdits DwellsForEdits(const ProcessingSettings& p, const LAYOUT_DATA& layout, bool median) {
  if (median && layout.GetHoseChannel(1) != 1) return {p.DwellB, p.DwellA};
  return {p.DwellA, p.DwellB};
}

void StoreDwells(ProcessingSettings& p, const LAYOUT_DATA& layout, bool bShown, int aMs, int bMs) {
  // Milliseconds become seconds and negatives are clamped to 0: 250 gives 0.25 and -5 gives 0.
  const double a = std::max(aMs, 0) * 0.001;
  const double b = std::max(bMs, 0) * 0.001;
  // With no B edit shown, both dwells take A's value. Otherwise the swap depends only on
  // GetHoseChannel(1), not on the median.
  if (!bShown) {
    p.DwellA = p.DwellB = a;
  } else if (layout.GetHoseChannel(1) == 1) {
    p.DwellA = a;
    p.DwellB = b;
  } else {
    p.DwellA = b;
    p.DwellB = a;
  }
}

int ConvertSpacing(int v, bool toMetric) {
  // Inches are first rounded to whole millimetres, then to centimetres: 100 becomes 2540 mm, then
  // 254 cm. The other direction turns centimetres into metres times 39.37…: 254 gives 100.
  if (toMetric) return static_cast<int>(std::trunc(std::trunc(v * 0.0254 * 1000 + 0.5) * 0.001 * 100 + 0.5));
  return static_cast<int>(std::trunc(std::trunc(v * 0.01 * 39.37007874015748 + 0.5) + 0.5));
}

void BuildSavedLayout(LAYOUT_DATA& layout, Kind kind, bool spacingUnknown, uint32_t spacing, bool metric) {
  // The first two channel-map entries are saved here and written back at the end, so the rebuilt
  // layout keeps them whatever the preset sets.
  const int32_t first = layout.ChannelMap[0];
  const int32_t second = layout.ChannelMap[1];
  const bool classSpacing = !spacingUnknown && spacing != 0;
  layout.SetHoseCount(2);
  switch (kind) {
    case Kind::ShortLong:
      layout.BuildPreset(kLayoutShortLong, 2, 2, 0);
      break;
    case Kind::SingleHose:
      layout.BuildPreset(kLayoutVolume, 1, 1, 0);
      break;
    case Kind::Median:
      layout.BuildPreset(kLayoutVolume, 2, 2, 1);
      break;
    case Kind::ClassTwoLanes:
      // A classification layout with a spacing passes 2 as the preset's second argument; without
      // one it passes 1.
      layout.BuildPreset(kLayoutClassification, classSpacing ? 2 : 1, 2, 0);
      break;
    case Kind::ClassOneLane:
      layout.BuildPreset(kLayoutClassification, 1, 2, 0);
      break;
  }
  // Volume kinds, and classification kinds whose spacing is unknown or 0, store a spacing of 0.
  layout.SetHoseSpacing(metric, IsVolumeKind(kind) || !classSpacing ? 0 : spacing);
  layout.ChannelMap[0] = first;
  layout.ChannelMap[1] = second;
}

}  // namespace lwb::twochannel
