/*
 * Lays out the timestamp strip chart and turns one time window of hits and spans into filled
 * rectangles for each row. ChartScale fixes the window start, the milliseconds per pixel and the
 * hit mark width. The mark builders take index ranges from the day model and append ChartMarks.
 * They rely on hits, and on span lefts, being in time order.
 */
#include "views/TimestampChart.h"

#include <algorithm>
#include <cmath>

namespace lwb {

const std::array<ROW_DEFINITION, 8>& TimestampRows() {
  using R = ROW_DEFINITION;
  static const std::array<ROW_DEFINITION, 8> rows = {{
      {15, 30, "Lane 1 Vehicles", R::kVehicles, 1},
      {55, 20, "Lane 1 Clusters", R::kClusters, 1},
      {85, 10, "A Hits", R::kHits, 1},
      {100, 10, "B Hits", R::kHits, 2},
      {115, 10, "C Hits", R::kHits, 3},
      {130, 10, "D Hits", R::kHits, 4},
      {150, 20, "Lane 2 Clusters", R::kClusters, 2},
      {180, 30, "Lane 2 Vehicles", R::kVehicles, 2},
  }};
  return rows;
}

RowPixels RowPixelsOf(const ROW_DEFINITION& row, float scale) {
  RowPixels p;
  p.Top = static_cast<int>(row.Top * scale);
  p.Bottom = static_cast<int>(p.Top + row.Height * scale);
  return p;
}

double ZoomSecondsPerScreen(int zoomIndex) {
  static const double seconds[8] = {86400, 3600, 900, 60, 30, 15, 5, 2};
  // Any index outside the table counts as a whole day.
  return zoomIndex >= 0 && zoomIndex < 8 ? seconds[zoomIndex] : 86400;
}

const std::array<ZoomChoice, 6>& OfferedZooms() {
  static const std::array<ZoomChoice, 6> zooms = {
      {{2, "15 Min"}, {3, "1 Min"}, {4, "30 Sec"}, {5, "15 Sec"}, {6, "5 Sec"}, {7, "2 Sec"}}};
  return zooms;
}

uint32_t HitRgb(const DayHit& hit, bool model8) {
  if (hit.FilteredOut) return kFilteredOutRgb;
  if (!model8) return kHitRgb;
  // Model 8 hits are shaded by amplitude: below 16 light grey, below 32 mid grey, below 48 dark
  // grey, otherwise black.
  if (hit.Amplitude < 16) return 0xCCCCCC;
  if (hit.Amplitude < 32) return 0x888888;
  if (hit.Amplitude < 48) return 0x444444;
  return kHitRgb;
}

// Width is raised to at least 1 so the division is never by zero: 60 s on 600 pixels gives 100 ms
// per pixel.
ChartScale::ChartScale(double start, double secondsPerScreen, int width, int unitDwellMs)
    : start_(start), msPerPixel_(secondsPerScreen * 1000.0 / std::max(width, 1)) {
  const int dwell = unitDwellMs > 0 ? unitDwellMs : 30;
  // A dwell narrower than one pixel still draws a 1-pixel mark: 30 ms at 100 ms per pixel
  // truncates to 0 and is raised to 1. At 2 ms per pixel the width is 15.
  hitWidth_ = std::max(1, static_cast<int>(dwell / msPerPixel_));
}

void AppendHitMarks(const std::vector<DayHit>& hits, IndexRange range, const ChartScale& scale, bool model8,
                    std::vector<ChartMark>& marks) {
  const auto end = hits.begin() + static_cast<long>(range.Last);
  auto it = hits.begin() + static_cast<long>(range.First);
  const int w = scale.HitWidth();
  // All marks have one width, so a later hit covers all of an earlier one that begins in its column
  // and the part of the one before from its own column on: each column's last hit shows, up to the
  // column where the next hit begins.
  while (it != end) {
    const int x = scale.X(it->Time.Seconds());
    // Binary search for the first hit in a later column, which requires the range to be sorted by
    // time.
    auto next = std::partition_point(it, end, [&](const DayHit& h) { return scale.X(h.Time.Seconds()) <= x; });
    const DayHit& shown = *(next - 1);
    int right = x + w;
    // Clipped so the mark never covers the next column's mark.
    if (next != end) right = std::min(right, scale.X(next->Time.Seconds()));
    marks.push_back({x, right, HitRgb(shown, model8)});
    it = next;
  }
}

long HitAtColumn(const std::vector<DayHit>& hits, IndexRange range, const ChartScale& scale, int x) {
  const auto begin = hits.begin() + static_cast<long>(range.First);
  const auto end = hits.begin() + static_cast<long>(range.Last);
  const int w = scale.HitWidth();
  // Lefts and rights grow with time: the first mark that ends right of x is the only candidate.
  auto it = std::partition_point(begin, end, [&](const DayHit& h) { return scale.X(h.Time.Seconds()) + w <= x; });
  // No hit is found when the candidate starts right of x, or when every mark ends at or before x.
  if (it == end || scale.X(it->Time.Seconds()) > x) return -1;
  return static_cast<long>(it - hits.begin());
}

void AppendSpanMarks(const std::vector<std::pair<int, int>>& spans, uint32_t rgb, std::vector<ChartMark>& marks) {
  bool open = false;
  ChartMark cur{0, 0, rgb};
  for (const auto& [left, right] : spans) {
    // Empty or reversed spans are dropped.
    if (right <= left) continue;
    // Spans that overlap or touch are merged into one mark: [10,20) and [20,30) give [10,30).
    if (open && left <= cur.Right) {
      cur.Right = std::max(cur.Right, right);
      continue;
    }
    if (open) marks.push_back(cur);
    cur = {left, right, rgb};
    open = true;
  }
  if (open) marks.push_back(cur);
}

}  // namespace lwb
