/*
 * Speed and gap bins are arrays of BinInfo ranges with a stored count, together with their
 * lookups, labels and defaults. A value falls into the first bin in array order whose truncated
 * limits enclose it. FindBin returns that bin's 1-based number, or 0 for none. Lookups and labels
 * never go past kMaxBins, whatever the stored count holds.
 */
#include "study/Bins.h"

#include <cmath>
#include <limits>

namespace lwb {

int32_t ClampBinCount(int32_t n) {
  return n < 0 ? 0 : (n > kMaxBins ? kMaxBins : n);
}

namespace {

// A limit truncated toward zero for a label. Computed in double and held in 64 bits, so that no stored
// limit, however large, negative or broken, makes the conversion undefined.
int64_t TruncatedForText(float v) {
  const double t = std::trunc(static_cast<double>(v));
  if (std::isnan(t)) return 0;
  if (t >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (t <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(t);
}

std::string BinText(const BinInfo* bins, int32_t count, int index, const char* unit) {
  // An out-of-range index gives a placeholder, for example "No bin #20" when there are 15 bins.
  if (index < 0 || index >= count) return "No bin #" + std::to_string(index);
  const BinInfo& bin = bins[index];
  if (!bin.UseRangeAsName) return bin.Name;
  // A range label reads like "5-14", followed by the unit when one is given.
  std::string text = bin.RangeText();
  if (unit) text += unit;
  return text;
}

int32_t Find(const BinInfo* bins, int32_t count, float value) {
  // The first match wins, so of two overlapping bins the lower-numbered one gets the value.
  for (int32_t i = 0; i < count && i < kMaxBins; ++i)
    if (bins[i].Contains(value)) return i + 1;
  return 0;
}

void SetRange(BinInfo& bin, float min, float max) {
  bin.Clear();
  bin.Min = min;
  bin.Max = max;
}

}  // namespace

std::string BinInfo::RangeText() const {
  return std::to_string(TruncatedForText(Min)) + "-" + std::to_string(TruncatedForText(Max));
}

bool BinInfo::Contains(float value) const {
  // Truncation in double is exact for every float and defined for every value.
  const double v = value;
  // A bin running from 5 to 14 holds 14.9, since trunc is 14, but not 4.9, which is below 5.
  return std::trunc(static_cast<double>(Min)) <= v && std::trunc(v) <= std::trunc(static_cast<double>(Max));
}

// ---- SpeedBins ----

void SpeedBins::Clear() {
  NumBins = 0;
  for (auto& b : MPHBins) b.Clear();
  for (auto& b : KPHBins) b.Clear();
}

void SpeedBins::SetDefaults() {
  Clear();
  NumBins = 15;
  SetRange(MPHBins[0], 5, 14);
  // n=2 gives 15-19 and n=14 gives 75-79, then 80-99, for 15 bins.
  for (int n = 2; n <= 14; ++n) SetRange(MPHBins[n - 1], 5.0f * n + 5, 5.0f * n + 9);
  SetRange(MPHBins[14], 80, 99);
  SetRange(KPHBins[0], 5, 19);
  // n=2 gives 20-29 and n=15 gives 150-159.
  for (int n = 2; n <= 15; ++n) SetRange(KPHBins[n - 1], 10.0f * n, 10.0f * n + 9);
}

std::string SpeedBins::GetBinText(bool kph, int index, bool withUnit) const {
  return BinText(kph ? KPHBins.data() : MPHBins.data(), ClampBinCount(NumBins), index,
                 withUnit ? (kph ? " KPH" : " MPH") : nullptr);
}

int32_t SpeedBins::FindBin(bool kph, float value) const {
  return Find(kph ? KPHBins.data() : MPHBins.data(), NumBins, value);
}

// ---- GapBins ----

void GapBins::Clear() {
  NumBins = 0;
  for (auto& b : Bins) b.Clear();
}

void GapBins::SetDefaults() {
  Clear();
  NumBins = 14;
  SetRange(Bins[0], 1, 5);
  // n=2 gives 6-7 and n=13 gives 28-29; the last bin covers 30-99999.
  for (int n = 2; n <= 13; ++n) SetRange(Bins[n - 1], 2.0f * n + 2, 2.0f * n + 3);
  SetRange(Bins[13], 30, 99999);
}

std::string GapBins::GetBinText(int index, bool withUnit) const {
  return BinText(Bins.data(), ClampBinCount(NumBins), index, withUnit ? " Sec" : nullptr);
}

int32_t GapBins::FindBin(float seconds) const {
  return Find(Bins.data(), NumBins, seconds);
}

}  // namespace lwb
