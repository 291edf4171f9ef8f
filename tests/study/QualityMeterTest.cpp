/*
 * Checks how a quality meter turns a percentage into a level name, background colour and font
 * colour on a control, using a fake control that records each setter call. The fake starts with
 * sentinel text and colours, so a case that reaches no level shows which setters were skipped. The
 * tests also pin the thresholds and texts that MeterSettings fills in, both for one meter and for
 * all of them.
 */
#include <gtest/gtest.h>

#include "study/QualityMeter.h"

namespace lwb {
namespace {

// Keeps only the last value passed to each setter. The starting colours are sentinels that stay in
// place when ShowOnControl finds no level.
struct FakeControl : MeterControl {
  bool visible = true;
  std::string text = "old";
  TColor color = 0x123456, fontColor = 0x654321;
  void SetVisible(bool v) override { visible = v; }
  void SetText(const std::string& t) override { text = t; }
  void SetColor(TColor c) override { color = c; }
  void SetFontColor(TColor c) override { fontColor = c; }
};

TEST(QualityMeter, ShowsLevelForValue) {
  MeterSettings settings;
  settings.SetDefaults();
  struct Case {
    int meter;
    float value;
    const char* text;
    TColor color, fontColor;
  } cases[] = {
      {0, 100.0f, "Excellent (100.0%)", kColorLime, kColorBlack},
      {0, 98.99f, "Good (99.0%)", kColorGreen, kColorWhite},
      {0, 97.46f, "Fair (97.5%)", kColorBtnFace, kColorBlack},
      {0, 95.0f, "Poor (95.0%)", kColorYellow, kColorBlack},
      {0, 0.0f, "Extremely Bad (0.0%)", kColorRed, kColorWhite},
      {0, -1.0f, " (-1.0%)", 0x123456, 0x654321},  // no level reached: colours untouched
      {0, -0.04f, " (0.0%)", 0x123456, 0x654321},
      {0, 97.25f, "Fair (97.3%)", kColorBtnFace, kColorBlack},  // an exact half rounds up
      {0, 99.75f, "Excellent (99.8%)", kColorLime, kColorBlack},
      {0, 98.95f, "Good (98.9%)", kColorGreen, kColorWhite},  // the float lies just below the half
      {1, 89.99f, "Extremely Bad (90.0%)", kColorRed, kColorWhite},
      {1, 90.0f, "Bad (90.0%)", kColorMaroon, kColorWhite},
      {2, 95.0f, "Excellent (95.0%)", kColorLime, kColorBlack},
      {2, 99.9f, "Excellent (99.9%)", kColorLime, kColorBlack},
      {2, 59.9f, "Bad (59.9%)", kColorMaroon, kColorWhite},
      {2, 60.0f, "Fair (60.0%)", kColorBtnFace, kColorBlack},
  };
  // A fresh control for each case keeps the sentinel colours of one case from being hidden by an
  // earlier one.
  for (const auto& c : cases) {
    FakeControl control;
    // The text is the level name plus the value rounded to one decimal in parentheses. The level
    // comes from the unrounded value: -0.04 prints as 0.0 but reaches no level, while 0.0 reaches
    // Extremely Bad.
    settings.Meters[c.meter].ShowOnControl(c.value, control);
    EXPECT_EQ(control.text, c.text) << c.meter << " " << c.value;
    EXPECT_EQ(control.color, c.color) << c.text;
    EXPECT_EQ(control.fontColor, c.fontColor) << c.text;
    // SetDefaults leaves every meter used in these cases shown.
    EXPECT_TRUE(control.visible);
  }
}

TEST(QualityMeter, HighestReachedLevelWinsAndHiddenMeterIsStillSet) {
  QualityMeter meter;
  meter.Show = false;
  // Eighty reaches thresholds 50, 10 and every zero. The level taken is the highest index reached,
  // so index 5 beats index 0 even though index 0 has the largest threshold.
  meter.Percent = {50, 10, 0, 0, 0, 0};  // out of order: level 5 (index 5) is reached first
  meter.Text = {"a", "b", "c", "d", "e", "f"};
  meter.Color = {1, 2, 3, 4, 5, 6};
  FakeControl control;
  meter.ShowOnControl(60.0f, control);
  // Show drives only visibility; text and colour are still written while the meter is hidden.
  EXPECT_FALSE(control.visible);
  EXPECT_EQ(control.text, "f (60.0%)");
  EXPECT_EQ(control.color, 6u);
}

TEST(QualityMeter, MeterDefaults) {
  MeterSettings settings;
  settings.SetMeterDefaults(2);
  EXPECT_TRUE(settings.Meters[2].Show);
  EXPECT_EQ(settings.Meters[2].Percent, (std::array<int32_t, 6>{0, 40, 60, 90, 95, 95}));
  EXPECT_EQ(settings.Meters[2].Text[5], "Excellent");
  EXPECT_FALSE(settings.Meters[0].Show);  // only the chosen meter
  // The copy lets the test prove that meter numbers 3 and -1, both out of range, change nothing.
  const MeterSettings before = settings;
  settings.SetMeterDefaults(3);
  settings.SetMeterDefaults(-1);
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(settings.Meters[m].Percent, before.Meters[m].Percent);
    EXPECT_EQ(settings.Meters[m].Text, before.Meters[m].Text);
  }
  settings.SetDefaults();
  EXPECT_EQ(settings.Meters[1].Percent, (std::array<int32_t, 6>{0, 90, 95, 97, 98, 99}));
  EXPECT_EQ(settings.Meters[1].Color[3], 0xFF00000Fu);
}

}  // namespace
}  // namespace lwb
