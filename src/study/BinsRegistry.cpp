// Registry storage of the speed and gap bins: all values of one kind in one key, "NumBins" and then
// four values per bin numbered from 1.
#include <limits>

#include "platform/Registry.h"
#include "study/Bins.h"

namespace lwb {

using platform::Registry;

namespace {

// A limit read as a double from the registry, kept as a float (beyond the float range: infinity).
float ToLimit(double d) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (d > kMax) return std::numeric_limits<float>::infinity();
  if (d < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

// Reads bin `number` (from 1) of a table whose value names start with `prefix`; absent values take
// their defaults, so a bin is never skipped.
void LoadBin(const Registry& reg, const std::string& prefix, int number, BinInfo& bin) {
  const std::string base = prefix + std::to_string(number);
  bin.Min = reg.ValueExists(base + "Min") ? ToLimit(reg.ReadFloat(base + "Min")) : 0.0f;
  bin.Max = reg.ValueExists(base + "Max") ? ToLimit(reg.ReadFloat(base + "Max")) : 0.0f;
  bin.UseRangeAsName =
      reg.ValueExists(base + "UseRangeAsName") ? reg.ReadBool(base + "UseRangeAsName") : true;
  bin.Name = reg.ValueExists(base + "Name") ? reg.ReadString(base + "Name") : std::string();
}

void SaveBin(Registry& reg, const std::string& prefix, int number, const BinInfo& bin) {
  const std::string base = prefix + std::to_string(number);
  reg.WriteFloat(base + "Min", bin.Min);
  reg.WriteFloat(base + "Max", bin.Max);
  reg.WriteBool(base + "UseRangeAsName", bin.UseRangeAsName);
  reg.WriteString(base + "Name", bin.Name);
}

int32_t LoadCount(const Registry& reg) {
  return ClampBinCount(reg.ValueExists("NumBins") ? reg.ReadInteger("NumBins") : 0);
}

}  // namespace

int32_t SpeedBins::LoadFromRegistry(const std::string& key) {
  Registry reg;
  if (!reg.OpenKeyReadOnly(key)) {
    SetDefaults();
    return 0;
  }
  NumBins = LoadCount(reg);
  for (int i = 1; i <= NumBins; ++i) LoadBin(reg, "MPHBin", i, MPHBins[i - 1]);
  for (int i = 1; i <= NumBins; ++i) LoadBin(reg, "KPHBin", i, KPHBins[i - 1]);
  reg.CloseKey();
  if (NumBins == 0) SetDefaults();
  return 0;
}

int32_t SpeedBins::SaveToRegistry(const std::string& key) const {
  Registry reg;
  reg.OpenKey(key, true);
  const int32_t count = ClampBinCount(NumBins);
  reg.WriteInteger("NumBins", count);
  for (int i = 1; i <= count; ++i) {
    SaveBin(reg, "MPHBin", i, MPHBins[i - 1]);
    SaveBin(reg, "KPHBin", i, KPHBins[i - 1]);
  }
  reg.CloseKey();
  return 0;
}

int32_t GapBins::LoadFromRegistry(const std::string& key) {
  Registry reg;
  if (!reg.OpenKeyReadOnly(key)) {
    SetDefaults();
    return 0;
  }
  NumBins = LoadCount(reg);
  for (int i = 1; i <= NumBins; ++i) LoadBin(reg, "Bin", i, Bins[i - 1]);
  reg.CloseKey();
  if (NumBins == 0) SetDefaults();
  return 0;
}

int32_t GapBins::SaveToRegistry(const std::string& key) const {
  Registry reg;
  reg.OpenKey(key, true);
  const int32_t count = ClampBinCount(NumBins);
  reg.WriteInteger("NumBins", count);
  for (int i = 1; i <= count; ++i) SaveBin(reg, "Bin", i, Bins[i - 1]);
  reg.CloseKey();
  return 0;
}

}  // namespace lwb
