#include "study/QualityMeter.h"

#include <cmath>
#include <cstdio>

namespace lwb {

namespace {

// The value with one decimal, halves rounded away from zero (97.25 shows 97.3, where printf alone
// would give 97.2); a value that rounds to zero shows no minus sign.
std::string OneDecimal(float value) {
  // A float times ten is exact in a double, so only the rounding below decides the digit.
  double tenths = std::round(static_cast<double>(value) * 10.0);
  if (tenths == 0.0) tenths = 0.0;  // drops the sign of -0
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", tenths / 10.0);
  return buf;
}

}  // namespace

void QualityMeter::ShowOnControl(float value, MeterControl& control) const {
  control.SetVisible(Show);
  std::string caption;
  for (int n = kLevels - 1; n >= 0; --n) {
    if (static_cast<double>(Percent[n]) <= static_cast<double>(value)) {
      caption = Text[n];
      control.SetFontColor(FontColor[n]);
      control.SetColor(Color[n]);
      break;
    }
  }
  caption += " (" + OneDecimal(value) + "%)";
  control.SetText(caption);
}

namespace {

struct Level {
  int32_t percent;
  const char* text;
  TColor color;
  TColor fontColor;
};

constexpr Level kDataLevels[QualityMeter::kLevels] = {
    {0, "Extremely Bad", kColorRed, kColorWhite}, {90, "Bad", kColorMaroon, kColorWhite},
    {95, "Poor", kColorYellow, kColorBlack},      {97, "Fair", kColorBtnFace, kColorBlack},
    {98, "Good", kColorGreen, kColorWhite},       {99, "Excellent", kColorLime, kColorBlack},
};

constexpr Level kChannelLevels[QualityMeter::kLevels] = {
    {0, "Extremely Bad", kColorRed, kColorWhite}, {40, "Bad", kColorMaroon, kColorWhite},
    {60, "Fair", kColorBtnFace, kColorBlack},     {90, "Good", kColorGreen, kColorWhite},
    {95, "Excellent", kColorLime, kColorBlack},   {95, "Excellent", kColorLime, kColorBlack},
};

}  // namespace

void MeterSettings::SetMeterDefaults(int meter) {
  if (meter < 0 || meter >= kMeters) return;
  const Level* levels = meter == 2 ? kChannelLevels : kDataLevels;
  QualityMeter& m = Meters[meter];
  m.Show = true;
  for (int n = 0; n < QualityMeter::kLevels; ++n) {
    m.Percent[n] = levels[n].percent;
    m.Text[n] = levels[n].text;
    m.Color[n] = levels[n].color;
    m.FontColor[n] = levels[n].fontColor;
  }
}

void MeterSettings::SetDefaults() {
  for (int m = 0; m < kMeters; ++m) SetMeterDefaults(m);
}

}  // namespace lwb
