// Registry storage of the quality meters: one key, "Meter" + m + field (+ level n), m and n from 1.
#include "platform/Registry.h"
#include "study/QualityMeter.h"

namespace lwb {

using platform::Registry;

int32_t MeterSettings::LoadFromRegistry(const std::string& key) {
  Registry reg;
  // The key is not created here. When it cannot be opened the defaults are installed and 0 is
  // returned, as for a successful load.
  if (!reg.OpenKeyReadOnly(key)) {
    SetDefaults();
    return 0;
  }
  for (int m = 0; m < kMeters; ++m) {
    QualityMeter& meter = Meters[m];
    const std::string base = "Meter" + std::to_string(m + 1);
    // Each value is optional: a missing one reads as false, 0 or an empty text, and the check
    // after CloseKey decides whether those zeros are replaced by the defaults.
    meter.Show = reg.ValueExists(base + "Show") ? reg.ReadBool(base + "Show") : false;
    for (int n = 0; n < QualityMeter::kLevels; ++n) {
      const std::string level = std::to_string(n + 1);
      const std::string percent = base + "Percent" + level, color = base + "Color" + level,
                        fontColor = base + "FontColor" + level, text = base + "Text" + level;
      meter.Percent[n] = reg.ValueExists(percent) ? reg.ReadInteger(percent) : 0;
      meter.Color[n] = reg.ValueExists(color) ? reg.ReadDword(color) : 0;
      meter.FontColor[n] = reg.ValueExists(fontColor) ? reg.ReadDword(fontColor) : 0;
      meter.Text[n] = reg.ValueExists(text) ? reg.ReadString(text) : std::string();
    }
  }
  reg.CloseKey();
  // A key without stored meters reads the last Channel Quality threshold as 0.
  if (Meters[2].Percent[QualityMeter::kLevels - 1] == 0) SetDefaults();
  return 0;
}

int32_t MeterSettings::SaveToRegistry(const std::string& key) const {
  Registry reg;
  // Every value of every meter is written on each save, with meters and levels numbered from 1 as
  // LoadFromRegistry reads them.
  reg.OpenKey(key, true);
  for (int m = 0; m < kMeters; ++m) {
    const QualityMeter& meter = Meters[m];
    const std::string base = "Meter" + std::to_string(m + 1);
    for (int n = 0; n < QualityMeter::kLevels; ++n) {
      const std::string level = std::to_string(n + 1);
      reg.WriteBool(base + "Show", meter.Show);
      reg.WriteInteger(base + "Percent" + level, meter.Percent[n]);
      reg.WriteDword(base + "Color" + level, meter.Color[n]);
      reg.WriteDword(base + "FontColor" + level, meter.FontColor[n]);
      reg.WriteString(base + "Text" + level, meter.Text[n]);
    }
  }
  reg.CloseKey();
  return 0;
}

}  // namespace lwb
