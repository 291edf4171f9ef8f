// The strip chart of the graphical timestamp view without any widget: its rows, its zoom table, the
// mapping of a time window onto pixel columns and the marks that one window paints.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "views/TimestampDay.h"

namespace lwb {

// One drawn row; top and height in pixels at 96 dots per inch.
struct ROW_DEFINITION {
  enum Kind : int32_t { kHits = 1, kClusters = 2, kVehicles = 3 };
  float Top = 0;
  float Height = 0;
  std::string Name;
  int32_t Kind = 0;
  int32_t Index = 0;  // channel 1..4 for hit rows, lane 1..4 for the others
};

// The eight rows from the top: lane 1 vehicles and clusters, the hits of A to D, lane 2 clusters and
// vehicles.
const std::array<ROW_DEFINITION, 8>& TimestampRows();
inline constexpr int kVehicleRowOfLane[2] = {0, 7};
inline constexpr int kClusterRowOfLane[2] = {1, 6};
inline constexpr int kHitRowOfChannel[4] = {2, 3, 4, 5};
inline constexpr int kLanesDrawn = 2;
inline constexpr int kChannelsDrawn = 4;

// Pixel rows of a row at the given scale: top = trunc(top x s), bottom = top + trunc(height x s).
struct RowPixels {
  int Top = 0;
  int Bottom = 0;
};
RowPixels RowPixelsOf(const ROW_DEFINITION& row, float scale);

// Zoom table: seconds per screen of zoom index 0..7 (any other index counts as a whole day); the
// indexes 2..7 are the ones offered, with their labels.
double ZoomSecondsPerScreen(int zoomIndex);
struct ZoomChoice {
  int Index;
  const char* Label;
};
const std::array<ZoomChoice, 6>& OfferedZooms();

// Tenths of a second in a day: the scroll positions of the time bar.
inline constexpr int kDayScrollPositions = 864000;

// One filled rectangle of a row: columns [Left, Right), colour 0xRRGGBB.
struct ChartMark {
  int Left = 0;
  int Right = 0;
  uint32_t Rgb = 0;
};
inline constexpr uint32_t kHitRgb = 0x000000;
inline constexpr uint32_t kFilteredOutRgb = 0xFF0000;
inline constexpr uint32_t kVehicleRgb = 0x008000;
inline constexpr uint32_t kClusterRgb = 0x808080;
// Colour of a hit: red when filtered out, a grey by amplitude for units of model 8, else black.
uint32_t HitRgb(const DayHit& hit, bool model8);

// One window on a chart of a given width.
class ChartScale {
 public:
  // width in pixels (at least 1), secondsPerScreen > 0, unitDwellMs the unit's minimum dwell (0: 30 ms).
  ChartScale(double start, double secondsPerScreen, int width, int unitDwellMs);
  double MsPerPixel() const { return msPerPixel_; }
  // Column of a time at or after the window start.
  int X(double seconds) const { return static_cast<int>((seconds - start_) * 1000.0 / msPerPixel_); }
  // Width of a hit mark: the unit's dwell in pixels, at least 1.
  int HitWidth() const { return hitWidth_; }

 private:
  double start_;
  double msPerPixel_;
  int hitWidth_;
};

// Marks of the hits [range) of one channel: what drawing every hit in time order leaves, as one mark
// per pixel column where hits begin (the last hit of the column shows). The work follows the columns
// (one binary search each), not the hits.
void AppendHitMarks(const std::vector<DayHit>& hits, IndexRange range, const ChartScale& scale, bool model8,
                    std::vector<ChartMark>& marks);
// The hit of [range) whose mark covers column x, the earliest if several do; -1 when none does.
long HitAtColumn(const std::vector<DayHit>& hits, IndexRange range, const ChartScale& scale, int x);

// Spans of one colour (vehicles or clusters), lefts in time order: their union, merged.
void AppendSpanMarks(const std::vector<std::pair<int, int>>& spans, uint32_t rgb, std::vector<ChartMark>& marks);

}  // namespace lwb
