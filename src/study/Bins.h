// The user's speed ranges and gap ranges into which interval binning sorts vehicles, with their default
// tables, their labels, the lookup of a value's bin and their registry storage.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lwb {

// One bin. Limits are whole numbers in practice; every comparison and text uses them truncated.
struct BinInfo {
  std::string Name;  // UTF-8; shown when UseRangeAsName is false
  bool UseRangeAsName = true;
  float Min = 0.0f;
  float Max = 0.0f;

  void Assign(const BinInfo& other) { *this = other; }
  void Clear() { *this = BinInfo(); }
  // "12-20" from limits 12.9 and 20.7.
  std::string RangeText() const;
  // trunc(Min) <= value and trunc(value) <= trunc(Max).
  bool Contains(float value) const;
};

constexpr int kMaxBins = 256;
// A bin count limited to 0..256.
int32_t ClampBinCount(int32_t n);

// Speed bins in two units sharing one count.
class SpeedBins {
 public:
  int32_t NumBins = 0;
  std::array<BinInfo, kMaxBins> MPHBins;
  std::array<BinInfo, kMaxBins> KPHBins;

  SpeedBins() { Clear(); }  // no bins, not the defaults
  void Assign(const SpeedBins& other) { *this = other; }
  void Clear();
  // 15 bins: mph 5-14, 15-19 ... 75-79, 80-99; km/h 5-19, 20-29 ... 150-159.
  void SetDefaults();

  // Index from 0. Out of range: "No bin #" + index. Else the range ("20-24", with " KPH"/" MPH" when
  // withUnit) or the bin's own name.
  std::string GetBinText(bool kph, int index, bool withUnit) const;
  // 1-based number of the first bin holding the value; 0 when none does.
  int32_t FindBin(bool kph, float value) const;

  // The key path is relative to the current user's root. Loading never creates the key and installs the
  // defaults when it finds no bins; a value of the wrong type raises the registry error. Both return 0.
  int32_t LoadFromRegistry(const std::string& key);
  int32_t SaveToRegistry(const std::string& key) const;
};

// Gap bins, limits in seconds.
class GapBins {
 public:
  int32_t NumBins = 0;
  std::array<BinInfo, kMaxBins> Bins;

  GapBins() { Clear(); }
  void Assign(const GapBins& other) { *this = other; }
  void Clear();
  // 14 bins: 1-5, 6-7, 8-9 ... 28-29, 30-99999.
  void SetDefaults();

  std::string GetBinText(int index, bool withUnit) const;  // unit " Sec"
  int32_t FindBin(float seconds) const;

  int32_t LoadFromRegistry(const std::string& key);
  int32_t SaveToRegistry(const std::string& key) const;
};

}  // namespace lwb
