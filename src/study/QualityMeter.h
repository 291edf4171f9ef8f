// The data overview's three quality meters (data, classification, channel quality): for each, whether
// it is shown and six levels of threshold, text and colours, their defaults and registry storage.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lwb {

// A colour value: red in the lowest byte, then green, then blue, 0 in the highest; a system colour is
// 0xFF000000 plus the system-colour index.
using TColor = uint32_t;
constexpr TColor kColorRed = 0x000000FF;
constexpr TColor kColorMaroon = 0x00000080;
constexpr TColor kColorYellow = 0x0000FFFF;
constexpr TColor kColorGreen = 0x00008000;
constexpr TColor kColorLime = 0x0000FF00;
constexpr TColor kColorWhite = 0x00FFFFFF;
constexpr TColor kColorBlack = 0x00000000;
constexpr TColor kColorBtnFace = 0xFF00000F;  // the face colour of buttons

// What a meter needs of the control that shows it (a static text of the data overview).
class MeterControl {
 public:
  virtual ~MeterControl() = default;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetText(const std::string& text) = 0;  // UTF-8
  virtual void SetColor(TColor color) = 0;            // background
  virtual void SetFontColor(TColor color) = 0;
};

// One meter. Levels are 0..5 here and 1..6 in the registry.
struct QualityMeter {
  static constexpr int kLevels = 6;

  bool Show = false;
  std::array<int32_t, kLevels> Percent{};
  std::array<TColor, kLevels> FontColor{};
  std::array<TColor, kLevels> Color{};
  std::array<std::string, kLevels> Text;  // UTF-8

  // Shows `value` percent: visibility from Show; the highest-numbered level whose threshold is reached
  // gives the text and colours; " (" + value with one decimal + "%)" follows. When no level is reached
  // the text is only the bracketed value and the colours stay as they were.
  void ShowOnControl(float value, MeterControl& control) const;
};

// The three meters: 0 Data Quality, 1 Classification Quality, 2 Channel Quality.
struct MeterSettings {
  static constexpr int kMeters = 3;
  std::array<QualityMeter, kMeters> Meters;

  // Meter 0, 1 or 2; any other index does nothing.
  void SetMeterDefaults(int meter);
  void SetDefaults();

  // The key path is relative to the current user's root. Loading never creates the key and installs the
  // defaults when the key is missing or holds no meters (the sixth Channel Quality threshold is 0);
  // a value of the wrong type raises the registry error. Both return 0.
  int32_t LoadFromRegistry(const std::string& key);
  int32_t SaveToRegistry(const std::string& key) const;
};

}  // namespace lwb
